/*
 * Runs a program on a pseudo-terminal and feeds what it writes to a libvterm emulator, so that a
 * test can ask what the screen shows. The constructor forks a session leader, which forks the
 * program into its own foreground job and passes the program's end on as its own. Output moves
 * only while the harness pumps: Pump appends the master's bytes to output_ and feeds them to the
 * live emulator, and WaitFor, Settle and WaitExit call it in a loop. Screen questions read the
 * live emulator, while Modes and Bells replay output_ on a fresh one. Rows and columns count from
 * 1 throughout.
 */
#include "tests/pty_harness.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <utmp.h>
#include <vterm.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "tests/run_binary.h"

namespace varnhold::testing {

namespace {

using Clock = std::chrono::steady_clock;

// Encodes one code point: U+2500 takes the third branch and gives E2 94 80.
std::string Utf8(uint32_t c) {
  std::string out;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
  return out;
}

}  // namespace

// What a replay of the output reports through the emulator's callbacks.
struct Observed {
  TerminalModes modes;
  int bells = 0;
  // Lines that scrolled off the top, trailing blanks removed; nullptr:
  // not kept.
  std::vector<std::string>* history = nullptr;
};

namespace {

// The caller frees the result, and `observed` must outlive it, because the callbacks keep writing
// through that pointer.
VTerm* NewTerminal(int rows, int columns, Observed* observed) {
  VTerm* vt = vterm_new(rows, columns);
  vterm_set_utf8(vt, 1);
  VTermScreen* screen = vterm_obtain_screen(vt);
  // Static because libvterm keeps the pointer, not a copy. One table serves all terminals; what
  // differs between them arrives as `user`.
  static VTermScreenCallbacks callbacks = {};
  callbacks.settermprop = [](VTermProp prop, VTermValue* value, void* user) {
    auto* o = static_cast<Observed*>(user);
    if (o == nullptr) return 1;
    TerminalModes* m = &o->modes;
    if (prop == VTERM_PROP_CURSORVISIBLE) m->cursor_visible = value->boolean;
    if (prop == VTERM_PROP_CURSORSHAPE) m->cursor_shape = value->number;
    if (prop == VTERM_PROP_CURSORBLINK) m->cursor_blink = value->boolean;
    return 1;
  };
  callbacks.bell = [](void* user) {
    auto* o = static_cast<Observed*>(user);
    if (o != nullptr) ++o->bells;
    return 1;
  };
  callbacks.sb_pushline = [](int width, const VTermScreenCell* cells,
                             void* user) {
    auto* o = static_cast<Observed*>(user);
    // A replay leaves `history` null, so scrolled lines are collected for the live terminal alone.
    if (o == nullptr || o->history == nullptr) return 1;
    std::string line;
    for (int c = 0; c < width; ++c)
      line += Utf8(cells[c].chars[0] == 0 ? ' ' : cells[c].chars[0]);
    // A row of blanks becomes an empty string. Trimming bytes is fine in UTF-8, where a space byte
    // is never part of a longer character.
    size_t end = line.find_last_not_of(' ');
    line.erase(end == std::string::npos ? 0 : end + 1);
    o->history->push_back(line);
    return 1;
  };
  vterm_screen_set_callbacks(screen, &callbacks, observed);
  // The reset comes after the callbacks are set, so that the initial cursor properties it reports
  // reach `observed` too.
  vterm_screen_reset(screen, 1);
  return vt;
}

// The emulator keeps its parser state between calls, so an escape sequence may be split across two
// reads. Callbacks run inside this call.
void Feed(VTerm* vt, std::string_view bytes) {
  vterm_input_write(vt, bytes.data(), bytes.size());
}

VTermScreenCell ScreenCellAt(VTerm* vt, int row, int column) {
  VTermScreenCell cell{};
  // libvterm counts from 0: row 1, column 1 becomes {0, 0}. A position off the screen leaves the
  // cell zeroed, which CellAt turns into a space.
  VTermPos pos{row - 1, column - 1};
  vterm_screen_get_cell(vterm_obtain_screen(vt), pos, &cell);
  return cell;
}

uint32_t CellAt(VTerm* vt, int row, int column) {
  VTermScreenCell cell = ScreenCellAt(vt, row, column);
  return cell.chars[0] == 0 ? ' ' : cell.chars[0];
}

// Replays `output` on a fresh emulator, then probes what no property
// reports: auto-wrap and the scroll region.
TerminalModes ReplayModes(const std::string& output, int rows, int columns) {
  Observed observed;
  TerminalModes& modes = observed.modes;
  // This terminal gets no output callback, so queries repeated by the replay are not answered to
  // the program a second time.
  VTerm* vt = NewTerminal(rows, columns, &observed);
  Feed(vt, output);
  VTermState* state = vterm_obtain_state(vt);
  VTermValue value;
  bool plain = true;
  for (VTermAttr attr :
       {VTERM_ATTR_BOLD, VTERM_ATTR_UNDERLINE, VTERM_ATTR_REVERSE,
        VTERM_ATTR_BLINK, VTERM_ATTR_ITALIC}) {
    vterm_state_get_penattr(state, attr, &value);
    // Underline is reported as a number, the other attributes as booleans; anything but zero means
    // styling was left on.
    if (value.number != 0 || (attr != VTERM_ATTR_UNDERLINE && value.boolean))
      plain = false;
  }
  vterm_state_get_penattr(state, VTERM_ATTR_FOREGROUND, &value);
  // This tests the "default" flag and not the colour itself, so a colour set explicitly counts as
  // a change even if it looks the same.
  if (!VTERM_COLOR_IS_DEFAULT_FG(&value.color)) plain = false;
  vterm_state_get_penattr(state, VTERM_ATTR_BACKGROUND, &value);
  if (!VTERM_COLOR_IS_DEFAULT_BG(&value.color)) plain = false;
  modes.default_pen = plain;

  // Auto-wrap: two glyphs from the last column; the second wraps or not.
  std::string probe = "\x1b[1;" + std::to_string(columns) + "HXY";
  // With 80 columns X lands in column 80. Y then goes to row 2, column 1 if auto-wrap is on, and
  // overwrites X if it is off.
  Feed(vt, probe);
  modes.auto_wrap = CellAt(vt, 2, 1) == 'Y';
  // Scroll region: a line feed on the last row scrolls the whole screen
  // only when no narrower region is set.
  probe = "\x1b[2;1HT\x1b[" + std::to_string(rows) + ";1H\n";
  Feed(vt, probe);
  // T was put on row 2, so a scroll of the whole screen brings it to row 1. With a region of rows
  // 5 to 20, say, the line feed on the last row moves nothing and T stays.
  modes.full_scroll_region = CellAt(vt, 1, 1) == 'T';
  vterm_free(vt);
  return modes;
}

// Flags and control characters as one string, meant for comparing two moments of the same
// terminal. Line speeds are not part of it.
std::string SettingsString(const struct termios& t) {
  char text[512];
  int n = std::snprintf(text, sizeof text, "%x:%x:%x:%x", t.c_iflag, t.c_oflag,
                        t.c_cflag, t.c_lflag);
  std::string out(text, static_cast<size_t>(n));
  for (cc_t c : t.c_cc) {
    std::snprintf(text, sizeof text, ":%x", c);
    out += text;
  }
  return out;
}

}  // namespace

PtySession::PtySession(const PtyOptions& options)
    : rows_(options.rows), columns_(options.columns), output_kind_(options.output) {
  struct winsize size {};
  // The size told to the program may differ from the emulator's; a reported value of 0 or less
  // means the emulator's own.
  size.ws_row = static_cast<unsigned short>(options.reported_rows > 0 ? options.reported_rows : rows_);
  size.ws_col =
      static_cast<unsigned short>(options.reported_columns > 0 ? options.reported_columns : columns_);
  int slave = -1;
  if (openpty(&master_, &slave, nullptr, nullptr, &size) != 0) std::abort();
  struct termios start {};
  tcgetattr(slave, &start);
  // Taken before the fork, so it shows the terminal before the program could change it.
  settings_at_start_ = SettingsString(start);

  std::vector<std::string> environment = options.environment;
  std::vector<char*> envp;
  // execve wants mutable pointers, hence the local copy of the strings. The program gets exactly
  // these entries and inherits nothing from the test's environment.
  for (std::string& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);
  const char* path = options.binary.empty() ? BinaryPath() : options.binary.c_str();
  const char* launcher = options.launcher.empty() ? nullptr : options.launcher.c_str();
  // The file that execve will start, which RunsTheProgram later compares with the process's image.
  executable_ = launcher != nullptr ? launcher : path;

  int input_fd = -1;
  if (options.redirect_input) {
    char name[] = "/tmp/varnhold-input-XXXXXX";
    input_fd = mkstemp(name);
    if (input_fd < 0) std::abort();
    // The open descriptor keeps the file alive, so nothing is left to clean up.
    unlink(name);
    if (write(input_fd, options.input.data(), options.input.size()) !=
        static_cast<ssize_t>(options.input.size())) {
      std::abort();
    }
    // The program shares this file offset; without the rewind it would start at the end and read
    // nothing.
    lseek(input_fd, 0, SEEK_SET);
  }

  if (options.input_pipe) {
    int fds[2];
    if (pipe(fds) != 0) std::abort();
    input_fd = fds[0];
    input_pipe_fd_ = fds[1];
    fcntl(input_pipe_fd_, F_SETFD, FD_CLOEXEC);
  }

  using Output = PtyOptions::Output;
  int output_fd = -1;  // the program's standard output, when redirected
  int tee_input_fd = -1;
  if (options.output == Output::kFile || options.output == Output::kTee) {
    char name[] = "/tmp/varnhold-output-XXXXXX";
    int fd = mkstemp(name);
    if (fd < 0) std::abort();
    output_path_ = name;
    if (options.output == Output::kFile) {
      output_fd = fd;
    } else {
      // For tee only the name is needed, since tee opens the file itself.
      close(fd);
    }
  }
  if (options.output == Output::kPipe || options.output == Output::kTee) {
    int fds[2];
    if (pipe(fds) != 0) std::abort();
    output_fd = fds[1];
    if (options.output == Output::kPipe) {
      piped_fd_ = fds[0];
      fcntl(piped_fd_, F_SETFD, FD_CLOEXEC);
    } else {
      tee_input_fd = fds[0];
    }
  }
  const std::string tee_path = output_path_;

  // The program is a grandchild, so its pid has to be sent back by the leader.
  int pid_pipe[2];
  if (pipe(pid_pipe) != 0) std::abort();
  leader_ = fork();
  if (leader_ == 0) {
    // The session leader: a stand-in for the shell.
    close(master_);
    close(pid_pipe[0]);
    if (piped_fd_ >= 0) close(piped_fd_);
    // A reader sees end of input only when every copy of the write end is closed, so the leader
    // must not keep one.
    if (input_pipe_fd_ >= 0) close(input_pipe_fd_);
    // Starts a new session with the slave as controlling terminal and as descriptors 0, 1 and 2.
    // Status 126 stands for failed setup, 127 for a failed exec.
    if (login_tty(slave) != 0) _exit(126);
    // An ignored signal stays ignored across exec, so the program inherits this, as it would under
    // nohup.
    if (options.ignore_hangup) signal(SIGHUP, SIG_IGN);
    // Holds the program back until its job is in the foreground. Nothing is ever written to it:
    // the read returns 0 once the last write end is closed.
    int go[2];
    if (pipe(go) != 0) _exit(126);
    pid_t program = fork();
    if (program == 0) {
      // With its own copy of the write end open, the program would wait for itself forever.
      close(go[1]);
      // The leader makes the same call, so the group exists whichever of the two processes runs
      // first.
      setpgid(0, 0);
      char byte;
      while (read(go[0], &byte, 1) < 0 && errno == EINTR) {
      }
      close(go[0]);
      if (input_fd >= 0) {
        dup2(input_fd, 0);
        close(input_fd);
      }
      if (output_fd >= 0) {
        dup2(output_fd, 1);
        close(output_fd);
      }
      // A read end kept here would hide tee's exit from the program: its writes would not fail
      // with a broken pipe.
      if (tee_input_fd >= 0) close(tee_input_fd);
      if (options.read_only_input) {
        // login_tty gave a read-write descriptor; reopening by name gives a read-only one. The
        // name comes from descriptor 1, which must still be the terminal, so this precedes the
        // steps that close or replace it.
        int fd = open(ttyname(1), O_RDONLY);
        if (fd < 0) _exit(126);
        dup2(fd, 0);
        close(fd);
      }
      if (options.close_output) close(1);
      if (options.broken_pipe_output) {
        int ends[2];
        if (pipe(ends) != 0) _exit(126);
        // With no reader left, the first write already meets a broken pipe.
        close(ends[0]);
        dup2(ends[1], 1);
        close(ends[1]);
      }
      if (options.address_space_limit > 0) {
        struct rlimit limit {options.address_space_limit, options.address_space_limit};
        if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(126);
      }
      std::vector<char*> argv = {const_cast<char*>(path)};
      // The launcher goes in front: {launcher, path, arguments..., nullptr}.
      if (launcher != nullptr) argv.insert(argv.begin(), const_cast<char*>(launcher));
      for (const std::string& argument : options.arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
      }
      argv.push_back(nullptr);
      execve(argv[0], argv.data(), envp.data());
      // _exit skips the exit handlers and buffered output copied from the test process.
      _exit(127);
    }
    close(go[0]);
    setpgid(program, program);
    pid_t tee = -1;
    if (tee_input_fd >= 0) {
      // The other half of the pipeline, in the same job.
      tee = fork();
      if (tee == 0) {
        // tee would carry this copy through its exec, and the program would never be let go.
        close(go[1]);
        close(pid_pipe[1]);
        setpgid(0, program);
        dup2(tee_input_fd, 0);
        close(tee_input_fd);
        // tee would otherwise hold a write end of its own input and never reach its end.
        close(output_fd);
        execl("/usr/bin/tee", "tee", tee_path.c_str(), static_cast<char*>(nullptr));
        _exit(127);
      }
      setpgid(tee, program);
      close(tee_input_fd);
    }
    if (output_fd >= 0) close(output_fd);
    // Once the program's group is in the foreground, the leader is in the background, where
    // terminal control calls raise SIGTTOU. This comes after the forks so that neither child
    // inherits the ignored signal.
    signal(SIGTTOU, SIG_IGN);
    // Must precede the closing of `go`: a program reading the terminal from the background would
    // be stopped by SIGTTIN.
    tcsetpgrp(0, program);
    ssize_t ignored = write(pid_pipe[1], &program, sizeof program);
    (void)ignored;
    close(pid_pipe[1]);
    // The last write end closes and the program goes on to its exec.
    close(go[1]);
    int status = 0;
    while (waitpid(program, &status, 0) < 0 && errno == EINTR) {
    }
    // The leader outlives tee, so the output file is complete by the time CheckExit reports an
    // end.
    if (tee > 0) {
      int tee_status;
      while (waitpid(tee, &tee_status, 0) < 0 && errno == EINTR) {
      }
    }
    if (WIFSIGNALED(status)) {
      // Dies by the same signal as the program: after a SIGTERM there, the harness's waitpid
      // reports SIGTERM here. The signal may be ignored or blocked at this point, so both are
      // undone first.
      signal(WTERMSIG(status), SIG_DFL);
      sigset_t set;
      sigemptyset(&set);
      sigaddset(&set, WTERMSIG(status));
      sigprocmask(SIG_UNBLOCK, &set, nullptr);
      raise(WTERMSIG(status));
    }
    _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 125);
  }
  // The master reports the terminal as closed only when no slave descriptor is left, this one
  // included.
  close(slave);
  if (input_fd >= 0) close(input_fd);
  if (output_fd >= 0) close(output_fd);
  if (tee_input_fd >= 0) close(tee_input_fd);
  // If the leader fails before sending the pid, the read below then ends instead of hanging.
  close(pid_pipe[1]);
  while (read(pid_pipe[0], &program_, sizeof program_) < 0 && errno == EINTR) {
  }
  close(pid_pipe[0]);
  // On the heap, so its address stays fixed for the emulator's callbacks.
  live_ = std::make_unique<Observed>();
  live_->history = &history_;
  vterm_ = NewTerminal(rows_, columns_, live_.get());
  // What the terminal answers (where its cursor is, say) goes back to the
  // program as a terminal's answers do: as input.
  vterm_output_set_callback(
      vterm_,
      [](const char* bytes, size_t length, void* user) {
        static_cast<PtySession*>(user)->Type(std::string_view(bytes, length));
      },
      this);
  // The program may be running already, but its bytes wait in the terminal until the first Pump,
  // so the earlier output still comes first on the screen.
  OtherOutput(options.earlier_output);
}

