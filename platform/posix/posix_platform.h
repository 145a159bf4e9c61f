// PosixPlatform: the platform on a POSIX process and terminal.
#ifndef VARNHOLD_PLATFORM_POSIX_POSIX_PLATFORM_H_
#define VARNHOLD_PLATFORM_POSIX_POSIX_PLATFORM_H_

#include <memory>

#include "platform/platform.h"

namespace varnhold {

// Makes the platform for this process (standard handles 0 and 1, the
// environment, the terminal if there is one).
std::unique_ptr<Platform> MakePosixPlatform();

}  // namespace varnhold

#endif  // VARNHOLD_PLATFORM_POSIX_POSIX_PLATFORM_H_
