/*
 * Maps floating-point flags and device failures to error codes, and turns those codes into
 * exceptions. The mapping functions only compute a code; their raising partners hand it to
 * RaiseError, the one throw of RuntimeError here. The break and the program's end throw types of
 * their own, so a handler for RuntimeError does not catch them.
 */
#include "runtime/error.h"

namespace varnhold {

void RaiseError(RuntimeErrorCode code) { throw RuntimeError{code}; }

RuntimeErrorCode FloatingPointError(uint8_t flags) {
  if (flags & fp_exception::kInvalidOperation) return error::kOverflow;
  if (flags & fp_exception::kDivisionByZero) return error::kDivisionByZero;
  if (flags & fp_exception::kOverflow) return error::kOverflow;
  return 0;
}

void RaiseFloatingPointExceptions(uint8_t flags) {
  // Zero is no error's code, so it can stand for nothing to raise: flags 0x30 return normally,
  // 0x28 raise 6.
  if (RuntimeErrorCode code = FloatingPointError(flags)) RaiseError(code);
}

RuntimeErrorCode DeviceFailureError(DeviceFailure failure, bool unit_is_disk) {
  switch (failure) {
    case DeviceFailure::kSharingViolation:
    case DeviceFailure::kWriteProtected:
      return error::kPermissionDenied;
    case DeviceFailure::kUnitNotPresent:
      return error::kDeviceUnavailable;
    case DeviceFailure::kOutOfPaper:
      return error::kOutOfPaper;
    case DeviceFailure::kWriteFault:
      return error::kDeviceFault;
    case DeviceFailure::kNotReady:
      return unit_is_disk ? error::kDiskNotReady : error::kDeviceTimeout;
    case DeviceFailure::kUnknownMedium:
      return unit_is_disk ? error::kDiskMediaError : error::kDeviceIoError;
    case DeviceFailure::kOther:
      break;
  }
  return error::kDeviceIoError;
}

void RaiseDeviceFailure(DeviceFailure failure, bool unit_is_disk) {
  RaiseError(DeviceFailureError(failure, unit_is_disk));
}

void RaiseStandardInputFailure(const StandardInputRead& read) {
  // Any status but kFailed counts as the end of input, so the failure fields are read only after a
  // failed read.
  if (read.status != StandardInputRead::Status::kFailed) {
    RaiseError(error::kInputPastEndOfFile);
  }
  RaiseDeviceFailure(read.failure, read.failed_unit_is_disk);
}

void BreakEnd() { throw BreakRequest{}; }

void EndOfProgram() { throw ProgramEnd{}; }

}  // namespace varnhold
