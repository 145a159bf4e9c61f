#include "platform/posix/renderer.h"

#include <gtest/gtest.h>
#include <vterm.h>

#include <string>

#include "platform/posix/glyphs.h"

namespace varnhold {
namespace {

// A screen, a renderer and a terminal emulator that its bytes go into.
class RendererTest : public ::testing::Test {
 protected:
  explicit RendererTest(int terminal_rows = 25, int terminal_columns = 80,
                        bool utf8 = true)
      : screen_(25, 80),
        renderer_(terminal_rows, terminal_columns,
                  utf8 ? GlyphSet::Utf8() : GlyphSet::Ascii()),
        rows_(terminal_rows),
        columns_(terminal_columns) {
    vt_ = vterm_new(terminal_rows, terminal_columns);
    vterm_set_utf8(vt_, 1);
    VTermScreen* vscreen = vterm_obtain_screen(vt_);
    callbacks_.settermprop = [](VTermProp prop, VTermValue* value, void* user) {
      auto* self = static_cast<RendererTest*>(user);
      if (prop == VTERM_PROP_CURSORVISIBLE)
        self->cursor_visible_ = value->boolean;
      if (prop == VTERM_PROP_CURSORSHAPE) self->cursor_shape_ = value->number;
      return 1;
    };
    vterm_screen_set_callbacks(vscreen, &callbacks_, this);
    vterm_screen_reset(vscreen, 1);
  }
  ~RendererTest() override { vterm_free(vt_); }

  std::string Show(bool bell = false) {
    std::string bytes(renderer_.Render(screen_, bell));
    Feed(bytes);
    return bytes;
  }
  void Feed(std::string_view bytes) {
    vterm_input_write(vt_, bytes.data(), bytes.size());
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
  VTermPos Cursor() {
    VTermPos pos;
    vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
    return pos;
  }

  // Every cell the terminal shows equals the screen's glyph.
  void ExpectTerminalShowsScreen() {
    for (int row = 1; row <= rows_; ++row) {
      for (int column = 1; column <= columns_; ++column) {
        uint8_t byte = screen_.At(row, column).character;
        ASSERT_EQ(CharAt(row, column), GlyphCodePoint(byte))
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

TEST_F(RendererTest, WindowScrollIsSentAsAScrollOfItsRows) {
  for (int row = 1; row <= 24; ++row)
    Print(row, 1, "line " + std::to_string(row));
  Print(25, 1, "bottom row");
  Show();
  screen_.ScrollUp(1, 24, 7);
  Print(24, 1, "line 25");
  std::string bytes = Show();
  EXPECT_NE(bytes.find("\x1b[1;24r"), std::string::npos);
  EXPECT_NE(bytes.find("\x1b[r"), std::string::npos);  // no region left behind
  EXPECT_LT(bytes.size(), 50u) << bytes;
  ExpectTerminalShowsScreen();
  EXPECT_EQ(CharAt(25, 1), 'b');
}

TEST_F(RendererTest, SeveralScrollsGoOutAsOneRegionWithSeveralIndexes) {
  for (int row = 1; row <= 24; ++row)
    Print(row, 1, "line " + std::to_string(row));
  Show();
  for (int i = 0; i < 3; ++i) screen_.ScrollUp(1, 24, 7);
  std::string bytes = Show();
  size_t indexes = 0;
  for (size_t at = bytes.find("\x1b"
                              "D");
       at != std::string::npos; at = bytes.find("\x1b"
                                                "D",
                                                at + 1)) {
    ++indexes;
  }
  EXPECT_EQ(indexes, 3u);
  ExpectTerminalShowsScreen();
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
  Print(14, 1, " 1 ) Enter transaction amount (0 to end): ");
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

TEST_F(RendererTest, PrintingAwayFromTheCursorHidesItAndShowsItAfter) {
  Print(1, 1, "x");
  screen_.SetCursor(5, 10);
  screen_.SetCursorVisible(true);
  Show();
  EXPECT_TRUE(cursor_visible_);
  Print(20, 1, "far away");
  std::string bytes = Show();
  EXPECT_EQ(bytes.substr(0, 6), "\x1b[?25l");
  EXPECT_EQ(bytes.substr(bytes.size() - 6), "\x1b[?25h");
  EXPECT_TRUE(cursor_visible_);
  EXPECT_EQ(Cursor().row, 4);
  EXPECT_EQ(Cursor().col, 9);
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
  screen_.SetCursor(25, 5);
  screen_.SetCursorVisible(true);
  Show();
  ExpectTerminalShowsScreen();
  EXPECT_EQ(CharAt(1, 1), 't');
  EXPECT_EQ(Cursor().row, 23);  // clamped to the last row shown
  for (int i = 0; i < 30; ++i) screen_.ScrollUp(1, 24, 7);
  Show();
  ExpectTerminalShowsScreen();
}

}  // namespace
}  // namespace varnhold
