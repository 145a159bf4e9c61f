// PosixPlatform: the platform on a POSIX process and terminal.
#ifndef VARNHOLD_PLATFORM_POSIX_POSIX_PLATFORM_H_
#define VARNHOLD_PLATFORM_POSIX_POSIX_PLATFORM_H_

#include <memory>

#include "platform/platform.h"

namespace varnhold {

struct SystemCalls;

// Makes the platform for this process (standard handles 0 and 1, the
// environment, the terminal if there is one), on the real system calls or
// on a set that tests script (platform/posix/system_calls.h).
std::unique_ptr<Platform> MakePosixPlatform(const SystemCalls& calls);
std::unique_ptr<Platform> MakePosixPlatform();

}  // namespace varnhold

#endif  // VARNHOLD_PLATFORM_POSIX_POSIX_PLATFORM_H_
