// Raising run-time errors.
//
// No service returns an error. A failing service calls RaiseError with the
// error's code, which never returns: it throws a RuntimeError, so that the
// unwinding runs every destructor on the way (the terminal is given back by
// one of them). Two places catch it: the InputErrorHook of prompted input,
// armed only while one typed item is converted, and the top-level frame of
// start-up, which writes the report and ends the program.
//
// BreakEnd and EndOfProgram end the program the same way, by unwinding to
// the top-level frame.
#ifndef VARNHOLD_RUNTIME_ERROR_H_
#define VARNHOLD_RUNTIME_ERROR_H_

#include <cstdint>

#include "platform/platform.h"

namespace varnhold {

using RuntimeErrorCode = uint16_t;

// The codes the services raise. Numbered errors are 1 to 255; 0x9000 and up
// are fatal codes; 0x9800 and up are start-up failures.
namespace error {
constexpr RuntimeErrorCode kIllegalFunctionCall = 5;
constexpr RuntimeErrorCode kOverflow = 6;
constexpr RuntimeErrorCode kDivisionByZero = 11;
constexpr RuntimeErrorCode kTypeMismatch = 13;
constexpr RuntimeErrorCode kOutOfStringSpace = 14;
constexpr RuntimeErrorCode kStringFormulaTooComplex = 16;
constexpr RuntimeErrorCode kDeviceTimeout = 24;
constexpr RuntimeErrorCode kDeviceFault = 25;
constexpr RuntimeErrorCode kOutOfPaper = 27;
constexpr RuntimeErrorCode kDeviceIoError = 57;
constexpr RuntimeErrorCode kInputPastEndOfFile = 62;
constexpr RuntimeErrorCode kDeviceUnavailable = 68;
constexpr RuntimeErrorCode kPermissionDenied = 70;
constexpr RuntimeErrorCode kDiskNotReady = 71;
constexpr RuntimeErrorCode kDiskMediaError = 72;
constexpr RuntimeErrorCode kBreak = 0x800D;
constexpr RuntimeErrorCode kStringSpaceCorrupt = 0x9000;
constexpr RuntimeErrorCode kFirstStartUpFailure = 0x9800;
constexpr RuntimeErrorCode kRequiresNewerSystem = 0x9800;
constexpr RuntimeErrorCode kStartUpOutOfMemory = 0x9802;
}  // namespace error

// What RaiseError throws.
struct RuntimeError {
  RuntimeErrorCode code;
};

[[noreturn]] void RaiseError(RuntimeErrorCode code);

// A read of standard input that gave no byte: the end of input is error 62
// "Input past end of file"; a failed read maps onto the device-failure table.
[[noreturn]] void RaiseStandardInputFailure(const StandardInputRead& read);

// What BreakEnd throws: the break key was read by line entry, which has
// already put the cursor after the typed text.
struct BreakRequest {};
[[noreturn]] void BreakEnd();

// What EndOfProgram throws: the ledger is done; exit code 0.
struct ProgramEnd {};
[[noreturn]] void EndOfProgram();

}  // namespace varnhold

#endif  // VARNHOLD_RUNTIME_ERROR_H_
