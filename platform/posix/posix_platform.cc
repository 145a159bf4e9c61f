#include "platform/posix/posix_platform.h"

#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "platform/long_double_format.h"
#include "platform/posix/key_decoder.h"
#include "platform/posix/plain_renderer.h"
#include "platform/posix/read_failure.h"
#include "platform/posix/renderer.h"
#include "platform/posix/system_calls.h"
#include "platform/posix/terminal_capabilities.h"

extern char** environ;

namespace varnhold {

namespace {

// What the signal handlers need to give the terminal back. Handlers run
// outside any object, so this one record is reachable from them; they only
// read it, call tcsetattr(), fcntl() and write() (all async-signal-safe),
// and set flags that the wait points look at.
struct TerminalRestore {
  volatile sig_atomic_t raw = 0;            // input is in raw mode
  volatile sig_atomic_t modes_changed = 0;  // the renderer has sent bytes
  volatile sig_atomic_t drawn = 0;          // anything was shown on the terminal
  volatile sig_atomic_t continued = 0;      // SIGCONT (or a refused stop)
  volatile sig_atomic_t resized = 0;        // SIGWINCH
  int input_fd = -1;
  int output_fd = -1;
  int wake_fd = -1;  // write end of the self-pipe
  // The screen writer's ResetModes(), fixed before any handler can run.
  const char* reset_modes = nullptr;
  size_t reset_modes_length = 0;
  struct termios saved {};
};
TerminalRestore g_restore;

// Writes as much as the descriptor takes at once and gives up on the rest:
// a terminal that stopped reading (a frozen emulator, a stalled connection)
// must not keep a signal from ending the program. The descriptor is made
// non-blocking only for these writes, and where that cannot be done nothing
// is written.
void WriteWithoutBlocking(int fd, const char* data, size_t length) {
  const int flags = fcntl(fd, F_GETFL);
  if (flags < 0) return;
  const bool switched = (flags & O_NONBLOCK) == 0;
  if (switched && fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0) return;
  while (length > 0) {
    const ssize_t n = write(fd, data, length);
    if (n > 0) {
      data += n;
      length -= static_cast<size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      break;
    }
  }
  if (switched) fcntl(fd, F_SETFL, flags);
}

void RestoreForSignal() {
  const int saved_errno = errno;
  if (g_restore.raw) tcsetattr(g_restore.input_fd, TCSANOW, &g_restore.saved);
  if (g_restore.modes_changed && g_restore.output_fd >= 0) {
    WriteWithoutBlocking(g_restore.output_fd, g_restore.reset_modes,
                         g_restore.reset_modes_length);
  }
  errno = saved_errno;
}

void Wake() {
  if (g_restore.wake_fd >= 0) {
    char byte = 0;
    ssize_t ignored = write(g_restore.wake_fd, &byte, 1);
    (void)ignored;
  }
}

// The signals besides SIGTERM, SIGHUP, SIGINT and SIGQUIT (and SIGPIPE,
// which the platform handles itself) whose default action ends the process.
constexpr int kOtherEndingSignals[] = {
    SIGSEGV, SIGBUS,  SIGFPE,    SIGILL,  SIGABRT, SIGTRAP, SIGSYS,
    SIGUSR1, SIGUSR2, SIGALRM,   SIGVTALRM, SIGPROF, SIGXCPU, SIGXFSZ,
#ifdef SIGPOLL
    SIGPOLL,
#endif
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
};

void SetDisposition(int signal_number, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(signal_number, &action, nullptr);
}

void RaiseDefault(int signal_number) {
  SetDisposition(signal_number, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signal_number);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  raise(signal_number);
}

// Every signal whose default action ends the process: the terminal back,
// then the same end. The shell's next words ("Terminated") go on a line of
// their own, not after the reply the cursor stood in.
void OnEndingSignal(int signal_number) {
  RestoreForSignal();
  if (g_restore.drawn && g_restore.output_fd >= 0) {
    WriteWithoutBlocking(g_restore.output_fd, "\r\n", 2);
  }
  RaiseDefault(signal_number);
}

// SIGTSTP: the terminal back, then stop. When the process goes on (or the
// stop was refused, as for an orphaned process group), raw mode and the
// screen come back at the next wait point.
void OnStopSignal(int signal_number) {
  int saved_errno = errno;
  RestoreForSignal();
  RaiseDefault(signal_number);
  SetDisposition(signal_number, OnStopSignal);
  g_restore.continued = 1;
  Wake();
  errno = saved_errno;
}

void OnContinueSignal(int) {
  int saved_errno = errno;
  g_restore.continued = 1;
  Wake();
  errno = saved_errno;
}

void OnResizeSignal(int) {
  int saved_errno = errno;
  g_restore.resized = 1;
  Wake();
  errno = saved_errno;
}

// The glyphs in the locale's character set. LC_CTYPE is put back
// afterwards so the rest of the program keeps the "C" character classes.
GlyphSet LocaleGlyphs() {
  const char* current = setlocale(LC_CTYPE, nullptr);
  std::string previous = current != nullptr ? current : "C";
  std::string codeset = "ANSI_X3.4-1968";
  if (setlocale(LC_CTYPE, "") != nullptr) codeset = nl_langinfo(CODESET);
  setlocale(LC_CTYPE, previous.c_str());
  return GlyphSet::ForCodeset(codeset);
}

struct TerminalSize {
  int rows = 0;
  int columns = 0;
};

TerminalSize SizeOf(int fd) {
  struct winsize size {};
  if (fd < 0 || ioctl(fd, TIOCGWINSZ, &size) != 0) return {};
  return {size.ws_row, size.ws_col};
}

// The screen geometry for a terminal of this size: 80 or 40 columns; 43 or
// 50 rows only when the terminal has exactly that many, else 25.
TerminalSize ScreenGeometry(TerminalSize terminal) {
  TerminalSize screen{25, 80};
  if (terminal.columns > 0 && terminal.columns < 80) screen.columns = 40;
  if (terminal.rows == 43 || terminal.rows == 50) screen.rows = terminal.rows;
  return screen;
}

bool ReadyToRead(const SystemCalls& calls, int fd) {
  struct pollfd poll_fd {
    fd, POLLIN, 0
  };
  int n;
  do {
    n = calls.poll(&poll_fd, 1, 0);
  } while (n < 0 && errno == EINTR);
  return n > 0;
}

// The status of a run whose output could not be written: a failed run, as
// after a failure report.
constexpr int kOutputFailedExitCode = 1;

class PosixPlatform : public Platform {
 public:
  explicit PosixPlatform(const SystemCalls& calls);
  ~PosixPlatform() override;
  PosixPlatform(const PosixPlatform&) = delete;
  PosixPlatform& operator=(const PosixPlatform&) = delete;

