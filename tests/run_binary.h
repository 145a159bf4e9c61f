// Runs the real varnhold binary with standard input and output redirected:
// input from a string, output captured as bytes, and the exit status.
#ifndef VARNHOLD_TESTS_RUN_BINARY_H_
#define VARNHOLD_TESTS_RUN_BINARY_H_

#include <cstddef>
#include <string>
#include <vector>

namespace varnhold::testing {

struct RunResult {
  std::string output;  // standard output, exact bytes
  int exit_code = -1;  // -1 when the process did not exit normally
  int signal = 0;      // the signal that ended it, if any
};

struct RunOptions {
  // Extra environment entries ("NAME=value"); the rest of the environment
  // is cleared so runs are the same on every machine.
  std::vector<std::string> environment;
  // Standard output goes to a closed descriptor instead of a pipe.
  bool close_output = false;
  // Standard output goes to /dev/full.
  bool full_output = false;
  // The reader closes its end of the output pipe after this many bytes.
  size_t read_limit = static_cast<size_t>(-1);
};

RunResult RunRedirected(const std::string& input, const RunOptions& options = {});

// The path of the binary under test: VARNHOLD_BINARY when set, else the
// one this build made. VARNHOLD_LAUNCHER, when set, names a program that
// runs it (an emulator for a binary built for another processor).
const char* BinaryPath();

}  // namespace varnhold::testing

#endif  // VARNHOLD_TESTS_RUN_BINARY_H_
