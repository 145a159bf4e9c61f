// Console: screen output with a print position.
//
// One Console serves every output of the run: the ledger's items, templated
// money lines, prompts, the line editor's echo and the error report. It keeps
// the PrintPosition (row and column from 1; column ScreenWidth + 1 means the
// line is full and the next printable character wraps first), writes cells of
// the TextScreen, scrolls the TextWindow (rows 1 to ScreenRows - 1; the last
// row never scrolls) and acts on ten control bytes.
//
// When standard output is redirected, the OutputRoute is standard output:
// each byte goes there instead, CR and LF as CR LF, byte 0 dropped, and a
// counted column stands in for the print position column. The bytes go
// straight into the room the platform lends at the end of its output buffer
// (Platform::StandardOutputRoom) and are committed there; what does not fit
// goes through WriteStandardOutput.
//
//   PrintIntItem(1, kKeepPosition)  at (1, 1) -> ' 1 ', position (1, 4)
//   PrintTextItem(t, kEndLine)      -> FitRule, the text, a line move
#ifndef VARNHOLD_CONSOLE_CONSOLE_H_
#define VARNHOLD_CONSOLE_CONSOLE_H_

#include <cstdint>
#include <cstring>
#include <span>

#include "text/text_value.h"
#include "platform/platform.h"
#include "runtime/run_state.h"

namespace varnhold {

enum class ItemEnd { kKeepPosition, kEndLine, kNextZone };

class Console {
 public:
  static constexpr uint8_t kTextAttribute = 7;
  static constexpr int kZoneWidth = 14;

  Console(Platform& platform, const RunState& run);
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  // --- output statements ---
  // Inline: the ledger's items are constants, whose bytes and length are
  // then known where they are printed.
  [[gnu::always_inline]] void PrintTextItem(TextOperand text, ItemEnd end) {
    // Looked up once: nothing between here and the output allocates text.
    const TextBytes bytes = text.Bytes();
    const bool plain = text.KnownWithoutControls();
    if (plain && PutItemIntoRoom(bytes, end)) return;
    PrintItem(bytes, plain, end);
  }
  void PrintIntItem(int16_t value, ItemEnd end);
  // The 32-bit item of the same family; the ledger prints none, but the
  // run-time layer offers it beside the 16-bit one.
  void PrintLongItem(int32_t value, ItemEnd end);
  void EndStatement(ItemEnd end);
  // Modes -1 and 0 blank the whole screen, 2 the window, 1 nothing; any
  // other mode raises error 5.
  void ClearScreen(int16_t mode);

  // --- character services ---
  void PutChar(uint8_t c);
  void PutBytes(std::span<const uint8_t> bytes) {
    if (bytes.empty()) return;  // an empty prompt, say: nothing moves
    PutStatementBytes(bytes, false);
  }
  // PutBytes, then the statement's ending as EndStatement gives it; on the
  // redirected route the bytes and a line end go into the room together.
  void PutBytes(std::span<const uint8_t> bytes, ItemEnd end);
  // The same for bytes known to hold none that standard output acts on (0,
  // 9 to 13), such as the characters of a laid-out number: on the
  // redirected route they are copied with no look at them.
  [[gnu::always_inline]] void PutPlainBytes(std::span<const uint8_t> bytes, ItemEnd end) {
    if (run_.output_redirected && end != ItemEnd::kNextZone &&
        PutIntoRoom(bytes, end == ItemEnd::kEndLine)) {
      return;
    }
    PutBytes(bytes, end);
  }
  // A line of bytes that standard output does not act on, laid out where it
  // is sent from: on the redirected route, the room the platform lends when
  // it holds `size` bytes and a line end; else nullptr (the line then goes
  // through PutPlainBytes). EndPlainLine hands over the first n bytes of
  // that room with a line end, as PutPlainBytes(them, kEndLine) would.
  [[gnu::always_inline]] uint8_t* PlainLineRoom(size_t size) {
    if (!run_.output_redirected) return nullptr;
    const std::span<uint8_t> room = platform_.StandardOutputRoom();
    return room.size() >= size + 2 ? room.data() : nullptr;
  }
  [[gnu::always_inline]] void EndPlainLine(uint8_t* room, size_t n) {
    Platform& platform = platform_;
    counted_column_ = 1;
    room[n] = 13;
    room[n + 1] = 10;
    platform.CommitStandardOutput(n + 2);
  }
  // All bytes of a text at the print position with no FitRule: the prompt
  // of prompted input, printed again on every redo, so nothing is consumed.
  void PutText(const TextOperand& text) { PutBytes(text.Bytes()); }
  void NewLine() { PutChar(13); }
  // The text of a message; numbers below 256 are numbered errors.
  void PrintMessage(uint16_t number);
  // The line end after a typed reply (also on the screen when only standard
  // output is redirected, so the screen moves past the typed line).
  void EndInputLine() {
    if (run_.output_redirected && run_.input_redirected && PutIntoRoom({}, true)) return;
    EndTypedInputLine();
  }

  // Direct console output (bell, error report, "*Break*", key wait): to
  // standard output when it is redirected, else onto the screen at the
  // print position as a teletype (CR column 1, LF next row, BEL the bell).
  void WriteDirect(uint8_t c);
  void WriteDirect(std::span<const uint8_t> bytes);
  // Bytes to standard output exactly as they are, whatever the route: no
  // byte acted on, the counted column not moved (the echo of a reply).
  void WriteStandardOutput(std::span<const uint8_t> bytes) { WriteOutput(bytes); }

