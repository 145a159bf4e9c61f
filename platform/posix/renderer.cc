#include "platform/posix/renderer.h"

#include <algorithm>

#include "platform/posix/glyphs.h"

namespace varnhold {

namespace {

constexpr ScreenCell kBlank{' ', 7};

// PC colour numbers (blue is 1, red 4) to ANSI ones (red is 1, blue 4).
constexpr int kAnsiColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

bool HasContent(const TextScreen& screen) {
  for (const ScreenCell& cell : screen.Cells()) {
    if (!(cell == kBlank)) return true;
  }
  return false;
}

int ShapeNumber(CursorShape shape) {
  switch (shape) {
    case CursorShape::Underline:
      return 4;
    case CursorShape::HalfBlock:
      return 2;
    case CursorShape::StartUp:
      break;
  }
  return 0;
}

}  // namespace

TerminalRenderer::TerminalRenderer(int terminal_rows, int terminal_columns,
                                   const GlyphSet& glyphs,
                                   const TerminalCapabilities& capabilities)
    : rows_(std::max(terminal_rows, 1)),
      columns_(std::max(terminal_columns, 1)),
      glyphs_(glyphs),
      capabilities_(capabilities),
      shadow_(static_cast<size_t>(rows_ * columns_), kBlank) {
  body_.reserve(64 * 1024);
  out_.reserve(64 * 1024);
  // Save the cursor, drop the scroll region (which homes it), restore it.
  reset_modes_ = "\x1b" "7\x1b[r\x1b" "8\x1b[0m\x1b[?7h";
  if (capabilities_.cursor_shape) reset_modes_ += "\x1b[0 q";
  if (capabilities_.cursor_visibility) reset_modes_ += "\x1b[?25h";
}

void TerminalRenderer::Invalidate() {
  repaint_ = true;
  cursor_row_ = cursor_column_ = kUnknown;
  cursor_visible_ = Known::kUnknown;
  shape_known_ = false;
  attribute_known_ = false;
}

void TerminalRenderer::Resize(int terminal_rows, int terminal_columns) {
  rows_ = std::max(terminal_rows, 1);
  columns_ = std::max(terminal_columns, 1);
  shadow_.assign(static_cast<size_t>(rows_ * columns_), kBlank);
  Invalidate();
}

std::string_view TerminalRenderer::Render(TextScreen& screen, bool bell) {
  body_.clear();
  out_.clear();
  moved_ = false;
  bool cleared = screen.TakeCleared();
  ScrollRecord scrolls = screen.TakeScrolls();

  if (!active_) {
    if (!cleared && !HasContent(screen)) {
      if (bell) out_.push_back('\a');
      return out_;
    }
    active_ = true;
    Invalidate();
  }
  if (repaint_) {
    TakeOver();
    ClearTerminal();
  } else if (cleared) {
    ClearTerminal();
  } else if (scrolls.count > 0 && !scrolls.lost) {
    ScrollTerminal(scrolls);
  }
  DrawDifferences(screen);

  // The cursor is hidden while anything is printed away from it.
  bool hide =
      (moved_ || !screen.CursorVisible()) && cursor_visible_ != Known::kNo;
  if (hide) {
    if (capabilities_.cursor_visibility) out_ += "\x1b[?25l";
    cursor_visible_ = Known::kNo;
  }
  out_ += body_;
  PlaceCursor(screen);
  if (bell) out_.push_back('\a');
  return out_;
}

std::string_view TerminalRenderer::Release() {
  out_.clear();
  if (!active_) return out_;
  body_.clear();
  if (!attribute_known_ || attribute_ != 7) SetAttribute(7);
  out_ += body_;
  out_ += "\x1b[?7h";
  if (capabilities_.cursor_visibility && cursor_visible_ != Known::kYes) out_ += "\x1b[?25h";
  if (capabilities_.cursor_shape && (!shape_known_ || shape_ != CursorShape::StartUp)) {
    out_ += "\x1b[0 q";
  }
  active_ = false;
  Invalidate();
  return out_;
}

// Auto-wrap off: a glyph in the last column must not wrap or scroll.
void TerminalRenderer::TakeOver() { body_ += "\x1b[?7l"; }

void TerminalRenderer::ClearTerminal() {
  // The clear takes the current background, so the colours go first.
  if (!attribute_known_ || attribute_ != 7) SetAttribute(7);
  body_ += "\x1b[H\x1b[2J";
  std::fill(shadow_.begin(), shadow_.end(), kBlank);
  cursor_row_ = cursor_column_ = 1;
  repaint_ = false;
  moved_ = true;
}

void TerminalRenderer::ScrollTerminal(const ScrollRecord& scrolls) {
  int top = scrolls.top;
  int bottom = std::min(scrolls.bottom, rows_);
  int height = bottom - top + 1;
  // A scroll of the whole region or more, or of rows not shown, is no
  // cheaper than drawing the cells again.
  if (top < 1 || height < 2 || scrolls.count >= height) return;
  if (!attribute_known_ || attribute_ != 7) SetAttribute(7);
  body_ += "\x1b[";
  AppendNumber(top);
  body_ += ';';
  AppendNumber(bottom);
  body_ += 'r';
  body_ += "\x1b[";
  AppendNumber(bottom);
  body_ += 'H';
  for (int i = 0; i < scrolls.count; ++i)
    body_ +=
        "\x1b"
        "D";
  body_ += "\x1b[r";  // also homes the cursor
  cursor_row_ = cursor_column_ = 1;
  moved_ = true;

  auto first = shadow_.begin() + (top - 1) * columns_;
  auto last = shadow_.begin() + bottom * columns_;
  std::rotate(first, first + scrolls.count * columns_, last);
  std::fill(last - scrolls.count * columns_, last, kBlank);
}

void TerminalRenderer::DrawDifferences(const TextScreen& screen) {
  int rows = std::min(rows_, screen.Rows());
  int columns = std::min(columns_, screen.Width());
  for (int row = 1; row <= rows; ++row) {
    for (int column = 1; column <= columns; ++column) {
      const ScreenCell& cell = screen.At(row, column);
      ScreenCell& shown = Shadow(row, column);
      if (cell == shown) continue;
      MoveTo(row, column, screen);
      SetAttribute(cell.attribute);
      PutGlyph(cell.character);
      shown = cell;
    }
  }
}

void TerminalRenderer::PlaceCursor(const TextScreen& screen) {
  if (!screen.CursorVisible()) return;
  int rows = std::min(rows_, screen.Rows());
  int columns = std::min(columns_, screen.Width());
  body_.clear();
  MoveTo(std::clamp(screen.CursorRow(), 1, rows),
         std::clamp(screen.CursorColumn(), 1, columns), screen);
  if (capabilities_.cursor_shape && (!shape_known_ || shape_ != screen.Shape())) {
    body_ += "\x1b[";
    AppendNumber(ShapeNumber(screen.Shape()));
    body_ += " q";
    shape_known_ = true;
    shape_ = screen.Shape();
  }
  if (cursor_visible_ != Known::kYes) {
    if (capabilities_.cursor_visibility) body_ += "\x1b[?25h";
    cursor_visible_ = Known::kYes;
  }
  out_ += body_;
}

// The cheapest way there: nothing, rewriting a few cells that are already
// right (the cursor steps over them), a move along the row, or a jump.
void TerminalRenderer::MoveTo(int row, int column, const TextScreen& screen) {
  if (cursor_row_ == row && cursor_column_ == column) return;
  if (cursor_row_ == row && cursor_column_ != kUnknown) {
    int distance = column - cursor_column_;
    if (distance > 0 && distance <= 4) {
      size_t cost = 0;
      bool same_colours = true;
      for (int c = cursor_column_; c < column; ++c) {
        const ScreenCell& cell = screen.At(row, c);
        cost += GlyphLength(cell.character);
        same_colours =
            same_colours && attribute_known_ && cell.attribute == attribute_;
      }
      if (same_colours && cost <= 4) {
        for (int c = cursor_column_; c < column; ++c) {
          PutGlyph(screen.At(row, c).character);
        }
        return;
      }
    }
    moved_ = true;
    body_ += "\x1b[";
    if (distance != 1 && distance != -1)
      AppendNumber(distance > 0 ? distance : -distance);
    body_ += distance > 0 ? 'C' : 'D';
    cursor_column_ = column;
    return;
  }
  moved_ = true;
  body_ += "\x1b[";
  if (row != 1 || column != 1) AppendNumber(row);
  if (column != 1) {
    body_ += ';';
    AppendNumber(column);
  }
  body_ += 'H';
  cursor_row_ = row;
  cursor_column_ = column;
}

void TerminalRenderer::SetAttribute(uint8_t attribute) {
  if (attribute_known_ && attribute_ == attribute) return;
  attribute_known_ = true;
  attribute_ = attribute;
  if (attribute == 7) {
    body_ += "\x1b[0m";
    return;
  }
  if (attribute == 0x70) {  // black on light grey: the reverse of normal
    body_ += "\x1b[0;7m";
    return;
  }
  int foreground = attribute & 0x0F;
  int background = (attribute >> 4) & 0x07;
  body_ += "\x1b[0;";
  AppendNumber(foreground < 8 ? 30 + kAnsiColour[foreground]
                              : 90 + kAnsiColour[foreground - 8]);
  if (background != 0) {
    body_ += ';';
    AppendNumber(40 + kAnsiColour[background]);
  }
  body_ += 'm';
}

void TerminalRenderer::PutGlyph(uint8_t character) {
  body_ += glyphs_.Glyph(character);
  // In the last column the cursor stays put or waits to wrap, depending on
  // the terminal: its place is then unknown.
  if (cursor_column_ == kUnknown || cursor_column_ >= columns_) {
    cursor_row_ = cursor_column_ = kUnknown;
  } else {
    ++cursor_column_;
  }
}

size_t TerminalRenderer::GlyphLength(uint8_t character) const {
  return glyphs_.Glyph(character).size();
}

void TerminalRenderer::AppendNumber(int value) {
  char digits[12];
  int count = 0;
  do {
    digits[count++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value > 0);
  while (count > 0) body_ += digits[--count];
}

}  // namespace varnhold
