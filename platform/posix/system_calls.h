// SystemCalls: the operating-system calls through which the POSIX platform
// tells what its standard handles are, reads and writes its descriptors and
// ends the process. The platform is made with one set and keeps a copy, so
// that tests and fuzz targets can script what the system does: a read cut
// short or interrupted, a descriptor that would block, a write that takes
// part of its bytes or fails for good, and the end that follows.
//
// Every call keeps the contract of the system call it stands for (a result
// of -1 with errno set, and so on). The real set costs one indirect call per
// system call, and the platform's 64 KiB buffers make those rare.
//
// The signal handlers do not go through this set: they reach a global
// record and must use the async-signal-safe calls themselves.
#ifndef VARNHOLD_PLATFORM_POSIX_SYSTEM_CALLS_H_
#define VARNHOLD_PLATFORM_POSIX_SYSTEM_CALLS_H_

#include <poll.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>

namespace varnhold {

struct SystemCalls {
  int (*isatty)(int fd);
  ssize_t (*read)(int fd, void* buffer, size_t count);
  ssize_t (*write)(int fd, const void* buffer, size_t count);
  int (*poll)(struct pollfd* fds, nfds_t count, int timeout_ms);
  int (*fstat)(int fd, struct stat* info);
  // The signal's default action, taken at once; comes back only where that
  // action does not end the process.
  void (*end_by_signal)(int signal_number);
  // Ends the process with this status; does not come back (a script that
  // stands in for it throws).
  void (*exit)(int status);
};

// The calls of this process.
const SystemCalls& RealSystemCalls();

}  // namespace varnhold

#endif  // VARNHOLD_PLATFORM_POSIX_SYSTEM_CALLS_H_
