// Raising run-time errors.
//
// No service returns an error. A failing service calls RaiseError with the
// error's code, which never returns: it throws a RuntimeError, so that the
// unwinding runs every destructor on the way up to the top-level frame,
// whose termination then gives the terminal back. Two places catch it: the InputErrorHook of prompted input,
// armed only while one typed item is converted (WithInputErrorHook below),
// and the top-level frame of start-up, which writes the report and ends the
// program. Nothing else may catch a RuntimeError.
//
// BreakEnd and EndOfProgram end the program the same way, by unwinding to
// the top-level frame; they are not errors, so the InputErrorHook lets them
// pass.
//
// Codes:
//   1 to 255         numbered errors; message 0x1000 + n ("Overflow" is 6)
//   0x800D           the break; its own message number ("*Break*")
//   0x9000 and up    fatal codes, used directly as message numbers
//   0x9800 and up    start-up failures: no location, no key wait
#ifndef VARNHOLD_RUNTIME_ERROR_H_
#define VARNHOLD_RUNTIME_ERROR_H_

#include <cstdint>
#include <optional>

#include "platform/platform.h"

namespace varnhold {

using RuntimeErrorCode = uint16_t;

// The codes the services raise.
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
constexpr RuntimeErrorCode kLastNumberedError = 0xFF;
constexpr RuntimeErrorCode kBreak = 0x800D;
constexpr RuntimeErrorCode kStringSpaceCorrupt = 0x9000;
constexpr RuntimeErrorCode kNoLineNumber = 0x9400;
constexpr RuntimeErrorCode kFirstStartUpFailure = 0x9800;
constexpr RuntimeErrorCode kRequiresNewerSystem = 0x9800;
constexpr RuntimeErrorCode kStartUpOutOfMemory = 0x9802;
}  // namespace error

// A start-up failure is reported with its message alone and ends the program
// without the key wait.
constexpr bool IsStartUpFailure(RuntimeErrorCode code) {
  return code >= error::kFirstStartUpFailure;
}

// What RaiseError throws.
struct RuntimeError {
  RuntimeErrorCode code;
};

[[noreturn]] void RaiseError(RuntimeErrorCode code);

// The InputErrorHook. Runs `convert` with the hook armed: an error raised
// inside comes back as its code, with nothing written and the current error
// left alone, and the hook is empty again. Nothing raised: nothing comes back.
// The break and the end of the program pass through.
//
//   WithInputErrorHook([] {})                        -> nothing
//   WithInputErrorHook([] { RaiseError(6); })        -> 6
//   WithInputErrorHook([] { BreakEnd(); })           -> (unwinds further)
//   WithInputErrorHook([] { RaiseError(0x9000); })   -> (unwinds further)
template <typename Convert>
std::optional<RuntimeErrorCode> WithInputErrorHook(Convert&& convert) {
  try {
    convert();
  } catch (const RuntimeError& raised) {
    // A fatal code (a damaged text space) is not a bad reply: going on
    // after it would work on corrupt data, so it goes to the report.
    if (raised.code >= error::kStringSpaceCorrupt) throw;
    return raised.code;
  }
  return std::nullopt;
}

// --- floating-point exceptions --------------------------------------------
//
// The exception flags of an extended-format operation, in the bit positions
// of the floating-point status word. Invalid operation, division by zero and
// overflow are unmasked for the whole run and become errors; denormal
// operand, underflow and inexact result are masked and deliver the IEEE
// default result.
namespace fp_exception {
constexpr uint8_t kInvalidOperation = 0x01;
constexpr uint8_t kDenormalOperand = 0x02;
constexpr uint8_t kDivisionByZero = 0x04;
constexpr uint8_t kOverflow = 0x08;
constexpr uint8_t kUnderflow = 0x10;
constexpr uint8_t kInexact = 0x20;
}  // namespace fp_exception

// The error for the unmasked exceptions among `flags`, the first row that
// applies winning; 0 when only masked exceptions (or none) are set.
//
//   kInvalidOperation                  -> 6 "Overflow" (not 5)
//   kDivisionByZero                    -> 11 "Division by zero"
//   kOverflow                          -> 6 "Overflow"
//   kDivisionByZero | kInvalidOperation -> 6
//   kUnderflow | kInexact              -> 0
RuntimeErrorCode FloatingPointError(uint8_t flags);

// Raises FloatingPointError(flags) when it is not 0; returns otherwise.
void RaiseFloatingPointExceptions(uint8_t flags);

// --- device failures -------------------------------------------------------
//
// A failed read or write that the system reports as a device failure. The
// failure kind comes first, the kind of unit only decides what is left:
//
//   kSharingViolation, kWriteProtected         -> 70 "Permission denied"
//   kUnitNotPresent                            -> 68 "Device unavailable"
//   kOutOfPaper                                -> 27 "Out of paper"
//   kWriteFault                                -> 25 "Device fault"
//   kNotReady       disk 71 "Disk not ready",  character device 24
//                   "Device timeout"
//   kUnknownMedium  disk 72 "Disk-media error", character device 57
//   kOther                                     -> 57 "Device I/O error"
RuntimeErrorCode DeviceFailureError(DeviceFailure failure, bool unit_is_disk);

[[noreturn]] void RaiseDeviceFailure(DeviceFailure failure, bool unit_is_disk);

// A read of standard input that gave no byte: the end of input is error 62
// "Input past end of file"; a failed read maps onto the device-failure table
// by its DeviceFailure and failed_unit_is_disk, as the platform described it
// (the POSIX platform's errno table: platform/posix/read_failure.h).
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
