// Fuzz target for the terminal renderer: arbitrary edits of the screen
// (cells, fills, scrolls, the cursor), renders, resizes, releases and
// terminals scrambled behind the renderer's back, with every rendered byte
// fed into a terminal emulator (libvterm). After every render:
//   - every cell the terminal shows holds the glyph of the screen's byte
//     there (as UTF-8 or as its ASCII stand-in), with the colours of its
//     attribute, and cells beyond the screen are blank; a terminal smaller
//     than the screen shows a viewport, some rectangle of the screen's
//     cells, that holds the cursor; one below 20 x 5 says it is too small;
//   - with the screen's cursor visible, the terminal's cursor is visible and
//     on the screen's cursor cell, with its shape;
//   - the terminal's history holds the rows that left the top of the window,
//     in order (checked while nothing but the window has scrolled and the
//     terminal was neither resized nor taken over);
//   - no byte the renderer sent is a control character other than ESC, CR
//     and LF (and the BEL asked for), so no cell can become a control
//     sequence.
// After a release the terminal's cursor is visible with its default shape.
// A terminal without cursor shapes or without cursor hiding is never sent
// them. A plain terminal is sent nothing but text, BS, CR LF and the BEL,
// and its current line shows the row of the screen's cursor, with its
// cursor in the screen's cursor column.
//
// Input: byte 0 chooses the screen (bits 0-1: 3 for one of the program's
// geometries, chosen by bits 5-6; otherwise a small one, 2 to 9 rows and 2
// to 17 columns from byte 1, where every edge case of the diff, the scroll
// and the last column is as near and each check far cheaper), the
// terminal's extra rows and columns (bits 2-4) and UTF-8 or ASCII (bit 7);
// byte 2 what the terminal lacks (bit 0: cursor shapes, bit 1: cursor
// hiding, bit 2: cursor addressing, which makes it a plain terminal shown
// lines of text); then operations, each a code byte and its arguments.
#include <vterm.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_input.h"
#include "platform/posix/glyphs.h"
#include "platform/posix/plain_renderer.h"
#include "platform/posix/renderer.h"
#include "platform/posix/terminal_capabilities.h"
#include "platform/text_screen.h"


namespace varnhold {
namespace {

[[noreturn]] void Fail(const char* what, size_t step) {
  std::fprintf(stderr, "renderer fuzzer, step %zu: %s\n", step, what);
  std::abort();
}

using Input = FuzzInput;

// PC colour bits (1 blue, 2 green, 4 red) to ANSI ones (1 red, 2 green, 4 blue).
int AnsiColour(int pc) { return ((pc & 1) << 2) | (pc & 2) | ((pc & 4) >> 2); }

struct Geometry {
  int rows;
  int width;
};
constexpr Geometry kScreens[4] = {{25, 80}, {25, 40}, {43, 80}, {50, 80}};

class Session {
 public:
  Session(Geometry screen, int terminal_rows, int terminal_columns, bool utf8,
          TerminalCapabilities capabilities)
      : screen_(screen.rows, screen.width),
        glyph_set_(utf8 ? GlyphSet::Utf8() : GlyphSet::Ascii()),
        capabilities_(capabilities),
        renderer_(terminal_rows, terminal_columns, glyph_set_, capabilities_),
        plain_renderer_(glyph_set_, PlainRenderer::LineEnd::kNewLine, terminal_columns),
        plain_(!capabilities.addressable),
        writer_(plain_ ? static_cast<ScreenWriter&>(plain_renderer_) : renderer_),
        utf8_(utf8) {
    for (int byte = 0; byte < 256; ++byte) {
      const uint8_t b = static_cast<uint8_t>(byte);
      glyphs_[byte] = utf8 ? static_cast<uint32_t>(GlyphCodePoint(b)) : static_cast<uint32_t>(AsciiStandIn(b));
      if (glyphs_[byte] == 0) glyphs_[byte] = ' ';
    }
    // As the platform does for a writer that hands every line to the
    // terminal's history.
    screen_.RecordScrolledOut(true);
    Open(terminal_rows, terminal_columns);
  }
  ~Session() { vterm_free(vt_); }