  TextScreen& Screen() override { return screen_; }
  bool ScreenShown() const override { return renderer_ != nullptr; }
  void Bell() override;
  void ReleaseScreen() override;

  PcKey ReadKey() override;
  bool KeyWaiting() override;
  void DiscardTypeAhead() override;
  void Pause() override;

  bool StandardInputIsConsole() const override { return input_is_console_; }
  bool StandardOutputIsConsole() const override { return output_is_console_; }
  InputBuffer& StandardInput() override { return input_; }
  OutputBuffer& StandardOutput() override { return output_; }

  SystemVersion Version() const override { return {3, 30}; }
  std::optional<std::string_view> EnvironmentValue(std::string_view name) const override;
  bool BreakSetting() const override { return break_setting_; }
  void SetBreakSetting(bool on) override;
  bool HasExtendedHardware() const override { return kHasHardwareExtended; }
  size_t TextSpaceRoom() const override { return 64 * 1024; }
  FrameCheck CheckFrame() const override { return {}; }
  [[noreturn]] void EndProcess(int exit_code) override;

 private:
  // Standard output written, the screen released, the terminal's modes
  // restored: everything the process must not leave behind.
  void GiveBack();
  std::unique_ptr<ScreenWriter> MakeScreenWriter();
  void InstallSignalHandlers();
  // Acts on the flags the signal handlers set; true if the terminal must
  // be repainted.
  void ServiceSignals();
  void WaitForInputShowingScreen();
  void AskWhereTheCursorIs();
  void Render(bool bell = false);
  // Standard input from a file never makes a read wait, so without this
  // nothing would render until the input ends, and a long run would scroll
  // more lines than the screen keeps for the terminal's history. The screen
  // is drawn before the first read, so that later renders hand the lines
  // over as scrolls, and again whenever the record is half full: no reply
  // prints anywhere near the other half before the next read.
  void RenderBeforeScrolledOutFills() {
    if (renderer_ && (!drawn_before_read_ ||
                      screen_.ScrolledOutRows() >= TextScreen::kScrolledOutLimit / 2)) {
      drawn_before_read_ = true;
      Render();
    }
  }
  void WriteTerminal(std::string_view bytes);
  void EnterRawMode();
  // Writes every byte, waiting while the descriptor cannot take more.
  // Returns 0, or the errno of a write that failed for good.
  int WriteAll(int fd, const uint8_t* data, size_t length) const;
  // What the standard output buffer sends, written to handle 1.
  void SendStandardOutput(std::span<const uint8_t> bytes);
  // Waits in poll() until `fd` is ready for `events` (a non-blocking
  // descriptor that said EAGAIN).
  void WaitUntilReady(int fd, short events) const;
  // The ends of a failed write; the terminal is given back first.
  [[noreturn]] void EndForFailedOutput(int error_number);
  [[noreturn]] void EndForLostTerminal();

