#include "console/console.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "runtime/error.h"
#include "tests/dialogue.h"
#include "tests/machine_rig.h"

namespace varnhold {
namespace {

// One byte for WriteDirect, from a table that outlives the call.
std::span<const uint8_t> Byte(uint8_t c) {
  static constexpr std::array<uint8_t, 256> kBytes = [] {
    std::array<uint8_t, 256> bytes{};
    for (int i = 0; i < 256; ++i) bytes[i] = static_cast<uint8_t>(i);
    return bytes;
  }();
  return {&kBytes[c], 1};
}

using testing::kOutputRedirected;
using testing::kRedirected;
using testing::MachineRig;

// A console on an 80 x 25 fake screen, or on redirected standard output
// (the keyboard still read).
class ConsoleTest : public ::testing::Test {
 protected:
  explicit ConsoleTest(bool redirected = false)
      : rig_(redirected ? kOutputRedirected : testing::MachineSetup{}) {}

  std::string Row(int row) const { return rig_.Row(row); }
  void ExpectPosition(int row, int column) const {
    EXPECT_EQ(console_.Row(), row);
    EXPECT_EQ(console_.Column(), column);
  }
  void MoveTo(int row, int column) { console_.SetPosition(row, column); }
  void Put(std::string_view text) { console_.PutBytes(TextConstant(text).Bytes()); }
  static std::string Repeat(char c, size_t n) { return std::string(n, c); }

