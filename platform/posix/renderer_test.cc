#include "platform/posix/renderer.h"

#include <gtest/gtest.h>
#include <vterm.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "platform/posix/glyphs.h"
#include "tests/dialogue.h"

namespace varnhold {
namespace {

// A screen, a renderer and a terminal emulator that its bytes go into,
// keeping the lines that scroll off the emulator's top (its history).
class TerminalUnderTest {
 public:
  explicit TerminalUnderTest(int terminal_rows = 25, int terminal_columns = 80,
                             bool utf8 = true, int screen_rows = 25,
                             int screen_width = 80)
      : screen_(screen_rows, screen_width),
        renderer_(terminal_rows, terminal_columns,
                  utf8 ? GlyphSet::Utf8() : GlyphSet::Ascii()),
        rows_(terminal_rows),
        columns_(terminal_columns) {
    screen_.RecordScrolledOut(true);
    vt_ = vterm_new(terminal_rows, terminal_columns);
    vterm_set_utf8(vt_, 1);
    VTermScreen* vscreen = vterm_obtain_screen(vt_);
    callbacks_.settermprop = [](VTermProp prop, VTermValue* value, void* user) {
      auto* self = static_cast<TerminalUnderTest*>(user);
      if (prop == VTERM_PROP_CURSORVISIBLE)
        self->cursor_visible_ = value->boolean;
      if (prop == VTERM_PROP_CURSORSHAPE) self->cursor_shape_ = value->number;
      return 1;
    };
    callbacks_.sb_pushline = [](int columns, const VTermScreenCell* cells,
                                void* user) {
      auto* self = static_cast<TerminalUnderTest*>(user);
      std::string line;
      for (int c = 0; c < columns; ++c) {
        char bytes[4];
        uint32_t glyph = cells[c].chars[0] == 0 ? ' ' : cells[c].chars[0];
        line.append(bytes, EncodeUtf8(glyph, bytes));
      }
      self->history_.push_back(Trimmed(line));
      return 1;
    };
    vterm_screen_set_callbacks(vscreen, &callbacks_, this);
    vterm_screen_reset(vscreen, 1);
  }
  ~TerminalUnderTest() { vterm_free(vt_); }
  TerminalUnderTest(const TerminalUnderTest&) = delete;
  TerminalUnderTest& operator=(const TerminalUnderTest&) = delete;

  static std::string Trimmed(std::string line) {
    size_t end = line.find_last_not_of(' ');
    line.erase(end == std::string::npos ? 0 : end + 1);
    return line;
  }

  std::string Show(bool bell = false) {
    std::string bytes(renderer_.Render(screen_, bell));
    Feed(bytes);
    return bytes;
  }
  void Feed(std::string_view bytes) {
    vterm_input_write(vt_, bytes.data(), bytes.size());
  }
  void Resize(int rows, int columns) {
    rows_ = rows;
    columns_ = columns;
    vterm_set_size(vt_, rows, columns);
    renderer_.Resize(rows, columns);
  }

  void Print(int row, int column, std::string_view text,
             uint8_t attribute = 7) {
    for (char c : text)
      screen_.Put(row, column++, static_cast<uint8_t>(c), attribute);
  }

  VTermScreenCell CellAt(int row, int column) {
    VTermScreenCell cell{};
    vterm_screen_get_cell(vterm_obtain_screen(vt_),
                          VTermPos{row - 1, column - 1}, &cell);
    return cell;
  }
  uint32_t CharAt(int row, int column) {
    uint32_t c = CellAt(row, column).chars[0];
    return c == 0 ? ' ' : c;
  }
  // The terminal's row as text, trailing blanks left out.
  std::string RowText(int row) {
    std::string line;
    for (int column = 1; column <= columns_; ++column) {
      char bytes[4];
      line.append(bytes, EncodeUtf8(CharAt(row, column), bytes));
    }
    return Trimmed(line);
  }
  VTermPos Cursor() {
    VTermPos pos;
    vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
    return pos;
  }

  // Every cell the terminal shows equals the screen's glyph, the screen's
  // cell (top, left) being at the terminal's (1, 1); cells beyond the
  // screen are blank.
  void ExpectTerminalShowsScreen(int top = 1, int left = 1) {
    for (int row = 1; row <= rows_; ++row) {
      for (int column = 1; column <= columns_; ++column) {
        int screen_row = top + row - 1;
        int screen_column = left + column - 1;
        uint32_t expected = ' ';
        if (screen_row <= screen_.Rows() && screen_column <= screen_.Width()) {
          expected = GlyphCodePoint(
              screen_.At(screen_row, screen_column).character);
        }
        ASSERT_EQ(CharAt(row, column), expected)
            << "row " << row << " column " << column;
      }
    }
  }

