// The error report, the break ending and the key wait.
//
//   error 6 in the ledger -> CR LF "Overflow in module ZEMRO    at address
//                            0DE4:02EC" CR LF
#ifndef VARNHOLD_RUNTIME_REPORT_H_
#define VARNHOLD_RUNTIME_REPORT_H_

#include <cstdint>

#include "console/console.h"
#include "runtime/run_state.h"

namespace varnhold {

// The fixed segment of every failure place.
constexpr uint16_t kLedgerSegment = 0x0DE4;

// Writes a message's text by direct console output; numbers below 0x100 are
// numbered errors; a number without a record writes "Unprintable error".
void WriteMessage(Console& console, uint16_t number);
// CR LF by direct console output: column 1 of the next row.
void WriteLineBreak(Console& console);

// The report of a raised error: sets CurrentError and writes the report.
void ReportError(Console& console, RunState& run, uint16_t code);
// The break ending: discards type-ahead, sets CurrentError, "*Break*".
void ReportBreak(Console& console, RunState& run);
// The key wait before returning to the system (skipped when redirected).
void KeyWait(Console& console, const RunState& run);

}  // namespace varnhold

#endif  // VARNHOLD_RUNTIME_REPORT_H_
