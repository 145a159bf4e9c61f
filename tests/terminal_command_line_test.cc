// The command line on a real terminal: --help, --version and a refused
// argument write their lines where the shell left the cursor and end; the
// screen is not cleared and the terminal keeps its settings and modes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/pty_harness.h"

namespace varnhold {
namespace {

using testing::PtyOptions;
using testing::PtySession;

// The terminal's line discipline turns each LF into CR LF.
std::string AsShown(std::string_view text) {
  std::string shown;
  for (char c : text) {
    if (c == '\n') shown += '\r';
    shown += c;
  }
  return shown;
}

TEST(TerminalCommandLineTest, AnswersLeaveTheTerminalAsItWas) {
  struct Case {
    std::vector<std::string> arguments;
    int exit_code;
    std::string_view first_line;
    std::string_view last_line;
  };
  const Case cases[] = {
      {{"--help"}, 0, "Usage: varnhold", "The manual: man varnhold"},
      {{"--version"}, 0, "varnhold " VARNHOLD_VERSION,
       "(C) Varnhold developers. MIT License applies."},
      {{"--bogus"}, 2, "varnhold: unrecognized option '--bogus'",
       "Try 'varnhold --help' for more information."},
      {{"x"}, 2, "varnhold: unexpected argument 'x'",
       "Try 'varnhold --help' for more information."},
  };
  const std::string earlier = "earlier output\r\n$ varnhold\r\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments[0]);
    PtyOptions options;
    options.arguments = c.arguments;
    options.earlier_output = earlier;
    PtySession session(options);
    ASSERT_TRUE(session.WaitExit());
    EXPECT_EQ(session.ExitCode(), c.exit_code);
    // Plain lines after what was there: no clear, no cursor or mode change.
    const std::string& output = session.Output();
    ASSERT_TRUE(output.starts_with(earlier));
    const std::string answer = output.substr(earlier.size());
    EXPECT_EQ(answer.find('\x1b'), std::string::npos) << answer;
    EXPECT_TRUE(answer.starts_with(AsShown(std::string(c.first_line) + "\n"))) << answer;
    EXPECT_TRUE(answer.ends_with(AsShown(std::string(c.last_line) + "\n"))) << answer;
    EXPECT_EQ(session.Row(1), "earlier output");
    EXPECT_EQ(session.Row(3), c.first_line);
    EXPECT_EQ(session.TerminalSettings(), session.SettingsAtStart());
    EXPECT_EQ(session.Modes(), PtySession::FreshModes());
  }
}

}  // namespace
}  // namespace varnhold
