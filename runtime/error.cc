#include "runtime/error.h"

namespace varnhold {

void RaiseError(RuntimeErrorCode code) { throw RuntimeError{code}; }

void BreakEnd() { throw BreakRequest{}; }

void EndOfProgram() { throw ProgramEnd{}; }

}  // namespace varnhold
