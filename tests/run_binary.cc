#include "tests/run_binary.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace varnhold::testing {

namespace {

using Clock = std::chrono::steady_clock;

}  // namespace

void ExpectNoSanitizerReport(const std::string& errors) {
  EXPECT_EQ(errors.find("Sanitizer"), std::string::npos) << errors;
  EXPECT_EQ(errors.find("runtime error:"), std::string::npos) << errors;
}

const char* BinaryPath() {
  const char* path = std::getenv("VARNHOLD_BINARY");
  return path != nullptr ? path : VARNHOLD_BINARY;
}

RunResult RunRedirected(const std::string& input, const RunOptions& options) {
  int to_child[2];
  int from_child[2];
  int errors_from_child[2];
  if (pipe2(to_child, O_CLOEXEC) != 0 || pipe2(from_child, O_CLOEXEC) != 0 ||
      pipe2(errors_from_child, O_CLOEXEC) != 0) {
    std::abort();
  }
  if (options.nonblocking_output) {
    fcntl(from_child[1], F_SETFL, fcntl(from_child[1], F_GETFL) | O_NONBLOCK);
  }

  std::vector<std::string> environment = options.environment;
  std::vector<char*> envp;
  for (std::string& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);
  const char* path = BinaryPath();
  // A launcher (an emulator such as qemu-aarch64-static) runs a binary
  // built for another processor; it takes the binary as its argument.
  const char* launcher = std::getenv("VARNHOLD_LAUNCHER");
  std::vector<char*> argv;
  if (launcher != nullptr && *launcher != '\0') argv.push_back(const_cast<char*>(launcher));
  argv.push_back(const_cast<char*>(path));
  std::vector<std::string> arguments = options.arguments;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);

  int output_file = -1;
  if (options.output_file_limit != 0) {
    FILE* file = std::tmpfile();
    if (file == nullptr) std::abort();
    output_file = fcntl(fileno(file), F_DUPFD_CLOEXEC, 3);
    std::fclose(file);
  }

  pid_t child = fork();
  if (child == 0) {
    // The feeder thread of an earlier run ignores SIGPIPE for this whole
    // process; the program starts as a shell would start it.
    signal(SIGPIPE, SIG_DFL);
    if (options.close_input) {
      close(0);
    } else if (!options.input_path.empty()) {
      int fd = open(options.input_path.c_str(), O_RDONLY);
      if (fd < 0) _exit(126);
      dup2(fd, 0);
    } else {
      dup2(to_child[0], 0);
    }
    if (options.close_output) {
      close(1);
    } else if (options.full_output) {
      int full = open("/dev/full", O_WRONLY);
      dup2(full, 1);
    } else if (output_file >= 0) {
      struct rlimit limit {};
      limit.rlim_cur = limit.rlim_max = options.output_file_limit;
      setrlimit(RLIMIT_FSIZE, &limit);
      signal(SIGXFSZ, SIG_IGN);
      dup2(output_file, 1);
    } else {
      dup2(from_child[1], 1);
    }
    dup2(errors_from_child[1], 2);
    // The launcher by its name is found in the test's own PATH (the
    // program's environment is cleared); the binary by its path.
    execvpe(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  close(to_child[0]);
  close(from_child[1]);
  close(errors_from_child[1]);

  // Feed input from a thread so that a large input and a large output
  // cannot block each other. A program that stops reading closes the pipe
  // when it ends: the write fails and the feeder stops.
  std::atomic<bool> stop_feeding = false;
  std::thread feeder([fd = to_child[1], &input, &options, &stop_feeding] {
    signal(SIGPIPE, SIG_IGN);
    do {
      size_t done = 0;
      while (done < input.size()) {
        ssize_t n = write(fd, input.data() + done, input.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
          close(fd);
          return;
        }
        done += static_cast<size_t>(n);
      }
    } while (options.repeat_input && !input.empty() && !stop_feeding);
    close(fd);
  });

  RunResult result;
  const Clock::time_point deadline = Clock::now() + options.time_limit;
  int output_fd = from_child[0];
  int errors_fd = errors_from_child[0];
  bool exited = false;
  int status = 0;
  std::string buffer(std::max<size_t>(options.read_size, 1), '\0');
  while (!exited) {
    const Clock::time_point now = Clock::now();
    if (now >= deadline) {
      kill(child, SIGKILL);
      result.timed_out = true;
      break;
    }
    // The program's end is looked for only once its output is drained, so
    // nothing written before the end is missed.
    if (output_fd < 0 && errors_fd < 0) {
      pid_t done = waitpid(child, &status, WNOHANG);
      if (done == child) {
        exited = true;
      } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      continue;
    }
    struct pollfd fds[2] = {{output_fd, POLLIN, 0}, {errors_fd, POLLIN, 0}};
    int n = poll(fds, 2, 20);
    if (n < 0 && errno != EINTR) break;
    if (output_fd >= 0 && (fds[0].revents & (POLLIN | POLLHUP))) {
      ssize_t got = read(output_fd, buffer.data(), buffer.size());
      if (got > 0) {
        result.output.append(buffer.data(), static_cast<size_t>(got));
        if (options.read_pause.count() > 0) {
          std::this_thread::sleep_for(options.read_pause);
        }
      }
      if (got == 0 || result.output.size() >= options.read_limit) {
        close(output_fd);
        output_fd = -1;
      }
    }
    if (errors_fd >= 0 && (fds[1].revents & (POLLIN | POLLHUP))) {
      char chunk[4096];
      ssize_t got = read(errors_fd, chunk, sizeof chunk);
      if (got > 0) result.errors.append(chunk, static_cast<size_t>(got));
      if (got == 0) {
        close(errors_fd);
        errors_fd = -1;
      }
    }
  }
  if (!exited) {
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
  }
  stop_feeding = true;
  if (output_fd >= 0) close(output_fd);
  if (errors_fd >= 0) close(errors_fd);
  feeder.join();

  if (!result.timed_out) {
    if (WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  }
  if (output_file >= 0) {
    char chunk[65536];
    ssize_t got;
    while ((got = pread(output_file, chunk, sizeof chunk,
                        static_cast<off_t>(result.output.size()))) > 0) {
      result.output.append(chunk, static_cast<size_t>(got));
    }
    close(output_file);
  }
  EXPECT_FALSE(result.timed_out) << "the program did not end within "
                                 << options.time_limit.count() << " ms";
  ExpectNoSanitizerReport(result.errors);
  return result;
}

}  // namespace varnhold::testing
