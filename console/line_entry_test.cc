/*
 * Drives the reply editor on a fake platform and checks the stored line, the cursor index, the
 * screen cells, the print position, the bells and the bytes on standard output. Keyboard tests
 * feed keys through Machine, or script them in the platform and let ReadReply loop over them;
 * tests of redirected input give bytes to the platform or straight to Feed. The platform takes a
 * snapshot at the start of a read, which shows what the screen held while the editor waited.
 * Machines are built inside the tests, often anew for a case, so no line, label line or mode
 * passes from one to another. A test that feeds the editor itself must call StartLine first.
 */
#include "console/line_entry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "program/startup.h"
#include "runtime/error.h"
#include "tests/dialogue.h"
#include "tests/machine_rig.h"

namespace varnhold {
namespace {

// The extended keys by short names; their scan codes are pc_key.h's.
constexpr PcKey kLeft = ExtendedKey(scan::kLeft);
constexpr PcKey kRight = ExtendedKey(scan::kRight);
constexpr PcKey kHome = ExtendedKey(scan::kHome);
constexpr PcKey kEnd = ExtendedKey(scan::kEnd);
constexpr PcKey kIns = ExtendedKey(scan::kIns);
constexpr PcKey kDel = ExtendedKey(scan::kDel);
constexpr PcKey kUp = ExtendedKey(scan::kUp);
constexpr PcKey kF1 = ExtendedKey(scan::kF1);
constexpr PcKey kCtrlLeft = ExtendedKey(scan::kCtrlLeft);
constexpr PcKey kCtrlRight = ExtendedKey(scan::kCtrlRight);

// A fake platform that notes, at every key read, where the cursor is shown
// and how, and what the line and the screen looked like.
class WatchedPlatform : public FakePlatform {
 public:
  // Taken before the key or byte is handed over, so looks[n] shows the effect of the n reads
  // before it.
  struct Look {
    bool visible;
    CursorShape shape;
    int row;
    int column;
    std::string row_text;
  };

  WatchedPlatform(int rows, int width) : FakePlatform(rows, width) {}

  // The note comes first, so it holds the screen as the editor left it when it began to wait,
  // before the new key can change anything.
  PcKey ReadKey() override {
    Note();
    return FakePlatform::ReadKey();
  }
  // Every byte is watched as it is read, unless the input is read ahead:
  // else each read brings one byte, and nothing is at hand.
  StandardInputRead ReceiveInput() override {
    Note();
    // Makes sure there is an entry for the read about to be made. With four reads made the vector
    // gets five entries, and a new one is filled with 1, so that read brings one byte.
    if (!reads_ahead) input_reads.resize(input_reads_made + 1, 1);
    return FakePlatform::ReceiveInput();
  }

  // Set this before the first read: reads made while it is false have already been limited to one
  // byte.
  bool reads_ahead = false;
  // Rows count from 1. The row is copied at the time of the read, so a change made later does not
  // alter earlier looks.
  int watched_row = 1;
  // Not emptied between replies: indexes count from the platform's first read, not from the start
  // of the current reply.
  std::vector<Look> looks;

 private:
  void Note() {
    const TextScreen& screen = Screen();
    // The values are matched to Look's fields by position. Row and column are both int, so
    // swapping them would still compile.
    looks.push_back({screen.CursorVisible(), screen.Shape(),
                     screen.CursorRow(), screen.CursorColumn(),
                     Row(watched_row)});
  }
};

// One machine: the platform, the console on it and the line editor.
struct Machine {
  // With no setup given the tests count on 80 columns and on both standard handles being the
  // console.
  explicit Machine(testing::MachineSetup setup = {}) : rig(setup) {}

  // The editor started with the print position at (row, column).
  void StartAt(int row, int column) {
    // The position must be set before StartLine, which takes the reply's first cell from it. A
    // column one past the row, 81 at 80 columns, is how tests stand for a prompt that filled its
    // row.
    console.SetPosition(row, column);
    entry.StartLine();
  }
  // Keys typed one by one, each seen before the next comes.
  void Type(std::string_view text) {
    // Where char is signed a byte such as 0xE9 is negative; the cast brings it back to 0 to 255
    // before it becomes a key.
    for (char c : text) Press(CharacterKey(static_cast<uint8_t>(c)));
  }
  // One turn of the ReadReply loop for a key with nothing behind it: a typed character goes in at
  // once as a group of one. After Enter the line is done and nothing more is put in.
  void Press(PcKey key) {
    entry.FeedKey(key);
    if (!entry.LineDone()) entry.NoKeyWaiting();
  }
  // The keys are put in one by one as in the form above, so a list never forms a type-ahead group.
  void Press(std::initializer_list<PcKey> keys) {
    for (PcKey key : keys) Press(key);
  }
  // Keys that arrive while further keys are already waiting.
  void TypeAhead(std::string_view text) {
    // NoKeyWaiting is left out on purpose: the characters may still be pending on return, and
    // Line() shows them only after a later key, a 17th character or a call of NoKeyWaiting.
    for (char c : text) entry.FeedKey(CharacterKey(static_cast<uint8_t>(c)));
  }

  std::string Line() const {
    // The copy is bounded by Length() and not by the zero byte, so a wrong length shows up in a
    // comparison even when the bytes are right.
    return {reinterpret_cast<const char*>(entry.LineBuffer()), entry.Length()};
  }
  // Columns count from 1 and string positions from 0. A count that runs past the row's end gives a
  // shorter string, never cells of the next row, so text that wraps needs one call for each row.
  std::string Cells(int row, int column, int count) const {
    return platform.Row(row).substr(column - 1, count);
  }
  // The console's print position, which can differ from the cursor on the screen: with both
  // handles redirected it stays at (3, 5) in a test below while the screen's cursor stays on row
  // 9.
  std::pair<int, int> Position() const {
    return {console.Row(), console.Column()};
  }