  void Run(Input& in) {
    while (!in.Empty()) {
      ++step_;
      Step(in);
    }
    Render(false);
    Release();
  }

 private:
  void Open(int rows, int columns) {
    if (vt_ != nullptr) vterm_free(vt_);
    rows_ = rows;
    columns_ = columns;
    vt_ = vterm_new(rows, columns);
    vterm_set_utf8(vt_, 1);
    VTermScreen* vscreen = vterm_obtain_screen(vt_);
    callbacks_.sb_pushline = [](int columns, const VTermScreenCell* cells, void* user) {
      auto* self = static_cast<Session*>(user);
      std::u32string line;
      for (int i = 0; i < columns; ++i) line.push_back(cells[i].chars[0] == 0 ? U' ' : cells[i].chars[0]);
      self->history_.push_back(line);
      return 1;
    };
    callbacks_.settermprop = [](VTermProp prop, VTermValue* value, void* user) {
      auto* self = static_cast<Session*>(user);
      if (prop == VTERM_PROP_CURSORVISIBLE) self->cursor_visible_ = value->boolean;
      if (prop == VTERM_PROP_CURSORSHAPE) self->cursor_shape_ = value->number;
      return 1;
    };
    vterm_screen_set_callbacks(vscreen, &callbacks_, this);
    vterm_screen_reset(vscreen, 1);
    cursor_visible_ = true;
    cursor_shape_ = VTERM_PROP_CURSORSHAPE_BLOCK;
  }

  void Feed(std::string_view bytes) { vterm_input_write(vt_, bytes.data(), bytes.size()); }

  void Step(Input& in) {
    const int rows = screen_.Rows();
    const int width = screen_.Width();
    switch (in.Byte() % 12) {
      case 0:
      case 1: {  // a run of cells
        int row = in.In(1, rows);
        int column = in.In(1, width);
        const uint8_t attribute = (in.Byte() & 1) ? 7 : in.Byte();
        for (int n = in.Byte() % 16; n > 0 && !in.Empty(); --n) {
          screen_.Put(row, column, in.Byte(), attribute);
          if (++column > width) {
            column = 1;
            if (++row > rows) row = 1;
          }
        }
        break;
      }
      case 2: {  // a blanked rectangle, or the whole screen
        if (in.Byte() & 1) {
          screen_.Fill(1, rows, 1, width, 7);
          pending_history_.clear();  // a whole-screen clear drops them
        } else {
          const int top = in.In(1, rows);
          const int left = in.In(1, width);
          const int bottom = in.In(top, rows);
          const int right = in.In(left, width);
          screen_.Fill(top, bottom, left, right, (in.Byte() & 1) ? 7 : 0x17);
          if (top == 1 && left == 1 && bottom == rows && right == width) pending_history_.clear();
        }
        break;
      }
      case 3:
      case 4: {  // scrolls: mostly of the window, sometimes of other rows
        const int count = in.In(1, 4);
        int top = 1;
        int bottom = rows - 1;
        if (in.Byte() & 1) {
          top = in.In(1, rows);
          bottom = in.In(top, rows);
        }
        if (top != 1 || bottom != rows - 1) history_exact_ = false;
        for (int i = 0; i < count; ++i) {
          if (history_exact_) pending_history_.push_back(RowGlyphs(1));
          screen_.ScrollUp(top, bottom, 7);
        }
        break;
      }
      case 5:
        screen_.SetCursor(in.In(1, rows), in.In(1, width));
        break;
      case 6:
        screen_.SetCursorVisible(in.Byte() & 1);
        break;
      case 7:
        screen_.SetCursorShape(static_cast<CursorShape>(in.Byte() % 3));
        break;
      case 8:
      case 9:
        Render(in.Byte() & 1);
        break;
      case 10: {  // the terminal resized
        const uint8_t b = in.Byte();
        if (b & 1) {
          // Larger, or (bit 6) smaller than the screen, or below 20 x 5.
          static constexpr int kRowChanges[4] = {0, 1, 3, 11};
          static constexpr int kColumnChanges[8] = {0, 1, 2, 7, 20, 39, 45, 70};
          const int rows_now = (b & 0x40) ? std::max(1, rows - kRowChanges[(b >> 1) & 3])
                                          : std::max(rows + (b >> 1) % 4, 5);
          const int columns_now = (b & 0x40) ? std::max(1, width - kColumnChanges[(b >> 3) & 7])
                                             : std::max(width + (b >> 3) % 8, 20);
          history_exact_ = false;
          // A plain terminal here keeps its width (a row always fits it):
          // its writer's own resizes are tested beside the writer.
          if (!plain_) {
            writer_.Resize(rows_now, columns_now);
            vterm_set_size(vt_, rows_now, columns_now);
            rows_ = rows_now;
            columns_ = columns_now;
          }
        } else if (!plain_) {
          // Stopped and continued: the terminal was used by someone else.
          // (A plain terminal is never told so: the platform invalidates
          // only a writer that changed modes.)
          writer_.Invalidate();
          Scramble(in);
          history_exact_ = false;
        }
        break;
      }
      default:
        history_exact_ = false;
        Release();
        if ((in.Byte() & 1) && !plain_) Scramble(in);
        break;
    }
  }