  TextScreen screen_;
  TerminalRenderer renderer_;
  int rows_;
  int columns_;
  VTerm* vt_;
  VTermScreenCallbacks callbacks_{};
  bool cursor_visible_ = true;
  int cursor_shape_ = 0;
  std::vector<std::string> history_;
};

class RendererTest : public ::testing::Test, public TerminalUnderTest {
 protected:
  explicit RendererTest(int terminal_rows = 25, int terminal_columns = 80,
                        bool utf8 = true)
      : TerminalUnderTest(terminal_rows, terminal_columns, utf8) {}
};

TEST_F(RendererTest, NothingIsSentUntilTheScreenHasSomethingToShow) {
  EXPECT_EQ(Show(), "");
  EXPECT_EQ(Show(/*bell=*/true), "\a");
  EXPECT_FALSE(renderer_.Active());
  EXPECT_EQ(renderer_.Release(), "");
  Print(1, 1, "A");
  EXPECT_NE(Show(), "");
  EXPECT_TRUE(renderer_.Active());
  EXPECT_EQ(Show(), "");  // up to date: nothing more
}

TEST_F(RendererTest, EveryByteShowsItsGlyphAndNoControlCharacterIsSent) {
  for (int byte = 0; byte < 256; ++byte) {
    screen_.Put(1 + byte / 64, 1 + byte % 64, static_cast<uint8_t>(byte), 7);
  }
  std::string bytes = Show();
  ExpectTerminalShowsScreen();
  for (unsigned char c : bytes) {
    EXPECT_TRUE(c >= 0x20 || c == 0x1B) << static_cast<int>(c);
  }
  EXPECT_EQ(CharAt(1, 4), 0x2665u);   // byte 3
  EXPECT_EQ(CharAt(1, 28), 0x2190u);  // byte 27, not an escape
  EXPECT_EQ(CharAt(3, 28), 0x00A2u);  // byte 155 (0x9B), not a CSI
}

class AsciiRendererTest : public RendererTest {
 protected:
  AsciiRendererTest() : RendererTest(25, 80, /*utf8=*/false) {}
};

TEST_F(AsciiRendererTest, EveryByteShowsAnAsciiStandIn) {
  for (int byte = 0; byte < 256; ++byte) {
    screen_.Put(1 + byte / 64, 1 + byte % 64, static_cast<uint8_t>(byte), 7);
  }
  std::string bytes = Show();
  for (unsigned char c : bytes)
    EXPECT_TRUE(c == 0x1B || (c >= 0x20 && c < 0x7F));
  for (int byte = 0; byte < 256; ++byte) {
    EXPECT_EQ(CharAt(1 + byte / 64, 1 + byte % 64),
              static_cast<uint32_t>(AsciiStandIn(static_cast<uint8_t>(byte))));
  }
}

TEST_F(RendererTest, WholeScreenClearIsAClearAndHome) {
  Print(5, 5, "old text");
  Show();
  screen_.Fill(1, 25, 1, 80, 7);
  Print(1, 1, "new");
  std::string bytes = Show();
  EXPECT_NE(bytes.find("\x1b[H\x1b[2J"), std::string::npos);
  EXPECT_LT(bytes.size(), 40u);
  ExpectTerminalShowsScreen();
}

// Some control sequence ends in 'r' (sets top and bottom margins).
bool SetsAScrollRegion(const std::string& bytes) {
  for (size_t at = bytes.find("\x1b["); at != std::string::npos;
       at = bytes.find("\x1b[", at + 1)) {
    size_t end = bytes.find_first_not_of("0123456789;", at + 2);
    if (end != std::string::npos && bytes[end] == 'r') return true;
  }
  return false;
}

std::vector<std::string> Lines(int first, int last) {
  std::vector<std::string> lines;
  for (int k = first; k <= last; ++k) lines.push_back("line " + std::to_string(k));
  return lines;
}

// Window rows 1 to 24 hold "line 1" to "line 24", row 25 a label; the
// cursor waits on row 24.
void FillWindow(TerminalUnderTest& t) {
  for (int row = 1; row <= 24; ++row) t.Print(row, 1, "line " + std::to_string(row));
  t.Print(25, 1, "label");
  t.screen_.SetCursor(24, 10);
  t.screen_.SetCursorVisible(true);
}

// `count` lines scroll up into the window, as the console prints them.
void ScrollIn(TerminalUnderTest& t, int first, int count) {
  for (int k = first; k < first + count; ++k) {
    t.screen_.ScrollUp(1, 24, 7);
    t.Print(24, 1, "line " + std::to_string(k));
  }
}

// Every line that scrolls out of the window goes up into the terminal's
// history, in order, however many scroll between two renders, on
// terminals with no rows below the window (24), with the screen's last row
// (25) and with more rows than the screen (30). No scroll region is set:
// some terminals keep only what leaves a whole-screen scroll.
TEST(RendererScrollTest, EveryLineThatLeavesTheWindowReachesTheHistory) {
  for (int terminal_rows : {24, 25, 30}) {
    for (int burst : {1, 3, 23, 24, 25, 100}) {
      SCOPED_TRACE(std::to_string(terminal_rows) + " rows, " +
                   std::to_string(burst) + " lines");
      TerminalUnderTest t(terminal_rows, 80);
      FillWindow(t);
      t.Show();
      ScrollIn(t, 25, burst);
      std::string bytes = t.Show();
      EXPECT_EQ(t.history_, Lines(1, burst));
      t.ExpectTerminalShowsScreen();
      EXPECT_FALSE(SetsAScrollRegion(bytes));
      EXPECT_EQ(t.Cursor().row, 23);
      EXPECT_EQ(t.Cursor().col, 9);
      // One line in costs a few bytes beside its own, not a repaint.
      if (burst == 1) {
        EXPECT_LT(bytes.size(), 40u) << bytes;
      }
    }
  }
}

// The screen cleared, then more lines than the window holds before the
// next render (a redirected session shown on a terminal renders only at
// its end): every line that left the window still reaches the history,
// on the first render as on a later one.
TEST(RendererScrollTest, LinesScrolledOutAfterAClearReachTheHistory) {
  for (bool shown_before : {false, true}) {
    SCOPED_TRACE(shown_before ? "shown before" : "first render");
    TerminalUnderTest t(25, 80);
    if (shown_before) {
      FillWindow(t);
      t.Show();
    }
    t.screen_.Fill(1, 25, 1, 80, 7);
    t.history_.clear();
    FillWindow(t);
    ScrollIn(t, 25, 10);
    t.Show();
    EXPECT_EQ(t.history_, Lines(1, 10));
    t.ExpectTerminalShowsScreen();
  }
}

TEST(RendererScrollTest, ARowGoesIntoTheHistoryAsItWasWhenItLeft) {
  TerminalUnderTest t;
  FillWindow(t);
  t.Show();
  t.Print(1, 1, "changed");
  t.Print(2, 1, "also changed");
  ScrollIn(t, 25, 1);
  t.Print(1, 1, "after");  // row 1 is now what was row 2
  t.Show();
  EXPECT_EQ(t.history_, std::vector<std::string>{"changed"});
  t.ExpectTerminalShowsScreen();
}

// More rows than are kept scroll through: the kept ones go up, and the
// screen still ends right, the rows not kept left out.
TEST(RendererScrollTest, ABurstLongerThanTheKeptRowsStillEndsRight) {
  TerminalUnderTest t;
  FillWindow(t);
  t.Show();
  const int kept = static_cast<int>(TextScreen::kScrolledOutLimit);
  ScrollIn(t, 25, kept + 200);
  std::string bytes = t.Show();
  EXPECT_EQ(t.history_, Lines(1, kept));
  t.ExpectTerminalShowsScreen();
  EXPECT_EQ(t.RowText(24), "line " + std::to_string(kept + 224));
  EXPECT_LT(bytes.size(), static_cast<size_t>(kept + 24) * 12u);
}

TEST(RendererScrollTest, ColoursDoNotBleedIntoScrolledInRows) {
  TerminalUnderTest t;
  FillWindow(t);
  t.Print(25, 1, "label", 0x70);
  t.Show();
  for (int k = 0; k < 5; ++k) {
    t.screen_.ScrollUp(1, 24, 7);
    t.Print(24, 1, "hi", 0x1E);
  }
  t.Show();
  t.ExpectTerminalShowsScreen();
  for (int row = 1; row <= 24; ++row) {
    VTermScreenCell cell = t.CellAt(row, 40);
    EXPECT_TRUE(VTERM_COLOR_IS_DEFAULT_BG(&cell.bg)) << row;
  }
  EXPECT_TRUE(t.CellAt(25, 1).attrs.reverse);
  EXPECT_FALSE(t.CellAt(25, 6).attrs.reverse);
}

TEST_F(RendererTest, MixedScrollsFallBackToDrawingCells) {
  for (int row = 1; row <= 24; ++row)
    Print(row, 1, "line " + std::to_string(row));
  Show();
  screen_.ScrollUp(1, 24, 7);
  screen_.ScrollUp(3, 10, 7);
  std::string bytes = Show();
  EXPECT_EQ(bytes.find("\x1b[1;24r"), std::string::npos);
  ExpectTerminalShowsScreen();
}

TEST_F(RendererTest, TypingAtTheEndOfALineSendsOnlyTheGlyph) {
  Print(14, 1, testing::EntryPrompt(1));
  screen_.SetCursor(14, 43);
  screen_.SetCursorVisible(true);
  Show();
  screen_.SetCursorVisible(false);
  screen_.Put(14, 43, '5', 7);
  screen_.SetCursor(14, 44);
  screen_.SetCursorVisible(true);
  EXPECT_EQ(Show(), "5");
  screen_.Put(14, 44, 0x82, 7);
  screen_.SetCursor(14, 45);
  EXPECT_EQ(Show(), "\u00e9");
  EXPECT_EQ(Cursor().row, 13);
  EXPECT_EQ(Cursor().col, 44);
  EXPECT_TRUE(cursor_visible_);
}

// The cursor is hidden only around an update large enough to be drawn in
// more than one go; a small one (a reply's end and the next prompt) moves
// it without hiding it.
TEST_F(RendererTest, OnlyLargeUpdatesHideTheCursor) {
  Print(1, 1, "x");
  screen_.SetCursor(5, 10);
  screen_.SetCursorVisible(true);
  Show();
  EXPECT_TRUE(cursor_visible_);
  Print(20, 1, "far away");
  screen_.SetCursor(20, 9);
  std::string bytes = Show();
  EXPECT_EQ(bytes.find("\x1b[?25"), std::string::npos) << bytes;
  EXPECT_EQ(Cursor().row, 19);
  EXPECT_EQ(Cursor().col, 8);

  for (int row = 2; row <= 24; ++row) Print(row, 1, std::string(60, 'a' + row % 26));
  bytes = Show();
  EXPECT_EQ(bytes.substr(0, 6), "\x1b[?25l");
  EXPECT_EQ(bytes.substr(bytes.size() - 6), "\x1b[?25h");
  EXPECT_TRUE(cursor_visible_);
  ExpectTerminalShowsScreen();
}

TEST_F(RendererTest, CursorShapesAndVisibilityOnlyWhenTheyChange) {
  Print(1, 1, "x");
  screen_.SetCursorVisible(true);
  screen_.SetCursorShape(CursorShape::Underline);
  EXPECT_NE(Show().find("\x1b[4 q"), std::string::npos);
  EXPECT_EQ(cursor_shape_, VTERM_PROP_CURSORSHAPE_UNDERLINE);
  EXPECT_EQ(Show(), "");
  screen_.SetCursorShape(CursorShape::HalfBlock);
  EXPECT_EQ(Show(), "\x1b[2 q");
  EXPECT_EQ(cursor_shape_, VTERM_PROP_CURSORSHAPE_BLOCK);
  screen_.SetCursorVisible(false);
  EXPECT_EQ(Show(), "\x1b[?25l");
  EXPECT_FALSE(cursor_visible_);
  EXPECT_EQ(Show(), "");
  screen_.SetCursorShape(CursorShape::StartUp);
  screen_.SetCursorVisible(true);
  EXPECT_EQ(Show(), "\x1b[0 q\x1b[?25h");
}

TEST_F(RendererTest, AttributesBecomeColoursAndReverseVideo) {
  Print(25, 1, "1", 7);
  Print(25, 2, "label", 0x70);
  Print(25, 10, "Y", 0x1E);  // yellow on blue
  Show();
  EXPECT_TRUE(CellAt(25, 2).attrs.reverse);
  EXPECT_FALSE(CellAt(25, 1).attrs.reverse);
  VTermScreenCell coloured = CellAt(25, 10);
  ASSERT_TRUE(VTERM_COLOR_IS_INDEXED(&coloured.fg));
  EXPECT_EQ(coloured.fg.indexed.idx, 11);  // bright yellow
  ASSERT_TRUE(VTERM_COLOR_IS_INDEXED(&coloured.bg));
  EXPECT_EQ(coloured.bg.indexed.idx, 4);  // blue
  VTermScreenCell plain = CellAt(25, 1);
  EXPECT_TRUE(VTERM_COLOR_IS_DEFAULT_FG(&plain.fg));
}

TEST_F(RendererTest, BellComesAfterTheScreenOutput) {
  Print(1, 1, "abc");
  std::string bytes = Show(/*bell=*/true);
  EXPECT_EQ(bytes.back(), '\a');
  EXPECT_NE(bytes.find("abc"), std::string::npos);
}

TEST_F(RendererTest, InvalidateRepaintsEverything) {
  Print(3, 3, "kept");
  Show();
  Feed("\x1b[H\x1b[2Jother program");
  renderer_.Invalidate();
  Show();
  ExpectTerminalShowsScreen();
}

TEST_F(RendererTest, ReleaseGivesAutoWrapAndCursorBack) {
  Print(1, 1, "x");
  screen_.SetCursorVisible(false);
  Show();
  std::string bytes(renderer_.Release());
  EXPECT_NE(bytes.find("\x1b[?7h"), std::string::npos);
  Feed(bytes);
  EXPECT_TRUE(cursor_visible_);
  // Auto-wrap is on again: a glyph past the last column wraps.
  Feed("\x1b[1;80HXY");
  EXPECT_EQ(CharAt(2, 1), 'Y');
}

// A terminal smaller than the screen shows the part that holds the cursor:
// the rows that end at its row (the top ones while it is near the top),
// and a band of columns moving in steps of half the terminal's width.
TEST(RendererViewportTest, TheTerminalShowsThePartThatHoldsTheCursor) {
  struct Case {
    int rows, columns, screen_width, cursor_row, cursor_column, top, left;
  };
  const Case cases[] = {
      {15, 80, 80, 20, 43, 6, 1},   // a short pane: rows 6 to 20
      {15, 80, 80, 3, 43, 1, 1},    // near the top: rows 1 to 15
      {24, 80, 80, 25, 5, 2, 1},    // the cursor on the last row
      {10, 30, 80, 14, 43, 5, 16},  // narrow: one step of 15 columns
      {25, 30, 80, 12, 80, 1, 51},  // the band stops at the last column
      {25, 39, 40, 12, 40, 1, 2},   // a 40-column screen, one column short
      {5, 20, 80, 25, 1, 21, 1},    // the smallest terminal shown
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.rows) + "x" + std::to_string(c.columns) +
                 " cursor " + std::to_string(c.cursor_row) + "," +
                 std::to_string(c.cursor_column));
    TerminalUnderTest t(c.rows, c.columns, true, 25, c.screen_width);
    for (int row = 1; row <= 25; ++row) {
      for (int column = 1; column <= c.screen_width; ++column) {
        t.screen_.Put(row, column,
                      static_cast<uint8_t>('A' + (row * 7 + column) % 26), 7);
      }
    }
    t.screen_.SetCursor(c.cursor_row, c.cursor_column);
    t.screen_.SetCursorVisible(true);
    t.Show();
    t.ExpectTerminalShowsScreen(c.top, c.left);
    EXPECT_EQ(t.Cursor().row + 1, c.cursor_row - c.top + 1);
    EXPECT_EQ(t.Cursor().col + 1, c.cursor_column - c.left + 1);
  }
}

