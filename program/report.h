// The error report, the break ending, the key wait and the fatal start-up
// frame errors: everything the run-time writes when the program ends other
// than normally. All of it goes out by direct console output (the Console's
// WriteDirect): onto the screen at the print position, or to standard output
// when that is redirected.
//
//   error 6 at offset 0x02EC -> CR LF "Overflow in module ZEMRO    at address
//                               0DE4:02EC" CR LF
//   error 0x9400             -> CR LF "No line number in module ZEMRO    at
//                               address 0DE4:02EC" CR LF
//   start-up failure 0x9802  -> CR LF "Out of memory" CR LF
//   break                    -> "*Break*"
//   frame error 2            -> CR LF "run-time error R6002" CR LF
//                               "- floating point not loaded" CR LF
#ifndef VARNHOLD_PROGRAM_REPORT_H_
#define VARNHOLD_PROGRAM_REPORT_H_

#include <cstdint>

#include "console/console.h"
#include "platform/platform.h"
#include "runtime/error.h"
#include "runtime/run_state.h"

namespace varnhold {

// The failure place is this fixed segment and the offset of the ledger
// statement whose service failed (RunState::statement_offset).
constexpr uint16_t kLedgerSegment = 0x0DE4;

// The module description of the ledger: its 8-character name as stored,
// trailing blanks included. It has no line-number table, so a report never
// names a line.
constexpr char kLedgerModuleName[] = "ZEMRO   ";

// Writes a message's text, unchanged and with no line break added; numbers
// below 0x100 are numbered errors (0x1000 is added); a number without a
// record writes "Unprintable error".
void WriteMessage(Console& console, uint16_t number);

// CR LF: column 1 of the next row of the window, which scrolls when the
// print position is on its bottom row.
void WriteLineBreak(Console& console);

// The report of an error that reached the top-level frame: stores the code
// in the current error, then a line break, the message, for codes below 0x9800
// the location suffix, and a line break. The report starts on a fresh line:
// after a line end it leaves an empty line, in the middle of a line it does
// not.
void ReportError(Console& console, RunState& run, RuntimeErrorCode code);

// The break ending: discards the keys waiting on the platform, stores the
// break code in the current error and writes "*Break*" right at the print
// position, with no line break before or after.
void ReportBreak(Console& console, Platform& platform, RunState& run);

// The wait for a key before the program returns to the system after a
// report or the break: a line break, "Hit any key to return to system", the
// pause, type-ahead discarded, one key read without echo, a line break.
// Skipped when either handle is redirected.
void KeyWait(Console& console, Platform& platform, const RunState& run);

// A fatal start-up frame error (0 stack, 2 floating point, 3 integer divide):
// the text of 0x9AFF, then that of 0x9A00 + failure. The caller ends the
// program with exit code 255 and no key wait.
void WriteFrameError(Console& console, uint8_t failure);

}  // namespace varnhold

#endif  // VARNHOLD_PROGRAM_REPORT_H_
