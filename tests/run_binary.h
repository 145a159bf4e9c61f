// Runs the real varnhold binary with standard input and output redirected:
// input from a string, output and standard error captured as bytes, and the
// exit status. Every run has a time limit, so a program that hangs fails its
// test instead of stopping the whole suite.
#ifndef VARNHOLD_TESTS_RUN_BINARY_H_
#define VARNHOLD_TESTS_RUN_BINARY_H_

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

namespace varnhold::testing {

struct RunResult {
  std::string output;  // standard output, exact bytes
  std::string errors;  // standard error, exact bytes
  int exit_code = -1;  // -1 when the process did not exit normally
  int signal = 0;      // the signal that ended it, if any
  bool timed_out = false;  // killed at the time limit
};

struct RunOptions {
  // Extra environment entries ("NAME=value"); the rest of the environment
  // is cleared so runs are the same on every machine.
  std::vector<std::string> environment;
  // The program's command-line arguments (none by default).
  std::vector<std::string> arguments;
  // Where standard input comes from instead of the input string: a path
  // opened for reading (a directory, say), or a closed descriptor.
  std::string input_path;
  bool close_input = false;
  // The input string is written again and again until the program stops
  // reading (as `yes` would feed it).
  bool repeat_input = false;
  // Standard output goes to a closed descriptor instead of a pipe.
  bool close_output = false;
  // Standard output goes to /dev/full.
  bool full_output = false;
  // When not 0, standard output is a file the program may make at most
  // this long (RLIMIT_FSIZE, with SIGXFSZ ignored, so that the write past
  // the limit fails with EFBIG); `output` is then the file's bytes.
  size_t output_file_limit = 0;
  // The output pipe is non-blocking on the program's side, and the reader
  // takes at most `read_size` bytes each `read_pause`.
  bool nonblocking_output = false;
  size_t read_size = 65536;
  std::chrono::microseconds read_pause{0};
  // The reader closes its end of the output pipe after this many bytes.
  size_t read_limit = static_cast<size_t>(-1);
  std::chrono::milliseconds time_limit{20000};
};

RunResult RunRedirected(const std::string& input, const RunOptions& options = {});

// The path of the binary under test: VARNHOLD_BINARY when set, else the
// one this build made. VARNHOLD_LAUNCHER, when set, names a program that
// runs it (an emulator for a binary built for another processor), looked
// up in PATH when it has no slash, as a shell would.
const char* BinaryPath();

// A sanitized build of the binary writes what it found to standard error;
// a test that sees such a report in `errors` fails.
void ExpectNoSanitizerReport(const std::string& errors);

}  // namespace varnhold::testing

#endif  // VARNHOLD_TESTS_RUN_BINARY_H_