  // Text, moves, colours and modes written to the terminal by another
  // program: all of it unknown to the renderer.
  void Scramble(Input& in) {
    std::string noise = "\x1b[?7h\x1b[?25h\x1b[1;33;44m\x1b[";
    noise += std::to_string(in.In(1, rows_)) + ";" + std::to_string(in.In(1, columns_)) + "H";
    for (int n = in.Byte() % 24; n > 0; --n) noise.push_back(static_cast<char>(in.In(0x21, 0x7E)));
    noise += "\x1b[5 q";
    Feed(noise);
  }

  ORACLE void Release() {
    const std::string bytes(writer_.Release());
    CheckBytes(bytes, false);
    Feed(bytes);
    if (!bytes.empty() && !cursor_visible_) Fail("the release left the cursor hidden", step_);
  }

  ORACLE void Render(bool bell) {
    const std::string bytes(writer_.Render(screen_, bell));
    CheckBytes(bytes, bell);
    Feed(bytes);
    if (plain_) {
      CheckPlainLine();
    } else if (renderer_.Active()) {
      CheckTerminal();
      CheckHistory();
    }
  }

  // What the terminal's history got, against the rows that scrolled out of
  // the window, once the renderer has taken the terminal over.
  ORACLE void CheckHistory() {
    if (!tracking_) {
      tracking_ = true;
      pending_history_.clear();
      history_.clear();
      return;
    }
    expected_history_.insert(expected_history_.end(), pending_history_.begin(), pending_history_.end());
    pending_history_.clear();
    if (!history_exact_ || rows_ < screen_.Rows() || columns_ < screen_.Width()) return;
    if (history_.size() != expected_history_.size()) {
      std::fprintf(stderr, "history of %zu lines, expected %zu\n", history_.size(), expected_history_.size());
      Fail("the terminal's history is not the rows that left the window", step_);
    }
    for (size_t i = 0; i < history_.size(); ++i) {
      if (history_[i].substr(0, expected_history_[i].size()) != expected_history_[i]) {
        std::fprintf(stderr, "history line %zu differs\n", i);
        Fail("the terminal's history is not the rows that left the window", step_);
      }
    }
  }

  std::u32string RowGlyphs(int row) const {
    std::u32string line;
    for (int column = 1; column <= screen_.Width(); ++column) line.push_back(glyphs_[screen_.At(row, column).character]);
    return line;
  }

