#include "platform/posix/plain_renderer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/teletype.h"

namespace varnhold {
namespace {

using testing::Teletype;

class PlainRendererTest : public ::testing::Test {
 protected:
  explicit PlainRendererTest(PlainRenderer::LineEnd end = PlainRenderer::LineEnd::kNewLine,
                             int terminal_columns = 0)
      : screen_(25, 80), renderer_(GlyphSet::Ascii(), end, terminal_columns) {
    screen_.RecordScrolledOut(true);
  }

  void Show() { Feed(renderer_.Render(screen_, false)); }
  // What the teletype is sent: plain text and line ends, never an escape.
  void Feed(std::string_view bytes) {
    ASSERT_EQ(bytes.find('\x1b'), std::string_view::npos) << "an escape sequence";
    tty_.Feed(bytes);
  }

  // Prints a line at the print position as the console does: the window
  // (rows 1 to 24) scrolls at its bottom row.
  void PrintLine(std::string_view text) {
    int column = 1;
    for (char c : text) screen_.Put(row_, column++, static_cast<uint8_t>(c), 7);
    if (row_ == 24) {
      screen_.ScrollUp(1, 24, 7);
    } else {
      ++row_;
    }
    screen_.SetCursor(row_, 1);
  }
  void Type(std::string_view text) {
    int column = screen_.CursorColumn();
    for (char c : text) screen_.Put(row_, column++, static_cast<uint8_t>(c), 7);
    screen_.SetCursor(row_, column);
  }

  TextScreen screen_;
  PlainRenderer renderer_;
  Teletype tty_;
  int row_ = 1;
};

// Every line that scrolled out between two renders comes out, in order.
TEST_F(PlainRendererTest, EveryLineOfABurstComesOutInOrder) {
  std::vector<std::string> expected;
  for (int i = 1; i <= 100; ++i) {
    expected.push_back("line " + std::to_string(i));
    PrintLine(expected.back());
    if (i == 3) Show();  // a render part way
  }
  Show();
  expected.push_back("");  // the cursor's row, empty
  EXPECT_EQ(tty_.Shown(), expected);
}

// Beyond the record's limit the unkept rows come out empty, and the rows
// after them still stand in their places.
TEST_F(PlainRendererTest, RowsPastTheLimitKeepTheLinesAfterThemInPlace) {
  const int total = static_cast<int>(TextScreen::kScrolledOutLimit) + 100;
  for (int i = 1; i <= total; ++i) PrintLine("line " + std::to_string(i));
  Show();
  std::vector<std::string> shown = tty_.Shown();
  ASSERT_EQ(shown.size(), static_cast<size_t>(total) + 1);
  EXPECT_EQ(shown[0], "line 1");
  EXPECT_EQ(shown[TextScreen::kScrolledOutLimit - 1], "line 4096");
  EXPECT_EQ(shown[TextScreen::kScrolledOutLimit], "");  // unkept
  EXPECT_EQ(shown[total - 1], "line " + std::to_string(total));
}

// Changes in the current line are drawn with BS and glyphs; a shorter line
// is blanked at its end, and the cursor stands where the screen's is.
TEST_F(PlainRendererTest, EditsOfTheCurrentLine) {
  struct Step {
    std::string row;  // the row's text after the edit
    int cursor;       // the cursor's column
  } steps[] = {
      {"Amount? 12345", 14}, {"Amount? 12345", 11},  // cursor left three
      {"Amount? 12x45", 12}, {"Amount? 12", 11},     // overwrite; erase to the end
      {"Amount? ", 9},       {"Amount? 7", 10},
  };
  for (const Step& step : steps) {
    screen_.Fill(row_, row_, 1, 80, 7);
    for (size_t i = 0; i < step.row.size(); ++i) {
      screen_.Put(row_, static_cast<int>(i) + 1, static_cast<uint8_t>(step.row[i]), 7);
    }
    screen_.SetCursor(row_, step.cursor);
    Show();
    std::string shown_row = step.row;
    shown_row.erase(shown_row.find_last_not_of(' ') + 1);
    EXPECT_EQ(tty_.Shown(), std::vector<std::string>{shown_row}) << step.row;
    EXPECT_EQ(tty_.column + 1, static_cast<size_t>(step.cursor)) << step.row;
  }
}

// A stop and continue (or a resize): the line is drawn again from its
// start, over itself.
TEST_F(PlainRendererTest, InvalidateDrawsTheLineAgainInPlace) {
  PrintLine("first");
  Type("abc");
  Show();
  renderer_.Invalidate();
  Show();
  EXPECT_EQ(tty_.Shown(), (std::vector<std::string>{"first", "abc"}));
  EXPECT_EQ(tty_.column, 3u);
}

class TakeBackTest : public PlainRendererTest {
 protected:
  TakeBackTest() : PlainRendererTest(PlainRenderer::LineEnd::kTakeBack) {}
};

// The echo is taken back when the line ends: what else is on the
// terminal's line (the prompt that tee wrote) stays, and no line end is
// sent, because the transcript brings one.
TEST_F(TakeBackTest, TheEchoIsTakenBackAtTheEndOfTheLine) {
  Feed("Amount? ");  // the prompt, written by another program
  Type("125");
  Show();
  EXPECT_EQ(tty_.Shown(), std::vector<std::string>{"Amount? 125"});
  screen_.SetCursor(++row_, 1);  // Enter
  std::string bytes(renderer_.Render(screen_, false));
  Feed(bytes);
  EXPECT_EQ(bytes.find_first_of("\r\n"), std::string::npos);
  EXPECT_EQ(tty_.Shown(), std::vector<std::string>{"Amount?"});
  EXPECT_EQ(tty_.column, 8u);
}

// On a terminal as wide as the screen, the line being edited never takes
// the terminal's last column, where the cursor would wait to wrap and BS
// would not come back as far: a reply up to the screen's last column shows
// its part around the cursor, Home and a key land where they should, and
// the finished line goes out whole.
class EightyColumnTest : public PlainRendererTest {
 protected:
  EightyColumnTest() : PlainRendererTest(PlainRenderer::LineEnd::kNewLine, 80) {}
};

TEST_F(EightyColumnTest, TheEditedLineStopsShortOfTheLastColumn) {
  const std::string prompt = std::string(42, 'p') + " ";
  Type(prompt);
  Show();
  std::string reply;
  for (int i = 0; i < 37; ++i) {
    reply += static_cast<char>('a' + i % 26);
    Type(reply.substr(reply.size() - 1));
    Show();
    ASSERT_LT(tty_.column, 80u) << i;
    // Up to 79 cells from the line's start; past that, from cell 39 on.
    const std::string line = prompt + reply;
    EXPECT_EQ(tty_.Shown().back(), line.size() <= 79 ? line : line.substr(39, 79)) << i;
  }
  // Home: the cursor to the reply's first cell, and a key over it.
  screen_.SetCursor(row_, 44);
  Show();
  screen_.Put(row_, 44, 'Z', 7);
  screen_.SetCursor(row_, 45);
  Show();
  EXPECT_EQ(tty_.Shown().back(), (prompt + "Z" + reply.substr(1)).substr(39, 79));
  EXPECT_EQ(tty_.column, 44u - 39u);  // right after the Z
  PrintLine("");  // Enter: the line goes out whole
  Show();
  EXPECT_EQ(tty_.Shown()[tty_.Shown().size() - 2], prompt + "Z" + reply.substr(1));
}

}  // namespace
}  // namespace varnhold