// Blocks while the pipe is full; on an error the rest is dropped without a report.
void PtySession::Input(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = write(input_pipe_fd_, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
}

// Gives the program its end of input. May be called repeatedly; the destructor does so as well.
void PtySession::CloseInput() {
  if (input_pipe_fd_ >= 0) close(input_pipe_fd_);
  input_pipe_fd_ = -1;
}

void PtySession::OtherOutput(std::string_view bytes) {
  // Recorded as well as shown, so that replays of output_ agree with the live screen.
  output_.append(bytes);
  Feed(vterm_, bytes);
}

PtySession::~PtySession() {
  if (!exited_) {
    // The check matters: kill with 0 or -1 would reach a whole group or more, not one process.
    if (program_ > 0) kill(program_, SIGKILL);
    kill(leader_, SIGKILL);
    int status;
    while (waitpid(leader_, &status, 0) < 0 && errno == EINTR) {
    }
  }
  CloseInput();
  if (stalled_slave_ >= 0) close(stalled_slave_);
  if (master_ >= 0) close(master_);
  if (piped_fd_ >= 0) close(piped_fd_);
  if (!output_path_.empty()) unlink(output_path_.c_str());
  if (vterm_ != nullptr) vterm_free(vterm_);
}

// For a pipe, what Pump has collected so far; for a file or tee, the file read afresh; empty when
// standard output is not redirected.
std::string PtySession::StandardOutput() const {
  if (output_kind_ == PtyOptions::Output::kPipe) return piped_;
  if (output_path_.empty()) return {};
  std::ifstream file(output_path_, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

bool PtySession::WaitForStandardOutput(std::string_view text,
                                       std::chrono::milliseconds timeout) {
  // The text must be the very end of the output at the time of a check, not merely occur in it.
  return WaitFor([&] { return StandardOutput().ends_with(text); }, timeout);
}

// Bytes written to the master pass through the line discipline as keystrokes do, so a control
// character may become a signal. After HangUp the write fails and the bytes are dropped.
void PtySession::Type(std::string_view bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = write(master_, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += static_cast<size_t>(n);
  }
}

// One round of waiting and reading. False means the terminal is closed; a timeout or an
// interrupted call returns true, so callers must keep their own deadline.
bool PtySession::Pump(std::chrono::milliseconds wait) {
  if (closed_) return false;
  struct pollfd fds[2] = {{master_, POLLIN, 0}, {piped_fd_, POLLIN, 0}};
  int n = poll(fds, piped_fd_ >= 0 ? 2 : 1, static_cast<int>(wait.count()));
  if (n <= 0) return true;
  char buffer[65536];
  // Any event counts, not just POLLIN, because a hang-up with no data must still lead to the read
  // that returns 0.
  if (piped_fd_ >= 0 && fds[1].revents != 0) {
    ssize_t got = read(piped_fd_, buffer, sizeof buffer);
    if (got > 0) {
      piped_.append(buffer, static_cast<size_t>(got));
    } else if (got == 0) {
      close(piped_fd_);  // the program closed its end
      piped_fd_ = -1;
    }
  }
  if (fds[0].revents == 0) return true;
  ssize_t got = read(master_, buffer, sizeof buffer);
  if (got < 0 && errno == EINTR) return true;
  if (got <= 0) {
    closed_ = true;  // every slave descriptor is closed
    return false;
  }
  output_.append(buffer, static_cast<size_t>(got));
  Feed(vterm_, std::string_view(buffer, static_cast<size_t>(got)));
  return true;
}

// The condition is checked before the deadline, so even a zero timeout tests it once.
bool PtySession::WaitFor(const std::function<bool()>& condition,
                         std::chrono::milliseconds timeout) {
  Clock::time_point deadline = Clock::now() + timeout;
  for (;;) {
    if (condition()) return true;
    Clock::time_point now = Clock::now();
    if (now >= deadline) return false;
    auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now);
    // At most 50 ms per round, since a condition may depend on a file or on the process's state,
    // whose changes do not wake the poll.
    if (!Pump(std::min(left, std::chrono::milliseconds(50)))) {
      // Nothing more can arrive, but the last bytes read may have met the condition.
      return condition();
    }
  }
}

bool PtySession::WaitForText(int row, std::string_view text, int column,
                             std::chrono::milliseconds timeout) {
  return WaitFor(
      [&] {
        std::string line;
        // Collects cells until there are as many bytes as in `text`. Text that would run past the
        // right edge never matches.
        for (int c = column; c <= columns_ && line.size() < text.size(); ++c) {
          line += Cell(row, c);
        }
        return line.compare(0, text.size(), text) == 0;
      },
      timeout);
}

// Pumps for the whole period; output that arrives does not extend it.
void PtySession::Settle(std::chrono::milliseconds quiet) {
  Clock::time_point deadline = Clock::now() + quiet;
  while (Clock::now() < deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - Clock::now());
    // Less than a millisecond left would round down to 0 and make the loop spin.
    if (!Pump(std::max(left, std::chrono::milliseconds(1)))) return;
  }
}

std::string PtySession::Cell(int row, int column) const {
  return Utf8(CellAt(vterm_, row, column));
}

std::string PtySession::Row(int row) const {
  std::string line;
  for (int c = 1; c <= columns_; ++c) line += Cell(row, c);
  size_t end = line.find_last_not_of(' ');
  line.erase(end == std::string::npos ? 0 : end + 1);
  return line;
}

int PtySession::CursorRow() const {
  VTermPos pos;
  vterm_state_get_cursorpos(vterm_obtain_state(vterm_), &pos);
  return pos.row + 1;
}

int PtySession::CursorColumn() const {
  VTermPos pos;
  vterm_state_get_cursorpos(vterm_obtain_state(vterm_), &pos);
  return pos.col + 1;
}

TerminalModes PtySession::Modes() const {
  // Uses the current size, so after Resize the earlier output is replayed at the new dimensions
  // too.
  return ReplayModes(output_, rows_, columns_);
}

int PtySession::Bells() const {
  Observed observed;
  VTerm* vt = NewTerminal(rows_, columns_, &observed);
  Feed(vt, output_);
  vterm_free(vt);
  return observed.bells;
}

bool PtySession::Reverse(int row, int column) const {
  return ScreenCellAt(vterm_, row, column).attrs.reverse != 0;
}

// The modes of an emulator that received no output, a baseline to compare Modes with.
TerminalModes PtySession::FreshModes(int rows, int columns) {
  return ReplayModes("", rows, columns);
}

std::string PtySession::TerminalSettings() const {
  struct termios now {};
  // On Linux the master answers with the slave's settings, so this compares directly with
  // settings_at_start_.
  tcgetattr(master_, &now);
  return SettingsString(now);
}

void PtySession::Signal(int signal_number) { kill(program_, signal_number); }

// Closing the master makes the kernel hang up the terminal. Setting closed_ stops Pump from using
// it, and -1 keeps the destructor from closing it again.
void PtySession::HangUp() {
  close(master_);
  master_ = -1;
  closed_ = true;
}

void PtySession::Resize(int rows, int columns) {
  rows_ = rows;
  columns_ = columns;
  vterm_set_size(vterm_, rows, columns);
  struct winsize size {};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(columns);
  // The kernel sends SIGWINCH to the foreground job if the size differs from the one it had.
  ioctl(master_, TIOCSWINSZ, &size);
}

// Tells only the kernel side; unlike Resize, the emulator keeps its size.
void PtySession::ReportSize(int rows, int columns) {
  struct winsize size {};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(columns);
  ioctl(master_, TIOCSWINSZ, &size);
}

// Output suspended as by a terminal's flow control, on the terminal's own
// side: the program's writes wait however much room the buffers have.
void PtySession::StallOutput() {
  // Opened once and kept until the destructor. While it is open Pump cannot see the terminal
  // close, and WaitExit ends its draining by the 20 ms silence instead.
  if (stalled_slave_ < 0) {
    stalled_slave_ = open(ptsname(master_), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (stalled_slave_ < 0) std::abort();
  }
  tcflow(stalled_slave_, TCOOFF);
}

void PtySession::ResumeOutput() {
  if (stalled_slave_ >= 0) tcflow(stalled_slave_, TCOON);
}

bool PtySession::Stopped() const {
  std::ifstream stat("/proc/" + std::to_string(program_) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)),
                   std::istreambuf_iterator<char>());
  // The state letter follows the name in parentheses. The name may itself contain ')', so the last
  // one counts: in "42 (a)b) T" the letter is T. A process that is gone gives empty text and
  // false.
  size_t close = text.rfind(')');
  return close != std::string::npos && close + 2 < text.size() &&
         (text[close + 2] == 'T' || text[close + 2] == 't');
}