  // A plain terminal: its current line shows the row of the screen's cursor,
  // with the terminal's cursor in the same column; on a terminal the row
  // does not fit (the line never takes the terminal's last column), the
  // part of the row from some cell on, the cursor inside it.
  ORACLE void CheckPlainLine() {
    VTermPos cursor;
    vterm_state_get_cursorpos(vterm_obtain_state(vt_), &cursor);
    const int row = std::clamp(screen_.CursorRow(), 1, screen_.Rows());
    const int screen_column = std::clamp(screen_.CursorColumn(), 1, screen_.Width());
    const int offset = screen_column - (cursor.col + 1);  // cells before the line's part
    if (offset < 0 || (offset > 0 && columns_ > screen_.Width())) {
      std::fprintf(stderr, "cursor in column %d, the screen's in %d\n", cursor.col + 1, screen_.CursorColumn());
      Fail("the plain line's cursor", step_);
    }
    const bool limited = offset > 0 || columns_ <= screen_.Width();
    for (int column = 1; column <= columns_; ++column) {
      VTermScreenCell cell{};
      vterm_screen_get_cell(vterm_obtain_screen(vt_), VTermPos{cursor.row, column - 1}, &cell);
      const uint32_t shown = cell.chars[0] == 0 ? ' ' : cell.chars[0];
      const int cell_column = column + offset;
      const bool in_part = cell_column <= screen_.Width() && !(limited && column == columns_);
      const uint32_t expected = in_part ? glyphs_[screen_.At(row, cell_column).character] : ' ';
      if (shown != expected) {
        std::fprintf(stderr, "column %d: U+%04X, expected U+%04X\n", column, shown, expected);
        Fail("the plain line is not the cursor's row", step_);
      }
    }
  }

  ORACLE void CheckBytes(std::string_view bytes, bool bell) const {
    for (size_t i = 0; i < bytes.size(); ++i) {
      const uint8_t c = static_cast<uint8_t>(bytes[i]);
      // The renderer's own controls: ESC sequences, CR LF and LF to scroll
      // the terminal, BS on a plain one, and the BEL asked for.
      const bool allowed = (c == 0x1B && !plain_) || (c == 0x07 && bell && i + 1 == bytes.size()) ||
                           (c >= 0x20 && c != 0x7F) || c == '\r' || c == '\n' || (plain_ && c == '\b');
      if (!allowed) Fail(plain_ ? "a byte other than text, BS and line ends sent as plain" : "a control character sent",
                         step_);
      if (!utf8_ && c >= 0x80) Fail("a byte beyond ASCII sent to an ASCII terminal", step_);
    }
    if (!capabilities_.cursor_visibility && bytes.find("\x1b[?25") != std::string_view::npos) {
      Fail("cursor hiding sent to a terminal without it", step_);
    }
    if (!capabilities_.cursor_shape) {
      // ESC [ digits SP q
      for (size_t at = bytes.find("\x1b["); at != std::string_view::npos; at = bytes.find("\x1b[", at + 1)) {
        size_t end = at + 2;
        while (end < bytes.size() && bytes[end] >= '0' && bytes[end] <= '9') ++end;
        if (bytes.substr(end, 2) == " q") Fail("a cursor shape sent to a terminal without shapes", step_);
      }
    }
  }