  // Every read, write and poll of the platform, and its end, go through
  // these.
  const SystemCalls calls_;
  bool input_is_console_;
  bool output_is_console_;
  int terminal_fd_ = -1;  // where the screen is shown; -1: nowhere
  bool terminal_fd_owned_ = false;
  TextScreen screen_;
  // Glyphs and typed characters in the locale's set. Asked only when a
  // terminal is there: reading the locale files is most of a redirected
  // start-up.
  GlyphSet glyphs_;
  // Null when no terminal shows the screen.
  std::unique_ptr<ScreenWriter> renderer_;
  bool drawn_before_read_ = false;
  size_t transcript_column_ = 0;  // of standard output's current line
  KeyDecoder decoder_;
  int escape_delay_ms_;  // how long a lone ESC waits for more
  bool break_setting_ = true;
  bool released_ = false;
  bool output_failed_ = false;  // standard output takes nothing more
  int wake_read_fd_ = -1;
  struct termios raw_ {};

  // The next byte of standard input, by a read when nothing is left of
  // the last one.
  StandardInputRead ReceiveStandardInput();
  // What the last read brought into `in_` and is not yet given. It is held
  // in `input_`, unless a terminal shows the screen: then every byte comes
  // through ReceiveStandardInput, which draws the screen before a long run
  // of replies scrolls it past what it keeps, and `unlent_` holds the rest.
  uint8_t in_[65536];
  class Input final : public InputBuffer {
   public:
    explicit Input(PosixPlatform& platform) : platform_(platform) {}
    using InputBuffer::Hold;

   private:
    StandardInputRead Receive() override { return platform_.ReceiveStandardInput(); }
    PosixPlatform& platform_;
  };
  Input input_{*this};
  std::span<const uint8_t> unlent_;
  // Standard output, 64 KiB at a time.
  class Output final : public OutputBuffer {
   public:
    explicit Output(PosixPlatform& platform) : platform_(platform) { UseStorage(storage_); }

