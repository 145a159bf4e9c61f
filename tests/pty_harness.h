// Runs the real varnhold binary on a pseudo-terminal and reads the screen
// back through a terminal emulator (libvterm), as a person would see it.
//
// The program runs as a shell would start a job: in its own process group,
// the foreground group of the terminal's session, so that SIGTSTP really
// stops it. Keys go in as bytes; the output is pumped into the emulator
// while a test waits for a condition on the screen (always with a time
// limit: nothing here sleeps and hopes).
//
//   PtySession session;                       // 80 x 25, a UTF-8 locale
//   ASSERT_TRUE(session.WaitForText(12, "Type starting balance"));
//   session.Type("100\r");
//   EXPECT_EQ(session.CursorColumn(), 43);
#ifndef VARNHOLD_TESTS_PTY_HARNESS_H_
#define VARNHOLD_TESTS_PTY_HARNESS_H_

#include <sys/types.h>

#include <cstdint>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct VTerm;

namespace varnhold::testing {

struct Observed;

struct PtyOptions {
  int rows = 25;
  int columns = 80;
  // The whole environment of the program.
  std::vector<std::string> environment = {"LC_ALL=C.UTF-8", "TERM=xterm"};
  // The program's command-line arguments (none by default).
  std::vector<std::string> arguments;
  // What the terminal showed before the program started.
  std::string earlier_output;
  // When set, standard input is a file with these bytes instead of the
  // terminal (standard output stays the terminal).
  bool redirect_input = false;
  std::string input;
  // When set, standard input is a pipe that the session writes to with
  // Input() (standard output stays the terminal): replies that come slowly.
  bool input_pipe = false;
  // Where standard output goes (standard input stays the terminal unless
  // redirected above): the terminal; a pipe that the session reads; a
  // file; or a pipe into tee, which writes it to a file and the terminal,
  // as `varnhold | tee log` does.
  enum class Output : uint8_t { kTerminal, kPipe, kFile, kTee };
  Output output = Output::kTerminal;
  // Standard output is a closed descriptor (the keyboard and standard
  // error stay the terminal).
  bool close_output = false;
  // Standard output is a pipe whose reader has already gone away.
  bool broken_pipe_output = false;
  // Standard input is the terminal opened for reading only.
  bool read_only_input = false;
  // The program starts with SIGHUP ignored (as under nohup), so that a
  // hang-up reaches it only through failing reads and writes.
  bool ignore_hangup = false;
  // The binary to run when not the one under test (BinaryPath()), and a
  // launcher that runs it (an emulator such as qemu-aarch64-static for a
  // build for another processor; it takes the binary as its argument).
  std::string binary;
  std::string launcher;
  // The size the terminal reports to the program when it is not the
  // emulator's (0: the emulator's), for sizes far too large to emulate.
  int reported_rows = 0;
  int reported_columns = 0;
  // A limit on the program's address space, in bytes (0: none).
  size_t address_space_limit = 0;
};

// Terminal modes a program may change and must give back.
struct TerminalModes {
  bool cursor_visible = true;
  int cursor_shape = 0;  // libvterm's VTERM_PROP_CURSORSHAPE value
  bool cursor_blink = false;
  bool auto_wrap = true;
  bool full_scroll_region = true;
  bool default_pen = true;  // no colours, reverse, bold, underline
  friend bool operator==(const TerminalModes&, const TerminalModes&) = default;
};

class PtySession {
 public:
  static constexpr std::chrono::milliseconds kDefaultTimeout{10000};

  explicit PtySession(const PtyOptions& options = {});
  ~PtySession();
  PtySession(const PtySession&) = delete;
  PtySession& operator=(const PtySession&) = delete;

  // Bytes typed at the keyboard.
  void Type(std::string_view bytes);
  // Bytes written to the standard input pipe (PtyOptions::input_pipe), and
  // its end.
  void Input(std::string_view bytes);
  void CloseInput();
  // Bytes that another program writes to the terminal (straight into the
  // emulator).
  void OtherOutput(std::string_view bytes);

