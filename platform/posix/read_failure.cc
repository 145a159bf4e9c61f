/*
 * Describes a failed read in two independent steps: a scan of one constant table picks the failure
 * kind, then fstat on the descriptor decides disk or not.
 */
#include "platform/posix/read_failure.h"

#include <sys/stat.h>

#include <array>
#include <cerrno>

namespace varnhold {

namespace {

// The 8 must match the rows: a larger count would append zeroed rows, which ReadFailureTable would
// also hand out.
constexpr std::array<ReadFailureRow, 8> kReadFailures = {{
    {EACCES, DeviceFailure::kSharingViolation},
    {EPERM, DeviceFailure::kSharingViolation},
    {EBADF, DeviceFailure::kUnitNotPresent},
    {ENXIO, DeviceFailure::kUnitNotPresent},
    {ENODEV, DeviceFailure::kUnitNotPresent},
    {ETIMEDOUT, DeviceFailure::kNotReady},
    {ENOMEDIUM, DeviceFailure::kNotReady},
    {EMEDIUMTYPE, DeviceFailure::kUnknownMedium},
}};

}  // namespace

// The view is of static storage, so callers may keep it.
std::span<const ReadFailureRow> ReadFailureTable() { return kReadFailures; }

DeviceFailure ReadFailureKind(int error_number) {
  for (const ReadFailureRow& row : kReadFailures) {
    if (row.error_number == error_number) return row.failure;
  }
  return DeviceFailure::kOther;
}

StandardInputRead FailedRead(int error_number, int fd, const SystemCalls& calls) {
  StandardInputRead read;
  read.status = StandardInputRead::Status::kFailed;
  read.failure = ReadFailureKind(error_number);
  struct stat info {};
  // The mode counts only when fstat succeeds: a closed descriptor with EBADF gives kUnitNotPresent
  // and false.
  read.failed_unit_is_disk =
      calls.fstat(fd, &info) == 0 && (S_ISREG(info.st_mode) ||
                                S_ISDIR(info.st_mode) || S_ISBLK(info.st_mode));
  return read;
}

}  // namespace varnhold
