// varnhold: balances a bank-account register on a text terminal.
#include <unistd.h>

#include <new>

#include "platform/posix/posix_platform.h"
#include "program/startup.h"

int main() {
  std::unique_ptr<varnhold::Platform> platform;
  try {
    platform = varnhold::MakePosixPlatform();
  } catch (const std::bad_alloc&) {
    // Not even the platform fits: said as start-up says it, with nothing of
    // the terminal changed yet.
    constexpr char kReport[] = "\r\nOut of memory\r\n";
    ssize_t ignored = write(1, kReport, sizeof kReport - 1);
    (void)ignored;
    return 1;
  }
  // Termination ends the process through the platform, which gives the
  // terminal back first; RunProgram does not come back here.
  return varnhold::RunProgram(*platform);
}