  // --- the screen, for line entry ---
  // Writes c as its glyph at the print position (control bytes included),
  // with deferred wrap and window scroll, whatever the OutputRoute.
  void PutGlyph(uint8_t c);
  // NewLine on the screen, whatever the OutputRoute.
  void ScreenNewLine();
  void SetPosition(int row, int column) {
    row_ = row;
    column_ = column;
  }
  int Row() const { return row_; }
  int Column() const { return column_; }
  int ScreenWidth() const { return width_; }
  int ScreenRows() const { return rows_; }
  int WindowTop() const { return 1; }
  int WindowBottom() const { return rows_ - 1; }
  // The column output statements count with: the counted column when the
  // OutputRoute is standard output, else the print position column.
  int OutputColumn() const {
    return run_.output_redirected ? counted_column_ : column_;
  }
  bool ScreenUsed() const { return screen_used_; }
  TextScreen& Screen() { return screen_; }

 private:
  // Copies n bytes in words of 16, 8 or 4, the last word of a copy
  // overlapping the one before it; up to 64 bytes with no loop. Inline:
  // most copies are a few bytes, the longest an output line.
  [[gnu::always_inline]] static void CopyRun(uint8_t* out, const uint8_t* in, size_t n) {
    if (n >= 16) {
      if (n <= 32) {
        std::memcpy(out, in, 16);
      } else if (n <= 64) {
        std::memcpy(out, in, 16);
        std::memcpy(out + 16, in + 16, 16);
        std::memcpy(out + n - 32, in + n - 32, 16);
      } else {
        for (size_t i = 0; i + 16 < n; i += 16) std::memcpy(out + i, in + i, 16);
      }
      std::memcpy(out + n - 16, in + n - 16, 16);
    } else if (n >= 8) {
      std::memcpy(out, in, 8);
      std::memcpy(out + n - 8, in + n - 8, 8);
    } else if (n >= 4) {
      std::memcpy(out, in, 4);
      std::memcpy(out + n - 4, in + n - 4, 4);
    } else {
      for (size_t i = 0; i < n; ++i) out[i] = in[i];
    }
  }
  // Redirected: bytes that standard output does not act on, and with
  // end_line the line end, straight into the room the platform lends, the
  // counted column moved on over them or started again after the line end.
  // False, with nothing put, when the room cannot hold the bytes and a line
  // end (one is stored after them either way: fewer branches than asking).
  // Inline: with the write into the room it is most of every output
  // statement, and every member it needs is read before the bytes are
  // stored (a store of bytes may alias any of them).
  [[gnu::always_inline]] bool PutIntoRoom(std::span<const uint8_t> bytes, bool end_line) {
    Platform& platform = platform_;
    const int column = counted_column_;
    const size_t n = bytes.size();
    const std::span<uint8_t> room = platform.StandardOutputRoom();
    if (room.size() < n + 2) [[unlikely]] return false;
    uint8_t* const out = room.data();
    CopyRun(out, bytes.data(), n);
    out[n] = 13;
    out[n + 1] = 10;
    counted_column_ = end_line ? 1 : column + static_cast<int>(n);
    platform.CommitStandardOutput(end_line ? n + 2 : n);
    return true;
  }
  void EndTypedInputLine();
  void FitRule(size_t length);
  void ScreenPutChar(uint8_t c);
  void LineFeed();
  void PutStatementBytes(std::span<const uint8_t> bytes, bool end_line);
  void PutBytesIntoRoom(std::span<const uint8_t> bytes, std::span<uint8_t> room, bool end_line);
  void PutBytesByRuns(std::span<const uint8_t> bytes);
  bool PutPlainBytesIntoRoom(std::span<const uint8_t> bytes, std::span<uint8_t> room,
                             bool end_line);
  void CommitRun(std::span<uint8_t> room, size_t n, bool end_line);
  void OutputPutChar(uint8_t c);
  void OutputLineEnd();
  // Into the room the platform lends when the bytes fit there, which sends
  // them as the write call would, without a call per short run.
  void WriteOutput(std::span<const uint8_t> bytes) {
    Platform& platform = platform_;
    const std::span<uint8_t> room = platform.StandardOutputRoom();
    if (bytes.size() <= room.size()) [[likely]] {
      CopyRun(room.data(), bytes.data(), bytes.size());
      platform.CommitStandardOutput(bytes.size());
      return;
    }
    platform.WriteStandardOutput(bytes);
  }
  // Redirected, an item of bytes that standard output does not act on,
  // which fits the line (so FitRule puts no line end before it) and whose
  // ending is none or a line end, goes into the room in one step; false,
  // with nothing put, when any of that does not hold.
  [[gnu::always_inline]] bool PutItemIntoRoom(std::span<const uint8_t> bytes, ItemEnd end) {
    if (!run_.output_redirected || end == ItemEnd::kNextZone) return false;
    // What FitRule finds fitting, less the rare cases that take the general
    // way (which puts no line end before them either): an item longer than
    // the line at column 1, an empty one past the line's end.
    const size_t n = bytes.size();
    const bool fits = static_cast<long>(n) + counted_column_ <= width_ + 1 && n < 256;
    return fits && PutIntoRoom(bytes, end == ItemEnd::kEndLine);
  }
  void PrintIntegerItem(int32_t value, ItemEnd end);
  [[gnu::noinline]] void PrintItem(std::span<const uint8_t> bytes, bool plain, ItemEnd end);

  Platform& platform_;
  // output_redirected chooses the OutputRoute: standard output when set.
  const RunState& run_;
  TextScreen& screen_;
  int width_;
  int rows_;
  int row_ = 1;
  int column_ = 1;
  int counted_column_ = 1;
  bool screen_used_ = false;
};

}  // namespace varnhold

#endif  // VARNHOLD_CONSOLE_CONSOLE_H_
