// How the program ends on a real terminal: the error report and its key
// wait, the break, and the signals; each time the terminal is given back
// as it was found (settings, cursor, auto-wrap, scroll region, colours).
#include <gtest/gtest.h>
#include <signal.h>

#include <cstring>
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

int FindRow(const PtySession& session, std::string_view prefix, int rows = 25) {
  for (int row = 1; row <= rows; ++row) {
    if (session.Row(row).starts_with(prefix)) return row;
  }
  return 0;
}

// A sanitized binary reserves far more address space than any limit these
// tests set.
constexpr bool kSanitizedBuild =
#if defined(__SANITIZE_ADDRESS__)
    true;
#else
    false;
#endif

TEST(TerminalEndingTest, OverflowReportThenKeyWaitEndedByOneKey) {
  PtySession session;
  ASSERT_TRUE(session.WaitForText(12, kBalancePrompt));
  session.Type("3E+38\r");
  ASSERT_TRUE(session.WaitForText(14, testing::RowText(testing::EntryPrompt(1))));
  session.Type("3E+38\r");
  ASSERT_TRUE(session.WaitForText(15, testing::RowText(testing::EntryPrompt(2))));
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

std::string SignalName(const ::testing::TestParamInfo<int>& signal) {
  const char* name = sigabbrev_np(signal.param);
  return name != nullptr ? std::string(name) : "RT" + std::to_string(signal.param - SIGRTMIN);
}

TEST_P(TerminalSignalTest, EndsBySignalWithTerminalGivenBack) {
  testing::PtyOptions options;
  // A sanitized build of the binary would take the faults (SIGSEGV, SIGBUS,
  // SIGFPE) itself, before the program's own handler sees them.
  options.environment.push_back("ASAN_OPTIONS=handle_segv=0:handle_sigbus=0:handle_sigfpe=0");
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

// Every catchable signal whose default action ends the process: the usual
// ones, the faults, the timers and resource limits (SIGXCPU is what a CPU
// limit sends), the user's own and the real-time ones.
INSTANTIATE_TEST_SUITE_P(EndingSignals, TerminalSignalTest,
                         ::testing::Values(SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGSEGV, SIGABRT,
                                           SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS, SIGUSR1,
                                           SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU,
                                           SIGXFSZ, SIGPOLL, SIGSTKFLT, SIGPWR, SIGRTMIN,
                                           SIGRTMIN + 5, SIGRTMAX),
                         SignalName);

// The shell says "Terminated" (or the like) where the program left the
// cursor: on a line of its own, not glued to the reply.
TEST(TerminalEndingTest, AfterAnEndingSignalTheShellWritesOnALineOfItsOwn) {
  for (int signal_number : {SIGTERM, SIGHUP}) {
    SCOPED_TRACE(sigabbrev_np(signal_number));
    PtySession session;
    ASSERT_TRUE(session.WaitForText(12, kBalancePrompt));
    session.Type("12");
    ASSERT_TRUE(session.WaitForText(12, "12", 44));
    session.Signal(signal_number);
    ASSERT_TRUE(session.WaitExit());
    EXPECT_EQ(session.EndSignal(), signal_number);
    EXPECT_EQ(session.Row(12), std::string(kBalancePrompt) + "12");
    EXPECT_EQ(session.CursorRow(), 13);
    EXPECT_EQ(session.CursorColumn(), 1);
  }
}

// The terminal stops reading (a frozen emulator, a stalled connection):
// the signal still ends the program at once, by that signal, with what the
// terminal could take of the reset; the terminal's settings are given back
// whether or not any byte went out.
class StalledTerminalSignalTest : public ::testing::TestWithParam<int> {};

TEST_P(StalledTerminalSignalTest, EndsAtOnceThoughTheTerminalTakesNothing) {
  PtySession session;
  ASSERT_TRUE(session.WaitForText(12, kBalancePrompt));
  session.Type("12");
  ASSERT_TRUE(session.WaitForText(12, "12", 44));
  ASSERT_TRUE(session.WaitFor([&] { return session.WaitingForInput(); }));
  session.StallOutput();
  // A key echoed while the terminal takes nothing: the program is then
  // blocked in its own write when the signal comes.
  session.Type("3");
  session.Settle(std::chrono::milliseconds(100));
  session.Signal(GetParam());
  EXPECT_TRUE(session.WaitExit(std::chrono::milliseconds(3000)));
  EXPECT_EQ(session.EndSignal(), GetParam());
  EXPECT_EQ(session.TerminalSettings(), session.SettingsAtStart());
  session.ResumeOutput();
}

INSTANTIATE_TEST_SUITE_P(EndingSignals, StalledTerminalSignalTest,
                         ::testing::Values(SIGTERM, SIGINT, SIGHUP, SIGUSR1),
                         SignalName);

// A terminal with fewer rows than the row the report ends on: the report
// and the key wait's line are drawn before the program waits, not only as
// it exits; the same when the pane shrinks during the wait.
TEST(TerminalEndingTest, OnAShortTerminalTheReportIsShownBeforeTheKeyWait) {
  struct Case {
    const char* name;
    int rows;
    int shrink_to;  // 0: no resize during the wait
  };
  const Case cases[] = {{"80x12", 12, 0}, {"80x25, shrunk to 80x8 in the wait", 25, 8}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::PtyOptions options;
    options.rows = c.rows;
    PtySession session(options);
    ASSERT_TRUE(session.WaitFor([&] { return FindRow(session, testing::RowText(kBalancePrompt), c.rows) != 0; }));
    session.Type("3E+38\r");
    ASSERT_TRUE(session.WaitFor([&] { return FindRow(session, testing::RowText(testing::EntryPrompt(1)), c.rows) != 0; }));
    session.Type("3E+38\r");
    ASSERT_TRUE(session.WaitFor([&] { return FindRow(session, testing::RowText(testing::EntryPrompt(2)), c.rows) != 0; }));
    session.Type("0\r");
    int rows = c.rows;
    if (c.shrink_to != 0) {
      ASSERT_TRUE(session.WaitFor([&] { return FindRow(session, kHitAnyKey, rows) != 0; }));
      ASSERT_TRUE(session.WaitFor([&] { return session.WaitingForInput(); }));
      session.Resize(c.shrink_to, 80);
      rows = c.shrink_to;
    }
    ASSERT_TRUE(session.WaitFor([&] { return FindRow(session, kHitAnyKey, rows) != 0; }))
        << session.Row(rows - 1);
    const int report = FindRow(session, testing::ReportLine(testing::kOverflow, ""), rows);
    ASSERT_NE(report, 0);
    EXPECT_EQ(FindRow(session, kHitAnyKey, rows), report + 2);
    ASSERT_TRUE(session.WaitFor([&] { return session.WaitingForInput(); }));
    EXPECT_FALSE(session.WaitExit(std::chrono::milliseconds(100)));
    session.Type("x");
    ASSERT_TRUE(session.WaitExit());
    EXPECT_EQ(session.ExitCode(), 1);
  }
}

TEST(TerminalEndingTest, OnAShortTerminalTheBreakIsShownBeforeTheKeyWait) {
  for (int rows : {12, 8}) {
    SCOPED_TRACE(rows);
    testing::PtyOptions options;
    options.rows = rows;
    PtySession session(options);
    ASSERT_TRUE(session.WaitFor([&] { return FindRow(session, testing::RowText(kBalancePrompt), rows) != 0; }));
    session.Type("12");
    ASSERT_TRUE(session.WaitFor(
        [&] { return FindRow(session, std::string(kBalancePrompt) + "12", rows) != 0; }));
    session.Type("\x03");
    ASSERT_TRUE(session.WaitFor([&] { return FindRow(session, kHitAnyKey, rows) != 0; }))
        << session.Row(rows);
    EXPECT_EQ(FindRow(session, std::string(kBalancePrompt) + "12" + testing::kBreak, rows),
              FindRow(session, kHitAnyKey, rows) - 1);
    ASSERT_TRUE(session.WaitFor([&] { return session.WaitingForInput(); }));
    session.Type(" ");
    ASSERT_TRUE(session.WaitExit());
    EXPECT_EQ(session.ExitCode(), 0);
    EXPECT_EQ(session.TerminalSettings(), session.SettingsAtStart());
  }
}

// Memory runs out wherever it does under a limit on the address space:
// every outcome is the program's own report (status 1, the terminal given
// back) or a run that works; never an abort. A limit just below what the
// program needs must meet the report. (Below what the shared libraries of
// a dynamically linked program take, the system's loader refuses to start
// it, with status 127: the program has not run yet.)
TEST(TerminalEndingTest, OutOfMemoryIsReportedAsSuchWhereverItRunsOut) {
  if (kSanitizedBuild) GTEST_SKIP() << "a sanitized binary needs more address space";
  // What the loader says when it cannot map the libraries or set up the
  // first thread.
  const auto not_loaded = [](const std::string& output) {
    return output.find("error while loading shared libraries") != std::string::npos ||
           output.find("cannot allocate TLS data structures") != std::string::npos;
  };
  int reports = 0;
  for (size_t limit = 1500 * 1024; limit <= 4000 * 1024; limit += 50 * 1024) {
    SCOPED_TRACE(limit);
    testing::PtyOptions options;
    options.address_space_limit = limit;
    PtySession session(options);
    ASSERT_TRUE(session.WaitFor([&] {
      return session.Output().find(testing::kOutOfMemory) != std::string::npos ||
             not_loaded(session.Output()) ||
             session.Row(12).starts_with(testing::RowText(kBalancePrompt));
    })) << session.Output();
    if (not_loaded(session.Output())) {
      ASSERT_TRUE(session.WaitExit());
      EXPECT_EQ(session.ExitCode(), 127) << session.Output();
      EXPECT_EQ(reports, 0) << "the loader failed above a limit the program ran under";
    } else if (session.Row(12).starts_with(testing::RowText(kBalancePrompt))) {
      session.Type("\x03");
      ASSERT_TRUE(session.WaitForText(13, kHitAnyKey));
      ASSERT_TRUE(session.WaitFor([&] { return session.WaitingForInput(); }));
      session.Type(" ");
      ASSERT_TRUE(session.WaitExit());
      EXPECT_EQ(session.ExitCode(), 0);
    } else {
      ASSERT_TRUE(session.WaitExit());
      EXPECT_EQ(session.ExitCode(), 1) << session.Output();
      EXPECT_NE(session.Output().find(testing::kOutOfMemory), std::string::npos)
          << session.Output();
      ++reports;
    }
    EXPECT_EQ(session.Output().find("terminate called"), std::string::npos);
    EXPECT_EQ(session.TerminalSettings(), session.SettingsAtStart());
  }
  EXPECT_GT(reports, 0);
}

// Start-up looks up one entry of the environment and copies none: a huge
// environment under a modest limit is no reason to run out of memory.
TEST(TerminalEndingTest, AHugeEnvironmentIsNoReasonToRunOutOfMemory) {
  if (kSanitizedBuild) GTEST_SKIP() << "a sanitized binary needs more address space";
  testing::PtyOptions options;
  for (int i = 0; i < 100000; ++i) options.environment.push_back("V" + std::to_string(i) + "=");
  options.address_space_limit = 6 * 1024 * 1024;
  PtySession session(options);
  ASSERT_TRUE(session.WaitFor([&] { return FindRow(session, testing::RowText(kBalancePrompt)) != 0; }))
      << session.Output();
  session.Type("\x03");
  ASSERT_TRUE(session.WaitFor([&] { return FindRow(session, kHitAnyKey) != 0; }));
  ASSERT_TRUE(session.WaitFor([&] { return session.WaitingForInput(); }));
  session.Type(" ");
  ASSERT_TRUE(session.WaitExit());
  EXPECT_EQ(session.ExitCode(), 0);
}

// The largest size a terminal can report, at the start and by a resize:
// the program keeps what it can use of it and goes on.
TEST(TerminalEndingTest, AnyReportedSizeWorksTheLargestIncluded) {
  testing::PtyOptions options;
  options.reported_rows = 65535;
  options.reported_columns = 65535;
  PtySession session(options);
  ASSERT_TRUE(session.WaitForText(12, kBalancePrompt));
  session.Type("12\r");
  ASSERT_TRUE(session.WaitFor([&] { return FindRow(session, testing::RowText(testing::EntryPrompt(1))) != 0; }));
  session.ReportSize(25, 80);
  ASSERT_TRUE(session.WaitForText(14, testing::RowText(testing::EntryPrompt(1))));
  session.ReportSize(65535, 65535);
  session.Type("3\r");
  session.ReportSize(25, 80);
  ASSERT_TRUE(session.WaitForText(15, testing::RowText(testing::EntryPrompt(2))));
  EXPECT_EQ(session.Row(12), std::string(kBalancePrompt) + "12");
  session.Type("0\r");
  ASSERT_TRUE(session.WaitFor([&] { return FindRow(session, testing::RowText(testing::kContinuePrompt)) != 0; }));
  session.Type("n\r");
  ASSERT_TRUE(session.WaitExit());
  EXPECT_EQ(session.ExitCode(), 0);
  EXPECT_EQ(session.TerminalSettings(), session.SettingsAtStart());
}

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
  ASSERT_TRUE(session.WaitForText(14, testing::RowText(testing::EntryPrompt(1))));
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
    // Not even the prompt's first words.
    const std::string_view prompt = kBalancePrompt;
    EXPECT_EQ(session.Output().find(prompt.substr(0, prompt.find(','))), std::string::npos);
    EXPECT_NE(session.Output().find(
                  "varnhold: standard output: Bad file descriptor\r\n"),
              std::string::npos)
        << session.Output();
    ExpectTerminalAsFound(session);
  }
}

}  // namespace
}  // namespace varnhold
