// varnhold: balances a bank-account register on a text terminal.
#include "platform/posix/posix_platform.h"
#include "program/startup.h"

int main() {
  std::unique_ptr<varnhold::Platform> platform = varnhold::MakePosixPlatform();
  int exit_code = varnhold::RunProgram(*platform);
  platform.reset();  // the terminal is given back before the process ends
  return exit_code;
}
