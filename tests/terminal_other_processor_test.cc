// The program built for another processor, run under its emulator on a
// pseudo-terminal, draws what this machine's build draws: the same bytes to
// the terminal, the same screen and the same scrollback, on a typed session
// with the function-key label line shown, a reply edited in insert mode and
// a whole cycle. VARNHOLD_OTHER_BINARY names the other build and
// VARNHOLD_OTHER_LAUNCHER its emulator (scripts/test sets both for each
// cross build); without them the test is skipped.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/pty_harness.h"

namespace varnhold {
namespace {

using testing::PtyOptions;
using testing::PtySession;

struct Seen {
  std::string bytes;
  std::vector<std::string> screen;
  std::vector<std::string> history;
  int cursor_row = 0;
  int cursor_column = 0;
  int exit_code = -2;
  bool label_line_shown = false;  // on the bottom row after the first key
};

// One key at a time, each once the program has answered the one before
// (every key here draws something), so that the program reads the keys
// one by one however fast it runs: an emulated build is many times slower.
Seen TypedSession(const PtyOptions& options) {
  const char* const kLeft = "\x1b[D";
  const char* const kInsert = "\x1b[2~";
  const char* const kBackspace = "\x7f";
  const char* const kCtrlT = "\x14";
  const std::vector<std::string> keys = {
      kCtrlT, "1", "0", "0", "0", "\r",                            // the balance
      "6", "7", ".", "0", "9", "\r",                               // a credit
      "-", "7", "8", "6", "0", "9", kLeft, kLeft, kInsert, ".", "\r",  // -786.09, edited
      "1", "2", "5", "5", kBackspace, "0", "\r",                   // 1250
      kCtrlT, kCtrlT, "0", "\r",                                   // the cycle's end
      "y", "\r", "2", "5", "0", "0", "0", "0", "0", "0", "\r",     // a second cycle
      "0", "\r", "N", "\r"};
  PtySession session(options);
  Seen seen;
  bool answered = session.WaitFor([&] { return session.WaitingForInput(); });
  for (size_t i = 0; answered && i < keys.size(); ++i) {
    const size_t before = session.Output().size();
    session.Type(keys[i]);
    if (i + 1 == keys.size()) {
      EXPECT_TRUE(session.WaitExit());
      seen.exit_code = session.ExitCode();
      break;
    }
    answered = session.WaitFor(
        [&] { return session.Output().size() > before && session.WaitingForInput(); });
    EXPECT_TRUE(answered) << "no answer to key " << i;
    if (i == 0) seen.label_line_shown = session.Row(25).rfind("1       2       3", 0) == 0;
  }
  seen.bytes = session.Output();
  for (int row = 1; row <= 25; ++row) seen.screen.push_back(session.Row(row));
  seen.history = session.History();
  seen.cursor_row = session.CursorRow();
  seen.cursor_column = session.CursorColumn();
  return seen;
}

TEST(TerminalOtherProcessorTest, DrawsWhatThisMachinesBuildDraws) {
  const char* binary = std::getenv("VARNHOLD_OTHER_BINARY");
  const char* launcher = std::getenv("VARNHOLD_OTHER_LAUNCHER");
  if (binary == nullptr || launcher == nullptr) {
    GTEST_SKIP() << "VARNHOLD_OTHER_BINARY and VARNHOLD_OTHER_LAUNCHER are not set";
  }
  const Seen here = TypedSession({});
  PtyOptions other;
  other.binary = binary;
  other.launcher = launcher;
  const Seen there = TypedSession(other);

  // The session did what it should here: the terminal's own screen, the
  // label line on the bottom row.
  ASSERT_EQ(here.exit_code, 0);
  ASSERT_NE(here.bytes.find("\x1b["), std::string::npos) << "no screen control";
  ASSERT_TRUE(here.label_line_shown);
  EXPECT_TRUE(there.label_line_shown);
  EXPECT_EQ(there.exit_code, 0);
  EXPECT_EQ(there.screen, here.screen);
  EXPECT_EQ(there.history, here.history);
  EXPECT_EQ(there.cursor_row, here.cursor_row);
  EXPECT_EQ(there.cursor_column, here.cursor_column);
  if (there.bytes != here.bytes) {
    size_t at = 0;
    while (at < there.bytes.size() && at < here.bytes.size() && there.bytes[at] == here.bytes[at]) {
      ++at;
    }
    ADD_FAILURE() << "the bytes differ from byte " << at << " on (of " << here.bytes.size()
                  << " here, " << there.bytes.size() << " there): here \""
                  << here.bytes.substr(at, 40) << "\", there \"" << there.bytes.substr(at, 40)
                  << "\"";
  }
}

}  // namespace
}  // namespace varnhold