  ORACLE void CheckTerminal() {
    VTermScreen* vscreen = vterm_obtain_screen(vt_);
    VTermState* state = vterm_obtain_state(vt_);
    const int rows = screen_.Rows();
    const int width = screen_.Width();
    shown_.resize(static_cast<size_t>(rows_ * columns_));
    for (int row = 0; row < rows_; ++row) {
      for (int column = 0; column < columns_; ++column) {
        VTermScreenCell& cell = shown_[static_cast<size_t>(row * columns_ + column)];
        vterm_screen_get_cell(vscreen, VTermPos{row, column}, &cell);
        if (cell.chars[0] == 0) cell.chars[0] = ' ';
      }
    }
    auto shown_at = [&](int row, int column) -> const VTermScreenCell& {
      return shown_[static_cast<size_t>((row - 1) * columns_ + (column - 1))];
    };
    if (rows_ < 5 || columns_ < 20) {
      // One line asks for a larger terminal.
      std::string first;
      for (int column = 1; column <= columns_; ++column) first.push_back(static_cast<char>(shown_at(1, column).chars[0]));
      if (first.rfind("Terminal too small", 0) != 0 && first.rfind("Needs 20x5", 0) != 0 &&
          std::string("Needs 20x5").rfind(first.substr(0, first.find_last_not_of(' ') + 1), 0) != 0) {
        Fail("a terminal below 20 x 5 does not say it is too small", step_);
      }
      return;
    }
    // The viewport: the screen's cells from (top, left), holding the cursor.
    // A sparse screen may match at several places; one of them must be
    // right in every cell, colours included, and in the cursor.
    const int cursor_row = std::clamp(screen_.CursorRow(), 1, rows);
    const int cursor_column = std::clamp(screen_.CursorColumn(), 1, width);
    const int view_columns = std::min(columns_, width);
    for (int row = 1; row <= rows_; ++row) {
      for (int column = 1; column <= columns_; ++column) {
        if ((row > rows || column > view_columns) && shown_at(row, column).chars[0] != ' ') {
          Fail("a cell beyond the screen is not blank", step_);
        }
      }
    }
    VTermPos cursor;
    vterm_state_get_cursorpos(state, &cursor);
    // A viewport whose top stays where rows above it went into the history
    // may end above the terminal's last row: the rows below it are blank.
    auto matches = [&](int top, int left) {
      const int view_rows = std::min(rows_, rows - top + 1);
      for (int row = view_rows + 1; row <= rows_; ++row) {
        for (int column = 1; column <= columns_; ++column) {
          if (shown_at(row, column).chars[0] != ' ') return false;
        }
      }
      for (int row = 1; row <= view_rows; ++row) {
        for (int column = 1; column <= view_columns; ++column) {
          const ScreenCell& expected = screen_.At(top + row - 1, left + column - 1);
          const VTermScreenCell& cell = shown_at(row, column);
          if (cell.chars[0] != glyphs_[expected.character] || !ColoursRight(cell, expected.attribute)) return false;
        }
      }
      return !screen_.CursorVisible() ||
             (cursor.row + top == screen_.CursorRow() && cursor.col + left == screen_.CursorColumn());
    };
    bool found = false;
    for (int t = std::max(1, cursor_row - rows_ + 1); t <= cursor_row && !found; ++t) {
      for (int l = std::max(1, cursor_column - view_columns + 1);
           l <= std::min(cursor_column, width - view_columns + 1) && !found; ++l) {
        found = matches(t, l);
      }
    }
    if (!found) {
      std::fprintf(stderr, "terminal %dx%d, screen %dx%d, cursor %d,%d, terminal's cursor %d,%d\n", rows_, columns_,
                   rows, width, screen_.CursorRow(), screen_.CursorColumn(), cursor.row + 1, cursor.col + 1);
      if (rows_ >= rows && columns_ >= width) {
        // The whole screen is shown: say which cell is wrong.
        for (int row = 1; row <= rows; ++row) {
          for (int column = 1; column <= width; ++column) {
            const ScreenCell& expected = screen_.At(row, column);
            const VTermScreenCell& cell = shown_at(row, column);
            if (cell.chars[0] != glyphs_[expected.character]) {
              std::fprintf(stderr, "row %d column %d: U+%04X, expected byte %02X\n", row, column, cell.chars[0],
                           expected.character);
              Fail("a cell does not show its glyph", step_);
            }
            if (!ColoursRight(cell, expected.attribute)) {
              std::fprintf(stderr, "row %d column %d: attribute %02X\n", row, column, expected.attribute);
              Fail("a cell's colours", step_);
            }
          }
        }
        Fail("the cursor is not where the screen says", step_);
      }
      Fail("no viewport holding the cursor shows the screen and its cursor", step_);
    }
    if (!screen_.CursorVisible()) return;
    if (!cursor_visible_) Fail("the cursor is hidden", step_);
    const int shape = screen_.Shape() == CursorShape::Underline   ? VTERM_PROP_CURSORSHAPE_UNDERLINE
                      : screen_.Shape() == CursorShape::HalfBlock ? VTERM_PROP_CURSORSHAPE_BLOCK
                                                                  : -1;
    if (capabilities_.cursor_shape && shape >= 0 && cursor_shape_ != shape) Fail("the cursor's shape", step_);
  }

