// Line entry: the keyboard line editor that collects one reply.
//
// ReadReply starts at the print position, echoes what is typed, returns
// when Enter is pressed, with LineBuffer holding the reply (up to 255 bytes,
// followed by a zero byte), and ends the reply's line (Console::
// EndInputLine) unless asked to keep it. It does not return on the break key
// (BreakEnd) or at the end of redirected standard input (error 62).
//
// The editor is driven by start, feed and finish calls, so that tests can
// feed keys and bytes and read back the line and the screen cells;
// ReadReply is a loop over them:
//
//   StartLine();
//   while (!LineDone()) {
//     keyboard:   if (!KeyWaiting()) NoKeyWaiting();  // the group goes in
//                 FeedKey(ReadKey());                  // cursor shown while waiting
//     redirected: Feed(bytes at hand, or the byte a read gives, used);
//                 Take(used);
//   }
//   FinishLine(end);
//
// Typed characters gather as pending characters, up to 16, and go into the
// line as one group with one screen update: when no further key is waiting,
// when a 17th character comes, or when any other key arrives. A group that
// would make the line longer than 255 bytes is refused whole, with one beep.
//
// The reply's screen cells run on from the starting position, wrapping at
// ScreenWidth and scrolling the text window when they pass its bottom row.
// After every change the bytes from the first changed one to the end are
// written again, blanks cover removed bytes, and the print position (the
// cursor) is put on the cell of the cursor index; after the last byte of a
// full row that is column 1 of the next row.
//
// Keys come from the platform keyboard, or as bytes of standard input when
// that is redirected; then groups form only at 16 characters or at an
// editing code, the echo goes nowhere when standard output is redirected as
// well, and the accepted line is written to standard output at Enter when
// that is redirected.
#ifndef VARNHOLD_CONSOLE_LINE_ENTRY_H_
#define VARNHOLD_CONSOLE_LINE_ENTRY_H_

#include <cstddef>
#include <cstdint>
#include <span>

#include "console/console.h"
#include "console/key_translation.h"
#include "platform/platform.h"
#include "runtime/run_state.h"

namespace varnhold {

class LineEntry {
 public:
  static constexpr size_t kLineCapacity = 255;
  static constexpr size_t kGroupSize = 16;
  static constexpr int kFunctionKeyCount = 12;
  // Reverse video, for key texts on the label line.
  static constexpr uint8_t kLabelTextAttribute = 0x70;

  LineEntry(Console& console, Platform& platform, const RunState& run);
  LineEntry(const LineEntry&) = delete;
  LineEntry& operator=(const LineEntry&) = delete;

  // What follows the reply: the print position at column 1 of the next row,
  // or (kKeepLine) right after the reply.
  enum class ReplyEnd : uint8_t { kEndLine, kKeepLine };

  // One reply, read to its Enter, and then its line end.
  void ReadReply(ReplyEnd end);

  // --- the editor, fed ---
  // An empty line at the print position (moved to the next row first when
  // the prompt filled its row), overwrite mode, nothing pending.
  void StartLine();
  // One key from the keyboard.
  void FeedKey(PcKey key);
  // Bytes of redirected standard input, in order from bytes[used], until
  // Enter ends the line (line ends are mapped here) or they run out. `used`
  // moves past each byte before it acts, so a byte that raises (the break)
  // counts as used.
  //
  //   used 0: Feed("12.5\r\n7\r") -> used 5, "12.5" done
  //   used 0: Feed("\n7\r")        -> used 3, "7" done (the LF of CR LF)
  void Feed(std::span<const uint8_t> bytes, size_t& used);
  // No further key is waiting: the pending characters go into the line.
  void NoKeyWaiting() { PutPending(); }
  // Enter has ended the line.
  bool LineDone() const { return done_; }
  // The cursor back to hidden, the line to standard output if redirected,
  // then the line end.
  void FinishLine(ReplyEnd end);

  // The reply, followed by a zero byte at LineBuffer()[Length()]; what
  // follows that is no part of it.
  const uint8_t* LineBuffer() const { return line_; }
  size_t Length() const { return length_; }
  std::span<const uint8_t> Line() const { return {line_, length_}; }

  size_t CursorIndex() const { return cursor_; }
  bool InsertMode() const { return insert_; }
  size_t PendingCount() const { return pending_count_; }
  bool LabelLineShown() const { return label_line_shown_; }

 private:
  // The next byte of redirected standard input by a read, the cursor shown
  // while it waits; raises at the end of the input or a failed read.
  uint8_t ReadInputByte();
  void FeedRun(std::span<const uint8_t> bytes, size_t& used);
  void FeedByte(uint8_t byte);
  bool PutReplyAsOneGroup(std::span<const uint8_t> bytes, size_t& used);
  void Act(EditKey key);
  void ActOnEditingCode(uint8_t code);
  // The end of the line: the cursor after the last byte, the reply done.
  void Enter();
  void Beep();

  // Changes of the line; each brings the screen up to date.
  void PutPending();
  void PutGroup(const uint8_t* bytes, size_t count);
  // PutGroup, but false (nothing changed, no beep) for a group refused.
  // `readable`: the bytes that may be read at `bytes`, at least count.
  bool PutGroupIfItFits(const uint8_t* bytes, size_t count, size_t readable = 0);
  void Erase(size_t from, size_t to);
  void MoveCursor(size_t index);
  size_t WordLeft() const;
  size_t WordRight() const;

  // The screen.
  void Refresh(size_t first, size_t old_length);
  void PutCell(size_t index, uint8_t c);
  void PlaceCursor(size_t index);
  int RowOf(size_t index) const;
  int ColumnOf(size_t index) const;
  void ScrollUntilShown(int row);
  void ShowCursor();
  void HideCursor();
  void ToggleLabelLine();
  void DrawLabelLine();

  Console& console_;
  Platform& platform_;
  InputBuffer& input_;
  const RunState& run_;
  // Off only when both standard handles are redirected: then nothing of the
  // editing is shown and the print position does not move.
  const bool echo_;

  uint8_t line_[kLineCapacity + 1] = {};
  size_t length_ = 0;
  size_t cursor_ = 0;
  bool insert_ = false;
  bool done_ = false;
  uint8_t pending_[kGroupSize] = {};
  size_t pending_count_ = 0;
  // Where the reply's first cell is; moves up as the window scrolls.
  int start_row_ = 1;
  int start_column_ = 1;

  // Kept for the whole run.
  bool label_line_shown_ = false;
  LineFeedMapping line_feeds_;
};

}  // namespace varnhold

#endif  // VARNHOLD_CONSOLE_LINE_ENTRY_H_