// The band of columns moves when the cursor leaves it, and comes back.
TEST(RendererViewportTest, TheBandOfColumnsFollowsTheCursorBothWays) {
  TerminalUnderTest t(25, 30);
  t.Print(14, 1, testing::EntryPrompt(1) + "12345");
  t.screen_.SetCursorVisible(true);
  for (auto [column, left] : {std::pair{20, 1}, {43, 16}, {31, 16}, {12, 1}}) {
    t.screen_.SetCursor(14, column);
    t.Show();
    t.ExpectTerminalShowsScreen(1, left);
    EXPECT_EQ(t.Cursor().col + 1, column - left + 1) << column;
  }
}

// On a short terminal the rows shown move down with the cursor as a
// scroll, so the rows it leaves go into the history too, before and after
// the window starts scrolling.
TEST(RendererViewportTest, FollowingTheCursorDownKeepsTheHistory) {
  TerminalUnderTest t(15, 80);
  t.screen_.SetCursorVisible(true);
  for (int k = 1; k <= 24; ++k) {
    t.Print(k, 1, "line " + std::to_string(k));
    t.screen_.SetCursor(k, 8);
    t.Show();
  }
  EXPECT_EQ(t.history_, Lines(1, 9));
  ScrollIn(t, 25, 3);
  t.Show();
  ScrollIn(t, 28, 40);
  t.Show();
  EXPECT_EQ(t.history_, Lines(1, 52));
  t.ExpectTerminalShowsScreen(10);
}

