// The ledger on terminals of every size: the whole session in the
// terminal's history, the part of the screen that holds the cursor on a
// terminal smaller than the screen, the larger screens using all their rows,
// and what an update costs in bytes.
#include <gtest/gtest.h>

#include <cstdio>
#include <algorithm>
#include <string>
#include <vector>

#include "tests/dialogue.h"
#include "tests/pty_harness.h"
#include "tests/run_binary.h"

namespace varnhold {
namespace {

using testing::EntryPrompt;
using testing::kContinuePrompt;
using testing::kStartingBalancePrompt;
using testing::PtyOptions;
using testing::PtySession;

std::string TrimRight(std::string text) {
  size_t end = text.find_last_not_of(' ');
  text.erase(end == std::string::npos ? 0 : end + 1);
  return text;
}

std::vector<std::string> WithoutTrailingEmpties(std::vector<std::string> lines) {
  for (std::string& line : lines) line = TrimRight(line);
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  return lines;
}

// What the terminal holds: its history, then its rows.
std::vector<std::string> HistoryAndScreen(const PtySession& session, int rows) {
  std::vector<std::string> lines = session.History();
  for (int row = 1; row <= rows; ++row) lines.push_back(session.Row(row));
  return WithoutTrailingEmpties(lines);
}

// The replies of a cycle of amounts 1 to `amounts`.
std::string Amounts(int amounts) {
  std::string replies;
  for (int i = 1; i <= amounts; ++i) replies += std::to_string(i) + "\r";
  return replies;
}

bool CursorRowIs(const PtySession& session, const std::string& text) {
  return session.Row(session.CursorRow()) + " " == text ||
         session.Row(session.CursorRow()) == text;
}

struct Geometry {
  int rows;
  int columns;
  int screen_rows;  // what the program makes of it
};

std::string Name(const ::testing::TestParamInfo<Geometry>& info) {
  return std::to_string(info.param.columns) + "x" +
         std::to_string(info.param.rows);
}

class WholeSessionTest : public ::testing::TestWithParam<Geometry> {};

// A cycle of 100 amounts prints its hundred posted lines in one burst; on
// every geometry the terminal's history and screen then hold the whole
// session, line for line as the redirected transcript of the same replies,
// and the larger screens use all their rows.
TEST_P(WholeSessionTest, HistoryAndScreenHoldTheTranscript) {
  const Geometry g = GetParam();
  const std::string replies = "100\r" + Amounts(100) + "N\r";
  std::vector<std::string> transcript = WithoutTrailingEmpties(
      testing::Lines(testing::RunRedirected(replies).output));

  PtyOptions options;
  options.rows = g.rows;
  options.columns = g.columns;
  PtySession session(options);
  ASSERT_TRUE(session.WaitFor(
      [&] { return CursorRowIs(session, kStartingBalancePrompt); }));
  session.Type(replies);
  ASSERT_TRUE(session.WaitExit());
  EXPECT_EQ(session.ExitCode(), 0);
  EXPECT_EQ(HistoryAndScreen(session, g.rows), transcript);
  // The question stood on the window's last row, so the answer's line end
  // scrolled it up by one.
  int window_bottom = g.screen_rows - 1;
  EXPECT_EQ(session.Row(window_bottom - 1), std::string(kContinuePrompt) + "N");
  EXPECT_EQ(session.CursorRow(), window_bottom);
  EXPECT_EQ(session.CursorColumn(), 1);
}

INSTANTIATE_TEST_SUITE_P(Geometries, WholeSessionTest,
                         ::testing::Values(Geometry{25, 80, 25},
                                           Geometry{24, 80, 25},
                                           Geometry{30, 80, 25},
                                           Geometry{43, 80, 43},
                                           Geometry{50, 80, 50}),
                         Name);

// Replies from a file never make a read wait, so a long run renders only
// when the screen's record of lines for the history fills: 40 cycles of 100
// amounts scroll about 8,000 lines, and every one reaches the history.
TEST(WholeSessionTest, ALongRunFromAFileKeepsEveryLineInTheHistory) {
  std::string replies = "100\r";
  for (int cycle = 1; cycle <= 40; ++cycle) replies += Amounts(100) + (cycle < 40 ? "y\r" : "N\r");
  std::vector<std::string> transcript = WithoutTrailingEmpties(
      testing::Lines(testing::RunRedirected(replies).output));
  ASSERT_GT(transcript.size(), 8000u);  // twice the lines the screen keeps

  PtyOptions options;
  options.redirect_input = true;
  options.input = replies;
  PtySession session(options);
  ASSERT_TRUE(session.WaitExit());
  EXPECT_EQ(session.ExitCode(), 0);
  std::vector<std::string> shown = HistoryAndScreen(session, options.rows);
  ASSERT_EQ(shown.size(), transcript.size());
  for (size_t i = 0; i < shown.size(); ++i) ASSERT_EQ(shown[i], transcript[i]) << "line " << i + 1;
}

// Starts a session on the given terminal and answers up to the prompt of
// entry `entry` (typing amounts 1 to entry - 1).
void ToEntry(PtySession& session, int entry) {
  ASSERT_TRUE(session.WaitFor(
      [&] { return CursorRowIs(session, kStartingBalancePrompt); }));
  session.Type("100\r" + Amounts(entry - 1));
  ASSERT_TRUE(session.WaitFor(
      [&] { return CursorRowIs(session, EntryPrompt(entry)); }))
      << session.Row(session.CursorRow());
}

// The 40-column screen, end to end: the request goes onto a row of its own
// and the reply starts at its column 40; the posted list and totals follow.
TEST(TerminalGeometryTest, FortyColumnScreenEndToEnd) {
  PtyOptions options;
  options.columns = 60;
  PtySession session(options);
  ASSERT_TRUE(session.WaitFor([&] {
    return session.CursorRow() == 20 && session.Row(19).starts_with("Type");
  }));
  EXPECT_EQ(session.Row(19), std::string_view(kStartingBalancePrompt).substr(0, 40));
  session.Type("100\r");
  ASSERT_TRUE(session.WaitForText(23, testing::RowText(testing::kEntryRequest)));
  EXPECT_EQ(session.Row(21), "Your Balance is         $100.00");
  EXPECT_EQ(session.Row(22), " 1");
  EXPECT_EQ(session.CursorRow(), 23);
  EXPECT_EQ(session.CursorColumn(), 40);
  session.Type("7");
  ASSERT_TRUE(session.WaitForText(23, "7", 40));
  session.Type("\r0\r");
  ASSERT_TRUE(session.WaitFor([&] {
    for (int row = 1; row <= 24; ++row) {
      if (session.Row(row) == "Final Total:         $107.00") return true;
    }
    return false;
  }));
  bool posted = false;
  for (int row = 1; row <= 24; ++row) {
    posted = posted || session.Row(row) == "CREDIT:        $7.00";
  }
  EXPECT_TRUE(posted);
  for (int row = 1; row <= 25; ++row)
    EXPECT_LE(session.Row(row).size(), 40u) << row;
  session.Type("N\r");
  ASSERT_TRUE(session.WaitExit());
  EXPECT_EQ(session.ExitCode(), 0);
}

// A glyph in the last column leaves the terminal's cursor in a place that
// differs between terminals; the renderer must not count on it. A reply
// filled to column 80, then Left, Backspace and "5": the 5 lands in column
// 79 and the cursor stands after it.
TEST(TerminalGeometryTest, EditingBesideTheLastColumn) {
  PtySession session;
  ToEntry(session, 1);
  session.Type(std::string(38, '1'));  // columns 43 to 80
  ASSERT_TRUE(session.WaitFor([&] { return session.CursorRow() == 15; }));
  session.Type("\x1b[D\x7f" "5");
  ASSERT_TRUE(session.WaitFor([&] { return session.Row(14).ends_with("15"); }))
      << session.Row(14);
  EXPECT_EQ(session.Row(14), EntryPrompt(1) + std::string(36, '1') + "5");
  EXPECT_EQ(session.CursorRow(), 14);
  EXPECT_EQ(session.CursorColumn(), 80);
  session.Type("\x1b[D" "6");
  ASSERT_TRUE(session.WaitFor([&] { return session.Row(14).ends_with("16"); }))
      << session.Row(14);
  EXPECT_EQ(session.CursorColumn(), 80);
}

// A short pane shows the rows that end at the cursor's row, so the prompt
// being answered and what is typed are on the terminal.
TEST(TerminalViewportTest, AShortPaneShowsThePromptBeingAnswered) {
  PtyOptions options;
  options.rows = 15;
  PtySession session(options);
  ToEntry(session, 8);  // the request of entry 8 is on screen row 21
  EXPECT_EQ(session.CursorRow(), 15);
  EXPECT_EQ(session.Row(15) + " ", EntryPrompt(8));
  EXPECT_EQ(session.Row(14), EntryPrompt(7) + "7");
  EXPECT_EQ(session.Row(1), " Transaction either as a credit like 67.09 or as");
  session.Type("42");
  ASSERT_TRUE(session.WaitForText(15, "42", 43));
  EXPECT_EQ(session.CursorColumn(), 45);
  // What went above the pane is in its history, in order.
  std::vector<std::string> history = session.History();
  ASSERT_EQ(history.size(), 6u);
  EXPECT_EQ(history[1], testing::RowText(testing::kBannerLines[1]));
  EXPECT_EQ(history[4], testing::RowText(testing::kBannerLines[4]));
}

// A narrow terminal shows the band of columns that holds the cursor; the
// band moves in steps as the reply grows.
TEST(TerminalViewportTest, ANarrowTerminalShowsTheColumnsAroundTheCursor) {
  PtyOptions options;
  options.rows = 10;
  options.columns = 30;
  PtySession session(options);
  // A 40-column screen; its reply column 40 is in the band 11 to 40.
  ASSERT_TRUE(session.WaitFor([&] { return session.CursorRow() == 10; }));
  session.Type("100\r");
  ASSERT_TRUE(session.WaitFor([&] {
    return session.Row(10) == "ansaction amount (0 to end):";
  })) << session.Row(10);
  EXPECT_EQ(session.CursorColumn(), 30);
  session.Type("9");
  // Past column 40 the reply goes on at the start of the next row.
  // Past column 40 the reply goes on at the start of the next row, and the
  // band goes back to column 1.
  ASSERT_TRUE(session.WaitFor([&] {
    return session.CursorRow() == 10 && session.CursorColumn() == 1;
  }));
  ASSERT_TRUE(session.WaitFor(
      [&] { return session.Row(9) == std::string_view(testing::kEntryRequest).substr(0, 29); }))
      << session.Row(9);
  session.Type("8");
  ASSERT_TRUE(session.WaitForText(10, "8"));
}

// The band keeps its place while the cursor stays inside it, whatever the
// width it was set at, and moves on the key that takes the cursor past its
// last column, not one key earlier: after 80, 40 and 30 columns it starts
// at screen column 21 (set at 40 columns) and shows columns 21 to 50, and
// the seventh key (the cursor at column 51) moves it on to columns 31 to 60.
TEST(TerminalViewportTest, TheBandMovesOnTheKeyThatLeavesItAfterNarrowing) {
  PtySession session;
  ASSERT_TRUE(session.WaitForText(12, kStartingBalancePrompt));
  session.Resize(25, 40);
  ASSERT_TRUE(session.WaitFor([&] { return session.CursorColumn() == 24; }));
  session.Resize(25, 30);
  const std::string prompt = kStartingBalancePrompt;
  std::string reply;
  for (int key = 1; key <= 8; ++key) {
    reply += static_cast<char>('0' + key);
    session.Type(std::string(1, reply.back()));
    const int cursor = 44 + key;  // the screen column after the reply
    const int left = cursor <= 50 ? 21 : 31;
    const std::string shown = TrimRight((prompt + reply).substr(left - 1, 30));
    ASSERT_TRUE(session.WaitFor([&] {
      return session.Row(12) == shown && session.CursorColumn() == cursor - left + 1;
    })) << "key " << key << ": \"" << session.Row(12) << "\", cursor at "
        << session.CursorColumn();
  }
}

// Standard input a pipe that gives its replies slowly and standard output
// the terminal: a resize while the program waits for the pipe repaints.
TEST(TerminalViewportTest, AResizeWhileWaitingForAPipeRepaints) {
  PtyOptions options;
  options.input_pipe = true;
  PtySession session(options);
  session.Input("100\r");
  ASSERT_TRUE(session.WaitForText(14, EntryPrompt(1)));
  session.OtherOutput("\x1b[H\x1b[2J");
  session.Resize(30, 100);
  ASSERT_TRUE(session.WaitForText(14, EntryPrompt(1)));
  EXPECT_EQ(session.Row(12), std::string(kStartingBalancePrompt) + "100");
  EXPECT_EQ(session.Row(1), testing::kRuleLine);
  session.Input("0\rN\r");
  session.CloseInput();
  ASSERT_TRUE(session.WaitExit());
  EXPECT_EQ(session.ExitCode(), 0);
}

// Below the minimum size one line says what is needed; the dialogue goes on
// in the screen memory, and a resize shows it all.
TEST(TerminalViewportTest, ATooSmallTerminalSaysSoAndAResizeShowsAll) {
  PtyOptions options;
  options.rows = 4;
  PtySession session(options);
  ASSERT_TRUE(session.WaitForText(1, "Terminal too small: needs 20x5"));
  for (int row = 2; row <= 4; ++row) EXPECT_EQ(session.Row(row), "");
  session.Type("100\r5");
  session.Settle();
  EXPECT_EQ(session.Row(1), "Terminal too small: needs 20x5");
  session.Resize(25, 80);
  ASSERT_TRUE(session.WaitForText(14, EntryPrompt(1) + "5"));
  EXPECT_EQ(session.Row(12), std::string(kStartingBalancePrompt) + "100");
  EXPECT_EQ(session.Row(1), testing::kRuleLine);
  EXPECT_EQ(session.CursorRow(), 14);
  EXPECT_EQ(session.CursorColumn(), 44);
  EXPECT_TRUE(session.Modes().cursor_visible);
}

// Resizing mid-reply and at the continue question repaints what the new
// size shows, with the cursor where typing goes on.
TEST(TerminalViewportTest, ResizingAtAnyWaitRepaints) {
  PtySession session;
  ToEntry(session, 11);  // on row 24
  session.Type("123");
  ASSERT_TRUE(session.WaitForText(24, "123", 44));
  session.Resize(12, 40);  // the 80-column screen stays: columns 21 to 60
  ASSERT_TRUE(session.WaitFor([&] {
    return session.CursorRow() == 12 && session.Row(12).ends_with("123");
  })) << session.Row(12);
  EXPECT_EQ(session.Row(12), "ion amount (0 to end): 123");
  EXPECT_EQ(session.CursorColumn(), 27);
  session.Type("4");
  ASSERT_TRUE(session.WaitFor([&] { return session.Row(12).ends_with("1234"); }));
  // Grown back, the terminal (which pushed the top rows into its history
  // as it shrank and does not pull them back) keeps the viewport's top where
  // it was: the rows above it stand in the history, each line once.
  session.Resize(25, 80);
  ASSERT_TRUE(session.WaitForText(12, EntryPrompt(11) + "1234"));
  EXPECT_EQ(session.Row(11), EntryPrompt(10) + "10");
  EXPECT_EQ(session.CursorRow(), 12);
  EXPECT_EQ(session.CursorColumn(), 48);
  const std::vector<std::string> lines = HistoryAndScreen(session, 25);
  for (int entry = 1; entry <= 10; ++entry) {
    EXPECT_EQ(std::count(lines.begin(), lines.end(), EntryPrompt(entry) + std::to_string(entry)), 1)
        << entry;
  }
  session.Type("\r0\r");
  ASSERT_TRUE(session.WaitFor(
      [&] { return CursorRowIs(session, kContinuePrompt); }));
  session.Resize(8, 80);
  ASSERT_TRUE(session.WaitFor(
      [&] { return session.CursorRow() == 8 && CursorRowIs(session, kContinuePrompt); }));
  EXPECT_EQ(session.Row(7), "Final Total:       $1,389.00");
  session.Type("N\r");
  ASSERT_TRUE(session.WaitExit());
  EXPECT_EQ(session.ExitCode(), 0);
}

// The key wait after a report: a resize shows the report where the cursor
// waits, and the key still ends the program.
TEST(TerminalViewportTest, ResizingAtTheKeyWaitAfterAReportRepaints) {
  PtySession session;
  ToEntry(session, 3);
  session.Type("\x03");  // Ctrl-C: the break
  ASSERT_TRUE(session.WaitFor([&] {
    return session.Row(session.CursorRow()).starts_with(testing::kHitAnyKey);
  }));
  session.Resize(6, 60);
  ASSERT_TRUE(session.WaitFor([&] {
    return session.CursorRow() == 6 &&
           session.Row(6).starts_with(testing::kHitAnyKey);
  })) << session.Row(6);
  EXPECT_EQ(session.Row(4), EntryPrompt(2) + "2");
  EXPECT_EQ(session.Row(5), EntryPrompt(3) + testing::kBreak);
  ASSERT_TRUE(session.WaitFor([&] { return session.WaitingForInput(); }));
  session.Type("x");
  ASSERT_TRUE(session.WaitExit());
}

// Bytes sent for a burst of a hundred posted lines that all reach the
// history, against a repaint of the same screen; and for each Enter.
TEST(TerminalCostTest, BytesForABurstAndForEachEnter) {
  PtySession session;
  ToEntry(session, 100);
  size_t before = session.Output().size();
  session.Type("100\r");
  ASSERT_TRUE(session.WaitFor(
      [&] { return CursorRowIs(session, kContinuePrompt); }));
  session.Settle();
  size_t burst = session.Output().size() - before;
  before = session.Output().size();
  session.Resize(25, 81);  // the same screen: a repaint
  session.Settle(std::chrono::milliseconds(300));
  size_t repaint = session.Output().size() - before;
  std::printf("bytes for a burst of 104 lines kept in the history: %zu\n",
              burst);
  std::printf("bytes for a repaint of the 25-row screen: %zu\n", repaint);
  RecordProperty("burst_bytes", std::to_string(burst));
  RecordProperty("repaint_bytes", std::to_string(repaint));
  // Each line costs its own text (at most 31 bytes here) and a line end.
  EXPECT_LT(burst, 104u * 36u);
  EXPECT_GT(repaint, 0u);

  // Enter on a reply, up to the next request, with and without a scroll.
  session.Type("Y\r");
  ASSERT_TRUE(session.WaitFor(
      [&] { return CursorRowIs(session, EntryPrompt(1)); }));
  constexpr int kEnters = 20;
  size_t enter_bytes = 0;
  for (int entry = 1; entry <= kEnters; ++entry) {
    session.Type("5");
    ASSERT_TRUE(session.WaitFor([&] {
      return session.Row(session.CursorRow()) == EntryPrompt(entry) + "5";
    }));
    session.Settle(std::chrono::milliseconds(20));
    before = session.Output().size();
    session.Type("\r");
    ASSERT_TRUE(session.WaitFor(
        [&] { return CursorRowIs(session, EntryPrompt(entry + 1)); }));
    session.Settle(std::chrono::milliseconds(20));
    enter_bytes += session.Output().size() - before;
  }
  double per_enter = static_cast<double>(enter_bytes) / kEnters;
  std::printf("bytes per Enter (to the next request): %.1f\n", per_enter);
  RecordProperty("bytes_per_enter", std::to_string(per_enter));
  EXPECT_LT(per_enter, 60.0);
}

}  // namespace
}  // namespace varnhold