   private:
    void Send(std::span<const uint8_t> bytes) override { platform_.SendStandardOutput(bytes); }
    PosixPlatform& platform_;
    uint8_t storage_[65536];
  };
  Output output_{*this};
};

// A descriptor the platform opens for itself never takes the number of a
// standard handle that was closed when the program started: what is meant
// for that handle would go to it.
int AboveStandardHandles(int fd) {
  if (fd < 0 || fd > 2) return fd;
  int moved = fcntl(fd, F_DUPFD_CLOEXEC, 3);
  close(fd);
  return moved;
}

int TerminalOutputFd(bool output_is_console, bool input_is_console,
                     bool& owned) {
  owned = false;
  if (output_is_console) return 1;
  if (!input_is_console) return -1;
  int flags = fcntl(0, F_GETFL);
  if (flags >= 0 && (flags & O_ACCMODE) != O_RDONLY) return 0;
  const char* name = ttyname(0);
  if (name != nullptr) {
    int fd = AboveStandardHandles(open(name, O_WRONLY | O_NOCTTY | O_CLOEXEC));
    if (fd >= 0) {
      owned = true;
      return fd;
    }
  }
  return -1;
}

PosixPlatform::PosixPlatform(const SystemCalls& calls)
    : calls_(calls),
      input_is_console_(calls_.isatty(0) == 1),
      output_is_console_(calls_.isatty(1) == 1),
      terminal_fd_(TerminalOutputFd(output_is_console_, input_is_console_,
                                    terminal_fd_owned_)),
      screen_(ScreenGeometry(SizeOf(terminal_fd_)).rows,
              ScreenGeometry(SizeOf(terminal_fd_)).columns),
      glyphs_(terminal_fd_ >= 0 || input_is_console_ ? LocaleGlyphs() : GlyphSet::Ascii()),
      decoder_(glyphs_),
      escape_delay_ms_(KeyDecoder::EscapeDelayMs(getenv("ESCDELAY"))) {
  signal(SIGPIPE, SIG_IGN);
  if (terminal_fd_ >= 0) renderer_ = MakeScreenWriter();
  if (terminal_fd_ >= 0 || input_is_console_) InstallSignalHandlers();
}

PosixPlatform::~PosixPlatform() { GiveBack(); }

void PosixPlatform::GiveBack() {
  output_.Flush();
  ReleaseScreen();
  if (break_setting_ == false) SetBreakSetting(true);
  g_restore.output_fd = -1;
  g_restore.wake_fd = -1;
  if (terminal_fd_owned_) {
    close(terminal_fd_);
    terminal_fd_owned_ = false;
    terminal_fd_ = -1;
  }
}

void PosixPlatform::EndProcess(int exit_code) {
  GiveBack();
  calls_.exit(exit_code);
  std::abort();  // the exit does not come back
}

// Plain lines where the terminal cannot address the cursor, and for the
// echo when standard output goes elsewhere: then the terminal is not the
// program's to draw on. A pipe most likely leads back to the terminal (as
// through tee), so there the echo is taken back at the end of the line.
std::unique_ptr<ScreenWriter> PosixPlatform::MakeScreenWriter() {
  if (!output_is_console_) {
    // The keyboard still sends the terminal's own key strings.
    if (input_is_console_) {
      decoder_.SetKeyStrings(TerminalCapabilities::FromTerminfo(getenv("TERM"), terminal_fd_).keys);
    }
    struct stat info {};
    const bool pipe = calls_.fstat(1, &info) == 0 &&
                      (S_ISFIFO(info.st_mode) || S_ISSOCK(info.st_mode));
    screen_.RecordScrolledOut(true);
    return std::make_unique<PlainRenderer>(
        glyphs_, pipe ? PlainRenderer::LineEnd::kTakeBack : PlainRenderer::LineEnd::kNewLine,
        SizeOf(terminal_fd_).columns);
  }
  const TerminalCapabilities capabilities =
      TerminalCapabilities::FromTerminfo(getenv("TERM"), terminal_fd_);
  decoder_.SetKeyStrings(capabilities.keys);
  if (!capabilities.addressable) {
    screen_.RecordScrolledOut(true);
    return std::make_unique<PlainRenderer>(glyphs_, PlainRenderer::LineEnd::kNewLine,
                                           SizeOf(terminal_fd_).columns);
  }
  // The renderer takes the terminal's whole size, and hands every row that
  // leaves the window to the terminal's history.
  TerminalSize terminal = SizeOf(terminal_fd_);
  int rows = terminal.rows > 0 ? terminal.rows : screen_.Rows();
  int columns = terminal.columns > 0 ? terminal.columns : screen_.Width();
  screen_.RecordScrolledOut(true);
  return std::make_unique<TerminalRenderer>(rows, columns, glyphs_, capabilities);
}

void PosixPlatform::InstallSignalHandlers() {
  int pipe_fds[2];
  if (pipe(pipe_fds) == 0) {
    for (int& fd : pipe_fds) {
      fd = AboveStandardHandles(fd);
      fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
      fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
    wake_read_fd_ = pipe_fds[0];
    g_restore.wake_fd = pipe_fds[1];
  }
  g_restore.input_fd = 0;
  g_restore.output_fd = terminal_fd_;
  if (renderer_) {
    g_restore.reset_modes = renderer_->ResetModes().data();
    g_restore.reset_modes_length = renderer_->ResetModes().size();
  }
  for (int signal_number : {SIGTERM, SIGHUP, SIGINT, SIGQUIT}) {
    struct sigaction previous {};
    sigaction(signal_number, nullptr, &previous);
    if (previous.sa_handler != SIG_IGN)
      SetDisposition(signal_number, OnEndingSignal);
  }
  // The faults, and every other signal that would end the program with the
  // terminal left raw (timers, resource limits, the user's own signals, the
  // real-time ones): only where the program inherited the default, so that
  // one ignored by whoever started it stays ignored and one watched by
  // something else (a sanitizer, a debugger's helper) stays watched.
  // SIGPIPE stays ignored: a failed write ends the program by it itself.
  auto take_over_default = [](int signal_number) {
    struct sigaction previous {};
    if (sigaction(signal_number, nullptr, &previous) == 0 && previous.sa_handler == SIG_DFL &&
        (previous.sa_flags & SA_SIGINFO) == 0) {
      SetDisposition(signal_number, OnEndingSignal);
    }
  };
  for (int signal_number : kOtherEndingSignals) take_over_default(signal_number);
  for (int signal_number = SIGRTMIN; signal_number <= SIGRTMAX; ++signal_number) {
    take_over_default(signal_number);
  }
  struct sigaction previous {};
  sigaction(SIGTSTP, nullptr, &previous);
  if (previous.sa_handler != SIG_IGN) SetDisposition(SIGTSTP, OnStopSignal);
  SetDisposition(SIGCONT, OnContinueSignal);
  SetDisposition(SIGWINCH, OnResizeSignal);
}

// Asks the terminal where its cursor is (ESC [ 6 n) and hands the answer
// (ESC [ row ; column R) to the renderer; keys typed meanwhile go to the
// decoder in order. Only where the keyboard is the terminal shown on and in
// raw mode; a terminal that does not answer within a short time is taken
// to have moved nothing.
void PosixPlatform::AskWhereTheCursorIs() {
  if (!input_is_console_ || !g_restore.raw || released_) return;
  if (terminal_fd_ != 1 && terminal_fd_ != 0) return;
  // Which terminal it is first (ESC [ > c): the answer, before the
  // cursor's, starts ESC [ > 83 ; for one that rewraps keeping the column.
  WriteTerminal("\x1b[>c\x1b[6n");
  constexpr int kAnswerWaitMs = 500;
  struct timespec start {};
  clock_gettime(CLOCK_MONOTONIC, &start);
  std::string got;
  for (;;) {
    // The answer: the first ESC [ digits ; digits R.
    for (size_t at = got.find("\x1b["); at != std::string::npos; at = got.find("\x1b[", at + 1)) {
      size_t i = at + 2;
      int row = 0;
      while (i < got.size() && got[i] >= '0' && got[i] <= '9' && row < 100000) {
        row = row * 10 + (got[i++] - '0');
      }
      if (i >= got.size() || got[i] != ';' || row == 0) continue;
      ++i;
      int column = 0;
      while (i < got.size() && got[i] >= '0' && got[i] <= '9' && column < 100000) {
        column = column * 10 + (got[i++] - '0');
      }
      if (i >= got.size() || column == 0 || got[i] != 'R') continue;
      got.erase(at, i + 1 - at);
      // The terminal's identity, if it gave one: ESC [ > digits and ; up to c.
      for (size_t da = got.find("\x1b[>"); da != std::string::npos; da = got.find("\x1b[>", da)) {
        size_t end = da + 3;
        while (end < got.size() && ((got[end] >= '0' && got[end] <= '9') || got[end] == ';')) ++end;
        if (end >= got.size() || got[end] != 'c') {
          ++da;
          continue;
        }
        if (got.compare(da + 3, 3, "83;") == 0) renderer_->RewrapsKeepingColumn();
        got.erase(da, end + 1 - da);
      }
      renderer_->CursorReported(row, column);
      for (char c : got) decoder_.Feed(static_cast<uint8_t>(c));
      return;
    }
    struct timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const long waited = (now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1000000;
    if (waited >= kAnswerWaitMs || got.size() > 4096) break;
    struct pollfd fd {
      0, POLLIN, 0
    };
    const int n = calls_.poll(&fd, 1, static_cast<int>(kAnswerWaitMs - waited));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    char bytes[256];
    const ssize_t read_now = calls_.read(0, bytes, sizeof bytes);
    if (read_now < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (read_now <= 0) break;
    got.append(bytes, static_cast<size_t>(read_now));
  }
  for (char c : got) decoder_.Feed(static_cast<uint8_t>(c));
}

// Waits until standard input (a pipe, a file that grows) has something or
// ends, acting on the signals that come meanwhile.
void PosixPlatform::WaitForInputShowingScreen() {
  if (wake_read_fd_ < 0) return;
  for (;;) {
    struct pollfd fds[2] = {{0, POLLIN, 0}, {wake_read_fd_, POLLIN, 0}};
    const int n = calls_.poll(fds, 2, -1);
    if (n < 0 && errno != EINTR) return;
    if (n > 0 && (fds[1].revents & POLLIN)) ServiceSignals();
    if (n > 0 && fds[0].revents != 0) return;
  }
}

void PosixPlatform::ServiceSignals() {
  if (wake_read_fd_ >= 0) {
    char drain[64];
    while (calls_.read(wake_read_fd_, drain, sizeof drain) > 0) {
    }
  }
  bool repaint = false;
  if (g_restore.continued) {
    g_restore.continued = 0;
    if (g_restore.raw) tcsetattr(0, TCSANOW, &raw_);
    repaint = true;
  }
  if (g_restore.resized) {
    g_restore.resized = 0;
    if (renderer_) {
      TerminalSize terminal = SizeOf(terminal_fd_);
      if (terminal.rows > 0 && terminal.columns > 0) {
        renderer_->Resize(terminal.rows, terminal.columns);
        if (renderer_->WantsCursorReport()) AskWhereTheCursorIs();
      }
    }
    repaint = true;
  }
  // Also for a writer that changed no mode (the plain one): its line is
  // drawn again. Render leaves a terminal alone that was never drawn on.
  if (repaint && renderer_) {
    renderer_->Invalidate();
    Render();
  }
}

void PosixPlatform::Render(bool bell) {
  if (!renderer_) return;
  if (released_) return;
  std::string_view bytes = renderer_->Render(screen_, bell);
  if (renderer_->Active()) g_restore.modes_changed = 1;
  if (!bytes.empty()) g_restore.drawn = 1;
  WriteTerminal(bytes);
}

void PosixPlatform::WriteTerminal(std::string_view bytes) {
  if (terminal_fd_ < 0) return;
  if (WriteAll(terminal_fd_, reinterpret_cast<const uint8_t*>(bytes.data()),
               bytes.size()) != 0) {
    EndForLostTerminal();
  }
}

void PosixPlatform::Bell() {
  if (renderer_ && !released_) {
    Render(/*bell=*/true);
  } else if (terminal_fd_ >= 0) {
    WriteTerminal("\a");
  }
}

void PosixPlatform::ReleaseScreen() {
  if (released_) return;
  if (renderer_) {
    ServiceSignals();
    // Two writes rather than a copy joining them: the end must not need
    // memory it may not get.
    WriteTerminal(renderer_->Render(screen_, /*bell=*/false));
    WriteTerminal(renderer_->Release());
  }
  released_ = true;
  g_restore.modes_changed = 0;
  g_restore.drawn = 0;
}

// --- keyboard ----------------------------------------------------------------

PcKey PosixPlatform::ReadKey() {
  if (!input_is_console_) {
    StandardInputRead read = input_.Read();
    return read.status == StandardInputRead::Status::kByte
               ? CharacterKey(read.byte)
               : kCtrlBreakKey;
  }
  for (;;) {
    while (decoder_.HasEvent()) {
      const KeyDecoder::Event event = decoder_.TakeEvent();
      if (!event.bell) return event.key;
      Bell();
    }
    if (!decoder_.Pending() && !ReadyToRead(calls_, 0)) {
      // About to wait: everything so far is shown first.
      output_.Flush();
      ServiceSignals();
      Render();
      // Keys read while the terminal was asked where its cursor is.
      if (decoder_.HasEvent()) continue;
    }
    struct pollfd fds[2] = {{0, POLLIN, 0}, {wake_read_fd_, POLLIN, 0}};
    int n = calls_.poll(fds, wake_read_fd_ >= 0 ? 2 : 1,
                 decoder_.Pending() ? escape_delay_ms_ : -1);
    if (n < 0) {
      if (errno == EINTR) continue;
      return kCtrlBreakKey;
    }
    if (n == 0) {
      decoder_.Expire();
      continue;
    }
    if (wake_read_fd_ >= 0 && (fds[1].revents & POLLIN)) {
      // Acting on a resize may read the terminal (its answer to where the
      // cursor is, and keys typed meanwhile): look again before reading.
      ServiceSignals();
      continue;
    }
    if (fds[0].revents != 0) {
      uint8_t bytes[256];
      ssize_t got = calls_.read(0, bytes, sizeof bytes);
      if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      if (got <= 0) {
        // The terminal is gone (hung up): end as the break key would.
        decoder_.Expire();
        if (decoder_.HasEvent()) continue;
        return kCtrlBreakKey;
      }
      for (ssize_t i = 0; i < got; ++i) decoder_.Feed(bytes[i]);
    }
  }
}

// A bell owed for a refused character is no key: the keys typed before it
// in the same burst are shown (the line editor puts what it holds when no
// key waits) before it rings, and the screen never shows less than the
// reply holds.
bool PosixPlatform::KeyWaiting() {
  if (!input_is_console_) return false;
  if (decoder_.HasEvent()) return !decoder_.BellNext();
  return decoder_.Pending() || ReadyToRead(calls_, 0);
}

void PosixPlatform::DiscardTypeAhead() {
  decoder_.Reset();
  if (input_is_console_) tcflush(0, TCIFLUSH);
}

void PosixPlatform::Pause() {
  output_.Flush();
  ServiceSignals();
  Render();
  struct timespec left {
    0, 150 * 1000 * 1000
  };
  while (nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
}

void PosixPlatform::SetBreakSetting(bool on) {
  break_setting_ = on;
  if (!input_is_console_) return;
  if (!on) {
    if (g_restore.raw) return;
    if (tcgetattr(0, &g_restore.saved) != 0) return;
    raw_ = g_restore.saved;
    raw_.c_lflag &= ~static_cast<tcflag_t>(ISIG | ICANON | ECHO | IEXTEN);
    raw_.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL);
    raw_.c_cc[VMIN] = 1;
    raw_.c_cc[VTIME] = 0;
    g_restore.input_fd = 0;
    EnterRawMode();
  } else if (g_restore.raw) {
    g_restore.raw = 0;
    tcsetattr(0, TCSANOW, &g_restore.saved);
  }
}

void PosixPlatform::EnterRawMode() {
  if (tcsetattr(0, TCSANOW, &raw_) == 0) g_restore.raw = 1;
}

// --- standard handles --------------------------------------------------------

StandardInputRead PosixPlatform::ReceiveStandardInput() {
  RenderBeforeScrolledOutFills();
  // Nothing is at hand (else the buffer would not ask); with a terminal
  // showing the screen, the rest of the last read may be left.
  std::span<const uint8_t> rest = unlent_;
  if (rest.empty()) {
    output_.Flush();
    if (renderer_ && !ReadyToRead(calls_, 0)) {
      // Reading would block: show the screen first, and keep it shown
      // (after a resize, a stop) while the input takes its time.
      ServiceSignals();
      Render();
      WaitForInputShowingScreen();
    }
    ssize_t n;
    for (;;) {
      n = calls_.read(0, in_, sizeof in_);
      if (n >= 0) break;
      if (errno == EINTR) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) {
        // Non-blocking standard input: wait for it to become readable.
        WaitUntilReady(0, POLLIN);
        continue;
      }
      return FailedRead(errno, 0, calls_);
    }
    if (n == 0) return StandardInputRead{};
    rest = {in_, static_cast<size_t>(n)};
  }
  StandardInputRead read;
  read.status = StandardInputRead::Status::kByte;
  read.byte = rest[0];
  if (renderer_) {
    unlent_ = rest.subspan(1);
  } else {
    input_.Hold(rest.subspan(1));
  }
  return read;
}

void PosixPlatform::SendStandardOutput(std::span<const uint8_t> bytes) {
  // The echo on the terminal first: a reply it takes back must be gone
  // before the transcript brings the reply back through a pipe.
  if (!output_is_console_ && !output_failed_) Render();
  if (output_failed_) return;
  if (renderer_ && !output_is_console_) {
    // The transcript's current line, where a pipe (tee) most likely shows
    // it on the terminal: the echo of the next reply follows it.
    for (uint8_t byte : bytes) {
      transcript_column_ = byte == '\r' || byte == '\n' ? 0 : transcript_column_ + 1;
    }
    renderer_->SetLineStart(transcript_column_);
  }
  if (int error_number = WriteAll(1, bytes.data(), bytes.size())) {
    EndForFailedOutput(error_number);
  }
}

int PosixPlatform::WriteAll(int fd, const uint8_t* data, size_t length) const {
  while (length > 0) {
    ssize_t n = calls_.write(fd, data, length);
    if (n > 0) {
      data += n;
      length -= static_cast<size_t>(n);
      continue;
    }
    if (n == 0) return EIO;  // nothing taken and no reason given
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
      // A descriptor set non-blocking by whoever shares it: wait until it
      // takes bytes again rather than drop them.
      WaitUntilReady(fd, POLLOUT);
      continue;
    }
    return errno;
  }
  return 0;
}

void PosixPlatform::WaitUntilReady(int fd, short events) const {
  struct pollfd poll_fd {
    fd, events, 0
  };
  while (calls_.poll(&poll_fd, 1, -1) < 0 && errno == EINTR) {
  }
}

// Standard output cannot take the program's output. A reader that went away
// (EPIPE) ends the program the way it ends any filter in a pipeline, by
// SIGPIPE; any other failure is said once on standard error and is a failed
// run. SIGPIPE itself is ignored while the program runs, so that the
// terminal can be given back before the end.
void PosixPlatform::EndForFailedOutput(int error_number) {
  output_failed_ = true;
  GiveBack();
  if (error_number == EPIPE) calls_.end_by_signal(SIGPIPE);
  std::string line = "varnhold: standard output: ";
  line += std::strerror(error_number);
  line += '\n';
  WriteAll(2, reinterpret_cast<const uint8_t*>(line.data()), line.size());
  EndProcess(kOutputFailedExitCode);
}

// The terminal the screen is shown on is gone (a hang-up, so writes fail
// with EIO): nothing can be shown or typed any more, so the program ends as
// a hang-up ends it.
void PosixPlatform::EndForLostTerminal() {
  released_ = true;  // nothing more is rendered
  terminal_fd_ = -1;
  // Redirected standard output still gets what the run wrote.
  output_.Flush();
  RestoreForSignal();
  calls_.end_by_signal(SIGHUP);
  calls_.exit(kOutputFailedExitCode);
  std::abort();  // the exit does not come back
}

// --- process services --------------------------------------------------------

// A walk over the entries in order, copying nothing: the environment may be
// far larger than the one entry start-up asks for.
std::optional<std::string_view> PosixPlatform::EnvironmentValue(std::string_view name) const {
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    std::string_view text = *entry;
    if (text.size() > name.size() && text.starts_with(name) && text[name.size()] == '=') {
      return text.substr(name.size() + 1);
    }
  }
  return std::nullopt;
}

}  // namespace

const SystemCalls& RealSystemCalls() {
  static constexpr SystemCalls kCalls = {
      isatty, read, write, poll, fstat, RaiseDefault, std::exit,
  };
  return kCalls;
}

std::unique_ptr<Platform> MakePosixPlatform(const SystemCalls& calls) {
  return std::make_unique<PosixPlatform>(calls);
}

std::unique_ptr<Platform> MakePosixPlatform() {
  return MakePosixPlatform(RealSystemCalls());
}

}  // namespace varnhold