  // Pumps output into the emulator until `condition` holds; false when the
  // time runs out first.
  bool WaitFor(const std::function<bool()>& condition,
               std::chrono::milliseconds timeout = kDefaultTimeout);
  // Row `row` begins with `text` at column `column`.
  bool WaitForText(int row, std::string_view text, int column = 1,
                   std::chrono::milliseconds timeout = kDefaultTimeout);
  // Takes in whatever output comes within `quiet` (for "nothing more").
  void Settle(std::chrono::milliseconds quiet = std::chrono::milliseconds(200));

  // Screen contents, rows and columns from 1. Row() is UTF-8 with trailing
  // blanks removed.
  std::string Row(int row) const;
  std::string Cell(int row, int column) const;
  // The cell is drawn in reverse video.
  bool Reverse(int row, int column) const;
  int CursorRow() const;
  int CursorColumn() const;
  // How many times the terminal's bell has rung so far.
  int Bells() const;
  // The modes as the output so far left them.
  TerminalModes Modes() const;
  // The modes of a terminal nothing was written to.
  static TerminalModes FreshModes(int rows = 25, int columns = 80);

  // Every byte the program (and tee) wrote to the terminal.
  const std::string& Output() const { return output_; }
  // The lines that scrolled off the terminal's top into its history, oldest
  // first (UTF-8, trailing blanks removed).
  const std::vector<std::string>& History() const { return history_; }
  // What reached standard output so far, when it is not the terminal.
  std::string StandardOutput() const;
  // Pumps until standard output ends with `text`; false on time-out.
  bool WaitForStandardOutput(std::string_view text,
                             std::chrono::milliseconds timeout = kDefaultTimeout);

  // The terminal's settings in the form of `stty -g`.
  std::string TerminalSettings() const;
  const std::string& SettingsAtStart() const { return settings_at_start_; }

  void Signal(int signal_number);
  // The terminal goes away: the emulator's side is closed.
  void HangUp();
  // The terminal changes size (the program gets SIGWINCH).
  void Resize(int rows, int columns);
  // The terminal reports a new size to the program (SIGWINCH) while the
  // emulator keeps its own.
  void ReportSize(int rows, int columns);
  // The terminal stops taking output, as a frozen emulator or a stalled
  // connection does: the program's writes to it block (or, non-blocking,
  // fail with EAGAIN) until ResumeOutput.
  void StallOutput();
  void ResumeOutput();
  // The program is stopped (job control).
  bool Stopped() const;
  // The program is blocked waiting for input (not, say, in a pause).
  bool WaitingForInput() const;
  // The program is in a timed pause.
  bool Pausing() const;

  // Waits for the end, pumping output; false when the time runs out.
  bool WaitExit(std::chrono::milliseconds timeout = kDefaultTimeout);
  int ExitCode() const { return exit_code_; }    // -1: ended by a signal
  int EndSignal() const { return end_signal_; }  // 0: exited

 private:
  // Reads what is there within `wait`; false once the terminal is closed.
  bool Pump(std::chrono::milliseconds wait);
  bool CheckExit();

  int rows_;
  int columns_;
  int master_ = -1;
  int stalled_slave_ = -1;  // held while output is stalled
  pid_t leader_ = -1;   // the session leader standing in for the shell
  pid_t program_ = -1;  // the program itself
  std::string executable_;  // what the program's process runs: the launcher, if any
  bool exited_ = false;
  bool closed_ = false;
  int exit_code_ = -1;
  int end_signal_ = 0;
  VTerm* vterm_ = nullptr;
  std::unique_ptr<Observed> live_;  // what the live emulator reports
  std::vector<std::string> history_;
  std::string output_;
  std::string settings_at_start_;
  PtyOptions::Output output_kind_;
  int piped_fd_ = -1;        // read end of the standard output pipe
  int input_pipe_fd_ = -1;   // write end of the standard input pipe
  std::string piped_;        // what came through it
  std::string output_path_;  // the file standard output (or tee) writes
};

}  // namespace varnhold::testing

#endif  // VARNHOLD_TESTS_PTY_HARNESS_H_
