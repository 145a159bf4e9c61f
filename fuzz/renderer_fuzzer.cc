// Fuzz target for the terminal renderer: arbitrary edits of the screen
// (cells, fills, scrolls, the cursor), renders, resizes, releases and
// terminals scrambled behind the renderer's back, with every rendered byte
// fed into a terminal emulator (libvterm). After every render:
//   - every cell the terminal shows holds the glyph of the screen's byte
//     there (as UTF-8 or as its ASCII stand-in), with the colours of its
//     attribute, and cells beyond the screen are blank;
//   - with the screen's cursor visible, the terminal's cursor is visible and
//     on the screen's cursor cell, with its shape;
//   - no byte the renderer sent is a control character other than ESC
//     (and the BEL asked for), so no cell can become a control sequence.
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

#include "platform/posix/glyphs.h"
#include "platform/posix/plain_renderer.h"
#include "platform/posix/renderer.h"
#include "platform/posix/terminal_capabilities.h"
#include "platform/text_screen.h"

// The oracle's own loops carry no coverage counters or comparison traces:
// they would slow every run and guide the fuzzer by the checker's branches
// rather than the renderer's.
#define ORACLE __attribute__((no_sanitize("coverage"), noinline))

namespace varnhold {
namespace {

[[noreturn]] void Fail(const char* what, size_t step) {
  std::fprintf(stderr, "renderer fuzzer, step %zu: %s\n", step, what);
  std::abort();
}

class Input {
 public:
  Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool Empty() const { return at_ >= size_; }
  uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
  int In(int low, int high) { return low + Byte() % (high - low + 1); }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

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
        plain_renderer_(glyph_set_, PlainRenderer::LineEnd::kNewLine),
        plain_(!capabilities.addressable),
        writer_(plain_ ? static_cast<ScreenWriter&>(plain_renderer_) : renderer_),
        utf8_(utf8) {
    for (int byte = 0; byte < 256; ++byte) {
      const uint8_t b = static_cast<uint8_t>(byte);
      glyphs_[byte] = utf8 ? static_cast<uint32_t>(GlyphCodePoint(b)) : static_cast<uint32_t>(AsciiStandIn(b));
      if (glyphs_[byte] == 0) glyphs_[byte] = ' ';
    }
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
        } else {
          const int top = in.In(1, rows);
          const int left = in.In(1, width);
          screen_.Fill(top, in.In(top, rows), left, in.In(left, width), (in.Byte() & 1) ? 7 : 0x17);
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
        for (int i = 0; i < count; ++i) screen_.ScrollUp(top, bottom, 7);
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
          const int rows_now = rows + (b >> 1) % 4;
          const int columns_now = width + (b >> 3) % 8;
          writer_.Resize(rows_now, columns_now);
          if (!plain_) {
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
        }
        break;
      }
      default:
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
    }
  }

  // A plain terminal: its current line shows the row of the screen's cursor,
  // with the terminal's cursor in the same column.
  ORACLE void CheckPlainLine() {
    VTermPos cursor;
    vterm_state_get_cursorpos(vterm_obtain_state(vt_), &cursor);
    const int row = std::clamp(screen_.CursorRow(), 1, screen_.Rows());
    for (int column = 1; column <= columns_; ++column) {
      VTermScreenCell cell{};
      vterm_screen_get_cell(vterm_obtain_screen(vt_), VTermPos{cursor.row, column - 1}, &cell);
      const uint32_t shown = cell.chars[0] == 0 ? ' ' : cell.chars[0];
      const uint32_t expected = column <= screen_.Width() ? glyphs_[screen_.At(row, column).character] : ' ';
      if (shown != expected) {
        std::fprintf(stderr, "column %d: U+%04X, expected U+%04X\n", column, shown, expected);
        Fail("the plain line is not the cursor's row", step_);
      }
    }
    if (cursor.col + 1 != std::clamp(screen_.CursorColumn(), 1, screen_.Width())) {
      std::fprintf(stderr, "cursor in column %d, the screen's in %d\n", cursor.col + 1, screen_.CursorColumn());
      Fail("the plain line's cursor", step_);
    }
  }

