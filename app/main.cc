// varnhold: balances a bank-account register on a text terminal.
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <string_view>

#include "ledger/ledger.h"
#include "platform/posix/posix_platform.h"
#include "program/startup.h"

namespace {

constexpr std::string_view kUsage =
    "Usage: varnhold\n"
    "  or:  varnhold OPTION\n"
    "Balance a bank-account register at the terminal: a starting balance, then\n"
    "cycles of up to 100 amounts (credits positive, debits negative), each cycle\n"
    "listed largest first, posted and totalled, until the reply N.\n"
    "\n"
    "The program takes no arguments but these options:\n"
    "      --help     display this help and exit\n"
    "      --version  output version information and exit\n"
    "\n"
    "With standard input redirected every line of it is a reply; with standard\n"
    "output redirected the dialogue is written as text with CR LF line ends:\n"
    "  varnhold < replies.txt > transcript.txt\n"
    "\n"
    "Environment:\n"
    "  NO87      when set, the arithmetic runs in software, with the same results\n"
    "  ESCDELAY  milliseconds to wait after Esc for the rest of a key (50)\n"
    "\n"
    "The manual: man varnhold\n";

// What --version prints: the one version number, and as the licence line
// the banner's rights line without its outer blanks.
std::string VersionText() {
  std::string_view rights = varnhold::kBannerRightsLine;
  rights.remove_prefix(rights.find_first_not_of(' '));
  rights.remove_suffix(rights.size() - 1 - rights.find_last_not_of(' '));
  std::string text = "varnhold " VARNHOLD_VERSION "\n";
  text += rights;
  text += '\n';
  return text;
}

// Writes all of `text` to `fd`; false, with errno set, when it cannot.
bool WriteAll(int fd, std::string_view text) {
  while (!text.empty()) {
    ssize_t written = write(fd, text.data(), text.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      if (written == 0) errno = EIO;
      return false;
    }
    text.remove_prefix(static_cast<size_t>(written));
  }
  return true;
}

// What --help and --version print: status 0, or 1 (with the reason on
// standard error, as for the dialogue) when standard output cannot take it.
int Print(std::string_view text) {
  if (WriteAll(STDOUT_FILENO, text)) return 0;
  std::string line = "varnhold: standard output: ";
  line += std::strerror(errno);
  line += '\n';
  WriteAll(STDERR_FILENO, line);
  return 1;
}

int Refuse(std::string_view what, std::string_view argument) {
  std::string line = "varnhold: ";
  line += what;
  line += " '";
  line += argument;
  line += "'\nTry 'varnhold --help' for more information.\n";
  WriteAll(STDERR_FILENO, line);
  return 2;
}

// The command line as GNU programs read it: the options first, in their
// order, wherever they stand (an option that is not known stops there),
// then any other argument is refused; "--" ends the options. -1 when there
// is nothing to do but run the program, else the exit status.
int ReadCommandLine(int argc, char** argv) {
  int first_operand = 0;
  bool options_ended = false;
  for (int i = 1; i < argc; ++i) {
    std::string_view argument = argv[i];
    if (options_ended || argument.size() < 2 || argument[0] != '-') {
      if (first_operand == 0) first_operand = i;
      continue;
    }
    if (argument == "--") {
      options_ended = true;
    } else if (argument == "--help") {
      return Print(kUsage);
    } else if (argument == "--version") {
      return Print(VersionText());
    } else {
      return Refuse("unrecognized option", argument);
    }
  }
  if (first_operand != 0) return Refuse("unexpected argument", argv[first_operand]);
  return -1;
}

// Memory kept back for the exception that says memory ran out: the C++
// run time allocates every exception it throws, and aborts the program
// when that fails too, as it does when the first allocation that fails is
// one of the last there is room for. Larger than the allocator keeps in
// its per-size caches, so that once freed it can serve the exception.
constexpr size_t kReserveSize = 4096;
void* reserve = nullptr;

// Called when an allocation fails: the reserve goes, and std::bad_alloc is
// thrown from its room.
void OutOfMemory() {
  std::free(reserve);
  reserve = nullptr;
  throw std::bad_alloc();
}

constexpr std::string_view kOutOfMemory = "\r\nOut of memory\r\n";

}  // namespace

int main(int argc, char** argv) {
  // Read before the platform is made: an answer to the command line leaves
  // the terminal as it was.
  if (int status = ReadCommandLine(argc, argv); status >= 0) return status;
  reserve = std::malloc(kReserveSize);
  if (reserve == nullptr) {
    WriteAll(STDOUT_FILENO, kOutOfMemory);
    return 1;
  }
  std::set_new_handler(OutOfMemory);
  std::unique_ptr<varnhold::Platform> platform;
  try {
    platform = varnhold::MakePosixPlatform();
  } catch (const std::bad_alloc&) {
    // Not even the platform fits: said as start-up says it, with nothing of
    // the terminal changed yet.
    WriteAll(STDOUT_FILENO, kOutOfMemory);
    return 1;
  }
  // Termination ends the process through the platform, which gives the
  // terminal back first; RunProgram does not come back here.
  return varnhold::RunProgram(*platform);
}
