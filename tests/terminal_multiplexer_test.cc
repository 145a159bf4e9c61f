// The session in the terminal multiplexers, which keep their own history
// and, unlike an xterm-like terminal, pull history lines back into view when
// a pane grows (and push them there when it shrinks): after a resize their
// history and screen still hold every line of the transcript once, in
// order. The real binary runs in a tmux server of its own (and GNU screen
// inside such a tmux pane), driven and read back through their commands,
// every wait with a time limit.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/dialogue.h"
#include "tests/run_binary.h"

namespace varnhold {
namespace {

using Clock = std::chrono::steady_clock;
using testing::BinaryPath;

// Runs `argv` and gives its standard output; empty when it failed.
std::string RunCommand(const std::vector<std::string>& argv) {
  int out[2];
  if (pipe(out) != 0) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(out[1], 1);
    close(out[0]);
    close(out[1]);
    std::vector<char*> args;
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  close(out[1]);
  std::string text;
  char buffer[4096];
  ssize_t n;
  while ((n = read(out[0], buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<size_t>(n));
  close(out[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  return text;
}

std::vector<std::string> NonBlankLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    while (!line.empty() && (line.back() == ' ' || line.back() == '\r')) line.pop_back();
    if (!line.empty()) lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

bool Installed(const char* program) {
  return RunCommand({"sh", "-c", std::string("command -v ") + program}).size() > 0;
}

// A tmux server of its own, with one window running `command`.
class Tmux {
 public:
  Tmux(int rows, int columns, const std::string& command)
      : socket_((std::filesystem::temp_directory_path() /
                 ("varnhold-tmux-" + std::to_string(getpid()) + "-" + std::to_string(++count_)))
                    .string()) {
    RunCommand({"tmux", "-S", socket_, "-f", "/dev/null", "start-server", ";", "set-option", "-g",
         "history-limit", "5000", ";", "new-session", "-d", "-x", std::to_string(columns), "-y",
         std::to_string(rows), command});
  }
  ~Tmux() {
    RunCommand({"tmux", "-S", socket_, "kill-server"});
    std::error_code ignored;
    std::filesystem::remove(socket_, ignored);
  }
  Tmux(const Tmux&) = delete;
  Tmux& operator=(const Tmux&) = delete;

  void Type(const std::string& text) { RunCommand({"tmux", "-S", socket_, "send-keys", "-l", text}); }
  void Enter() { RunCommand({"tmux", "-S", socket_, "send-keys", "Enter"}); }
  void Resize(int rows, int columns) {
    RunCommand({"tmux", "-S", socket_, "resize-window", "-x", std::to_string(columns), "-y",
         std::to_string(rows)});
  }
  // The pane's history, then its rows, each line that tmux wrapped at the
  // pane's width joined up again.
  std::string Capture() const {
    return RunCommand({"tmux", "-S", socket_, "capture-pane", "-p", "-J", "-S", "-", "-E", "-"});
  }
  // The pane's rows only.
  std::string Screen() const { return RunCommand({"tmux", "-S", socket_, "capture-pane", "-p"}); }

 private:
  static inline int count_ = 0;
  std::string socket_;
};

bool WaitFor(const std::function<bool()>& condition,
             std::chrono::milliseconds timeout = std::chrono::milliseconds(10000)) {
  const Clock::time_point deadline = Clock::now() + timeout;
  while (!condition()) {
    if (Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

// The program's environment in the pane.
std::string Program(const char* term) {
  return std::string("env -i TERM=") + term + " LC_ALL=C.UTF-8 " + BinaryPath() + "; sleep 30";
}

// The lines of the redirected transcript of the same replies, up to the
// request the session stands at.
std::vector<std::string> Transcript(const std::string& replies, const std::string& last_request) {
  const std::vector<std::string> all = NonBlankLines(testing::RunRedirected(replies).output);
  std::vector<std::string> lines;
  for (const std::string& line : all) {
    lines.push_back(line);
    if (line == last_request) break;
  }
  return lines;
}

struct Growth {
  int rows;
  int new_rows;
};

std::string Name(const ::testing::TestParamInfo<Growth>& info) {
  return std::to_string(info.param.rows) + "to" + std::to_string(info.param.new_rows);
}

// Types the starting balance and amounts 1 to 14, each once its request
// shows, on the pane read by `screen`.
template <typename Pane>
void AnswerFourteen(Pane& pane, const std::function<std::string()>& screen, std::string& replies) {
  pane.Type("100");
  pane.Enter();
  replies = "100\r";
  for (int amount = 1; amount <= 14; ++amount) {
    const std::string request = testing::EntryPrompt(amount);
    ASSERT_TRUE(WaitFor([&] { return screen().find(request.substr(0, request.size() - 1)) != std::string::npos; }))
        << screen();
    pane.Type(std::to_string(amount));
    pane.Enter();
    replies += std::to_string(amount) + "\r";
  }
}

class TmuxResizeTest : public ::testing::TestWithParam<Growth> {};

TEST_P(TmuxResizeTest, HistoryAndScreenHoldEveryLineOnce) {
  if (!Installed("tmux")) GTEST_SKIP() << "tmux is missing (scripts/install-deps installs it)";
  const Growth& g = GetParam();
  Tmux tmux(g.rows, 80, Program("tmux-256color"));
  ASSERT_TRUE(WaitFor([&] { return tmux.Screen().find(testing::RowText(testing::kStartingBalancePrompt)) != std::string::npos; }))
      << tmux.Screen();
  std::string replies;
  ASSERT_NO_FATAL_FAILURE(AnswerFourteen(tmux, [&] { return tmux.Screen(); }, replies));
  const std::string last_request = testing::EntryPrompt(15).substr(0, testing::EntryPrompt(15).size() - 1);
  ASSERT_TRUE(WaitFor([&] { return NonBlankLines(tmux.Screen()).back() == last_request; }));
  tmux.Resize(g.new_rows, 80);
  const std::vector<std::string> expected = Transcript(replies, last_request);
  std::vector<std::string> got;
  EXPECT_TRUE(WaitFor([&] {
    got = NonBlankLines(tmux.Capture());
    return got == expected;
  })) << "got:\n"
      << tmux.Capture();
}

INSTANTIATE_TEST_SUITE_P(Sizes, TmuxResizeTest,
                         ::testing::Values(Growth{24, 25}, Growth{25, 43}, Growth{10, 25},
                                           Growth{5, 25}, Growth{25, 10}, Growth{43, 25},
                                           Growth{25, 24}),
                         Name);

// GNU screen, in a tmux pane of `rows` x `columns` whose resizes it
// follows, running the program; quit and its directory gone on every way
// out of a test (screen takes its socket away by itself, a moment after it
// is told to quit).
class ScreenInTmux {
 public:
  ScreenInTmux(int rows, int columns, const std::string& tag)
      : name_("varnhold" + std::to_string(getpid()) + "x" + tag),
        dir_(std::filesystem::temp_directory_path() / name_),
        made_(MakeDirectory(dir_)),
        tmux_(rows, columns,
              "env -i PATH=/usr/bin:/bin TERM=tmux-256color SCREENDIR=" + dir_.string() +
                  " screen -c /dev/null -h 5000 -S " + name_ + " " + Program("screen")) {}
  ~ScreenInTmux() {
    RunCommand({"env", "SCREENDIR=" + dir_.string(), "screen", "-S", name_, "-X", "quit"});
    std::error_code ignored;
    WaitFor([&] { return std::filesystem::remove_all(dir_, ignored) > 0 && !std::filesystem::exists(dir_); },
            std::chrono::milliseconds(2000));
  }
  ScreenInTmux(const ScreenInTmux&) = delete;
  ScreenInTmux& operator=(const ScreenInTmux&) = delete;

  Tmux& Pane() { return tmux_; }
  // Screen's history, then its rows.
  std::string Hardcopy() const {
    const std::string copy = (dir_ / (name_ + ".txt")).string();
    std::filesystem::remove(copy);
    RunCommand({"env", "SCREENDIR=" + dir_.string(), "screen", "-S", name_, "-X", "hardcopy", "-h", copy});
    std::ifstream file(copy);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  }

 private:
  static bool MakeDirectory(const std::filesystem::path& dir) {
    std::filesystem::create_directories(dir);
    std::filesystem::permissions(dir, std::filesystem::perms::owner_all);
    return true;
  }
  std::string name_;
  std::filesystem::path dir_;
  bool made_;
  Tmux tmux_;
};

class ScreenResizeTest : public ::testing::TestWithParam<Growth> {};

TEST_P(ScreenResizeTest, HistoryAndScreenHoldEveryLineOnce) {
  if (!Installed("tmux") || !Installed("screen")) {
    GTEST_SKIP() << "tmux or screen is missing (scripts/install-deps installs them)";
  }
  const Growth& g = GetParam();
  ScreenInTmux screen(g.rows, 80, std::to_string(g.rows) + "x" + std::to_string(g.new_rows));
  Tmux& tmux = screen.Pane();
  ASSERT_TRUE(WaitFor([&] { return tmux.Screen().find(testing::RowText(testing::kStartingBalancePrompt)) != std::string::npos; }))
      << tmux.Screen();
  std::string replies;
  ASSERT_NO_FATAL_FAILURE(AnswerFourteen(tmux, [&] { return tmux.Screen(); }, replies));
  const std::string last_request = testing::EntryPrompt(15).substr(0, testing::EntryPrompt(15).size() - 1);
  ASSERT_TRUE(WaitFor([&] { return NonBlankLines(tmux.Screen()).back() == last_request; }));
  tmux.Resize(g.new_rows, 80);
  const std::vector<std::string> expected = Transcript(replies, last_request);
  std::string seen;
  EXPECT_TRUE(WaitFor([&] {
    seen = screen.Hardcopy();
    return NonBlankLines(seen) == expected;
  })) << "got:\n"
      << seen;
}

INSTANTIATE_TEST_SUITE_P(Sizes, ScreenResizeTest,
                         ::testing::Values(Growth{24, 25}, Growth{25, 43}, Growth{10, 25},
                                           Growth{25, 10}),
                         Name);

// A pane that narrows below the screen's width shows a band of its columns,
// and tmux rewraps every longer line it holds at the new width, pushing the
// rows that no longer fit into its history. So, narrowed, history plus
// screen hold every line of the transcript once, in order, each either
// whole (the lines in the history, joined again) or cut to the band: the
// same columns of every cut line, as many as the pane is wide. Widened back
// to the screen's width, every line is whole again.
struct Narrowing {
  int rows;
  int new_columns;
  bool back = true;  // widened back to 80 columns afterwards
  // Narrowed, the terminal shows only its latest rows: history plus screen
  // hold the transcript's last lines, from one on, whole or cut.
  bool latest_only = false;
};

std::string NarrowingName(const ::testing::TestParamInfo<Narrowing>& info) {
  return std::to_string(info.param.rows) + "x80to" + std::to_string(info.param.new_columns) +
         (info.param.back ? "andBack" : "");
}

std::string RightTrimmed(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// `got` is `expected` with some lines cut to columns band + 1 .. band +
// `width`, for one band, and some (where the terminal does not join the
// rows it wrapped) as the rows of `width` columns they wrap into.
bool WholeOrBand(const std::vector<std::string>& got, const std::vector<std::string>& expected, int width) {
  const size_t w = static_cast<size_t>(width);
  for (size_t band = 0; band + w <= 80; ++band) {
    size_t at = 0;
    bool all = true;
    for (size_t i = 0; i < expected.size() && all; ++i) {
      const std::string& line = expected[i];
      std::vector<std::string> rows;
      for (size_t start = 0; line.size() > w && start < line.size(); start += w) {
        std::string row = RightTrimmed(line.substr(start, w));
        if (!row.empty()) rows.push_back(row);
      }
      if (!rows.empty() && at + rows.size() <= got.size() &&
          std::equal(rows.begin(), rows.end(), got.begin() + static_cast<ptrdiff_t>(at))) {
        at += rows.size();
      } else if (at < got.size() &&
                 (got[at] == line || (line.size() > band && got[at] == RightTrimmed(line.substr(band, w))))) {
        ++at;
      } else {
        all = false;
      }
    }
    if (all && at == got.size()) return true;
  }
  return false;
}

// Answers fourteen amounts in an 80-column pane shown by `screen`, narrows
// it to `n.new_columns` and widens it back (when `n.back`), checking what
// `capture` holds after each.
template <typename Pane>
void NarrowAndWiden(Pane& pane, const Narrowing& n, const std::function<std::string()>& screen,
                    const std::function<std::string()>& capture) {
  ASSERT_TRUE(WaitFor([&] { return screen().find(testing::RowText(testing::kStartingBalancePrompt)) != std::string::npos; }))
      << screen();
  std::string replies;
  ASSERT_NO_FATAL_FAILURE(AnswerFourteen(pane, screen, replies));
  const std::string last_request = testing::EntryPrompt(15).substr(0, testing::EntryPrompt(15).size() - 1);
  ASSERT_TRUE(WaitFor([&] { return NonBlankLines(screen()).back() == last_request; }));
  const std::vector<std::string> expected = Transcript(replies, last_request);
  pane.Resize(n.rows, n.new_columns);
  std::string seen;
  EXPECT_TRUE(WaitFor([&] {
    seen = capture();
    const std::vector<std::string> got = NonBlankLines(seen);
    for (size_t from = 0; from < (n.latest_only ? expected.size() : 1); ++from) {
      if (WholeOrBand(got, std::vector<std::string>(expected.begin() + static_cast<ptrdiff_t>(from), expected.end()),
                      n.new_columns)) {
        return true;
      }
    }
    return false;
  })) << "narrowed to " << n.new_columns << ", got:\n"
      << seen;
  if (!n.back) return;
  pane.Resize(n.rows, 80);
  EXPECT_TRUE(WaitFor([&] {
    seen = capture();
    return NonBlankLines(seen) == expected;
  })) << "widened back, got:\n"
      << seen;
}

class TmuxNarrowingTest : public ::testing::TestWithParam<Narrowing> {};

TEST_P(TmuxNarrowingTest, HistoryAndScreenHoldEveryLineOnce) {
  if (!Installed("tmux")) GTEST_SKIP() << "tmux is missing (scripts/install-deps installs it)";
  const Narrowing& n = GetParam();
  Tmux tmux(n.rows, 80, Program("tmux-256color"));
  NarrowAndWiden(tmux, n, [&] { return tmux.Screen(); }, [&] { return tmux.Capture(); });
}

// From a little narrower (nothing rewraps past the cursor's line) to the
// smallest pane shown; 41 leaves a line's start in the history and its
// rest on the pane.
INSTANTIATE_TEST_SUITE_P(Sizes, TmuxNarrowingTest,
                         ::testing::Values(Narrowing{25, 79}, Narrowing{25, 60}, Narrowing{25, 45},
                                           Narrowing{25, 41}, Narrowing{25, 40}, Narrowing{25, 20},
                                           Narrowing{43, 40}),
                         NarrowingName);

class ScreenNarrowingTest : public ::testing::TestWithParam<Narrowing> {};

TEST_P(ScreenNarrowingTest, HistoryAndScreenHoldEveryLineOnce) {
  if (!Installed("tmux") || !Installed("screen")) {
    GTEST_SKIP() << "tmux or screen is missing (scripts/install-deps installs them)";
  }
  const Narrowing& n = GetParam();
  ScreenInTmux screen(n.rows, 80, std::to_string(n.rows) + "n" + std::to_string(n.new_columns));
  Tmux& tmux = screen.Pane();
  NarrowAndWiden(tmux, n, [&] { return tmux.Screen(); }, [&] { return screen.Hardcopy(); });
}

// GNU screen keeps the cursor in its column where tmux takes it to the end
// of what its line holds: a rewrap that leaves the cursor's row and column
// as they were (at 45 columns here) is told from a cut by screen's answer
// to which terminal it is. Widened back after a rewrap (40 here), screen
// would join again the rows its rewrap had wrapped, drawn over since. At
// 20 columns the rewrap takes more rows than screen's history held plus its
// own, and screen shows only that many of the latest (text that was never
// drawn by this program shows the same): its earliest lines come back only
// widened.
INSTANTIATE_TEST_SUITE_P(Sizes, ScreenNarrowingTest,
                         ::testing::Values(Narrowing{25, 60}, Narrowing{25, 40, false}, Narrowing{25, 45},
                                           Narrowing{25, 40}, Narrowing{25, 20, true, true}),
                         NarrowingName);

}  // namespace
}  // namespace varnhold