namespace {
// Where in the kernel the process waits.
std::string WaitChannel(pid_t pid) {
  std::ifstream wchan("/proc/" + std::to_string(pid) + "/wchan");
  std::string where;
  wchan >> where;
  return where;
}

// The process runs the program under test by now. Until its exec the child
// waits on the harness's own go-ahead pipe, a read that looks the same in
// the wait channel, and keys typed then would meet a terminal that still
// echoes them.
bool RunsTheProgram(pid_t pid, const std::string& executable) {
  std::error_code error;
  const std::filesystem::path running =
      std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe", error);
  if (error) return false;
  // Compares the files themselves, so two spellings of one path still match.
  return std::filesystem::equivalent(running, executable, error);
}
}  // namespace

bool PtySession::WaitingForInput() const {
  if (!RunsTheProgram(program_, executable_)) return false;
  std::string where = WaitChannel(program_);
  return where.find("poll") != std::string::npos ||
         where.find("read") != std::string::npos;
}

bool PtySession::Pausing() const {
  return WaitChannel(program_).find("nanosleep") != std::string::npos;
}

bool PtySession::CheckExit() {
  // The leader can be reaped only once, so the result is remembered.
  if (exited_) return true;
  int status = 0;
  pid_t done = waitpid(leader_, &status, WNOHANG);
  if (done != leader_) return false;
  exited_ = true;
  // The status is the leader's, which repeats the program's exit code or signal.
  if (WIFEXITED(status)) exit_code_ = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) end_signal_ = WTERMSIG(status);
  return true;
}

bool PtySession::WaitExit(std::chrono::milliseconds timeout) {
  Clock::time_point deadline = Clock::now() + timeout;
  while (!CheckExit()) {
    if (Clock::now() >= deadline) return false;
    // Pumping goes on because a program blocked on a full terminal buffer would never exit. Once
    // the terminal is closed Pump returns at once, and the 5 ms sleep keeps the loop from
    // spinning.
    if (!Pump(std::chrono::milliseconds(20))) poll(nullptr, 0, 5);
  }
  // Whatever is still queued at the terminal.
  while (!closed_) {
    struct pollfd fd {
      master_, POLLIN, 0
    };
    if (poll(&fd, 1, 20) <= 0) break;
    if (!Pump(std::chrono::milliseconds(0))) break;
  }
  // Standard error is the terminal too.
  ExpectNoSanitizerReport(output_);
  return true;
}

}  // namespace varnhold::testing
