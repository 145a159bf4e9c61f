// The ledger on a real terminal: what the screen shows, read back through a
// terminal emulator, and the terminal given back as it was found.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "tests/dialogue.h"
#include "tests/pty_harness.h"

namespace varnhold {
namespace {

using testing::PtyOptions;
using testing::PtySession;

constexpr std::string_view kRule = testing::kRuleLine;
constexpr const char* kBalancePrompt = testing::kStartingBalancePrompt;
const std::string kTitle = testing::RowText(testing::kBannerLines[1]);
const std::string kContinueQuestion = testing::RowText(testing::kContinuePrompt);
using testing::EntryPrompt;

// Starts a session and gives the starting balance, up to the first entry.
void ToFirstEntry(PtySession& session) {
  ASSERT_TRUE(session.WaitForText(12, kBalancePrompt));
  session.Type("100\r");
  ASSERT_TRUE(session.WaitForText(14, EntryPrompt(1)));
}

TEST(TerminalScreenTest, BannerStandsAtRowOneOfAClearedScreen) {
  PtyOptions options;
  std::string earlier;
  for (int row = 1; row <= 25; ++row)
    earlier += "\x1b[" + std::to_string(row) + "Hshell text";
  options.earlier_output = earlier;
  PtySession session(options);
  ASSERT_TRUE(session.WaitForText(12, kBalancePrompt)) << session.Row(12);
  EXPECT_EQ(session.Row(1), kRule);
  EXPECT_EQ(session.Row(2), kTitle);
  EXPECT_EQ(session.Row(4), kRule);
  EXPECT_EQ(session.Row(11), "");
  for (int row = 13; row <= 25; ++row) EXPECT_EQ(session.Row(row), "") << row;
  EXPECT_EQ(session.CursorRow(), 12);
  EXPECT_EQ(session.CursorColumn(), 44);
}

TEST(TerminalScreenTest, EntryRequestLeavesInputAtColumn43) {
  PtySession session;
  ToFirstEntry(session);
  EXPECT_EQ(session.Row(14), testing::RowText(EntryPrompt(1)));
  EXPECT_EQ(session.CursorRow(), 14);
  EXPECT_EQ(session.CursorColumn(), 43);
  session.Type("5");
  ASSERT_TRUE(session.WaitForText(14, "5", 43));
  EXPECT_EQ(session.CursorColumn(), 44);
}

// Entries 1 to 11 stand on rows 14 to 24; ending entry 11's line scrolls
// the window, and the last row stays blank.
void TypeElevenEntries(PtySession& session) {
  ToFirstEntry(session);
  for (int entry = 1; entry <= 11; ++entry) {
    session.Type("1\r");
    int next_row = entry < 11 ? 14 + entry : 24;
    ASSERT_TRUE(session.WaitForText(next_row, EntryPrompt(entry + 1))) << entry;
  }
}

TEST(TerminalScreenTest, LineEndOnRow24ScrollsTheWindowNotRow25) {
  PtySession session;
  TypeElevenEntries(session);
  EXPECT_EQ(session.Row(1), kTitle);
  EXPECT_EQ(session.Row(23), EntryPrompt(11) + "1");
  EXPECT_EQ(session.Row(24) + " ", EntryPrompt(12));
  EXPECT_EQ(session.Row(25), "");
  EXPECT_EQ(session.CursorRow(), 24);
  EXPECT_EQ(session.CursorColumn(), 44);
}

TEST(TerminalScreenTest, ScrollCostsOneLineNotARepaint) {
  PtySession session;
  ToFirstEntry(session);
  for (int entry = 1; entry <= 10; ++entry) {
    session.Type("1\r");
    ASSERT_TRUE(session.WaitForText(14 + entry, EntryPrompt(entry + 1)));
  }
  session.Type("1");
  ASSERT_TRUE(session.WaitForText(24, "1", 44));
  size_t before = session.Output().size();
  session.Type("\r");
  ASSERT_TRUE(session.WaitForText(24, EntryPrompt(12)));
  session.Settle();
  size_t cost = session.Output().size() - before;
  // A repaint of 24 rows would be well over a thousand bytes.
  EXPECT_LT(cost, 120u) << cost;
}

TEST(TerminalScreenTest, EightyByTwentyFourShowsTheWindowAndScrolls) {
  PtyOptions options;
  options.rows = 24;
  PtySession session(options);
  TypeElevenEntries(session);
  EXPECT_EQ(session.Row(1), kTitle);
  EXPECT_EQ(session.Row(24) + " ", EntryPrompt(12));
  session.Type("0\r");
  ASSERT_TRUE(session.WaitFor([&] {
    return session.Row(24).starts_with(kContinueQuestion);
  })) << session.Row(24);
  session.Type("N\r");
  ASSERT_TRUE(session.WaitExit());
  EXPECT_EQ(session.ExitCode(), 0);
  EXPECT_EQ(session.TerminalSettings(), session.SettingsAtStart());
  EXPECT_EQ(session.Modes(), PtySession::FreshModes(24));
}

TEST(TerminalScreenTest, FortyColumnTerminalGetsAFortyColumnScreen) {
  PtyOptions options;
  options.columns = 60;
  PtySession session(options);
  // The 47-sign rule wraps at column 40.
  ASSERT_TRUE(session.WaitForText(2, kRule.substr(40))) << session.Row(1);
  EXPECT_EQ(session.Row(1), kRule.substr(0, 40));
  EXPECT_EQ(session.Row(2), kRule.substr(40));
}

TEST(TerminalScreenTest, ScreenStaysAfterExitWithCursorAtPrintPosition) {
  PtySession session;
  ToFirstEntry(session);
  session.Type("0\r");
  int question_row = 0;
  ASSERT_TRUE(session.WaitFor([&] {
    for (int row = 15; row <= 24; ++row) {
      if (session.Row(row).starts_with(kContinueQuestion)) {
        question_row = row;
        return true;
      }
    }
    return false;
  }));
  session.Type("N\r");
  ASSERT_TRUE(session.WaitExit());
  EXPECT_EQ(session.ExitCode(), 0);
  EXPECT_EQ(session.Row(1), kRule);
  EXPECT_EQ(session.Row(14), EntryPrompt(1) + "0");
  EXPECT_TRUE(session.Row(question_row).ends_with("? N"))
      << session.Row(question_row);
  EXPECT_EQ(session.CursorRow(), question_row + 1);
  EXPECT_EQ(session.CursorColumn(), 1);
  EXPECT_EQ(session.TerminalSettings(), session.SettingsAtStart());
  EXPECT_EQ(session.Modes(), PtySession::FreshModes());
}

// Typed sequences and C1 controls never act on the terminal: a sequence is
// a key (of no meaning here), a C1 control has no glyph (a bell).
TEST(TerminalScreenTest, TypedSequencesNeverActOnTheTerminal) {
  PtySession session;
  ToFirstEntry(session);
  session.Type("\x1b[2J");
  session.Type(
      "\xc2\x9b"
      "2J\xc3\xa9");
  ASSERT_TRUE(session.WaitForText(14, "2J\u00e9", 43)) << session.Row(14);
  EXPECT_EQ(session.Row(1), kRule);
  EXPECT_EQ(session.Modes().default_pen, true);
}

TEST(TerminalScreenTest, RedirectedInputEchoesHighBytesAsGlyphs) {
  PtyOptions options;
  options.redirect_input = true;
  options.input = "7\x1b[2J\x9b\x80x\r";
  PtySession session(options);
  ASSERT_TRUE(session.WaitExit());
  // Whatever the dialogue made of the reply, its bytes stood on the screen
  // as glyphs and the screen was not cleared.
  EXPECT_EQ(session.Row(1), kRule);
  EXPECT_TRUE(session.Row(12).starts_with(kBalancePrompt));
  EXPECT_NE(session.Row(12).find("[2J\u00a2\u00c7x"), std::string::npos)
      << session.Row(12);
  EXPECT_EQ(session.Modes(), PtySession::FreshModes());
}

TEST(TerminalScreenTest, AsciiStandInsOutsideAUtf8Locale) {
  PtyOptions options;
  options.environment = {"LC_ALL=C", "TERM=xterm"};
  PtySession session(options);
  ToFirstEntry(session);
  session.Type("\xe9\xc7");  // Latin-1 e acute, C cedilla
  ASSERT_TRUE(session.WaitForText(14, "eC", 43)) << session.Row(14);
  for (unsigned char c : session.Output()) EXPECT_LT(c, 0x80);
}

// Bytes sent to the terminal per character typed at the end of a line.
TEST(TerminalScreenTest, EchoBytesPerTypedCharacter) {
  PtySession session;
  ToFirstEntry(session);
  constexpr int kCharacters = 30;
  size_t before = session.Output().size();
  for (int i = 0; i < kCharacters; ++i) {
    session.Type("1");
    ASSERT_TRUE(session.WaitForText(
        14, std::string(static_cast<size_t>(i + 1), '1'), 43));
  }
  session.Settle();
  double per_character =
      static_cast<double>(session.Output().size() - before) / kCharacters;
  std::printf("bytes written per echoed character: %.2f\n", per_character);
  RecordProperty("bytes_per_echoed_character", std::to_string(per_character));
  EXPECT_LE(per_character, 8.0);
}

}  // namespace
}  // namespace varnhold
