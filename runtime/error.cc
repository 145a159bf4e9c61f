#include "runtime/error.h"

namespace varnhold {

void RaiseError(RuntimeErrorCode code) { throw RuntimeError{code}; }

void RaiseStandardInputFailure(const StandardInputRead& read) {
  if (read.status != StandardInputRead::Status::kFailed) {
    RaiseError(error::kInputPastEndOfFile);
  }
  RaiseError(error::kDeviceIoError);
}

void BreakEnd() { throw BreakRequest{}; }

void EndOfProgram() { throw ProgramEnd{}; }

}  // namespace varnhold
