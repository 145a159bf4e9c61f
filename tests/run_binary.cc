#include "tests/run_binary.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace varnhold::testing {

const char* BinaryPath() {
  const char* path = std::getenv("VARNHOLD_BINARY");
  return path != nullptr ? path : VARNHOLD_BINARY;
}

RunResult RunRedirected(const std::string& input, const RunOptions& options) {
  int to_child[2];
  int from_child[2];
  if (pipe(to_child) != 0 || pipe(from_child) != 0) std::abort();

  std::vector<std::string> environment = options.environment;
  std::vector<char*> envp;
  for (std::string& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);

  pid_t child = fork();
  if (child == 0) {
    dup2(to_child[0], 0);
    if (options.close_output) {
      close(1);
    } else if (options.full_output) {
      int full = open("/dev/full", O_WRONLY);
      dup2(full, 1);
    } else {
      dup2(from_child[1], 1);
    }
    close(to_child[0]);
    close(to_child[1]);
    close(from_child[0]);
    close(from_child[1]);
    // A launcher (an emulator such as qemu-aarch64-static) runs a binary
    // built for another processor; it takes the binary as its argument.
    const char* path = BinaryPath();
    const char* launcher = std::getenv("VARNHOLD_LAUNCHER");
    if (launcher != nullptr && *launcher != '\0') {
      char* argv[] = {const_cast<char*>(launcher), const_cast<char*>(path), nullptr};
      execve(launcher, argv, envp.data());
    } else {
      char* argv[] = {const_cast<char*>(path), nullptr};
      execve(path, argv, envp.data());
    }
    _exit(127);
  }
  close(to_child[0]);
  close(from_child[1]);

  // Feed input from a thread so that a large input and a large output
  // cannot block each other.
  std::thread feeder([fd = to_child[1], &input] {
    signal(SIGPIPE, SIG_IGN);
    size_t done = 0;
    while (done < input.size()) {
      ssize_t n = write(fd, input.data() + done, input.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
    close(fd);
  });

  RunResult result;
  char buffer[65536];
  while (result.output.size() < options.read_limit) {
    ssize_t n = read(from_child[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    result.output.append(buffer, static_cast<size_t>(n));
  }
  close(from_child[0]);
  feeder.join();

  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  return result;
}

}  // namespace varnhold::testing
