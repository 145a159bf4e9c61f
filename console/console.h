// Console: screen output with a print position.
//
// One Console serves every output of the run: the ledger's items, templated
// money lines, prompts, the line editor's echo and the error report. It keeps
// the PrintPosition (row and column from 1; column ScreenWidth + 1 means the
// line is full and the next printable character wraps first), writes cells of
// the TextScreen, scrolls the TextWindow (rows 1 to ScreenRows - 1; the last
// row never scrolls) and acts on ten control bytes.
//
// The item rules (FitRule, the item's ending, print zones) are written once,
// over one OutputRoute with two sides: the screen's cells, or, when standard
// output is redirected, its bytes, with a counted column standing in for the
// print position column: CR and LF go out as CR LF, byte 0 is dropped, a
// tab moves the column to the next stop, 11 and 12 to column 1. Those bytes
// go into the platform's standard output buffer.
//
//   PrintIntItem(1, kKeepPosition)  at (1, 1) -> ' 1 ', position (1, 4)
//   PrintTextItem(t, kEndLine)      -> FitRule, the text, a line move
//   redirected: PutBytes("a\tb\n")  -> "a\tb\r\n", counted column 1
#ifndef VARNHOLD_CONSOLE_CONSOLE_H_
#define VARNHOLD_CONSOLE_CONSOLE_H_

#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/platform.h"
#include "runtime/byte_scan.h"
#include "runtime/run_state.h"
#include "text/text_value.h"

namespace varnhold {

enum class ItemEnd { kKeepPosition, kEndLine, kNextZone };

class Console {
 public:
  static constexpr uint8_t kTextAttribute = 7;
  static constexpr int kZoneWidth = 14;
  // The bytes standard output acts on; every other byte goes out as it is.
  static constexpr ByteSet kOutputActions{9, 13, 0};

  Console(Platform& platform, const RunState& run);
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  // --- output statements ---
  // Inline: the ledger's items are constants, whose bytes and length are
  // then known where they are printed.
  [[gnu::always_inline]] void PrintTextItem(TextOperand text, ItemEnd end) {
    PrintItem(text.Bytes(), end);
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
  void PutChar(uint8_t c) { PutBytes({&c, 1}); }
  // Each byte as PutChar gives it, with no FitRule, then the statement's
  // ending as EndStatement gives it. Inline: every item and a template's
  // money line come this way, and most bytes go out with no look at them
  // one by one.
  [[gnu::always_inline]] void PutBytes(std::span<const uint8_t> bytes,
                                       ItemEnd end = ItemEnd::kKeepPosition) {
    if (run_.output_redirected) {
      PutOutputBytes(bytes, end == ItemEnd::kEndLine);
    } else {
      PutScreenBytes(bytes, end == ItemEnd::kEndLine);
    }
    if (end == ItemEnd::kNextZone) EndStatement(end);
  }
  // All bytes of a text at the print position with no FitRule: the prompt
  // of prompted input, printed again on every redo, so nothing is consumed.
  void PutText(const TextOperand& text) { PutBytes(text.Bytes()); }
  void NewLine() { PutChar(13); }
  // The text of a message; numbers below 256 are numbered errors.
  void PrintMessage(uint16_t number);
  // The line end after a reply (also on the screen when only standard
  // output is redirected, so the screen moves past the typed line).
  void EndInputLine();

  // Direct console output (bell, error report, "*Break*", key wait, the
  // echo of a reply): to standard output exactly as the bytes are when it
  // is redirected, the counted column not moved; else onto the screen at
  // the print position as a teletype (CR column 1, LF next row, BEL the
  // bell).
  // Inline: a reply's echo comes this way, most of them a few bytes, which
  // go into the room in words; the rest is out of line.
  [[gnu::always_inline]] void WriteDirect(std::span<const uint8_t> bytes) {
    const std::span<uint8_t> room = output_.Room();
    if (run_.output_redirected && bytes.size() <= room.size()) [[likely]] {
      CopyBytes(room.data(), bytes.data(), bytes.size());
      output_.Commit(bytes.size());
      return;
    }
    WriteDirectOtherwise(bytes);
  }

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
  // An item: FitRule for its length, then its bytes and its ending.
  [[gnu::always_inline]] void PrintItem(std::span<const uint8_t> bytes, ItemEnd end) {
    FitRule(bytes.size());
    PutBytes(bytes, end);
  }
  [[gnu::always_inline]] void FitRule(size_t length) {
    const int column = OutputColumn();
    const long left = static_cast<long>(width_) - (column - 1);
    const bool fits = length == 0 || (length < 256 && static_cast<long>(length) <= left);
    if (!fits && column != 1) [[unlikely]] NewLine();
  }
  // The screen side of the OutputRoute: each byte through the
  // ControlCharTable, and with end_line a line end.
  void PutScreenBytes(std::span<const uint8_t> bytes, bool end_line);
  // The standard output side: most bytes hold none that it acts on, and
  // the room at the end of the buffer holds them and a line end; those are
  // copied straight there, looked at on the way, and committed (a line end
  // is stored after them either way: fewer branches than asking). Every
  // member it needs is read before the bytes are stored, as a store of
  // bytes may alias any of them. Anything else takes the rules one byte
  // that is acted on at a time, over what the copy left in the room.
  [[gnu::always_inline]] void PutOutputBytes(std::span<const uint8_t> bytes, bool end_line) {
    OutputBuffer& output = output_;
    const int column = counted_column_;
    const size_t n = bytes.size();
    const std::span<uint8_t> room = output.Room();
    uint8_t* const out = room.data();
    if (room.size() >= n + 2 && CopyBytesOutside(out, bytes.data(), n, kOutputActions))
        [[likely]] {
      out[n] = 13;
      out[n + 1] = 10;
      counted_column_ = end_line ? 1 : column + static_cast<int>(n);
      output.Commit(end_line ? n + 2 : n);
      return;
    }
    PutOutputBytesByRules(bytes, end_line);
  }
  void PutOutputBytesByRules(std::span<const uint8_t> bytes, bool end_line);
  // WriteDirect of bytes that do not fit in the room, or onto the screen.
  void WriteDirectOtherwise(std::span<const uint8_t> bytes);
  void ScreenPutChar(uint8_t c);
  void LineFeed();

  Platform& platform_;
  OutputBuffer& output_;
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
