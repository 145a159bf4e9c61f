// varnhold: balances a bank-account register on a text terminal.
#include "platform/posix/posix_platform.h"
#include "program/startup.h"

int main() {
  std::unique_ptr<varnhold::Platform> platform = varnhold::MakePosixPlatform();
  // Termination ends the process through the platform, which gives the
  // terminal back first; RunProgram does not come back here.
  return varnhold::RunProgram(*platform);
}
