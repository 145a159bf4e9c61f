// The line editor on a real terminal: the keys as a terminal sends them,
// the reply, the cursor and its shape read back through a terminal emulator
// after every key, the bell, and what the ledger makes of the reply.
//
// Every step waits until the screen shows the state the key must leave, so
// a step whose key changed nothing is followed by a key that does, in the
// same write: its echo then shows that the first key left the line, the
// cursor and the mode alone.
#include <gtest/gtest.h>
#include <unistd.h>
#include <vterm.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/dialogue.h"
#include "tests/pty_harness.h"

namespace varnhold {
namespace {

using testing::PtyOptions;
using testing::PtySession;

constexpr const char* kBalancePrompt = testing::kStartingBalancePrompt;
constexpr int kBalanceRow = 12;
constexpr int kBalanceColumn = 44;
using testing::kEntryRequest;
using testing::kHitAnyKey;

// The keys, as an xterm-like terminal sends them.
constexpr const char* kLeft = "\x1b[D";
constexpr const char* kRight = "\x1b[C";
constexpr const char* kLeftSs3 = "\x1bOD";
constexpr const char* kRightSs3 = "\x1bOC";
constexpr const char* kHome = "\x1b[H";
constexpr const char* kEnd = "\x1b[F";
constexpr const char* kHomeTilde = "\x1b[1~";
constexpr const char* kEndTilde = "\x1b[4~";
constexpr const char* kIns = "\x1b[2~";
constexpr const char* kDel = "\x1b[3~";
constexpr const char* kUp = "\x1b[A";
constexpr const char* kF1 = "\x1bOP";
constexpr const char* kCtrlLeft = "\x1b[1;5D";
constexpr const char* kCtrlRight = "\x1b[1;5C";
constexpr const char* kEsc = "\x1b";
constexpr const char* kBackspaceDel = "\x7f";
constexpr const char* kBackspaceBs = "\x08";
constexpr const char* kCtrlT = "\x14";
constexpr const char* kCtrlC = "\x03";

std::string EntryPrompt(int number) {
  return " " + std::to_string(number) + " " + kEntryRequest;
}

std::string TrimRight(std::string text) {
  size_t end = text.find_last_not_of(' ');
  text.erase(end == std::string::npos ? 0 : end + 1);
  return text;
}

// The balance line the ledger shows for a reply it took.
std::string BalanceLine(const std::string& amount) {
  const std::string label = testing::RowText(testing::Label(testing::kBalanceTemplate));
  return label + std::string(16 - amount.size(), ' ') + amount;
}

// Where byte `index` of a reply starting at (row, column) stands on an
// 80-column screen.
struct Place {
  int row;
  int column;
};
Place PlaceOf(Place start, size_t index) {
  const size_t offset = static_cast<size_t>(start.column - 1) + index;
  return {start.row + static_cast<int>(offset / 80),
          static_cast<int>(offset % 80) + 1};
}

// What the editor must show after a key.
struct Look {
  std::string reply;  // the reply as its cells show it (trailing blanks kept)
  size_t cursor = 0;  // the cursor index in the reply
  bool insert = false;
  int bells = 0;
};

int ShapeOf(bool insert) {
  return insert ? VTERM_PROP_CURSORSHAPE_BLOCK
                : VTERM_PROP_CURSORSHAPE_UNDERLINE;
}

// The screen shows `look` for a reply whose first cell is `start`: its
// bytes, then `blank_after` blank cells (covering removed bytes), the
// cursor visible on the cell of the cursor index in the mode's shape, and
// the bell rung `look.bells` times in all.
bool Shows(const PtySession& session, Place start, const Look& look,
           size_t blank_after = 8) {
  for (size_t i = 0; i < look.reply.size() + blank_after; ++i) {
    const Place place = PlaceOf(start, i);
    const std::string want =
        i < look.reply.size() ? std::string(1, look.reply[i]) : " ";
    if (place.row > 25 || session.Cell(place.row, place.column) != want)
      return false;
  }
  const Place cursor = PlaceOf(start, look.cursor);
  if (session.CursorRow() != cursor.row ||
      session.CursorColumn() != cursor.column) {
    return false;
  }
  const testing::TerminalModes modes = session.Modes();
  return modes.cursor_visible && modes.cursor_shape == ShapeOf(look.insert) &&
         session.Bells() == look.bells;
}

std::string Describe(const PtySession& session, int row) {
  std::ostringstream out;
  const testing::TerminalModes modes = session.Modes();
  out << "row " << row << ": \"" << session.Row(row) << "\"\nrow " << row + 1
      << ": \"" << session.Row(row + 1) << "\"\ncursor at "
      << session.CursorRow() << "," << session.CursorColumn()
      << (modes.cursor_visible ? "" : " hidden") << ", shape "
      << modes.cursor_shape << ", bells " << session.Bells();
  return out.str();
}

int FindRow(const PtySession& session, std::string_view prefix) {
  for (int row = 1; row <= 25; ++row) {
    if (session.Row(row).starts_with(prefix)) return row;
  }
  return 0;
}

void EndTheRun(PtySession& session) {
  session.Type("0\r");
  ASSERT_TRUE(session.WaitFor(
      [&] { return FindRow(session, testing::RowText(testing::kContinuePrompt)) != 0; }));
  session.Type("N\r");
  ASSERT_TRUE(session.WaitExit());
  EXPECT_EQ(session.ExitCode(), 0);
}

// --- editing the starting balance, key by key ---------------------------

struct Step {
  std::string keys;
  Look look;
};

// What the ledger does with the reply at Enter.
enum class Outcome { kTaken, kRefused };

struct EditCase {
  const char* name;
  std::vector<Step> steps;
  Outcome outcome;
  std::string amount;  // the balance shown when the reply is taken
};

void PrintTo(const EditCase& c, std::ostream* out) { *out << c.name; }

class EditingKeysTest : public ::testing::TestWithParam<EditCase> {};

TEST_P(EditingKeysTest, EachKeyLeavesTheReplyCursorAndShape) {
  const EditCase& c = GetParam();
  PtySession session;
  ASSERT_TRUE(session.WaitForText(kBalanceRow, kBalancePrompt));
  const Place start{kBalanceRow, kBalanceColumn};
  ASSERT_TRUE(session.WaitFor([&] { return Shows(session, start, {}); }))
      << Describe(session, kBalanceRow);

  std::string reply;
  for (size_t i = 0; i < c.steps.size(); ++i) {
    const Step& step = c.steps[i];
    session.Type(step.keys);
    ASSERT_TRUE(session.WaitFor([&] {
      return Shows(session, start, step.look);
    })) << "after step "
        << i + 1 << ", expected \"" << step.look.reply << "\" cursor "
        << step.look.cursor << (step.look.insert ? " insert" : " overwrite")
        << " bells " << step.look.bells << "\n"
        << Describe(session, kBalanceRow);
    reply = step.look.reply;
  }
  // The prompt in front of the reply is untouched.
  EXPECT_EQ(session.Row(kBalanceRow), TrimRight(kBalancePrompt + reply));

  session.Type("\r");
  if (c.outcome == Outcome::kTaken) {
    ASSERT_TRUE(session.WaitForText(kBalanceRow + 2, EntryPrompt(1)))
        << Describe(session, kBalanceRow + 1);
    EXPECT_EQ(session.Row(kBalanceRow + 1), BalanceLine(c.amount));
    EXPECT_EQ(session.CursorColumn(), 43);
    EndTheRun(session);
  } else {
    ASSERT_TRUE(session.WaitForText(kBalanceRow + 3, kBalancePrompt))
        << Describe(session, kBalanceRow + 2);
    EXPECT_EQ(session.Row(kBalanceRow + 1), "");
    EXPECT_EQ(session.Row(kBalanceRow + 2), testing::kRedoFromStart);
    // The new reply starts empty, in overwrite mode.
    ASSERT_TRUE(session.WaitFor([&] {
      return Shows(session, {kBalanceRow + 3, kBalanceColumn},
                   {"", 0, false, c.steps.back().look.bells});
    })) << Describe(session, kBalanceRow + 3);
  }
}

std::string Keys(std::initializer_list<const char*> keys) {
  std::string out;
  for (const char* key : keys) out += key;
  return out;
}

const EditCase kEditCases[] = {
    {"Typing",
     {{"1", {"1", 1}}, {"2", {"12", 2}}, {"3.5", {"123.5", 5}}},
     Outcome::kTaken,
     "$123.50"},
    {"HomeThenTypingOverwrites",
     {{"123", {"123", 3}}, {kHome, {"123", 0}}, {"9", {"923", 1}}},
     Outcome::kTaken,
     "$923.00"},
    {"InsInsertsWithABlockCursor",
     {{"12", {"12", 2}},
      {kLeft, {"12", 1}},
      {kIns, {"12", 1, true}},
      {"x", {"1x2", 2, true}}},
     Outcome::kRefused,
     ""},
    {"InsTwiceOverwritesAgain",
     {{"12", {"12", 2}},
      {kHome, {"12", 0}},
      {kIns, {"12", 0, true}},
      {kIns, {"12", 0, false}},
      {"3", {"32", 1}}},
     Outcome::kTaken,
     "$32.00"},
    {"CursorMovesEndInsertMode",
     {{"12", {"12", 2}},
      {kHome, {"12", 0}},
      {kIns, {"12", 0, true}},
      {"5", {"512", 1, true}},
      {kRightSs3, {"512", 2}},
      {"9", {"519", 3}},
      {kIns, {"519", 3, true}},
      {kHomeTilde, {"519", 0}},
      {kIns, {"519", 0, true}},
      {kEndTilde, {"519", 3}}},
     Outcome::kTaken,
     "$519.00"},
    {"ArrowsInBothForms",
     {{"123", {"123", 3}},
      {kLeft, {"123", 2}},
      {kLeftSs3, {"123", 1}},
      {kLeft, {"123", 0}},
      // Left at the start does nothing.
      {Keys({kLeft, "4"}), {"423", 1}},
      {kRight, {"423", 2}},
      {kRightSs3, {"423", 3}},
      // Right at the end types a blank.
      {kRight, {"423 ", 4}},
      {kBackspaceDel, {"423", 3}}},
     Outcome::kTaken,
     "$423.00"},
    {"HomeAndEnd",
     {{"4567", {"4567", 4}},
      {kHome, {"4567", 0}},
      {kEnd, {"4567", 4}},
      {kHomeTilde, {"4567", 0}},
      {kEndTilde, {"4567", 4}}},
     Outcome::kTaken,
     "$4,567.00"},
    {"DelDeletesUnderTheCursor",
     {{"1234", {"1234", 4}},
      {kHome, {"1234", 0}},
      {kDel, {"234", 0}},
      {kRight, {"234", 1}},
      {kDel, {"24", 1}},
      // Del at the end does nothing.
      {Keys({kEnd, kDel, "5"}), {"245", 3}}},
     Outcome::kTaken,
     "$245.00"},
    {"DelKeepsInsertMode",
     {{"123", {"123", 3}},
      {kHome, {"123", 0}},
      {kIns, {"123", 0, true}},
      {kDel, {"23", 0, true}},
      {"9", {"923", 1, true}}},
     Outcome::kTaken,
     "$923.00"},
    {"BackspaceInBothForms",
     {{"1234", {"1234", 4}},
      {kBackspaceDel, {"123", 3}},
      {kBackspaceBs, {"12", 2}},
      {kLeft, {"12", 1}},
      {kBackspaceDel, {"2", 0}},
      // At the start Backspace deletes the byte under the cursor...
      {"81", {"81", 2}},
      {kHome, {"81", 0}},
      {kBackspaceBs, {"1", 0}},
      {kBackspaceDel, {"", 0}},
      // ...and on an empty line nothing.
      {Keys({kBackspaceBs, "7"}), {"7", 1}}},
     Outcome::kTaken,
     "$7.00"},
    {"BackspaceKeepsInsertMode",
     {{"123", {"123", 3}},
      {kLeft, {"123", 2}},
      {kIns, {"123", 2, true}},
      {kBackspaceBs, {"13", 1, true}},
      {"0", {"103", 2, true}}},
     Outcome::kTaken,
     "$103.00"},
    {"EscErasesTheLine",
     {{"123", {"123", 3}},
      {kLeft, {"123", 2}},
      {kEsc, {"", 0}},
      {"45", {"45", 2}}},
     Outcome::kTaken,
     "$45.00"},
    {"EscEndsInsertMode",
     {{"12", {"12", 2}},
      {kIns, {"12", 2, true}},
      {kEsc, {"", 0}},
      {"6", {"6", 1}}},
     Outcome::kTaken,
     "$6.00"},
    // A sequence that stops short is Esc, then its bytes as typed.
    {"UnfinishedSequenceIsEscThenCharacters",
     {{"12", {"12", 2}}, {"\x1b[", {"[", 1}}},
     Outcome::kRefused,
     ""},
    {"WordMoves",
     {{"12 ab,cd", {"12 ab,cd", 8}},
      {kCtrlLeft, {"12 ab,cd", 6}},
      {kCtrlLeft, {"12 ab,cd", 3}},
      {kCtrlLeft, {"12 ab,cd", 0}},
      // Word left at the start does nothing.
      {Keys({kCtrlLeft, "3"}), {"32 ab,cd", 1}},
      {kCtrlRight, {"32 ab,cd", 3}},
      {kCtrlRight, {"32 ab,cd", 6}},
      {kCtrlRight, {"32 ab,cd", 8}}},
     Outcome::kRefused,
     ""},
    {"WordMovesEndInsertMode",
     {{"12.5", {"12.5", 4}},
      {kIns, {"12.5", 4, true}},
      {kCtrlLeft, {"12.5", 3}},
      {kIns, {"12.5", 3, true}},
      {kCtrlLeft, {"12.5", 0}},
      {kIns, {"12.5", 0, true}},
      {kCtrlRight, {"12.5", 3}},
      {"7", {"12.7", 4}}},
     Outcome::kTaken,
     "$12.70"},
    {"F1DoesNothingAndDoesNotBeep",
     {{"12", {"12", 2}},
      {kHome, {"12", 0}},
      {Keys({kF1, "7"}), {"72", 1}},
      {kIns, {"72", 1, true}},
      {Keys({kF1, "8"}), {"782", 2, true}}},
     Outcome::kTaken,
     "$782.00"},
    {"UpBeepsAndChangesNothing",
     {{"12", {"12", 2}},
      {kHome, {"12", 0}},
      {kIns, {"12", 0, true}},
      {kUp, {"12", 0, true, 1}},
      {"7", {"712", 1, true, 1}},
      {kUp, {"712", 1, true, 2}}},
     Outcome::kTaken,
     "$712.00"},
    // A character the screen cannot show arrives in the same read as ones
    // it can (a paste, a fast burst): those are shown at once, and only the
    // refused one rings. The reply holds what the screen shows.
    {"ARefusedCharacterInABurstLeavesTheOthersShown",
     {{"100\xe2\x82\xac", {"100", 3, false, 1}},                  // a euro sign
      {"2\xe6\xbc\xa2" "3", {"10023", 5, false, 2}},              // a CJK character
      {"\xf0\x9f\x98\x80" "4\xff", {"100234", 6, false, 4}}},   // an emoji, a bad byte
     Outcome::kTaken,
     "$100,234.00"},
    {"AReplyEndingInARefusedCharacterIsShownWhole",
     {{"12\xe2\x82\xac", {"12", 2, false, 1}}},
     Outcome::kTaken,
     "$12.00"},
};

INSTANTIATE_TEST_SUITE_P(Keys, EditingKeysTest, ::testing::ValuesIn(kEditCases),
                         [](const ::testing::TestParamInfo<EditCase>& param) {
                           return std::string(param.param.name);
                         });

// --- replies longer than the row ----------------------------------------

TEST(TerminalEditingTest, AReplyWrapsOntoTheNextRowAndBackspacesBack) {
  PtySession session;
  ASSERT_TRUE(session.WaitForText(kBalanceRow, kBalancePrompt));
  const Place start{kBalanceRow, kBalanceColumn};
  // Columns 44 to 80 hold 37 bytes; the cursor after them is on row 13.
  const std::string zeros(36, '0');
  session.Type(zeros + "0");
  ASSERT_TRUE(session.WaitFor([&] {
    return Shows(session, start, {zeros + "0", 37});
  })) << Describe(session, kBalanceRow);
  EXPECT_EQ(session.CursorRow(), 13);
  EXPECT_EQ(session.CursorColumn(), 1);

  session.Type("012");
  ASSERT_TRUE(session.WaitFor([&] {
    return Shows(session, start, {zeros + "0012", 40});
  })) << Describe(session, kBalanceRow);
  EXPECT_EQ(session.Row(13), "012");

  // Home goes back to the first row; End to the second.
  session.Type(kHome);
  ASSERT_TRUE(session.WaitFor([&] {
    return Shows(session, start, {zeros + "0012", 0});
  }));
  EXPECT_EQ(session.CursorRow(), 12);
  EXPECT_EQ(session.CursorColumn(), 44);
  session.Type(kEnd);
  ASSERT_TRUE(session.WaitFor([&] {
    return Shows(session, start, {zeros + "0012", 40});
  }));

  // Stepping left from column 1 goes to column 80 of the row above.
  session.Type(Keys({kLeft, kLeft, kLeft, kLeft}));
  ASSERT_TRUE(session.WaitFor([&] {
    return Shows(session, start, {zeros + "0012", 36});
  }));
  EXPECT_EQ(session.CursorRow(), 12);
  EXPECT_EQ(session.CursorColumn(), 80);

  // Deleting from the first row pulls the second row's bytes up.
  session.Type(kDel);
  ASSERT_TRUE(session.WaitFor([&] {
    return Shows(session, start, {zeros + "012", 36});
  })) << Describe(session, kBalanceRow);
  EXPECT_EQ(session.Row(13), "12");
  session.Type(kEsc);
  ASSERT_TRUE(session.WaitFor([&] {
    return Shows(session, start, {"", 0});
  })) << Describe(session, kBalanceRow);
  EXPECT_EQ(session.Row(13), "");

  session.Type(zeros + "0012\r");
  ASSERT_TRUE(session.WaitForText(15, EntryPrompt(1))) << session.Row(14);
  EXPECT_EQ(session.Row(13), "012");
  EXPECT_EQ(session.Row(14), BalanceLine("$12.00"));
  EndTheRun(session);
}

// Entries 1 to 11 stand on rows 14 to 24; entry 12's prompt is on row 24,
// the bottom row of the window.
void ToEntryTwelveOnTheBottomRow(PtySession& session) {
  ASSERT_TRUE(session.WaitForText(kBalanceRow, kBalancePrompt));
  session.Type("100\r");
  ASSERT_TRUE(session.WaitForText(14, EntryPrompt(1)));
  for (int entry = 1; entry <= 11; ++entry) {
    session.Type("1\r");
    const int next_row = entry < 11 ? 14 + entry : 24;
    ASSERT_TRUE(session.WaitForText(next_row, EntryPrompt(entry + 1))) << entry;
  }
}

TEST(TerminalEditingTest, AReplyPastTheBottomRowScrollsTheWindowNotRow25) {
  PtySession session;
  ToEntryTwelveOnTheBottomRow(session);
  ASSERT_EQ(session.Row(1), testing::RowText(testing::kBannerLines[1]));
  const std::string prompt = EntryPrompt(12);
  ASSERT_EQ(session.CursorColumn(), 44);

  // Columns 44 to 80 hold 37 bytes; the cursor after the last of them is on
  // the next row, so the window scrolls up a row.
  const std::string ones(37, '1');
  session.Type(ones);
  ASSERT_TRUE(session.WaitFor([&] {
    return Shows(session, {23, 44}, {ones, 37}, 0);
  })) << Describe(session, 23);
  EXPECT_EQ(session.Row(23), prompt + ones);
  EXPECT_EQ(session.Row(24), "");
  EXPECT_EQ(session.Row(25), "");
  EXPECT_EQ(session.CursorRow(), 24);
  EXPECT_EQ(session.CursorColumn(), 1);
  EXPECT_EQ(session.Row(1), testing::RowText(testing::kBannerLines[2]));

  session.Type("22");
  ASSERT_TRUE(session.WaitFor([&] {
    return Shows(session, {23, 44}, {ones + "22", 39});
  })) << Describe(session, 23);
  EXPECT_EQ(session.Row(24), "22");
  EXPECT_EQ(session.Row(25), "");

  // Moving within the scrolled reply keeps to its rows.
  session.Type(kHome);
  ASSERT_TRUE(session.WaitFor([&] {
    return Shows(session, {23, 44}, {ones + "22", 0});
  }));
  session.Type(kEnd);
  ASSERT_TRUE(session.WaitFor([&] {
    return Shows(session, {23, 44}, {ones + "22", 39});
  }));

  session.Type("\r");
  ASSERT_TRUE(session.WaitForText(24, EntryPrompt(13))) << session.Row(24);
  EXPECT_EQ(session.Row(22), prompt + ones);
  EXPECT_EQ(session.Row(23), "22");
  EXPECT_EQ(session.Row(25), "");
  EXPECT_EQ(session.CursorRow(), 24);
  EXPECT_EQ(session.CursorColumn(), 44);
  EndTheRun(session);
}

// --- the function-key label line ----------------------------------------

std::string LabelLine(int keys) {
  std::string line;
  for (int key = 1; key <= keys; ++key) {
    std::string cell = std::to_string(key);
    cell.resize(8, ' ');
    line += cell;
  }
  return TrimRight(line);
}

TEST(TerminalEditingTest, CtrlTShowsTheLabelLineAndASecondClearsIt) {
  PtySession session;
  ASSERT_TRUE(session.WaitForText(kBalanceRow, kBalancePrompt));
  const Place start{kBalanceRow, kBalanceColumn};
  session.Type(Keys({"123", kLeft, kIns}));
  ASSERT_TRUE(session.WaitFor([&] {
    return Shows(session, start, {"123", 2, true});
  }));

  session.Type(kCtrlT);
  ASSERT_TRUE(session.WaitForText(25, "1       2")) << session.Row(25);
  EXPECT_EQ(session.Row(25), LabelLine(10));
  EXPECT_EQ(session.Cell(25, 73) + session.Cell(25, 74), "10");
  for (int column = 1; column <= 80; ++column) {
    EXPECT_FALSE(session.Reverse(25, column)) << column;
  }
  // The cursor is back at the reply, still in insert mode; no bell.
  ASSERT_TRUE(session.WaitFor([&] {
    return Shows(session, start, {"123", 2, true});
  })) << Describe(session, kBalanceRow);
  session.Type("4");
  ASSERT_TRUE(session.WaitFor([&] {
    return Shows(session, start, {"1243", 3, true});
  }));
  EXPECT_EQ(session.Row(25), LabelLine(10));

  session.Type(kCtrlT);
  ASSERT_TRUE(session.WaitFor([&] { return session.Row(25).empty(); }))
      << session.Row(25);
  ASSERT_TRUE(session.WaitFor([&] {
    return Shows(session, start, {"1243", 3, true});
  })) << Describe(session, kBalanceRow);
  session.Type("\r");
  ASSERT_TRUE(session.WaitForText(14, EntryPrompt(1)));
  EXPECT_EQ(session.Row(13), BalanceLine("$1,243.00"));
  EndTheRun(session);
}

// A terminal whose entry says it sends other strings for its keys than the
// forms the keyboard knows by heart (an entry compiled for the test): those
// strings are the keys, and the known forms still work beside them.
TEST(TerminalEditingTest, KeysAsTheTerminalsOwnEntrySaysItSendsThem) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("varnhold-terminfo-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  struct Remove {
    std::filesystem::path dir;
    ~Remove() {
      std::error_code ignored;
      std::filesystem::remove_all(dir, ignored);
    }
  } remove{dir};
  {
    std::ofstream source(dir / "entry.src");
    source << "vhkeys|a terminal with keys of its own,\n"
              "\tkhome=\\E[50~, kend=\\E[51~, kcub1=\\E[52~, kcuf1=\\E[53~,\n"
              "\tkdch1=\\E[54~, kich1=\\E[55~, use=xterm-256color,\n";
  }
  const std::string compile = "tic -x -o " + dir.string() + " " + (dir / "entry.src").string() +
                              " >/dev/null 2>&1";
  if (std::system(compile.c_str()) != 0) GTEST_SKIP() << "tic could not compile the entry";
  PtyOptions options;
  options.environment = {"LC_ALL=C.UTF-8", "TERM=vhkeys", "TERMINFO=" + dir.string()};
  PtySession session(options);
  ASSERT_TRUE(session.WaitForText(kBalanceRow, kBalancePrompt));
  const std::string prompt = kBalancePrompt;
  struct KeysAndReply {
    std::string keys;
    std::string reply;
  };
  const KeysAndReply steps[] = {
      {"1234", "1234"},
      {"\x1b[50~9", "9234"},                   // its Home
      {"\x1b[51~\x1b[52~\x1b[54~", "923"},     // its End, Left, Del
      {"\x1b[52~\x1b[55~7", "9273"},            // its Left, Ins, then a key inserted
      {std::string(kHome) + "\x1b[53~" + kDel, "973"},  // the known Home, its Right, the known Del
  };
  for (const KeysAndReply& step : steps) {
    session.Type(step.keys);
    ASSERT_TRUE(session.WaitFor([&] { return session.Row(kBalanceRow) == prompt + step.reply; }))
        << step.reply << ": " << session.Row(kBalanceRow);
  }
  EXPECT_EQ(session.Bells(), 0);
  session.Type("\r");
  ASSERT_TRUE(session.WaitForText(kBalanceRow + 2, EntryPrompt(1)));
  EXPECT_EQ(session.Row(kBalanceRow + 1), BalanceLine("$973.00"));
  EndTheRun(session);
}

// A label line still on at the end is taken away with the program: the
// shell's next lines do not write over it in part.
TEST(TerminalEditingTest, ALabelLineOnAtTheEndGoesWithTheProgram) {
  PtySession session;
  ASSERT_TRUE(session.WaitForText(kBalanceRow, kBalancePrompt));
  session.Type(kCtrlT);
  ASSERT_TRUE(session.WaitFor([&] { return session.Row(25) == LabelLine(10); }));
  session.Type("5\r");
  ASSERT_TRUE(session.WaitForText(14, EntryPrompt(1)));
  EndTheRun(session);
  EXPECT_EQ(session.Row(25), "");
  EXPECT_EQ(session.Row(13), BalanceLine("$5.00"));
  EXPECT_EQ(session.CursorColumn(), 1);
  EXPECT_LT(session.CursorRow(), 25);
}

TEST(TerminalEditingTest, TheLabelLineStaysOnRow25WhileTheWindowScrolls) {
  PtySession session;
  ToEntryTwelveOnTheBottomRow(session);
  session.Type(kCtrlT);
  ASSERT_TRUE(session.WaitFor([&] { return session.Row(25) == LabelLine(10); }))
      << session.Row(25);
  const std::string reply = std::string(39, '0') + "1";
  session.Type(reply);
  ASSERT_TRUE(session.WaitFor([&] {
    return Shows(session, {23, 44}, {reply, 40});
  })) << Describe(session, 23);
  EXPECT_EQ(session.Row(25), LabelLine(10));
  session.Type("\r");
  ASSERT_TRUE(session.WaitForText(24, EntryPrompt(13))) << session.Row(24);
  EXPECT_EQ(session.Row(25), LabelLine(10));
}

TEST(TerminalEditingTest, AFortyColumnScreenLabelsFiveKeys) {
  PtyOptions options;
  options.columns = 60;
  PtySession session(options);
  int row = 0;
  ASSERT_TRUE(session.WaitFor([&] {
    const std::string_view prompt = kBalancePrompt;
    row = FindRow(session, prompt.substr(0, 40));
    return row != 0 && session.Row(row + 1) == testing::RowText(prompt.substr(40)) &&
           session.CursorRow() == row + 1 && session.CursorColumn() == 4;
  })) << session.Row(13);
  const int cursor_row = session.CursorRow();
  const int cursor_column = session.CursorColumn();
  session.Type(kCtrlT);
  ASSERT_TRUE(session.WaitFor([&] { return session.Row(25) == LabelLine(5); }))
      << session.Row(25);
  EXPECT_EQ(session.CursorRow(), cursor_row);
  EXPECT_EQ(session.CursorColumn(), cursor_column);
}

// --- the break ----------------------------------------------------------

struct BreakCase {
  const char* name;
  std::string keys;
  std::string shown;  // the reply as typed before the break
  int break_row;      // where "*Break*" ends up
  std::string break_row_text;
};

void PrintTo(const BreakCase& c, std::ostream* out) { *out << c.name; }

class BreakTest : public ::testing::TestWithParam<BreakCase> {};

// The cursor goes after the last byte before the report, wherever it stood.
TEST_P(BreakTest, BreakStandsRightAfterTheTypedText) {
  const BreakCase& c = GetParam();
  PtySession session;
  ASSERT_TRUE(session.WaitForText(kBalanceRow, kBalancePrompt));
  session.Type(c.keys);
  ASSERT_TRUE(session.WaitFor([&] {
    return Shows(session, {kBalanceRow, kBalanceColumn}, {c.shown, 0});
  })) << Describe(session, kBalanceRow);
  session.Type(kCtrlC);
  ASSERT_TRUE(session.WaitForText(c.break_row + 1, kHitAnyKey))
      << Describe(session, c.break_row);
  EXPECT_EQ(session.Row(c.break_row), c.break_row_text);
  ASSERT_TRUE(session.WaitFor([&] { return session.WaitingForInput(); }));
  session.Type("x");
  ASSERT_TRUE(session.WaitExit());
  EXPECT_EQ(session.ExitCode(), 0);
  EXPECT_EQ(session.Modes(), PtySession::FreshModes());
}

const BreakCase kBreakCases[] = {
    {"CursorAtTheStart", Keys({"1234", kHome}), "1234", kBalanceRow,
     std::string(kBalancePrompt) + "1234" + testing::kBreak},
    {"InsertModeInTheMiddle", Keys({"1234", kHome, kIns, "5", kLeft}), "51234",
     kBalanceRow, std::string(kBalancePrompt) + "51234" + testing::kBreak},
    {"WrappedReplyCursorOnTheFirstRow", std::string(40, '7') + kHome,
     std::string(40, '7'), kBalanceRow + 1, "777" + std::string(testing::kBreak)},
};

INSTANTIATE_TEST_SUITE_P(Break, BreakTest, ::testing::ValuesIn(kBreakCases),
                         [](const ::testing::TestParamInfo<BreakCase>& param) {
                           return std::string(param.param.name);
                         });

}  // namespace
}  // namespace varnhold