  // Attribute 7 is the terminal's own colours, 0x70 reverse video; others
  // are the ANSI colours of their foreground (bright from 8) and background.
  static bool ColoursRight(const VTermScreenCell& cell, uint8_t attribute) {
    if (attribute == 7) {
      return !cell.attrs.reverse && VTERM_COLOR_IS_DEFAULT_FG(&cell.fg) && VTERM_COLOR_IS_DEFAULT_BG(&cell.bg);
    }
    if (attribute == 0x70) {
      return cell.attrs.reverse && VTERM_COLOR_IS_DEFAULT_FG(&cell.fg) && VTERM_COLOR_IS_DEFAULT_BG(&cell.bg);
    }
    const int foreground = attribute & 0x0F;
    const int background = (attribute >> 4) & 7;
    const int fg_index = AnsiColour(foreground & 7) + (foreground & 8);
    return !cell.attrs.reverse && VTERM_COLOR_IS_INDEXED(&cell.fg) && cell.fg.indexed.idx == fg_index &&
           (background == 0 ? VTERM_COLOR_IS_DEFAULT_BG(&cell.bg)
                            : VTERM_COLOR_IS_INDEXED(&cell.bg) && cell.bg.indexed.idx == AnsiColour(background));
  }


  TextScreen screen_;
  GlyphSet glyph_set_;
  TerminalCapabilities capabilities_;
  TerminalRenderer renderer_;
  PlainRenderer plain_renderer_;
  // A terminal that cannot address the cursor gets plain lines; it is made
  // wider than the screen, so that no line wraps.
  bool plain_;
  ScreenWriter& writer_;
  bool utf8_;
  uint32_t glyphs_[256];  // what each byte shows as on this terminal
  VTerm* vt_ = nullptr;
  VTermScreenCallbacks callbacks_{};
  int rows_ = 0;
  int columns_ = 0;
  bool cursor_visible_ = true;
  int cursor_shape_ = 0;
  size_t step_ = 0;
  std::vector<VTermScreenCell> shown_;  // the terminal's cells, read once per check
  // The history: lines the terminal pushed, and the rows that left the top
  // of the window (pending until the render that sends them).
  std::vector<std::u32string> history_;
  std::vector<std::u32string> expected_history_;
  std::vector<std::u32string> pending_history_;
  bool history_exact_ = true;
  bool tracking_ = false;
};

}  // namespace
}  // namespace varnhold

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace varnhold;
  if (size < 3) return 0;
  const Geometry screen = (data[0] & 3) == 3 ? kScreens[(data[0] >> 5) & 3]
                                             : Geometry{2 + (data[1] & 7), 2 + (data[1] >> 4)};
  const int extra_rows = (data[0] >> 2) & 1;
  const int extra_columns = ((data[0] >> 3) & 3) * 3;
  TerminalCapabilities capabilities;
  capabilities.cursor_shape = (data[2] & 1) == 0;
  capabilities.cursor_visibility = (data[2] & 2) == 0;
  capabilities.addressable = (data[2] & 4) == 0;
  Input in(data + 3, size - 3);
  // An addressable terminal starts at 20 x 5 at least: below that it only
  // says it is too small (resizes reach that and smaller ones).
  const int columns = capabilities.addressable ? std::max(screen.width + extra_columns, 20) : screen.width + 1;
  const int rows = capabilities.addressable ? std::max(screen.rows + extra_rows, 5) : screen.rows + extra_rows;
  Session session(screen, rows, columns, (data[0] & 0x80) == 0, capabilities);
  session.Run(in);
  return 0;
}