// A terminal that narrows by cutting its lines (this emulator) keeps them
// all on its rows and pushes none into its history, and says so by where
// its cursor stayed: the renderer takes no line for gone, even where a
// terminal that rewraps would have left its cursor in the same place.
TEST(RendererViewportTest, NarrowingATerminalThatCutsItsLinesLosesNone) {
  struct Case {
    std::string cursor_line;
    int cursor_column;
    int left;  // the band shown at 40 columns
  };
  const Case cases[] = {
      {std::string(60, 'c'), 61, 41},  // a rewrap would move the cursor back
      {"ok", 3, 1},                    // a rewrap would leave it there too
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cursor_line);
    TerminalUnderTest t(25, 80);
    t.screen_.SetCursorVisible(true);
    for (int row = 1; row <= 23; ++row) {
      t.Print(row, 1, "line " + std::to_string(row) + " " + std::string(50, '.'));
    }
    t.Print(24, 1, c.cursor_line);
    t.screen_.SetCursor(24, c.cursor_column);
    t.Show();
    t.Resize(25, 40);
    const VTermPos cursor = t.Cursor();
    t.renderer_.CursorReported(cursor.row + 1, cursor.col + 1);
    t.Show();
    EXPECT_EQ(t.history_, std::vector<std::string>{});
    t.ExpectTerminalShowsScreen(1, c.left);
  }
}

