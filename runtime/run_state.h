// RunState: the few facts of the run that several layers read.
//
// Made by start-up, passed down by reference. The redirection flags are set
// once at start-up and never change; the current error is set by the error report
// and the break ending and read by termination; the statement offset is the
// failure place of the ledger statement now running.
#ifndef VARNHOLD_RUNTIME_RUN_STATE_H_
#define VARNHOLD_RUNTIME_RUN_STATE_H_

#include <cstdint>

namespace varnhold {

struct RunState {
  // The handle is not the console (InputRedirected, OutputRedirected).
  bool input_redirected = false;
  bool output_redirected = false;
  uint16_t current_error = 0;  // CurrentError
  // Offset part of the failure place: each ledger statement that calls a
  // service sets its own before the call.
  uint16_t statement_offset = 0;
};

}  // namespace varnhold

#endif  // VARNHOLD_RUNTIME_RUN_STATE_H_
