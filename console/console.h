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
  void PrintTextItem(TextOperand text, ItemEnd end);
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
  void PutBytes(std::span<const uint8_t> bytes);
  // PutBytes, then the statement's ending as EndStatement gives it; on the
  // redirected route the bytes and a line end go into the room together.
  void PutBytes(std::span<const uint8_t> bytes, ItemEnd end);
  // The same for bytes known to hold none that standard output acts on (0,
  // 9 to 13), such as the characters of a laid-out number: on the
  // redirected route they are copied with no look at them.
  void PutPlainBytes(std::span<const uint8_t> bytes, ItemEnd end);
  // All bytes of a text at the print position with no FitRule: the prompt
  // of prompted input, printed again on every redo, so nothing is consumed.
  void PutText(const TextOperand& text) { PutBytes(text.Bytes()); }
  void NewLine() { PutChar(13); }
  // The text of a message; numbers below 256 are numbered errors.
  void PrintMessage(uint16_t number);
  // The line end after a typed reply (also on the screen when only standard
  // output is redirected, so the screen moves past the typed line).
  void EndInputLine();

  // Direct console output (bell, error report, "*Break*", key wait): to
  // standard output when it is redirected, else onto the screen at the
  // print position as a teletype (CR column 1, LF next row, BEL the bell).
  void WriteDirect(uint8_t c);
  void WriteDirect(std::span<const uint8_t> bytes);
  // Bytes to standard output exactly as they are, whatever the route: no
  // byte acted on, the counted column not moved (the echo of a reply).
  void WriteStandardOutput(std::span<const uint8_t> bytes);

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
  Platform& Machine() { return platform_; }

 private:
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
  void WriteOutput(std::span<const uint8_t> bytes);
  void PrintNumberText(const char* text, size_t length, ItemEnd end);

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
