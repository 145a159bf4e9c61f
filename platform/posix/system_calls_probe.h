// Test-only: a scripted system behind SystemCalls, for driving the POSIX
// platform's own read and write loops with the results real descriptors
// give now and then: reads cut short or interrupted, a descriptor that
// would block, writes that take part of their bytes or fail for good.
// Nothing outside tests and fuzz targets includes this header.
//
//   ScriptedSystem system;
//   system.reads = {{"10"}, Read::Failing(EINTR), {"0\nN\n"}};
//   system.writes = {Write::AtMost(3), Write::Failing(EAGAIN)};
//   auto platform = MakePosixPlatform(system.Calls());
//   ... platform->StandardInput().Read() gives '1', '0', '0', '\n', ...
//   ... system.output holds every byte written to standard output
//
// A script past its end reads as the end of input and takes every byte
// written. The process's end is thrown as ScriptedSystem::Ended. One script
// is current at a time (the calls are plain functions).
#ifndef VARNHOLD_PLATFORM_POSIX_SYSTEM_CALLS_PROBE_H_
#define VARNHOLD_PLATFORM_POSIX_SYSTEM_CALLS_PROBE_H_

#include <poll.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <deque>
#include <string>

#include "platform/posix/system_calls.h"

namespace varnhold {

class ScriptedSystem {
 public:
  // The reply to one read of standard input: the bytes (at most as many as
  // the read asks for are given, the rest is the next reply), or a failure
  // with `error`. No bytes and no error: the end of input.
  struct Read {
    std::string bytes;
    int error = 0;
    static Read Failing(int error_number) { return {{}, error_number}; }
  };
  // The reply to one write to standard output or standard error: at most
  // `most` of its bytes taken, or a failure with `error`.
  struct Write {
    size_t most = static_cast<size_t>(-1);
    int error = 0;
    static Write AtMost(size_t count) { return {count, 0}; }
    static Write Failing(int error_number) { return {0, error_number}; }
  };
  // How the process ended, thrown by the stand-ins for its two ends.
  struct Ended {
    enum class Kind { kSignal, kExit } kind;
    int value;  // the signal number or the exit status
  };

  std::deque<Read> reads;
  std::deque<Write> writes;
  mode_t input_type = S_IFIFO;  // what fstat() says standard input is
  std::string output;           // every byte standard output took
  std::string error_output;     // every byte standard error took
  size_t input_reads = 0;       // reads of standard input, replied or not
  // Every n-th poll() fails with EINTR, as when a signal arrives during
  // the wait (0: none; 1 would never let a wait end).
  size_t interrupt_polls_every = 0;
  // Reads and writes tried again after EAGAIN without first waiting in
  // poll() for the descriptor to be ready: a busy loop.
  size_t unwaited_retries = 0;

  ScriptedSystem() { current_ = this; }
  ~ScriptedSystem() { current_ = nullptr; }
  ScriptedSystem(const ScriptedSystem&) = delete;
  ScriptedSystem& operator=(const ScriptedSystem&) = delete;

  SystemCalls Calls() const {
    return {IsTerminal, ReadCall, WriteCall, PollCall, StatCall, EndBySignal, Exit};
  }

 private:
  // Neither handle is a terminal, so a platform on this script is a
  // redirected one: it touches no terminal and installs no signal handler.
  static int IsTerminal(int) {
    errno = ENOTTY;
    return 0;
  }

  static ssize_t ReadCall(int fd, void* buffer, size_t count) {
    ScriptedSystem& s = *current_;
    if (fd != 0) return Fail(EBADF);
    ++s.input_reads;
    if (s.must_wait_[0]) ++s.unwaited_retries;
    s.must_wait_[0] = false;
    if (s.reads.empty()) return 0;
    Read& reply = s.reads.front();
    if (reply.error != 0) {
      const int error = reply.error;
      s.reads.pop_front();
      s.must_wait_[0] = error == EAGAIN;
      return Fail(error);
    }
    const size_t given = std::min(count, reply.bytes.size());
    std::memcpy(buffer, reply.bytes.data(), given);
    if (given == reply.bytes.size()) {
      s.reads.pop_front();
    } else {
      reply.bytes.erase(0, given);
    }
    return static_cast<ssize_t>(given);
  }

  static ssize_t WriteCall(int fd, const void* buffer, size_t count) {
    ScriptedSystem& s = *current_;
    if (fd != 1 && fd != 2) return Fail(EBADF);
    if (s.must_wait_[fd]) ++s.unwaited_retries;
    s.must_wait_[fd] = false;
    size_t taken = count;
    if (!s.writes.empty()) {
      const Write reply = s.writes.front();
      s.writes.pop_front();
      if (reply.error != 0) {
        s.must_wait_[fd] = reply.error == EAGAIN;
        return Fail(reply.error);
      }
      taken = std::min(count, reply.most);
    }
    (fd == 1 ? s.output : s.error_output).append(static_cast<const char*>(buffer), taken);
    return static_cast<ssize_t>(taken);
  }

  // Every descriptor asked about is ready for what it was asked, but for
  // the interrupted polls.
  static int PollCall(struct pollfd* fds, nfds_t count, int) {
    ScriptedSystem& s = *current_;
    ++s.polls_;
    if (s.interrupt_polls_every > 1 && s.polls_ % s.interrupt_polls_every == 0) return Fail(EINTR);
    for (nfds_t i = 0; i < count; ++i) {
      fds[i].revents = fds[i].events;
      const int fd = fds[i].fd;
      if (fd == 0 && (fds[i].events & POLLIN)) s.must_wait_[0] = false;
      if ((fd == 1 || fd == 2) && (fds[i].events & POLLOUT)) s.must_wait_[fd] = false;
    }
    return static_cast<int>(count);
  }

  static int StatCall(int fd, struct stat* info) {
    if (fd < 0 || fd > 2) return Fail(EBADF);
    *info = {};
    info->st_mode = fd == 0 ? current_->input_type : S_IFIFO;
    return 0;
  }

  static void EndBySignal(int signal_number) { throw Ended{Ended::Kind::kSignal, signal_number}; }
  static void Exit(int status) { throw Ended{Ended::Kind::kExit, status}; }

  static int Fail(int error) {
    errno = error;
    return -1;
  }

  inline static ScriptedSystem* current_ = nullptr;
  bool must_wait_[3] = {false, false, false};
  size_t polls_ = 0;
};

}  // namespace varnhold

#endif  // VARNHOLD_PLATFORM_POSIX_SYSTEM_CALLS_PROBE_H_