  MachineRig rig_;
  FakePlatform& fake_ = rig_.platform;
  Console& console_ = rig_.console();
};

class RedirectedConsoleTest : public ConsoleTest {
 protected:
  RedirectedConsoleTest() : ConsoleTest(true) {}
};

TEST_F(ConsoleTest, ItemThatFillsTheRestOfTheLineStaysOnItAndWrapsLater) {
  MoveTo(1, 71);
  console_.PrintTextItem(TextConstant("0123456789"), ItemEnd::kKeepPosition);
  EXPECT_EQ(Row(1), Repeat(' ', 70) + "0123456789");
  ExpectPosition(1, 81);  // the line is full; the wrap is deferred
  console_.PrintTextItem(TextConstant("x"), ItemEnd::kEndLine);
  EXPECT_EQ(Row(2), "x");
  ExpectPosition(3, 1);
}

TEST_F(ConsoleTest, FullLineThenLineEndMovesOneLineOnly) {
  console_.PrintTextItem(TextConstant(Repeat('a', 80)), ItemEnd::kEndLine);
  ExpectPosition(2, 1);
  EXPECT_EQ(Row(2), "");
}

TEST_F(ConsoleTest, IntegerItemFitRuleAtTheRightEdge) {
  MoveTo(1, 79);  // two columns left, ' 1 ' needs three
  console_.PrintIntItem(1, ItemEnd::kKeepPosition);
  EXPECT_EQ(Row(2), " 1");
  ExpectPosition(2, 4);

  MoveTo(5, 78);  // three columns left: fits and fills the line
  console_.PrintIntItem(1, ItemEnd::kKeepPosition);
  EXPECT_EQ(Row(5), Repeat(' ', 78) + "1");
  ExpectPosition(5, 81);
}

TEST_F(ConsoleTest, LongTextItemStartsOnANewLineAndFillsWholeRows) {
  MoveTo(1, 10);
  console_.PrintTextItem(TextConstant(Repeat('b', 100)), ItemEnd::kEndLine);
  EXPECT_EQ(Row(1), "");
  EXPECT_EQ(Row(2), Repeat('b', 80));
  EXPECT_EQ(Row(3), Repeat('b', 20));
  ExpectPosition(4, 1);
}

TEST_F(ConsoleTest, EmptyTextItemWithLineEnd) {
  console_.PrintTextItem(TextConstant(""), ItemEnd::kEndLine);
  ExpectPosition(2, 1);  // an empty line
  MoveTo(5, 20);
  console_.PrintTextItem(TextConstant(""), ItemEnd::kEndLine);
  ExpectPosition(6, 1);  // only ends the line
}

TEST_F(ConsoleTest, ItemOf256BytesNeverFitsEvenAtColumnOne) {
  MoveTo(3, 1);
  console_.PrintTextItem(TextConstant(Repeat('c', 256)), ItemEnd::kKeepPosition);
  EXPECT_EQ(Row(3), Repeat('c', 80));  // at column 1 the rule moves nothing
  MoveTo(10, 2);
  console_.PrintTextItem(TextConstant(Repeat('d', 256)), ItemEnd::kKeepPosition);
  EXPECT_EQ(Row(10), "");
  EXPECT_EQ(Row(11), Repeat('d', 80));
}

TEST_F(ConsoleTest, IntegerItemTexts) {
  struct Case {
    int value;
    const char* text;
  } cases[] = {{1, " 1 "},   {9, " 9 "},       {10, " 10 "},        {99, " 99 "},
               {100, " 100 "}, {0, " 0 "},     {-7, "-7 "},         {-10, "-10 "},
               {-99, "-99 "},  {-100, "-100 "}, {-32768, "-32768 "}, {32767, " 32767 "}};
  for (const Case& c : cases) {
    MoveTo(1, 1);
    console_.ClearScreen(-1);
    console_.PrintIntItem(static_cast<int16_t>(c.value), ItemEnd::kKeepPosition);
    EXPECT_EQ(fake_.Row(1).substr(0, std::string(c.text).size()), c.text)
        << c.value;
    EXPECT_EQ(console_.Column(), 1 + static_cast<int>(std::string(c.text).size()));
  }
  console_.ClearScreen(-1);
  console_.PrintLongItem(-2147483647 - 1, ItemEnd::kKeepPosition);
  EXPECT_EQ(Row(1), "-2147483648");
  EXPECT_EQ(console_.Column(), 13);
}

// Redirected, every 16-bit item is written straight into the room (short
// ones by a path of their own): each gives its decimal text.
TEST_F(RedirectedConsoleTest, EveryIntegerItemText) {
  fake_.SetLentOutputSize(FakePlatform::kLentOutputSize);
  for (int value = -32768; value <= 32767; ++value) {
    const size_t at = fake_.Output().size();
    console_.PrintIntItem(static_cast<int16_t>(value), ItemEnd::kEndLine);
    const std::string expected =
        (value < 0 ? "-" : " ") + std::to_string(value < 0 ? -value : value) + " \r\n";
    ASSERT_EQ(fake_.Output().substr(at), expected) << value;
    fake_.StandardOutput().Flush();
  }
}

TEST_F(ConsoleTest, LineEndOnRow24ScrollsTheWindowAndLeavesRow25Alone) {
  for (int row = 1; row <= 24; ++row) {
    console_.PrintTextItem(TextConstant("line " + std::to_string(row)),
                           ItemEnd::kEndLine);
  }
  ExpectPosition(24, 1);
  EXPECT_EQ(Row(1), "line 2");
  EXPECT_EQ(Row(23), "line 24");
  EXPECT_EQ(Row(24), "");
  EXPECT_EQ(Row(25), "");
}

TEST_F(ConsoleTest, DeferredWrapOnTheBottomRowScrolls) {
  MoveTo(24, 80);
  console_.PutChar('y');
  ExpectPosition(24, 81);
  console_.PutChar('z');
  EXPECT_EQ(Row(23), Repeat(' ', 79) + "y");
  EXPECT_EQ(Row(24), "z");
  EXPECT_EQ(Row(25), "");
}

TEST_F(ConsoleTest, ControlCharacters) {
  struct Case {
    const char* name;
    int row, column;  // start
    uint8_t byte;
    int to_row, to_column;
  } cases[] = {
      {"TAB at 1", 3, 1, 9, 3, 9},
      {"TAB at 9", 3, 9, 9, 3, 17},
      {"TAB at 74 to the full-line stop", 3, 74, 9, 3, 81},
      {"LF", 3, 5, 10, 4, 1},
      {"CR", 3, 5, 13, 4, 1},
      {"VT", 7, 5, 11, 1, 1},
      {"right", 3, 5, 28, 3, 6},
      {"right from the last column", 3, 80, 28, 4, 1},
      {"right on the bottom row stays", 24, 80, 28, 24, 80},
      {"left", 3, 5, 29, 3, 4},
      {"left from column 1", 3, 1, 29, 2, 80},
      {"left on the top row stays", 1, 1, 29, 1, 1},
      {"up", 3, 5, 30, 2, 5},
      {"up at the top", 1, 5, 30, 1, 5},
      {"down", 3, 5, 31, 4, 5},
      {"down at the bottom, no scroll", 24, 5, 31, 24, 5},
  };
  for (const Case& c : cases) {
    MoveTo(c.row, c.column);
    console_.PutChar(c.byte);
    EXPECT_EQ(console_.Row(), c.to_row) << c.name;
    EXPECT_EQ(console_.Column(), c.to_column) << c.name;
  }
  EXPECT_EQ(fake_.bells, 0);
}

TEST_F(ConsoleTest, CrLfMovesTwoRowsAndOtherLowBytesAreGlyphs) {
  Put("a\r\nb");
  EXPECT_EQ(Row(1), "a");
  EXPECT_EQ(Row(2), "");
  EXPECT_EQ(Row(3), "b");
  MoveTo(5, 1);
  Put("x\x08y\x1b\x7f");
  EXPECT_EQ(Row(5), "x\x08y\x1b\x7f");  // backspace and escape are glyphs
}

TEST_F(ConsoleTest, BellSoundsWithoutMoving) {
  MoveTo(2, 7);
  console_.PutChar(7);
  EXPECT_EQ(fake_.bells, 1);
  ExpectPosition(2, 7);
  EXPECT_TRUE(fake_.Output().empty());
}

TEST_F(ConsoleTest, FormFeedBlanksTheScreenAndHomes) {
  fake_.Screen().Put(25, 1, 'x', 7);
  Put("abc");
  console_.PutChar(12);
  EXPECT_EQ(Row(1), "");
  EXPECT_EQ(Row(25), "");
  ExpectPosition(1, 1);
}

TEST_F(ConsoleTest, ClearScreenModes) {
  auto fill = [&] {
    for (int row = 1; row <= 25; ++row) fake_.Screen().Put(row, 1, 'x', 7);
    MoveTo(10, 10);
  };
  fill();
  console_.ClearScreen(-1);
  for (int row = 1; row <= 25; ++row) EXPECT_EQ(Row(row), "") << row;
  ExpectPosition(1, 1);

  fill();
  console_.ClearScreen(0);
  EXPECT_EQ(Row(25), "");
  ExpectPosition(1, 1);

  fill();
  console_.ClearScreen(2);
  EXPECT_EQ(Row(24), "");
  EXPECT_EQ(Row(25), "x");  // the window only
  ExpectPosition(1, 1);

  fill();
  console_.ClearScreen(1);
  EXPECT_EQ(Row(1), "x");
  ExpectPosition(10, 10);

  for (int mode : {-2, 3, 100, -32768}) {
    try {
      console_.ClearScreen(static_cast<int16_t>(mode));
      ADD_FAILURE() << mode;
    } catch (const RuntimeError& raised) {
      EXPECT_EQ(raised.code, error::kIllegalFunctionCall) << mode;
    }
  }
}

TEST_F(ConsoleTest, NextZoneItemEnd) {
  console_.PrintTextItem(TextConstant("ab"), ItemEnd::kNextZone);
  ExpectPosition(1, 15);
  console_.PrintTextItem(TextConstant("cd"), ItemEnd::kNextZone);
  ExpectPosition(1, 29);
  MoveTo(3, 72);
  console_.PrintTextItem(TextConstant("e"), ItemEnd::kNextZone);
  ExpectPosition(4, 1);  // no zone starts after column 71
}

TEST_F(ConsoleTest, PrintMessageTakesSmallNumbersAsErrors) {
  console_.PrintMessage(6);
  console_.PrintMessage(0x8000);
  EXPECT_EQ(Row(1), std::string(testing::kOverflow) + testing::kRedoFromStart);
}

TEST_F(ConsoleTest, ATemporaryTextItemIsConsumed) {
  TextTemp temp = MakeTemporary(rig_.texts(), TextConstant("temp").Bytes());
  console_.PrintTextItem(std::move(temp), ItemEnd::kEndLine);
  EXPECT_EQ(Row(1), "temp");
}

TEST_F(RedirectedConsoleTest, LinesEndWithCrLfAndAreNeverCut) {
  console_.PrintTextItem(TextConstant(Repeat('a', 100)), ItemEnd::kEndLine);
  console_.PrintTextItem(TextConstant(""), ItemEnd::kEndLine);
  Put("x\ny\rz");
  EXPECT_EQ(fake_.Output(), Repeat('a', 100) + "\r\n\r\nx\r\ny\r\nz");
  EXPECT_EQ(Row(1), "");  // nothing on the screen
}

TEST_F(RedirectedConsoleTest, CountedColumnDrivesTheFitRule) {
  Put(Repeat('a', 77));
  console_.PrintIntItem(5, ItemEnd::kKeepPosition);  // needs 3, 3 left
  EXPECT_EQ(fake_.Output(), Repeat('a', 77) + " 5 ");
  console_.PrintIntItem(6, ItemEnd::kKeepPosition);  // none left
  EXPECT_EQ(fake_.Output(), Repeat('a', 77) + " 5 \r\n 6 ");
  EXPECT_EQ(console_.OutputColumn(), 4);
}

TEST_F(RedirectedConsoleTest, CountedColumnRules) {
  Put(std::string("ab\0c", 4));
  EXPECT_EQ(fake_.Output(), "abc");  // byte 0 is not written
  EXPECT_EQ(console_.OutputColumn(), 4);
  console_.PutChar(9);
  EXPECT_EQ(console_.OutputColumn(), 9);
  console_.PutChar(9);
  EXPECT_EQ(console_.OutputColumn(), 17);
  console_.PutChar(11);
  EXPECT_EQ(console_.OutputColumn(), 1);
  Put("xy");
  console_.PutChar(12);
  EXPECT_EQ(console_.OutputColumn(), 1);
  EXPECT_EQ(fake_.Output(), "abc\t\t\x0bxy\x0c");
}

TEST_F(RedirectedConsoleTest, TextGivesWhatItsBytesGiveOneByOne) {
  // Each byte near the ones standard output acts on, at each place of a
  // text of one byte to more than two words of sixteen, in a text and one
  // byte at a time; with no room lent, a room too small for the longer
  // texts, and room enough for every text.
  const uint8_t bytes[] = {0, 1, 8, 9, 10, 11, 12, 13, 14, 31, 127, 128, 141, 255};
  const std::string longest = "abcdefghijklmnopqrstuvwxyz0123456789ABCDEFG";
  for (size_t lent : {0, 32, 256}) {
    for (size_t length : {1, 5, 15, 16, 17, 43}) {
      for (uint8_t b : bytes) {
        for (size_t place = 0; place < length; ++place) {
          std::string text = longest.substr(0, length);
          text[place] = static_cast<char>(b);
          if (place % 5 == 0) text[length - 1 - place / 5] = 13;  // a second action
          MachineRig one_by_one(kOutputRedirected);
          Console& model = one_by_one.console();
          for (char c : text) model.PutChar(static_cast<uint8_t>(c));

          MachineRig machine(kOutputRedirected);
          machine.platform.SetLentOutputSize(lent);
          Console& console = machine.console();
          console.PutBytes(TextConstant(text).Bytes());
          EXPECT_EQ(machine.platform.Output(), one_by_one.platform.Output())
              << int{b} << " at " << place << " of " << length;
          EXPECT_EQ(console.OutputColumn(), model.OutputColumn()) << int{b} << " at " << place;
        }
      }
    }
  }
}

TEST_F(RedirectedConsoleTest, ClearScreenWritesNothingAndKeepsTheColumn) {
  Put("abc");
  console_.ClearScreen(-1);
  EXPECT_EQ(fake_.Output(), "abc");
  EXPECT_EQ(console_.OutputColumn(), 4);
}

TEST_F(RedirectedConsoleTest, EndInputLineAlsoMovesTheScreenWhenTypedThere) {
  MoveTo(3, 10);
  console_.EndInputLine();
  EXPECT_EQ(fake_.Output(), "\r\n");
  ExpectPosition(4, 1);

  MachineRig from_a_file(kRedirected);
  from_a_file.console().SetPosition(3, 10);
  from_a_file.console().EndInputLine();
  EXPECT_EQ(from_a_file.platform.Output(), "\r\n");
  // Nothing typed on the screen: the position stays.
  EXPECT_EQ(from_a_file.console().Row(), 3);
  EXPECT_EQ(from_a_file.console().Column(), 10);
}

TEST_F(RedirectedConsoleTest, DirectOutputGoesToStandardOutputUnchanged) {
  console_.WriteDirect(Byte(7));
  console_.WriteDirect(TextConstant("\r\n*").Bytes());
  EXPECT_EQ(fake_.Output(), "\a\r\n*");
  EXPECT_EQ(fake_.bells, 0);
}

// Redirected output goes into the room the platform lends when it fits
// there and through the write call when it does not; either way the bytes
// are the same and in order. Runs shorter than the room, as long as it and
// longer; a room that fills up and starts empty again after a write.
TEST(ConsoleOutputRoomTest, EveryRoomSizeGivesTheSameBytes) {
  const std::string expected = "abcdefghi\r\nj-12 \a0123456789\r\nx\ty\r\n  7 \r\n";
  for (size_t size : {0, 1, 3, 4, 5, 9, 16, 256}) {
    MachineRig machine(kRedirected);
    FakePlatform& fake = machine.platform;
    fake.SetLentOutputSize(size);
    Console& console = machine.console();
    console.PutBytes(TextConstant("abcd").Bytes());
    console.PutChar('e');
    console.PutBytes(TextConstant("fghi\rj").Bytes());  // CR goes out as CR LF
    console.PrintIntItem(-12, ItemEnd::kKeepPosition);
    console.WriteDirect(Byte(7));
    console.PrintTextItem(TextConstant("0123456789"), ItemEnd::kEndLine);
    console.PrintTextItem(TextConstant("x\ty"), ItemEnd::kEndLine);  // a tab: looked at
    console.PrintTextItem(TextConstant(" "), ItemEnd::kKeepPosition);
    console.PrintIntItem(7, ItemEnd::kEndLine);
    EXPECT_EQ(fake.Output(), expected) << "room of " << size;
    EXPECT_EQ(console.OutputColumn(), 1) << "room of " << size;
    // A buffer that holds the whole output sends nothing before a flush.
    if (size >= expected.size()) {
      EXPECT_EQ(fake.output_sends, 0) << "room of " << size;
    } else {
      EXPECT_GT(fake.output_sends, 0) << "room of " << size;
    }
  }
}

// The redirected output statements put an item straight into the room
// when it fits the line and the room holds it; any other way they take the
// general one. Near the line's end and past it, with each ending, and with
// no room, a room one byte short of an item, and room enough: the bytes
// and the counted column are those of the general way (no room lent).
TEST(ConsoleOutputRoomTest, ItemsGiveTheSameBytesWhateverTheRoom) {
  struct Statement {
    const char* name;
    void (*run)(Console&, ItemEnd);
  };
  const Statement statements[] = {
      {"int 7", [](Console& c, ItemEnd e) { c.PrintIntItem(7, e); }},
      {"int -32768", [](Console& c, ItemEnd e) { c.PrintIntItem(-32768, e); }},
      {"long -2147483648", [](Console& c, ItemEnd e) { c.PrintLongItem(-2147483647 - 1, e); }},
      {"text", [](Console& c, ItemEnd e) { c.PrintTextItem(TextConstant("0123456789"), e); }},
      {"empty text", [](Console& c, ItemEnd e) { c.PrintTextItem(TextConstant(""), e); }},
      {"bytes with an ending",
       [](Console& c, ItemEnd e) { c.PutBytes(TextConstant("$1,234.50").Bytes(), e); }},
  };
  for (const Statement& statement : statements) {
    for (ItemEnd end : {ItemEnd::kKeepPosition, ItemEnd::kEndLine, ItemEnd::kNextZone}) {
      for (size_t before : {0, 69, 70, 71, 72, 75, 76, 77, 78, 79, 80, 85}) {
        std::string expected;
        int expected_column = 0;
        for (size_t lent : {0, 12, 13, 14, 32, 256}) {
          MachineRig machine(kRedirected);
          FakePlatform& fake = machine.platform;
          fake.SetLentOutputSize(lent);
          Console& console = machine.console();
          console.PutBytes(TextConstant(std::string(before, 'a')).Bytes());
          statement.run(console, end);
          console.EndInputLine();
          console.WriteDirect(TextConstant("12.5").Bytes());
          statement.run(console, end);
          if (lent == 0) {
            expected = fake.Output();
            expected_column = console.OutputColumn();
            continue;
          }
          const std::string where = std::string(statement.name) + ", end " +
                                    std::to_string(static_cast<int>(end)) + ", after " +
                                    std::to_string(before) + ", room " + std::to_string(lent);
          EXPECT_EQ(fake.Output(), expected) << where;
          EXPECT_EQ(console.OutputColumn(), expected_column) << where;
        }
      }
    }
  }
}

TEST_F(ConsoleTest, DirectOutputOnTheScreenIsATeletype) {
  MoveTo(24, 5);
  console_.WriteDirect(TextConstant("\x1b[2J").Bytes());
  EXPECT_EQ(Row(24), "    \x1b[2J");  // an escape is only a glyph
  console_.WriteDirect(Byte(13));
  ExpectPosition(24, 1);
  console_.WriteDirect(Byte(10));
  ExpectPosition(24, 1);  // scrolled
  EXPECT_EQ(Row(23), "    \x1b[2J");
  console_.WriteDirect(Byte(7));
  EXPECT_EQ(fake_.bells, 1);
}

}  // namespace
}  // namespace varnhold
