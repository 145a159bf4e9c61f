// How a failed read() of standard input is described to the layers above: a
// DeviceFailure and whether the failing unit is a disk. The run-time's
// device-failure table (runtime/error.h) turns that pair into the error the
// report shows.
//
//   errno                       DeviceFailure       disk / character device
//   EACCES, EPERM               kSharingViolation   70 "Permission denied"
//   EBADF, ENXIO, ENODEV        kUnitNotPresent     68 "Device unavailable"
//   ETIMEDOUT, ENOMEDIUM        kNotReady           71 "Disk not ready" /
//                                                   24 "Device timeout"
//   EMEDIUMTYPE                 kUnknownMedium      72 "Disk-media error" /
//                                                   57 "Device I/O error"
//   EIO, EISDIR, anything else  kOther              57 "Device I/O error"
//
// EINTR and EAGAIN are no failures: the reader retries, waiting with poll()
// for EAGAIN. A read that returns 0 is the end of input.
//
// The unit is a disk when fstat() shows a regular file, a directory or a
// block device; terminals and other character devices, pipes and sockets are
// character devices, and so is a descriptor fstat() cannot describe (a
// closed one).
#ifndef VARNHOLD_PLATFORM_POSIX_READ_FAILURE_H_
#define VARNHOLD_PLATFORM_POSIX_READ_FAILURE_H_

#include <span>

#include "platform/platform.h"
#include "platform/posix/system_calls.h"

namespace varnhold {

struct ReadFailureRow {
  int error_number;
  DeviceFailure failure;
};

// The rows above; an error number not among them is kOther.
std::span<const ReadFailureRow> ReadFailureTable();

DeviceFailure ReadFailureKind(int error_number);

// The whole description of a read of `fd` that failed with `error_number`;
// what the descriptor is comes from `calls.fstat`.
StandardInputRead FailedRead(int error_number, int fd,
                             const SystemCalls& calls = RealSystemCalls());

}  // namespace varnhold

#endif  // VARNHOLD_PLATFORM_POSIX_READ_FAILURE_H_