TEST(RendererViewportTest, BelowTheMinimumOneLineAsksForMoreAndAResizeShowsAll) {
  struct Case {
    int rows, columns;
    std::string text;
  };
  const Case cases[] = {
      {4, 80, "Terminal too small: needs 20x5"},
      {25, 19, "Needs 20x5"},
      {1, 10, "Needs 20x5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.rows) + "x" + std::to_string(c.columns));
    TerminalUnderTest t(c.rows, c.columns);
    FillWindow(t);
    t.Show();
    EXPECT_EQ(t.RowText(1), c.text.substr(0, static_cast<size_t>(c.columns)));
    for (int row = 2; row <= c.rows; ++row) EXPECT_EQ(t.RowText(row), "");
    // Output goes on into the screen memory meanwhile.
    ScrollIn(t, 25, 2);
    t.Print(24, 10, "typed");
    EXPECT_EQ(t.Show(), "");
    t.Resize(25, 80);
    t.Show();
    t.ExpectTerminalShowsScreen();
    EXPECT_TRUE(t.cursor_visible_);
  }
}

// Random edits, scrolls, clears, cursor moves and resizes, rendered at
// random moments: after every render the terminal shows the part of the
// screen that holds the cursor, cell for cell, with the cursor on its cell
// (or, below the minimum size, the one line that says so).
TEST(RendererViewportTest, RandomUpdatesAlwaysShowTheCursorsPartOfTheScreen) {
  std::mt19937 random(20261231);
  auto pick = [&](int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(random);
  };
  for (int round = 0; round < 300; ++round) {
    const int width = pick(0, 1) == 0 ? 80 : 40;
    int rows = pick(3, 30);
    int columns = pick(15, 90);
    TerminalUnderTest t(rows, columns, true, 25, width);
    t.screen_.SetCursorVisible(true);
    for (int step = 0; step < 40; ++step) {
      switch (pick(0, 6)) {
        case 0:
        case 1:
          t.screen_.Put(pick(1, 25), pick(1, width),
                        static_cast<uint8_t>(pick('a', 'z')),
                        pick(0, 5) == 0 ? 0x1E : 7);
          break;
        case 2: {
          int count = pick(1, pick(0, 3) == 0 ? 60 : 3);
          for (int i = 0; i < count; ++i) {
            t.screen_.ScrollUp(1, 24, 7);
            t.screen_.Put(24, pick(1, width), static_cast<uint8_t>(pick('A', 'Z')), 7);
          }
          break;
        }
        case 3:
          t.screen_.SetCursor(pick(1, 25), pick(1, width + 1));
          break;
        case 4:
          if (pick(0, 9) == 0) t.screen_.Fill(1, 25, 1, width, 7);
          if (pick(0, 9) == 0) t.screen_.ScrollUp(3, 10, 7);
          break;
        case 5:
          if (pick(0, 3) == 0) t.Resize(pick(3, 30), pick(15, 90));
          break;
        default:
          break;
      }
      if (pick(0, 2) != 0) continue;
      t.Show();
      if (!t.renderer_.Active()) continue;  // nothing shown yet
      SCOPED_TRACE("round " + std::to_string(round) + " step " +
                   std::to_string(step) + ", terminal " +
                   std::to_string(t.rows_) + "x" + std::to_string(t.columns_));
      if (t.rows_ < TerminalRenderer::kMinRows ||
          t.columns_ < TerminalRenderer::kMinColumns) {
        ASSERT_TRUE(t.RowText(1).starts_with("Terminal too small") ||
                    t.RowText(1).starts_with("Needs"))
            << t.RowText(1);
        continue;
      }
      int cursor_row = std::clamp(t.screen_.CursorRow(), 1, 25);
      int cursor_column = std::clamp(t.screen_.CursorColumn(), 1, width);
      int top = cursor_row - t.Cursor().row;
      int left = cursor_column - t.Cursor().col;
      ASSERT_GE(top, 1);
      ASSERT_GE(left, 1);
      // The view may end above the terminal's last row (rows below the
      // screen's end blank): its top stays where rows above it went into
      // the history, and goes no higher than the cursor needs.
      ASSERT_LE(top, std::max(1, cursor_row));
      ASSERT_LE(left + std::min(t.columns_, width) - 1, width);
      ASSERT_NO_FATAL_FAILURE(t.ExpectTerminalShowsScreen(top, left));
      ASSERT_TRUE(t.cursor_visible_);
    }
  }
}

// Without civis and cnorm, and without Ss, none of those sequences goes
// out, whatever the renderer does: a repaint, a scroll, the too-small line.
TEST(RendererCapabilityTest, NoCursorSequencesWhereTheTerminalLacksThem) {
  TextScreen screen(25, 80);
  screen.RecordScrolledOut(true);
  TerminalCapabilities capabilities;
  capabilities.cursor_shape = false;
  capabilities.cursor_visibility = false;
  TerminalRenderer renderer(25, 80, GlyphSet::Utf8(), capabilities);
  std::string bytes;
  for (int row = 1; row <= 24; ++row) screen.Put(row, 1, 'x', 7);
  screen.SetCursorShape(CursorShape::HalfBlock);
  bytes += renderer.Render(screen, false);
  for (int i = 0; i < 30; ++i) screen.ScrollUp(1, 24, 7);
  screen.SetCursorVisible(false);
  bytes += renderer.Render(screen, false);
  renderer.Resize(4, 80);
  bytes += renderer.Render(screen, false);
  screen.SetCursorVisible(true);
  renderer.Resize(25, 80);
  bytes += renderer.Render(screen, false);
  bytes += renderer.Release();
  EXPECT_EQ(bytes.find("\x1b[?25"), std::string::npos);
  EXPECT_EQ(bytes.find(" q"), std::string::npos);
}

// A 24-row terminal shows rows 1 to 24; row 25 is never drawn, and a glyph
// in the last column does not wrap or scroll.
class SmallTerminalRendererTest : public RendererTest {
 protected:
  SmallTerminalRendererTest() : RendererTest(24, 80) {}
};

TEST_F(SmallTerminalRendererTest, ShowsWhatFitsWithoutSpilling) {
  Print(1, 1, "top");
  Print(24, 71, "last colum");  // up to column 80
  Print(25, 1, "not shown");
  screen_.SetCursor(24, 5);
  screen_.SetCursorVisible(true);
  Show();
  ExpectTerminalShowsScreen();
  EXPECT_EQ(CharAt(1, 1), 't');
  EXPECT_EQ(Cursor().row, 23);
  for (int i = 0; i < 30; ++i) screen_.ScrollUp(1, 24, 7);
  Show();
  ExpectTerminalShowsScreen();
}

}  // namespace
}  // namespace varnhold
