// How the program ends on a real terminal: the error report and its key
// wait, the break, and the signals; each time the terminal is given back
// as it was found (settings, cursor, auto-wrap, scroll region, colours).
#include <gtest/gtest.h>
#include <signal.h>

#include <string>

#include "tests/dialogue.h"
#include "tests/pty_harness.h"

namespace varnhold {
namespace {

using testing::PtySession;

constexpr const char* kBalancePrompt = testing::kStartingBalancePrompt;
using testing::kHitAnyKey;

void ExpectTerminalAsFound(const PtySession& session) {
  EXPECT_EQ(session.TerminalSettings(), session.SettingsAtStart());
  EXPECT_EQ(session.Modes(), PtySession::FreshModes());
}

int FindRow(const PtySession& session, std::string_view prefix) {
  for (int row = 1; row <= 25; ++row) {
    if (session.Row(row).starts_with(prefix)) return row;
  }
  return 0;
}

TEST(TerminalEndingTest, OverflowReportThenKeyWaitEndedByOneKey) {
  PtySession session;
  ASSERT_TRUE(session.WaitForText(12, kBalancePrompt));
  session.Type("3E+38\r");
  ASSERT_TRUE(session.WaitForText(14, " 1 ) Enter"));
  session.Type("3E+38\r");
  ASSERT_TRUE(session.WaitForText(15, " 2 ) Enter"));
  // "ab" is typed ahead, before the report: the key wait must drop it.
  session.Type("0\rab");
  ASSERT_TRUE(session.WaitFor([&] {
    return FindRow(session, kHitAnyKey) != 0;
  })) << session.Row(18);
  int report = FindRow(session, testing::ReportLine(testing::kOverflow, ""));
  ASSERT_NE(report, 0);
  EXPECT_EQ(FindRow(session, kHitAnyKey), report + 2);
  EXPECT_EQ(session.Row(report + 1), "");
  // Keys typed during the pause are dropped as well; then one key ends the
  // wait.
  if (session.Pausing()) session.Type("cd");
  ASSERT_TRUE(session.WaitFor([&] { return session.WaitingForInput(); }));
  EXPECT_FALSE(session.WaitExit(std::chrono::milliseconds(150)));
  session.Type("x");
  ASSERT_TRUE(session.WaitExit());
  EXPECT_EQ(session.ExitCode(), 1);
  ExpectTerminalAsFound(session);
  EXPECT_EQ(session.CursorRow(), report + 3);
  EXPECT_EQ(session.CursorColumn(), 1);
}

TEST(TerminalEndingTest, BreakStandsRightAfterTypedTextWithKeyWaitBelow) {
  PtySession session;
  ASSERT_TRUE(session.WaitForText(12, kBalancePrompt));
  session.Type("12");
  ASSERT_TRUE(session.WaitForText(12, "12", 44));
  session.Type("\x03");
  ASSERT_TRUE(session.WaitForText(13, kHitAnyKey)) << session.Row(13);
  ASSERT_TRUE(session.WaitFor([&] { return session.WaitingForInput(); }));
  EXPECT_EQ(session.Row(12), std::string(kBalancePrompt) + "12" + testing::kBreak);
  session.Type(" ");
  ASSERT_TRUE(session.WaitExit());
  EXPECT_EQ(session.ExitCode(), 0);
  ExpectTerminalAsFound(session);
}

class TerminalSignalTest : public ::testing::TestWithParam<int> {};

TEST_P(TerminalSignalTest, EndsBySignalWithTerminalGivenBack) {
  testing::PtyOptions options;
  // A sanitized build of the binary would take the fault itself, before
  // the program's own handler sees it.
  options.environment.push_back("ASAN_OPTIONS=handle_segv=0");
  PtySession session(options);
  ASSERT_TRUE(session.WaitForText(12, kBalancePrompt));
  session.Type("12");
  ASSERT_TRUE(session.WaitForText(12, "12", 44));
  EXPECT_NE(session.TerminalSettings(), session.SettingsAtStart());
  session.Signal(GetParam());
  ASSERT_TRUE(session.WaitExit());
  EXPECT_EQ(session.EndSignal(), GetParam());
  ExpectTerminalAsFound(session);
  EXPECT_EQ(session.Row(12), std::string(kBalancePrompt) + "12");
}

INSTANTIATE_TEST_SUITE_P(EndingSignals, TerminalSignalTest,
                         ::testing::Values(SIGTERM, SIGHUP, SIGINT, SIGQUIT,
                                           SIGSEGV, SIGABRT));

TEST(TerminalEndingTest, StopAndContinueGiveBackThenRepaint) {
  PtySession session;
  ASSERT_TRUE(session.WaitForText(12, kBalancePrompt));
  session.Type("12");
  ASSERT_TRUE(session.WaitForText(12, "12", 44));

  session.Signal(SIGTSTP);
  ASSERT_TRUE(session.WaitFor([&] { return session.Stopped(); }));
  session.Settle();
  ExpectTerminalAsFound(session);

  // The shell writes over the screen while the program is stopped.
  session.OtherOutput("\x1b[H\x1b[2J$ fg\r\n");
  session.Signal(SIGCONT);
  ASSERT_TRUE(session.WaitForText(12, std::string(kBalancePrompt) + "12"));
  EXPECT_EQ(session.Row(1), testing::kRuleLine);
  EXPECT_EQ(session.CursorRow(), 12);
  EXPECT_EQ(session.CursorColumn(), 46);
  ASSERT_TRUE(session.WaitFor(
      [&] { return session.TerminalSettings() != session.SettingsAtStart(); }));

  // Raw mode again: the reply goes on and the dialogue ends normally.
  session.Type("3\r");
  ASSERT_TRUE(session.WaitForText(14, " 1 ) Enter"));
  session.Type("0\r");
  ASSERT_TRUE(session.WaitFor(
      [&] { return FindRow(session, testing::RowText(testing::kContinuePrompt)) != 0; }));
  session.Type("n\r");
  ASSERT_TRUE(session.WaitExit());
  EXPECT_EQ(session.ExitCode(), 0);
  ExpectTerminalAsFound(session);
}

TEST(TerminalEndingTest, ResizeRepaintsAndKeepsTheGeometry) {
  PtySession session;
  ASSERT_TRUE(session.WaitForText(12, kBalancePrompt));
  session.OtherOutput("\x1b[H\x1b[2J");
  session.Resize(30, 100);
  ASSERT_TRUE(session.WaitForText(12, kBalancePrompt));
  // Still an 80-column screen of 25 rows.
  EXPECT_EQ(session.Row(1), testing::kRuleLine);
  EXPECT_EQ(session.CursorColumn(), 44);
  session.Type("\x03");
  ASSERT_TRUE(session.WaitForText(13, kHitAnyKey));
  ASSERT_TRUE(session.WaitFor([&] { return session.WaitingForInput(); }));
  session.Type("x");
  ASSERT_TRUE(session.WaitExit());
  EXPECT_EQ(session.ExitCode(), 0);
  EXPECT_EQ(session.TerminalSettings(), session.SettingsAtStart());
  EXPECT_EQ(session.Modes(), PtySession::FreshModes(30, 100));
}

// The terminal hangs up while the program waits for a reply, and SIGHUP
// does not reach the program (it was started ignoring it): the reads and
// writes that fail because the terminal is gone end it as a hang-up would,
// instead of leaving it running with no one to type.
TEST(TerminalEndingTest, AHangUpThatIsNotSignalledStillEndsTheRunAsAHangUp) {
  testing::PtyOptions options;
  options.ignore_hangup = true;
  PtySession session(options);
  ASSERT_TRUE(session.WaitForText(12, kBalancePrompt));
  session.Type("12");
  ASSERT_TRUE(session.WaitForText(12, "12", 44));
  session.HangUp();
  ASSERT_TRUE(session.WaitExit());
  EXPECT_EQ(session.EndSignal(), SIGHUP);
}

// Standard output a pipe with no reader while the keyboard is the terminal:
// the first write fails, the terminal is given back, and the program ends
// by SIGPIPE, saying nothing.
TEST(TerminalEndingTest, ABrokenPipeOnStandardOutputGivesTheTerminalBack) {
  testing::PtyOptions options;
  options.broken_pipe_output = true;
  PtySession session(options);
  ASSERT_TRUE(session.WaitExit());
  EXPECT_EQ(session.EndSignal(), SIGPIPE);
  EXPECT_EQ(session.Output().find("varnhold:"), std::string::npos)
      << session.Output();
  ExpectTerminalAsFound(session);
}

// Standard output closed while the keyboard is the terminal: the first
// write fails, the terminal is given back, and the one line on standard
// error (the terminal here) says why. A descriptor the program opens for
// the terminal (when standard input can only read it) does not take the
// closed handle's place, so the dialogue does not go to the terminal
// instead.
TEST(TerminalEndingTest, AClosedStandardOutputEndsWithItsReasonAndStatus1) {
  for (bool read_only_input : {false, true}) {
    SCOPED_TRACE(read_only_input ? "input read-only" : "input read-write");
    testing::PtyOptions options;
    options.close_output = true;
    options.read_only_input = read_only_input;
    PtySession session(options);
    ASSERT_TRUE(session.WaitExit());
    EXPECT_EQ(session.ExitCode(), 1);
    EXPECT_EQ(session.Output().find(kBalancePrompt),
              std::string::npos);
    EXPECT_NE(session.Output().find(
                  "varnhold: standard output: Bad file descriptor\r\n"),
              std::string::npos)
        << session.Output();
    ExpectTerminalAsFound(session);
  }
}

}  // namespace
}  // namespace varnhold