  ORACLE void CheckBytes(std::string_view bytes, bool bell) const {
    for (size_t i = 0; i < bytes.size(); ++i) {
      const uint8_t c = static_cast<uint8_t>(bytes[i]);
      const bool allowed = (c == 0x1B && !plain_) || (c == 0x07 && bell && i + 1 == bytes.size()) ||
                           (c >= 0x20 && c != 0x7F) || (plain_ && (c == '\b' || c == '\r' || c == '\n'));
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
    for (int row = 1; row <= rows_; ++row) {
      for (int column = 1; column <= columns_; ++column) {
        VTermScreenCell cell{};
        vterm_screen_get_cell(vscreen, VTermPos{row - 1, column - 1}, &cell);
        const uint32_t shown = cell.chars[0] == 0 ? ' ' : cell.chars[0];
        if (row > screen_.Rows() || column > screen_.Width()) {
          if (shown != ' ') Fail("a cell beyond the screen is not blank", step_);
          continue;
        }
        const ScreenCell& expected = screen_.At(row, column);
        const uint32_t glyph = glyphs_[expected.character];
        if (shown != glyph) {
          std::fprintf(stderr, "row %d column %d: U+%04X, expected byte %02X\n", row, column, shown,
                       expected.character);
          Fail("a cell does not show its glyph", step_);
        }
        CheckColours(cell, expected.attribute, row, column);
      }
    }
    if (!screen_.CursorVisible()) return;
    VTermPos cursor;
    vterm_state_get_cursorpos(state, &cursor);
    if (!cursor_visible_) Fail("the cursor is hidden", step_);
    if (cursor.row + 1 != screen_.CursorRow() || cursor.col + 1 != screen_.CursorColumn()) {
      std::fprintf(stderr, "cursor at %d,%d, screen's at %d,%d\n", cursor.row + 1, cursor.col + 1,
                   screen_.CursorRow(), screen_.CursorColumn());
      Fail("the cursor is not where the screen says", step_);
    }
    const int shape = screen_.Shape() == CursorShape::Underline   ? VTERM_PROP_CURSORSHAPE_UNDERLINE
                      : screen_.Shape() == CursorShape::HalfBlock ? VTERM_PROP_CURSORSHAPE_BLOCK
                                                                  : -1;
    if (capabilities_.cursor_shape && shape >= 0 && cursor_shape_ != shape) Fail("the cursor's shape", step_);
  }

  // Attribute 7 is the terminal's own colours, 0x70 reverse video; others
  // are the ANSI colours of their foreground (bright from 8) and background.
  ORACLE void CheckColours(const VTermScreenCell& cell, uint8_t attribute, int row, int column) const {
    bool right;
    if (attribute == 7) {
      right = !cell.attrs.reverse && VTERM_COLOR_IS_DEFAULT_FG(&cell.fg) && VTERM_COLOR_IS_DEFAULT_BG(&cell.bg);
    } else if (attribute == 0x70) {
      right = cell.attrs.reverse && VTERM_COLOR_IS_DEFAULT_FG(&cell.fg) && VTERM_COLOR_IS_DEFAULT_BG(&cell.bg);
    } else {
      const int foreground = attribute & 0x0F;
      const int background = (attribute >> 4) & 7;
      const int fg_index = AnsiColour(foreground & 7) + (foreground & 8);
      right = !cell.attrs.reverse && VTERM_COLOR_IS_INDEXED(&cell.fg) && cell.fg.indexed.idx == fg_index &&
              (background == 0 ? VTERM_COLOR_IS_DEFAULT_BG(&cell.bg)
                               : VTERM_COLOR_IS_INDEXED(&cell.bg) && cell.bg.indexed.idx == AnsiColour(background));
    }
    if (!right) {
      std::fprintf(stderr, "row %d column %d: attribute %02X\n", row, column, attribute);
      Fail("a cell's colours", step_);
    }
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
  const int columns = screen.width + (capabilities.addressable ? extra_columns : 1);
  Session session(screen, screen.rows + extra_rows, columns, (data[0] & 0x80) == 0, capabilities);
  session.Run(in);
  return 0;
}
