// The process frame: start-up, the call of LedgerMain, and termination.
//
// RunProgram performs start-up on the platform, runs the ledger, and on
// every way out performs termination, which gives back what start-up
// changed and ends the process with its exit code.
//
// Start-up, in this order; a failure ends the program and skips the rest:
//   system version below 2          end at once, nothing written     exit 1
//   no room for the stack           "run-time error R6000" ...       exit 255
//   NO87=<blanks><text>             <text> CR LF, software arithmetic
//   floating point does not start   "run-time error R6002" ...       exit 255
//   divide error in the initialisers "run-time error R6003" ...      exit 255
//   system version 2.00 to 2.09     "Requires DOS 2.10 or later"     exit 1
//   no room for the text space      "Out of memory"                  exit 1
//   the BREAK setting saved and switched off, then LedgerMain.
//
// Termination: the key wait after a report or the break (not after a normal
// end, a start-up failure or a frame error, and never when a handle is
// redirected), the cursor shown at the print position in its start-up shape,
// the BREAK setting given back, the screen released, and the process ended
// through the platform with the exit code:
//   0    EndOfProgram (the reply N) and the break ("*Break*")
//   1    every failure report: a numbered error with its place (a device
//        failure and the end of redirected input among them), the
//        start-up failures, and "Out of memory" wherever memory runs out
//   255  a fatal start-up frame error
// Standard output that fails for good (status 1, or SIGPIPE) and the
// signals that end the program (SIGHUP, SIGTERM and the like) end the
// process inside the platform instead, the terminal given back first: see
// Platform::StandardOutput and platform/posix.
#ifndef VARNHOLD_PROGRAM_STARTUP_H_
#define VARNHOLD_PROGRAM_STARTUP_H_

#include <optional>
#include <string_view>

#include "numbers/arithmetic.h"
#include "platform/platform.h"
#include "runtime/run_state.h"

namespace varnhold {

constexpr int kNormalExitCode = 0;
constexpr int kFailureExitCode = 1;
constexpr int kFrameErrorExitCode = 255;

// How floating point starts. A NO87 entry in the environment (the first
// one, when there are several: `no87_value` is its value) selects the
// software arithmetic; its value after the leading blanks is the notice
// shown before any other output (empty: none). Without such an entry the
// hardware extended format is used where the machine has it.
//
//   "NO87=  off"             -> kSoftware, notice "off"
//   "NO87=", "NO87=  "       -> kSoftware, no notice
//   no entry ("no87=off")    -> kHardware (when present), no notice
struct FloatingPointStart {
  ArithmeticPath path = ArithmeticPath::kSoftware;
  std::string_view notice;  // points into the value passed in
};
FloatingPointStart StartFloatingPoint(std::optional<std::string_view> no87_value,
                                      bool has_extended_hardware);

// The run state start-up makes: a handle is redirected when the platform
// says it is not the console. The error and the statement offset start at 0.
RunState RunStateOf(const Platform& platform);

// Runs the program from start-up to termination and ends the process through
// Platform::EndProcess. Returns the exit code only where the platform's end
// comes back (the in-memory platform).
int RunProgram(Platform& platform);

}  // namespace varnhold

#endif  // VARNHOLD_PROGRAM_STARTUP_H_
