// The process frame: start-up, the call of LedgerMain, and termination.
//
// RunProgram performs start-up on the platform, runs the ledger, and on
// every way out (the normal end, a reported run-time error, the break, a
// start-up failure) performs termination, which gives back what start-up
// changed. It returns the process exit code; main() ends the process with it.
#ifndef VARNHOLD_RUNTIME_STARTUP_H_
#define VARNHOLD_RUNTIME_STARTUP_H_

#include "platform/platform.h"

namespace varnhold {

int RunProgram(Platform& platform);

}  // namespace varnhold

#endif  // VARNHOLD_RUNTIME_STARTUP_H_