  // Must stay the first member: the references below are bound to its parts, and members are
  // initialized in the order of their declaration.
  testing::BasicMachineRig<WatchedPlatform> rig;
  WatchedPlatform& platform = rig.platform;
  Console& console = rig.console();
  LineEntry& entry = rig.line_entry();
};

using Position = std::pair<int, int>;

// --- typing, groups and the length limit ----------------------------------

TEST(LineEntryTest, TypedTextIsEchoedAtThePrintPositionAndReturnedAtEnter) {
  Machine m;
  m.console.SetPosition(5, 10);
  m.platform.TypeText("abc");
  m.platform.keys.push_back(kEnterKey);
  m.entry.ReadReply(LineEntry::ReplyEnd::kKeepLine);
  EXPECT_EQ(m.Line(), "abc");
  EXPECT_EQ(m.entry.LineBuffer()[3], 0);
  // The three bytes take columns 10 to 12. The fourth cell checks that nothing was written past
  // them, and the position ends at 10 + 3 = 13.
  EXPECT_EQ(m.Cells(5, 10, 4), "abc ");
  EXPECT_EQ(m.Position(), Position(5, 13));
  EXPECT_EQ(m.platform.bells, 0);
  EXPECT_EQ(m.platform.Output(), "");  // standard output is the console
}

TEST(LineEntryTest, ANewLineStartsEmptyInOverwriteMode) {
  Machine m;
  m.StartAt(1, 1);
  m.Type("old");
  m.Press({kIns, kEnterKey});
  m.StartAt(2, 1);
  // Checked before any key is fed, so it is StartLine that emptied the line. Had "old" stayed with
  // the cursor at 0, the x would give "xld".
  EXPECT_EQ(m.entry.Length(), 0u);
  EXPECT_EQ(m.entry.LineBuffer()[0], 0);
  EXPECT_FALSE(m.entry.InsertMode());
  m.Type("x");
  m.Press(kEnterKey);
  EXPECT_EQ(m.Line(), "x");
}

TEST(LineEntryTest, PendingCharactersReachTheLineOnlyAsAGroup) {
  Machine m;
  m.StartAt(1, 1);
  m.TypeAhead("abc");
  EXPECT_EQ(m.entry.PendingCount(), 3u);
  EXPECT_EQ(m.entry.Length(), 0u);
  // Pending characters are not echoed: the line and the screen change together when the group goes
  // in.
  EXPECT_EQ(m.Cells(1, 1, 3), "   ");
  m.entry.NoKeyWaiting();
  EXPECT_EQ(m.Line(), "abc");
  EXPECT_EQ(m.Cells(1, 1, 3), "abc");
}

TEST(LineEntryTest, ASeventeenthPendingCharacterPutsTheFirstSixteenIn) {
  Machine m;
  m.StartAt(1, 1);
  m.TypeAhead("0123456789abcdef");
  EXPECT_EQ(m.entry.Length(), 0u);
  // Sixteen characters fill the pending buffer without emptying it. The 17th puts them in and then
  // becomes the first of a new group, hence the count of 1 below.
  m.TypeAhead("g");
  EXPECT_EQ(m.Line(), "0123456789abcdef");
  EXPECT_EQ(m.entry.PendingCount(), 1u);
}

TEST(LineEntryTest, AnyOtherKeyPutsThePendingCharactersInFirst) {
  Machine m;
  m.StartAt(1, 1);
  m.TypeAhead("abc");
  m.entry.FeedKey(kLeft);
  EXPECT_EQ(m.Line(), "abc");
  // The group leaves the cursor at 3 and Left then takes it to 2. Had Left acted first, on an
  // empty line, the cursor would end at 3.
  EXPECT_EQ(m.entry.CursorIndex(), 2u);
}

TEST(LineEntryTest, ReadLineGroupsTypeAheadAndShowsEachGroupOnce) {
  Machine m;
  m.platform.watched_row = 1;
  m.platform.TypeText("abcd");
  m.platform.keys.push_back(kEnterKey);
  m.entry.ReadReply(LineEntry::ReplyEnd::kKeepLine);
  EXPECT_EQ(m.Line(), "abcd");
  // The first key was read with nothing typed yet; the rest were waiting,
  // so nothing reached the screen before Enter put the group in.
  ASSERT_EQ(m.platform.looks.size(), 5u);
  // The five reads are the four characters and the Enter. Even the fifth look is blank, because it
  // is taken before Enter is handed over, with all four characters still pending.
  for (const auto& look : m.platform.looks) {
    EXPECT_EQ(look.row_text.substr(0, 4), "    ");
  }
  EXPECT_EQ(m.Cells(1, 1, 4), "abcd");
}

TEST(LineEntryTest, AKeyTypedAfterAPauseSeesTheEarlierGroupOnScreen) {
  Machine m;
  m.platform.TypeText("ab");
  // The fake reports a key waiting while any is scripted; a later key is
  // one that comes after the wait (type-ahead discarding aside).
  m.platform.later_keys = {CharacterKey('c'), kEnterKey};
  m.entry.ReadReply(LineEntry::ReplyEnd::kKeepLine);
  EXPECT_EQ(m.Line(), "abc");
  ASSERT_GE(m.platform.looks.size(), 3u);
  // Looks 0 and 1 come before a and b. Look 2 comes before c, when no key was waiting any more and
  // the pending "ab" had to go in.
  EXPECT_EQ(m.platform.looks[2].row_text.substr(0, 3), "ab ");
}

TEST(LineEntryTest, TheLineHolds255BytesAndTheNextCharacterBeeps) {
  Machine m;
  m.StartAt(1, 1);
  const std::string full(255, 'x');
  // Type puts each character in on its own, so these are 255 groups of one and only the 256th byte
  // is refused.
  m.Type(full);
  EXPECT_EQ(m.platform.bells, 0);
  m.Type("y");
  EXPECT_EQ(m.platform.bells, 1);
  m.Press(kEnterKey);
  EXPECT_EQ(m.Line(), full);
  // Index 255 is the last place of the 256-byte buffer: a full line still has room for its zero
  // byte.
  EXPECT_EQ(m.entry.LineBuffer()[255], 0);
}

TEST(LineEntryTest, AGroupThatWouldPass255IsRefusedWholeWithOneBeep) {
  Machine m;
  m.StartAt(1, 1);
  const std::string start(250, 'x');
  m.Type(start);
  m.TypeAhead("abcdef");  // 256 bytes if it went in
  // Enter puts the six pending bytes in first: 250 + 6 = 256, so none of them goes in, not even
  // the five that had room. The refusal does not keep Enter from ending the line.
  m.Press(kEnterKey);
  EXPECT_EQ(m.platform.bells, 1);
  EXPECT_EQ(m.Line(), start);
}

TEST(LineEntryTest, RightAtTheEndTypesABlankThatGroupsWithTypeAhead) {
  Machine m;
  m.StartAt(1, 1);
  const std::string start(254, 'x');
  m.Type(start);
  m.entry.FeedKey(kRight);  // a blank, then "y" while keys are waiting
  m.TypeAhead("y");
  m.Press(kEnterKey);
  EXPECT_EQ(m.platform.bells, 1);  // " y" would make 256: refused together
  // Had Right put its blank in at once, the line would be 255 bytes with that blank at its end and
  // only the y would be refused. The bell count would be the same, so it is the line that tells
  // the two apart.
  EXPECT_EQ(m.Line(), start);
}

// A key of no use (F1 with no text, an unknown extended key) is still a key:
// the characters typed before it go in as their own group.
TEST(LineEntryTest, AKeyOfNoUseEndsTheGroupBeforeIt) {
  for (PcKey silent : {ExtendedKey(scan::kF1), ExtendedKey(scan::kCtrlUp)}) {
    Machine m;
    m.StartAt(1, 1);
    const std::string start(250, 'x');
    m.Type(start);
    m.TypeAhead("bcd");
    m.entry.FeedKey(silent);
    m.TypeAhead("efg");  // 256 bytes if it went in: refused alone
    m.Press(kEnterKey);
    EXPECT_EQ(m.platform.bells, 1) << silent;
    // "bcd" makes 253 bytes and stays; "efg" would make 256 and is refused. Were the six one
    // group, "bcd" would be lost as well, again with one bell.
    EXPECT_EQ(m.Line(), start + "bcd") << silent;
  }
}

TEST(LineEntryTest, ADroppedCharacterDoesNotEndTheGroup) {
  Machine m;
  m.StartAt(1, 1);
  const std::string start(250, 'x');
  m.Type(start);
  // The literal is split because a hex escape takes in every hex digit that follows: unsplit, the
  // e and f of "efg" would become part of the escape.
  m.TypeAhead("bcd\xfd" "efg");  // 253 is taken and dropped, not a key
  m.Press(kEnterKey);
  EXPECT_EQ(m.platform.bells, 1);
  // The six characters count as one group, 250 + 6 = 256, and all are refused. Had 253 ended the
  // group, "bcd" would be in the line.
  EXPECT_EQ(m.Line(), start);
}

TEST(LineEntryTest, AGroupThatJustFitsIsTaken) {
  Machine m;
  m.StartAt(1, 1);
  m.Type(std::string(250, 'x'));
  // 250 + 5 = 255: the limit itself is allowed, and one byte more is refused in the test above
  // that feeds six.
  m.TypeAhead("abcde");
  m.Press(kEnterKey);
  EXPECT_EQ(m.platform.bells, 0);
  EXPECT_EQ(m.Line(), std::string(250, 'x') + "abcde");
}

TEST(LineEntryTest, OverwritingAFullLineIsNoOverflow) {
  Machine m;
  m.StartAt(1, 1);
  m.Type(std::string(255, 'x'));
  m.Press(kHome);
  // Two bytes over two others leave the length at 255, so there is nothing to refuse. In insert
  // mode below, one more byte would make 256.
  m.Type("ab");
  EXPECT_EQ(m.platform.bells, 0);
  m.Press(kIns);
  m.Type("c");
  EXPECT_EQ(m.platform.bells, 1);
  EXPECT_EQ(m.Line(), "ab" + std::string(253, 'x'));
}

TEST(LineEntryTest, EveryByteButZeroCanStandInTheLine) {
  Machine m;
  m.StartAt(1, 1);
  m.Type("\x01\x04\x1A\x7F\xE0\xFF");
  m.Press(CharacterKey(253));  // taken and dropped
  m.Press(kEnterKey);
  EXPECT_EQ(m.Line(), "\x01\x04\x1A\x7F\xE0\xFF");
  // Six bytes take six cells, control codes included. The seventh cell checks that the dropped 253
  // left nothing on the screen.
  EXPECT_EQ(m.Cells(1, 1, 7), "\x01\x04\x1A\x7F\xE0\xFF ");
}

// --- insert and overwrite ---------------------------------------------------

TEST(LineEntryTest, OverwriteReplacesAndInsertShiftsTheRest) {
  Machine m;
  m.StartAt(3, 1);
  m.Type("abcd");
  m.Press({kHome, kRight});
  m.Type("X");
  EXPECT_EQ(m.Line(), "aXcd");
  m.Press(kIns);
  m.Type("YZ");
  EXPECT_EQ(m.Line(), "aXYZcd");
  EXPECT_EQ(m.Cells(3, 1, 7), "aXYZcd ");
  EXPECT_EQ(m.entry.CursorIndex(), 4u);
  // X left the cursor at 2; Y and Z went in there and moved it to 4, which is column 1 + 4 = 5.
  // The Q that follows in overwrite mode replaces the c at index 4.
  EXPECT_EQ(m.Position(), Position(3, 5));
  m.Press(kCtrlRKey);  // Ctrl-R switches back as Ins does
  m.Type("Q");
  EXPECT_EQ(m.Line(), "aXYZQd");
}

TEST(LineEntryTest, OverwritePastTheEndExtendsTheLine) {
  Machine m;
  m.StartAt(1, 1);
  m.Type("abc");
  m.Press(kLeft);
  // From index 2 the group covers 2 to 4: X replaces c, and Y and Z lengthen the line from 3 to 5.
  m.TypeAhead("XYZ");
  m.entry.NoKeyWaiting();
  EXPECT_EQ(m.Line(), "abXYZ");
}

struct ModeCase {
  const char* name;
  PcKey key;
  // The mode expected after the key, which is pressed with insert mode on.
  bool insert_after;
};

class InsertModeAfterKeyTest : public ::testing::TestWithParam<ModeCase> {};

// Group A keys end insert mode before they act; group B keys keep it.
TEST_P(InsertModeAfterKeyTest, KeepsOrEndsInsertMode) {
  Machine m;
  m.StartAt(1, 1);
  m.Type("abc def");
  // Ins comes last because Left ends insert mode. The cursor is then at 5 of 7, with bytes on both
  // sides for a move or a deletion to act on.
  m.Press({kLeft, kLeft, kIns});
  // Without this check the cases that expect false would pass even if Ins did nothing.
  ASSERT_TRUE(m.entry.InsertMode());
  m.Press(GetParam().key);
  EXPECT_EQ(m.entry.InsertMode(), GetParam().insert_after) << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(
    Keys, InsertModeAfterKeyTest,
    ::testing::Values(ModeCase{"Left", kLeft, false},
                      ModeCase{"Right", kRight, false},
                      ModeCase{"Home", kHome, false},
                      ModeCase{"End", kEnd, false},
                      ModeCase{"Ctrl-Left", kCtrlLeft, false},
                      ModeCase{"Ctrl-Right", kCtrlRight, false},
                      ModeCase{"Ctrl-E", kCtrlEKey, false},
                      ModeCase{"Esc", kEscKey, false},
                      ModeCase{"Ctrl-J", kCtrlJKey, false},
                      ModeCase{"Backspace", kBackspaceKey, true},
                      ModeCase{"Del", kDel, true},
                      ModeCase{"Tab", kTabKey, true},
                      ModeCase{"Ctrl-T", kCtrlTKey, true},
                      ModeCase{"Up (beeps, changes nothing)", kUp, true},
                      ModeCase{"F1", kF1, true},
                      ModeCase{"a typed character", CharacterKey('x'), true}));

TEST(LineEntryTest, AfterInsThenLeftTypingOverwritesAgain) {
  Machine m;
  m.StartAt(1, 1);
  m.Type("abc");
  m.Press({kHome, kIns});
  m.Type("1");
  m.Press(kBackspaceKey);  // insert mode kept
  m.Type("2");
  // After 1 and Backspace the cursor is back at 0 before the a. Had Backspace ended insert mode,
  // the 2 would replace the a and give "2bc".
  EXPECT_EQ(m.Line(), "2abc");
  m.Press(kLeft);  // overwrite again
  m.Type("3");
  EXPECT_EQ(m.Line(), "3abc");
}

// --- the key table ------------------------------------------------------------

struct EditCase {
  const char* name;
  const char* text;      // typed first
  // Reached by Home and then this many Rights, so it must not exceed the length of text: a Right
  // at the end types a blank and would change the line under test.
  size_t cursor;         // then the cursor put here
  PcKey key;             // then this key
  const char* line;      // the line after it
  size_t cursor_after;
};

class EditKeyTest : public ::testing::TestWithParam<EditCase> {};

TEST_P(EditKeyTest, ChangesLineAndCursor) {
  const EditCase& c = GetParam();
  Machine m;
  m.StartAt(2, 1);
  m.Type(c.text);
  m.Press(kHome);
  for (size_t i = 0; i < c.cursor; ++i) m.Press(kRight);
  m.Press(c.key);
  EXPECT_EQ(m.Line(), c.line) << c.name;
  EXPECT_EQ(m.entry.CursorIndex(), c.cursor_after) << c.name;
  // The screen always shows the line, with blanks where bytes were removed.
  const std::string shown = std::string(c.line) + std::string(8, ' ');
  // Eight blanks are more than the longest removal in the table, six bytes by Esc or Ctrl-U, so a
  // cell left uncleared is seen.
  EXPECT_EQ(m.Cells(2, 1, static_cast<int>(shown.size())), shown) << c.name;
  EXPECT_EQ(m.Position(), Position(2, 1 + static_cast<int>(c.cursor_after)));
  EXPECT_EQ(m.platform.bells, 0) << c.name;
}

// Tab fills with blanks up to the next multiple of 8: five from index 3, eight from index 8. In
// overwrite mode they replace what is there, so "abcdefghij" at 3 loses d to h and keeps "ij".
// Backspace at index 0 is no dead key: it removes the byte under the cursor, and "abcd" becomes
// "bcd".
INSTANTIATE_TEST_SUITE_P(
    KeyTable, EditKeyTest,
    ::testing::Values(
        EditCase{"Backspace in the middle", "abcd", 2, kBackspaceKey, "acd", 1},
        EditCase{"Backspace at the end", "abcd", 4, kBackspaceKey, "abc", 3},
        EditCase{"Backspace at the start", "abcd", 0, kBackspaceKey, "bcd", 0},
        EditCase{"Backspace on an empty line", "", 0, kBackspaceKey, "", 0},
        EditCase{"Ctrl-H is Backspace", "abcd", 2, 0x2308, "acd", 1},
        EditCase{"Del in the middle", "abcd", 1, kDel, "acd", 1},
        EditCase{"Del at the end", "abcd", 4, kDel, "abcd", 4},
        EditCase{"Right in the middle", "abcd", 1, kRight, "abcd", 2},
        EditCase{"Right at the end", "abcd", 4, kRight, "abcd ", 5},
        EditCase{"Ctrl-\\ is Right", "ab", 2, 0x2B1C, "ab ", 3},
        EditCase{"Left at the start", "abcd", 0, kLeft, "abcd", 0},
        EditCase{"Ctrl-] is Left", "abcd", 2, 0x1B1D, "abcd", 1},
        EditCase{"Home", "abcd", 3, kHome, "abcd", 0},
        EditCase{"Ctrl-K is Home", "abcd", 3, 0x250B, "abcd", 0},
        EditCase{"End", "abcd", 1, kEnd, "abcd", 4},
        EditCase{"Ctrl-N is End", "abcd", 1, 0x310E, "abcd", 4},
        EditCase{"Ctrl-E", "abcdef", 2, kCtrlEKey, "ab", 2},
        EditCase{"Ctrl-End", "abcdef", 2, ExtendedKey(scan::kCtrlEnd), "ab", 2},
        EditCase{"Ctrl-E at the end", "ab", 2, kCtrlEKey, "ab", 2},
        EditCase{"Esc", "abcdef", 3, kEscKey, "", 0},
        EditCase{"Ctrl-U", "abcdef", 3, 0x1615, "", 0},
        EditCase{"Ctrl-J", "abcd", 1, kCtrlJKey, "abcd", 1},
        EditCase{"Tab at 0", "", 0, kTabKey, "        ", 8},
        EditCase{"Tab at 3", "abc", 3, kTabKey, "abc     ", 8},
        EditCase{"Tab at 8", "abcdefgh", 8, kTabKey, "abcdefgh        ", 16},
        EditCase{"Tab overwrites", "abcdefghij", 3, kTabKey, "abc     ij", 8},
        EditCase{"Ctrl-I is Tab", "a", 1, 0x1709, "a       ", 8},
        EditCase{"F1", "abcd", 2, kF1, "abcd", 2},
        EditCase{"F12", "abcd", 2, ExtendedKey(scan::kF12), "abcd", 2},
        EditCase{"an unknown extended key", "abcd", 2,
                 ExtendedKey(scan::kCtrlUp), "abcd", 2}));

struct WordCase {
  const char* text;
  size_t cursor;
  size_t left;   // Ctrl-Left from cursor
  size_t right;  // Ctrl-Right from cursor
};

class WordMoveTest : public ::testing::TestWithParam<WordCase> {};

// Ctrl-Left from inside a word goes to that word's own start, and from a start to the word before:
// 5 gives 4, and 4 gives 0. Ctrl-Right with no word ahead goes to the end: from 8 the $ starts no
// word, so the cursor stops at 13, the length of the line.
TEST_P(WordMoveTest, StopsAtTheStartOfAWord) {
  const WordCase& c = GetParam();
  const struct {
    PcKey key;
    size_t to;
  } moves[] = {
      {kCtrlLeft, c.left},
      {PcKey{0x3002}, c.left},  // Ctrl-B
      {kCtrlRight, c.right},
      {PcKey{0x2106}, c.right},  // Ctrl-F
  };
  for (const auto& move : moves) {
    // A new machine for each move, so that both keys for a direction, and then the other
    // direction, start from the same cursor.
    Machine m;
    m.StartAt(1, 1);
    m.Type(c.text);
    m.Press(kHome);
    for (size_t i = 0; i < c.cursor; ++i) m.Press(kRight);
    m.Press(move.key);
    EXPECT_EQ(m.entry.CursorIndex(), move.to)
        << c.text << " from " << c.cursor << " by key " << std::hex << move.key;
  }
}

// "ab  cd,-9x  $" : words "ab" (0), "cd" (4), "9x" (8).
INSTANTIATE_TEST_SUITE_P(
    Words, WordMoveTest,
    ::testing::Values(WordCase{"ab  cd,-9x  $", 0, 0, 4},
                      WordCase{"ab  cd,-9x  $", 1, 0, 4},
                      WordCase{"ab  cd,-9x  $", 3, 0, 4},
                      WordCase{"ab  cd,-9x  $", 4, 0, 8},
                      WordCase{"ab  cd,-9x  $", 5, 4, 8},
                      WordCase{"ab  cd,-9x  $", 8, 4, 13},
                      WordCase{"ab  cd,-9x  $", 13, 8, 13},
                      WordCase{"  ab", 1, 0, 2},
                      // Bytes above 127 are no letters.
                      WordCase{"a\xE9" "b", 3, 2, 3},
                      WordCase{"a\xE9" "b", 0, 0, 2}));

struct BeepCase {
  const char* name;
  PcKey key;
  // The exact count: a key that beeps must do so once, and 0 is for keys that do nothing silently.
  int bells;
};

class BeepTest : public ::testing::TestWithParam<BeepCase> {};

TEST_P(BeepTest, BeepsOrStaysSilentAndChangesNothing) {
  Machine m;
  m.StartAt(1, 1);
  m.Type("abc");
  // Puts the cursor on the c. A key that wrongly moved, typed or deleted would then show in the
  // line, the index or the cells.
  m.Press(kLeft);
  m.Press(GetParam().key);
  EXPECT_EQ(m.platform.bells, GetParam().bells) << GetParam().name;
  EXPECT_EQ(m.Line(), "abc");
  EXPECT_EQ(m.entry.CursorIndex(), 2u);
  EXPECT_EQ(m.Cells(1, 1, 4), "abc ");
}

INSTANTIATE_TEST_SUITE_P(
    Keys, BeepTest,
    ::testing::Values(
        BeepCase{"Up", kUp, 1}, BeepCase{"Down", ExtendedKey(scan::kDown), 1},
        BeepCase{"Ctrl-Home", ExtendedKey(scan::kCtrlHome), 1},
        BeepCase{"Ctrl-PgDn", ExtendedKey(scan::kCtrlPgDn), 1},
        BeepCase{"Ctrl-G", 0x2207, 1}, BeepCase{"Ctrl-L", 0x260C, 1},
        BeepCase{"Ctrl-^", 0x071E, 1}, BeepCase{"Ctrl-_", 0x0C1F, 1},
        BeepCase{"Alt-X", ExtendedKey(scan::kAltX), 1},
        BeepCase{"PgUp", ExtendedKey(scan::kPgUp), 1},
        BeepCase{"Shift-F2", ExtendedKey(scan::kShiftF1 + 1), 1},
        BeepCase{"Alt-F11", ExtendedKey(scan::kAltF11), 1},
        BeepCase{"F1", kF1, 0}, BeepCase{"F11", ExtendedKey(scan::kF11), 0},
        BeepCase{"Ctrl-Up", ExtendedKey(scan::kCtrlUp), 0},
        BeepCase{"character 253", CharacterKey(253), 0}));

TEST(LineEntryTest, EscOnAReplyErasesItAndLeavesTheCursorWhereItBegan) {
  Machine m;
  m.console.SetPosition(7, 43);
  m.platform.TypeText("123");
  // Like any key that is no character, Esc first puts the pending "123" into the line; then it
  // erases the whole line, not only what was already on the screen.
  m.platform.keys.push_back(kEscKey);
  m.platform.keys.push_back(kEnterKey);
  m.entry.ReadReply(LineEntry::ReplyEnd::kKeepLine);
  EXPECT_EQ(m.Line(), "");
  EXPECT_EQ(m.Cells(7, 43, 3), "   ");
  EXPECT_EQ(m.Position(), Position(7, 43));
}

TEST(LineEntryTest, TabBeyondTheLimitIsRefusedWithOneBeep) {
  Machine m;
  m.StartAt(1, 1);
  m.Type(std::string(250, 'x'));
  m.Press(kTabKey);  // 6 blanks to reach 256
  EXPECT_EQ(m.platform.bells, 1);
  // The blanks are one group: five would have fitted, but the length stays at 250.
  EXPECT_EQ(m.entry.Length(), 250u);
}

TEST(LineEntryTest, TabInInsertModeInsertsTheBlanks) {
  Machine m;
  m.StartAt(1, 1);
  m.Type("abcd");
  m.Press({kHome, kRight, kIns, kTabKey});
  // From index 1 seven blanks reach index 8, and "bcd" moves along behind them.
  EXPECT_EQ(m.Line(), "a       bcd");
  EXPECT_TRUE(m.entry.InsertMode());
}

TEST(LineEntryTest, RightAtTheEndOfAFullLineBeeps) {
  Machine m;
  m.StartAt(1, 1);
  m.Type(std::string(255, 'x'));
  // At the end Right types a blank, which here would be byte 256. Inside the line it would only
  // have moved the cursor.
  m.Press(kRight);
  EXPECT_EQ(m.platform.bells, 1);
  EXPECT_EQ(m.entry.Length(), 255u);
}

TEST(LineEntryTest, EnterPutsThePrintPositionAfterTheReply) {
  Machine m;
  m.StartAt(4, 1);
  m.Type("abcdef");
  // Leaves the cursor at index 1 in insert mode, so that the checks below see Enter move it past
  // all six bytes, to column 7, and end the mode.
  m.Press({kHome, kRight, kIns, kEnterKey});
  EXPECT_TRUE(m.entry.LineDone());
  EXPECT_FALSE(m.entry.InsertMode());
  EXPECT_EQ(m.Position(), Position(4, 7));
}

// --- rows, wrap and scroll ------------------------------------------------------

TEST(LineEntryTest, AReplyLongerThanTheRowContinuesOnTheNextRow) {
  Machine m;
  // Columns 75 to 80 hold indexes 0 to 5; from index 6 on the cells are on row 11, at column index
  // - 5. The end of the ten bytes is therefore (11, 5).
  m.StartAt(10, 75);
  m.Type("abcdefghij");
  EXPECT_EQ(m.Cells(10, 75, 6), "abcdef");
  EXPECT_EQ(m.Cells(11, 1, 5), "ghij ");
  EXPECT_EQ(m.Position(), Position(11, 5));
  // Home steps back across the row boundary to where the reply began.
  m.Press(kHome);
  EXPECT_EQ(m.Position(), Position(10, 75));
  // A deletion near the start rewrites both rows and blanks the last cell.
  m.Press(kDel);
  EXPECT_EQ(m.Cells(10, 75, 6), "bcdefg");
  EXPECT_EQ(m.Cells(11, 1, 4), "hij ");
  // An insertion pushes the last byte back onto the second row.
  m.Press({kRight, kRight, kRight, kRight, kRight, kRight, kIns});
  EXPECT_EQ(m.Position(), Position(11, 1));
  m.Type("X");
  EXPECT_EQ(m.Cells(11, 1, 5), "Xhij ");
  m.Press(kLeft);
  m.Press(kLeft);
  // X left the cursor at index 7, and two Lefts make it 5, the last cell of row 10. Index 6
  // belongs to row 11, so the second Left crosses the boundary.
  EXPECT_EQ(m.Position(), Position(10, 80));
}

TEST(LineEntryTest, AfterTheLastByteOfAFullRowTheCursorIsOnTheNextRow) {
  Machine m;
  m.StartAt(3, 71);
  m.Type("0123456789");
  // 71 + 10 = 81 is past the row, so the cursor goes to column 1 of row 4 although no byte stands
  // there yet. After Backspace index 9 is column 80 again.
  EXPECT_EQ(m.Position(), Position(4, 1));
  m.Press(kBackspaceKey);
  EXPECT_EQ(m.Position(), Position(3, 80));
  EXPECT_EQ(m.Cells(3, 71, 10), "012345678 ");
}

TEST(LineEntryTest, APromptThatFilledItsRowStartsTheReplyOnTheNextRow) {
  Machine m;
  m.StartAt(6, 81);
  EXPECT_EQ(m.Position(), Position(7, 1));
  m.Type("a");
  EXPECT_EQ(m.Cells(7, 1, 1), "a");
}

TEST(LineEntryTest, APromptThatFilledTheBottomRowScrollsFirst) {
  Machine m;
  m.platform.Screen().Put(24, 1, 'P', 7);
  // Row 24 is the last row of the text window. The start would fall on row 25, so the window moves
  // up once, taking P to row 23, and the reply starts on row 24.
  m.StartAt(24, 81);
  EXPECT_EQ(m.Position(), Position(24, 1));
  EXPECT_EQ(m.Cells(23, 1, 1), "P");
}

TEST(LineEntryTest, AReplyTypedOnTheBottomRowScrollsTheWindow) {
  Machine m;
  TextScreen& screen = m.platform.Screen();
  screen.Put(1, 1, 'T', 7);
  screen.Put(24, 1, 'P', 7);
  screen.Put(25, 1, 'L', 7);  // the last screen row never scrolls
  // Six bytes fit on row 24 and the seventh needs a row below the window. One scroll moves the
  // prompt and the first six bytes to row 23, and the rest goes on row 24.
  m.StartAt(24, 75);
  m.Type("abcdefghij");
  EXPECT_EQ(m.Cells(1, 1, 1), " ");  // the top line is lost
  EXPECT_EQ(m.Cells(23, 1, 1), "P");
  EXPECT_EQ(m.Cells(23, 75, 6), "abcdef");
  EXPECT_EQ(m.Cells(24, 1, 5), "ghij ");
  EXPECT_EQ(m.Cells(25, 1, 1), "L");
  EXPECT_EQ(m.Position(), Position(24, 5));
  // The moved reply is still edited in place.
  m.Press(kHome);
  // The remembered start row has to move up with the text. Left at 24, it would send Home to the
  // wrong row, and the Esc below would leave the first six bytes on the screen.
  EXPECT_EQ(m.Position(), Position(23, 75));
  m.Press(kEscKey);
  EXPECT_EQ(m.Cells(23, 75, 6), "      ");
  EXPECT_EQ(m.Cells(24, 1, 4), "    ");
  EXPECT_EQ(m.Position(), Position(23, 75));
}

TEST(LineEntryTest, FillingTheBottomRowExactlyScrollsForTheCursor) {
  Machine m;
  m.StartAt(24, 77);
  m.Type("abcd");
  // Four bytes fill columns 77 to 80 exactly. The scroll comes with the fourth, before any further
  // key, because the cursor needs column 1 of a row below.
  EXPECT_EQ(m.Cells(23, 77, 4), "abcd");
  EXPECT_EQ(m.Position(), Position(24, 1));
}

TEST(LineEntryTest, AFullLineAtFortyColumnsSpansSevenRows) {
  Machine m({.width = 40});
  m.StartAt(1, 1);
  std::string text;
  // The alphabet repeats every 26 bytes and a row holds 40, so the seven rows start with different
  // letters and a row drawn in the wrong place is noticed.
  for (int i = 0; i < 255; ++i) text.push_back(static_cast<char>('a' + i % 26));
  m.Type(text);
  for (int row = 1; row <= 6; ++row) {
    EXPECT_EQ(m.platform.Row(row), text.substr((row - 1) * 40, 40));
  }
  // 255 = 6 * 40 + 15: the seventh row has 15 bytes, and the sixteenth cell must be blank.
  EXPECT_EQ(m.Cells(7, 1, 16), text.substr(240) + " ");
  m.Press(kHome);
  EXPECT_EQ(m.Position(), Position(1, 1));
  m.Press(kCtrlEKey);
  // Ctrl-E at index 0 removes all 255 bytes, so the blanks have to reach the last row of the old
  // text, six rows below the cursor.
  EXPECT_EQ(m.platform.Row(7), std::string(40, ' '));
}

// --- cursor shapes ----------------------------------------------------------------

TEST(LineEntryTest, CursorIsShownWhileAKeyIsAwaitedAndHiddenAfter) {
  Machine m;
  m.console.SetPosition(2, 5);
  m.platform.TypeText("ab");
  m.platform.keys.push_back(kIns);
  m.platform.keys.push_back(CharacterKey('c'));
  m.platform.keys.push_back(kIns);
  m.platform.keys.push_back(kEnterKey);
  m.entry.ReadReply(LineEntry::ReplyEnd::kKeepLine);
  const auto& looks = m.platform.looks;
  // The reads are a, b, Ins, c, Ins and Enter. Look 3 is the wait after the first Ins, with a and
  // b in, at column 5 + 2 = 7; look 5 is the wait after the second Ins, back in overwrite mode.
  ASSERT_EQ(looks.size(), 6u);
  for (const auto& look : looks) EXPECT_TRUE(look.visible);
  EXPECT_EQ(looks[0].shape, CursorShape::Underline);
  EXPECT_EQ(looks[0].column, 5);
  EXPECT_EQ(looks[3].shape, CursorShape::HalfBlock);  // after Ins
  EXPECT_EQ(looks[3].column, 7);  // the group went in at Ins
  EXPECT_EQ(looks[5].shape, CursorShape::Underline);
  EXPECT_FALSE(m.platform.Screen().CursorVisible());
}

// --- the function-key label line ----------------------------------------------------

TEST(LineEntryTest, CtrlTShowsTheLabelLineOnTheBottomRowAt80Columns) {
  Machine m;
  m.StartAt(5, 10);
  m.Type("ab");
  m.Press(kCtrlTKey);
  EXPECT_TRUE(m.entry.LabelLineShown());
  // A label takes eight columns, so ten fill the 80. The numbers stand alone because the keys have
  // no texts here, which is also why no cell below has the reverse video attribute.
  EXPECT_EQ(m.platform.Row(25),
            "1       2       3       4       5       "
            "6       7       8       9       10      ");
  for (int column = 1; column <= 80; ++column) {
    EXPECT_EQ(m.platform.Screen().At(25, column).attribute, 7);
  }
  // Drawing on row 25 must leave the print position alone: it is still after the two bytes, at 10
  // + 2 = 12.
  EXPECT_EQ(m.Position(), Position(5, 12));
  EXPECT_EQ(m.Line(), "ab");
  m.Press(kCtrlTKey);
  EXPECT_FALSE(m.entry.LabelLineShown());
  EXPECT_EQ(m.platform.Row(25), std::string(80, ' '));
  EXPECT_EQ(m.Position(), Position(5, 12));
}

TEST(LineEntryTest, TheLabelLineAt40ColumnsShowsFiveKeys) {
  Machine m({.width = 40});
  m.StartAt(1, 1);
  m.Press(kCtrlTKey);
  // 40 columns divided by 8 leave room for five labels.
  EXPECT_EQ(m.platform.Row(25), "1       2       3       4       5       ");
}

TEST(LineEntryTest, TheLabelLineStaysOnAcrossReplies) {
  Machine m;
  m.platform.keys = {kCtrlTKey, kEnterKey};
  m.entry.ReadReply(LineEntry::ReplyEnd::kKeepLine);
  m.console.SetPosition(2, 1);
  // The same key now has to turn the label line off. Had StartLine reset the state, it would turn
  // it on a second time and the check below would fail.
  m.platform.keys = {kCtrlTKey, kEnterKey};
  m.entry.ReadReply(LineEntry::ReplyEnd::kKeepLine);
  EXPECT_FALSE(m.entry.LabelLineShown());
  EXPECT_EQ(m.platform.Row(25), std::string(80, ' '));
  // A reply without Ctrl-T, to show that off is kept between replies just as on is: the next
  // Ctrl-T turns the line on.
  m.platform.keys = {kEnterKey};
  m.entry.ReadReply(LineEntry::ReplyEnd::kKeepLine);
  m.platform.keys = {kCtrlTKey, kEnterKey};
  m.entry.ReadReply(LineEntry::ReplyEnd::kKeepLine);
  EXPECT_EQ(m.platform.Row(25).substr(0, 9), "1       2");
}

// --- the break ------------------------------------------------------------------------

TEST(LineEntryTest, TheBreakPutsTheCursorAfterTheTextAndDiscardsTypeAhead) {
  for (PcKey key : {kCtrlCKey, kCtrlBreakKey}) {
    Machine m;
    m.StartAt(3, 20);
    m.Type("1234");
    m.Press({kHome, kRight});
    m.TypeAhead("56");
    // A key still waiting at the platform, which the break must throw away so that no later read
    // gets it.
    m.platform.keys = {CharacterKey('z')};
    EXPECT_THROW(m.entry.FeedKey(key), BreakRequest);
    EXPECT_EQ(m.Line(), "1564");  // the pending group went in first
    // The end of the text, 20 + 4, although putting in "56" had left the cursor at index 3.
    EXPECT_EQ(m.Position(), Position(3, 24));
    EXPECT_EQ(m.platform.discards, 1);
    EXPECT_TRUE(m.platform.keys.empty());
  }
}

TEST(LineEntryTest, CtrlCEndsTheProgramWithBreakAfterTheTypedText) {
  FakePlatform platform;
  platform.TypeText("12");
  // Home takes the cursor back onto the 1, so the break has to move it behind the text before its
  // message is written; otherwise the message would cover "12".
  platform.keys.push_back(kHome);
  platform.keys.push_back(kCtrlCKey);
  // Not put in keys, because the break discards the keys waiting there and the key wait after it
  // would find none.
  platform.later_keys.push_back(CharacterKey(' '));  // the key wait
  EXPECT_EQ(RunProgram(platform), 0);
  std::string screen;
  for (int row = 1; row <= 25; ++row) screen += platform.Row(row) + "\n";
  // Prompt, reply and message must follow one another within one row, as the rows were joined with
  // newlines.
  EXPECT_NE(screen.find(testing::kStartingBalancePrompt + std::string("12") + testing::kBreak),
            std::string::npos)
      << screen;
}

// --- redirected standard input ------------------------------------------------------

TEST(RedirectedLineEntryTest, LineEndsOfBothKindsEndReplies) {
  struct Case {
    const char* input;
    std::vector<std::string> lines;
  } cases[] = {
      {"abc\r\ndef\r\n", {"abc", "def"}},
      {"abc\ndef\n", {"abc", "def"}},
      {"a\r\rb\n\nc\r", {"a", "", "b", "", "c"}},
      {"a\n\r\nb\r", {"a", "", "b"}},
  };
  for (const Case& c : cases) {
    // One machine reads all replies of an input, since the state of line ends has to outlive a
    // reply: the carriage return ends "abc", and its line feed is first met by the next ReadReply,
    // which drops it. In "a\n\r\nb\r" the carriage return follows a line feed and so ends an empty
    // reply of its own.
    Machine m({.input_redirected = true, .output_redirected = false});
    m.platform.input = c.input;
    for (const std::string& expected : c.lines) {
      m.entry.ReadReply(LineEntry::ReplyEnd::kKeepLine);
      EXPECT_EQ(m.Line(), expected) << c.input;
    }
    // One read more finds at most a leftover line feed. It must raise the end of input, not return
    // an empty reply.
    EXPECT_THROW(m.entry.ReadReply(LineEntry::ReplyEnd::kKeepLine), RuntimeError) << c.input;
  }
}

TEST(RedirectedLineEntryTest, BytesAreTranslatedLikeTypedCharacters) {
  struct Case {
    // A std::string and not a pointer, because the first input has a zero byte inside, so its
    // length of 4 is given.
    std::string input;
    std::string line;
  } cases[] = {
      {std::string("a\0b\r", 4), "a\xFE" "b"},
      {"a\xFD" "b\r", "ab"},
      {"a\x7F" "b\r", "a\x7F" "b"},  // no Del key in a file
      {"abc\x08\x08x\r", "ax"},
      {"ab\tc\r", "ab      c"},
      {"abc\x1B" "d\r", "d"},
      {"ab\x12" "\x1D" "X\r", "aX"},  // Ctrl-R, Ctrl-] in a file
      {"\x01\x1A\r", "\x01\x1A"},
  };
  for (const Case& c : cases) {
    Machine m({.input_redirected = true, .output_redirected = false});
    m.platform.input = c.input;
    m.entry.ReadReply(LineEntry::ReplyEnd::kKeepLine);
    // In "ab", 0x12, 0x1D, "X" the first code turns insert mode on and the second moves left and
    // turns it off, so X replaces the b: "aX". A zero byte goes in as 0xFE.
    EXPECT_EQ(m.Line(), c.line);
  }
}

TEST(RedirectedLineEntryTest, GroupsFormOnlyAtSixteenOrAnEditingCode) {
  Machine m({.input_redirected = true, .output_redirected = false});
  m.platform.watched_row = 1;
  m.platform.input = "0123456789abcdefghij\x1D" "X\r";
  m.entry.ReadReply(LineEntry::ReplyEnd::kKeepLine);
  EXPECT_EQ(m.Line(), "0123456789abcdefghiX");
  const auto& looks = m.platform.looks;
  // 20 characters, the editing code, X and the carriage return make 23 reads of one byte.
  ASSERT_EQ(looks.size(), 23u);
  // Nothing waits at a keyboard here, yet no byte shows before 16 are in.
  EXPECT_EQ(looks[16].row_text.substr(0, 16), std::string(16, ' '));
  // Look 17 is taken after the 17th byte, g, has come: it put the first sixteen in and is itself
  // pending, so its cell is still blank.
  EXPECT_EQ(looks[17].row_text.substr(0, 17), "0123456789abcdef ");
  // The Left key put the four pending bytes in.
  EXPECT_EQ(looks[21].row_text.substr(0, 21), "0123456789abcdefghij ");
}

TEST(RedirectedLineEntryTest, EchoGoesToTheScreenWhenOutputIsTheConsole) {
  Machine m({.input_redirected = true, .output_redirected = false});
  m.console.SetPosition(3, 5);
  m.platform.input = "hello\r\n";
  m.entry.ReadReply(LineEntry::ReplyEnd::kKeepLine);
  EXPECT_EQ(m.Cells(3, 5, 6), "hello ");
  // The carriage return ends the reply after five bytes, at 5 + 5 = 10. The line feed is left for
  // the next reply to drop.
  EXPECT_EQ(m.Position(), Position(3, 10));
  EXPECT_EQ(m.platform.Output(), "");
}

TEST(RedirectedLineEntryTest, KeyboardReplyIsEchoedAndWrittenOnceToRedirectedOutput) {
  Machine m({.input_redirected = false, .output_redirected = true});
  m.console.SetPosition(3, 5);
  m.platform.TypeText("hellp");
  m.platform.keys.push_back(kBackspaceKey);
  m.platform.TypeText("o");
  m.platform.keys.push_back(kEnterKey);
  m.entry.ReadReply(LineEntry::ReplyEnd::kKeepLine);
  EXPECT_EQ(m.Cells(3, 5, 6), "hello ");
  // The accepted line is written once at the end, so neither the p that was erased nor the
  // Backspace reaches the output. The screen still shows the editing, as only one handle is
  // redirected.
  EXPECT_EQ(m.platform.Output(), "hello");
}

TEST(RedirectedLineEntryTest, WithBothRedirectedNothingIsShownAndTheLineIsWritten) {
  Machine m({.input_redirected = true, .output_redirected = true});
  m.console.SetPosition(3, 5);
  TextScreen& screen = m.platform.Screen();
  // Puts the screen's cursor and shape at values the editor would not choose here, so that any
  // touch of the screen shows in the checks below.
  screen.SetCursor(9, 9);
  screen.SetCursorShape(CursorShape::StartUp);
  m.platform.input = std::string(300, 'x') + "\x14\r";  // too long; Ctrl-T
  m.entry.ReadReply(LineEntry::ReplyEnd::kKeepLine);
  // Groups of 16: fifteen go in (240), the next three are refused, and the
  // last 12 bytes, put in by Ctrl-T, fit.
  EXPECT_EQ(m.entry.Length(), 252u);
  for (int row = 1; row <= 25; ++row) {
    EXPECT_EQ(m.platform.Row(row), std::string(80, ' ')) << row;
  }
  // With the echo off the print position stays put as well, although 252 bytes were accepted.
  EXPECT_EQ(m.Position(), Position(3, 5));
  EXPECT_EQ(screen.CursorRow(), 9);
  EXPECT_EQ(screen.Shape(), CursorShape::StartUp);
  EXPECT_FALSE(screen.CursorVisible());
  // The refusals' bells go to standard output, then the line.
  EXPECT_EQ(m.platform.Output(), "\a\a\a" + std::string(252, 'x'));
}

TEST(RedirectedLineEntryTest, TheBreakFromAFileEndsTheProgram) {
  Machine m({.input_redirected = true, .output_redirected = false});
  m.platform.input = "ab\x03" "cd\r";
  EXPECT_THROW(m.entry.ReadReply(LineEntry::ReplyEnd::kKeepLine), BreakRequest);
  // The break code puts the pending "ab" in before it raises, and "cd" is never reached.
  EXPECT_EQ(m.Line(), "ab");
  EXPECT_EQ(m.platform.discards, 1);
}

TEST(RedirectedLineEntryTest, InputReadAheadGivesWhatItsBytesGiveOneByOne) {
  // Replies, the line ends between them, editing codes, refusals and the
  // break, taken byte by byte and from input read ahead.
  const std::string inputs[] = {
      "12.5\r\n-3\n\nabc\r\rx",
      std::string("a\0b\x08\tc\x1B" "de\x1D" "X\r\n", 13),
      std::string(300, 'x') + "\x14\r" + "y\r",
      "ab\x03" "cd\r",
      // Bytes above 31 but the ignored 253 are characters; a line feed after
      // a carriage return that such a byte followed still ends a line.
      std::string("a\xFD\xFE\xFF\x7F" " \0b\r\rcd\n\r\n", 15),
      // Whole lines at hand: at and past the 255 bytes, sixteen and
      // seventeen, a line feed after a line's carriage return, a line cut
      // off by the end of input.
      std::string(255, 'y') + "\n" + std::string(256, 'z') + "\r\n" + "w\r",
      std::string(16, 'a') + "\r\n" + std::string(17, 'b') + "\n\n\rc\r\n\nd\n",
      "ab\xFD" "c\r\n-1.5e3\r\nxyz",
      // The same with sixteen and more bytes read ahead past each stop.
      "0123456789abcdef\xFDgh\n0123456789 bcdefghij\x1Fkl\r\n12345678901234567890\n"
      "0123456789abcde\tf\r0123456789abcdefghijklmnopqrstuvwxyz\n",
  };
  for (const std::string& input : inputs) {
    // Index 0 takes the result of one byte per read, index 1 that of input read ahead. The two are
    // only compared with each other; what the lines should be is checked in the other tests.
    std::string seen[2];
    for (bool reads_ahead : {false, true}) {
      Machine m({.input_redirected = true, .output_redirected = true});
      m.platform.reads_ahead = reads_ahead;
      m.platform.input = input;
      std::string& lines = seen[reads_ahead];
      try {
        // Left only by an exception: the error at the end of the finite input, or the break.
        for (;;) {
          m.entry.ReadReply(LineEntry::ReplyEnd::kKeepLine);
          lines += "[" + m.Line() + "]";
        }
      } catch (const RuntimeError& raised) {
        lines += "error " + std::to_string(raised.code);
      } catch (const BreakRequest&) {
        lines += "break";
      }
      // The next read tells how much input was used. After "ab", the break and "cd", both ways
      // must leave the c as the next byte, even if more had been read ahead.
      const StandardInputRead next = m.platform.StandardInput().Read();
      lines += " then " + std::to_string(static_cast<int>(next.status)) + "/" +
               std::to_string(next.byte) + " output " + m.platform.Output() +
               " discards " + std::to_string(m.platform.discards);
    }
    EXPECT_EQ(seen[1], seen[0]) << input;
  }
}

// Feed takes bytes up to the Enter that ends the line and leaves the rest;
// the line it gives is the same whether the echo is shown or not (the one
// way of a run of characters followed by Enter, and the byte by byte way).
TEST(RedirectedLineEntryTest, FeedUsesTheBytesUpToTheEnterThatEndsTheLine) {
  const struct {
    std::string input;
    // Counts every byte taken, whether it went in or not: the dropped 253 in "a\xFD" "b\r" makes
    // it 4, and 256 bytes of which sixteen are refused, with their Enter, make 257.
    size_t used;
    bool done;
    std::string line;
    int bells;
  } cases[] = {
      {"67.09\r", 6, true, "67.09", 0},
      {"67.09\r\n5\r", 6, true, "67.09", 0},  // the line feed is the next line's
      {"-786.09\n0123456789abcdefgh", 8, true, "-786.09", 0},
      {"0123456789abcde\r", 16, true, "0123456789abcde", 0},
      {"0123456789abcdef\r", 17, true, "0123456789abcdef", 0},
      {"0123456789abcdefg\r", 18, true, "0123456789abcdefg", 0},
      {std::string(255, 'y') + "\r", 256, true, std::string(255, 'y'), 0},
      // Sixteen groups of sixteen: the last would pass 255 and is refused.
      {std::string(256, 'y') + "\r", 257, true, std::string(240, 'y'), 1},
      {"\r5\r", 1, true, "", 0},
      {"\n5\r", 1, true, "", 0},
      {"abc", 3, false, "", 0},  // pending until an editing code
      {"a\tb\r", 4, true, "a       b", 0},
      {"a\xFD" "b\r", 4, true, "ab", 0},
      {"ab\x1D" "X\r", 5, true, "aX", 0},
      // A run put after what an edit left, sixteen bytes readable past it.
      {"ab\x08" "cd\r0123456789abcdef", 6, true, "acd", 0},
      {std::string("a\0" "b\n", 4), 4, true, "a\xFE" "b", 0},
      {"", 0, false, "", 0},
  };
  for (const auto& c : cases) {
    for (bool output_redirected : {true, false}) {
      SCOPED_TRACE(c.input + (output_redirected ? " (nothing shown)" : " (echoed)"));
      Machine m({.input_redirected = true, .output_redirected = output_redirected});
      // ReadReply would do this; Feed alone continues whatever line is current.
      m.entry.StartLine();
      size_t used = 0;
      m.entry.Feed({reinterpret_cast<const uint8_t*>(c.input.data()), c.input.size()}, used);
      EXPECT_EQ(used, c.used);
      EXPECT_EQ(m.entry.LineDone(), c.done);
      EXPECT_EQ(m.Line(), c.line);
      if (c.done) {
        // Enter puts the cursor after the last byte, however the bytes went in.
        EXPECT_EQ(m.entry.CursorIndex(), c.line.size());
      }
      const std::string output = m.platform.Output();
      // A bell is a byte on standard output when that is redirected, and a count in the platform
      // otherwise. FinishLine is not called, so the line itself is not in the output.
      EXPECT_EQ(output_redirected ? std::count(output.begin(), output.end(), '\a') : m.platform.bells,
                c.bells);
    }
  }
}

// ReadReply ends the reply's line unless asked to keep it: on standard
// output with CR LF after the reply, on the screen at column 1 of the next
// row.
TEST(RedirectedLineEntryTest, AReplyEndsItsLineUnlessItIsKept) {
  const struct {
    testing::MachineSetup redirected;
    LineEntry::ReplyEnd end;
    std::string output;
    // Nothing shown leaves the start, (3, 5); a kept reply of two bytes ends at (3, 7); an ended
    // one at column 1 of row 4.
    Position position;
  } cases[] = {
      {{.input_redirected = true, .output_redirected = true}, LineEntry::ReplyEnd::kEndLine, "12\r\n", {3, 5}},
      {{.input_redirected = true, .output_redirected = true}, LineEntry::ReplyEnd::kKeepLine, "12", {3, 5}},
      {{.input_redirected = true, .output_redirected = false}, LineEntry::ReplyEnd::kEndLine, "", {4, 1}},
      {{.input_redirected = true, .output_redirected = false}, LineEntry::ReplyEnd::kKeepLine, "", {3, 7}},
      {{.input_redirected = false, .output_redirected = true}, LineEntry::ReplyEnd::kEndLine, "12\r\n", {4, 1}},
      {{.input_redirected = false, .output_redirected = false}, LineEntry::ReplyEnd::kEndLine, "", {4, 1}},
      {{.input_redirected = false, .output_redirected = false}, LineEntry::ReplyEnd::kKeepLine, "", {3, 7}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.redirected.input_redirected) + std::to_string(c.redirected.output_redirected) +
                 (c.end == LineEntry::ReplyEnd::kEndLine ? " ended" : " kept"));
    Machine m(c.redirected);
    m.console.SetPosition(3, 5);
    // Both sources are filled and the setup decides which one is read, so one body serves the
    // keyboard and the file cases. The second line checks that one call takes one reply.
    m.platform.input = "12\n34\n";
    m.platform.TypeText("12");
    m.platform.keys.push_back(kEnterKey);
    m.entry.ReadReply(c.end);
    EXPECT_EQ(m.Line(), "12");
    EXPECT_EQ(m.platform.Output(), c.output);
    EXPECT_EQ(m.Position(), c.position);
  }
}

TEST(RedirectedLineEntryTest, EndOfInputAndFailedReadsRaiseTheirErrors) {
  {
    Machine m({.input_redirected = true, .output_redirected = true});
    // No Enter follows, so the two bytes do not count as a reply: the end of the input raises
    // instead of returning "12".
    m.platform.input = "12";
    try {
      m.entry.ReadReply(LineEntry::ReplyEnd::kKeepLine);
      // Reached only when nothing was raised, as the test would otherwise pass without checking
      // any code.
      FAIL() << "no error";
    } catch (const RuntimeError& raised) {
      EXPECT_EQ(raised.code, error::kInputPastEndOfFile);
    }
  }
  {
    // Here the output is the console, so the cursor is shown during the read, which the last check
    // of this block needs.
    Machine m({.input_redirected = true, .output_redirected = false});
    StandardInputRead failure;
    failure.status = StandardInputRead::Status::kFailed;
    m.platform.input_failure = failure;
    try {
      m.entry.ReadReply(LineEntry::ReplyEnd::kKeepLine);
      FAIL() << "no error";
    } catch (const RuntimeError& raised) {
      // A failed read has its own code, different from the one for the end of the input.
      EXPECT_EQ(raised.code, error::kDeviceIoError);
    }
    // The error leaves ReadReply before FinishLine, so the cursor has to be hidden on the way out
    // of the read itself.
    EXPECT_FALSE(m.platform.Screen().CursorVisible());
  }
}

}  // namespace
}  // namespace varnhold
