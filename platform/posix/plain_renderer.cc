#include "platform/posix/plain_renderer.h"

#include <algorithm>

namespace varnhold {

PlainRenderer::PlainRenderer(const GlyphSet& glyphs, LineEnd line_end)
    : glyphs_(glyphs), line_end_(line_end) {
  out_.reserve(16 * 1024);
}

void PlainRenderer::Invalidate() { redraw_ = true; }

std::string_view PlainRenderer::Release() {
  out_.clear();
  return out_;
}

std::string_view PlainRenderer::Render(TextScreen& screen, bool bell) {
  out_.clear();
  const bool cleared = screen.TakeCleared();
  screen.TakeScrolls();  // the rows that moved are counted from the record below
  screen.TakeScrolledOut(scrolled_);
  if (redraw_) {
    // Back to where the line began, and draw it all again: after a stop the
    // terminal's line may show anything, after a resize it shows the same.
    if (line_end_ == LineEnd::kNewLine) {
      out_ += '\r';
    } else {
      out_.append(cursor_, '\b');
    }
    shown_.clear();
    cursor_ = 0;
    redraw_ = false;
  }
  if (cleared) {
    // A plain terminal cannot be cleared: the rows start again on a line of
    // their own.
    if (!shown_.empty()) EndLine();
    current_row_ = 1;
  }

  // Rows are numbered from the first one scrolled out since the last
  // render: the current row keeps its number, the cursor's row follows
  // every row that scrolled out.
  const size_t ahead = scrolled_.rows + scrolled_.unkept;
  const int cursor_row = std::clamp(screen.CursorRow(), 1, screen.Rows());
  const size_t current = static_cast<size_t>(current_row_);
  const size_t target = ahead + static_cast<size_t>(cursor_row);
  const size_t cursor_cells =
      static_cast<size_t>(std::clamp(screen.CursorColumn() - 1, 0, screen.Width()));
  if (target > current) {
    FinishLine(RowText(screen, current, 0));
    for (size_t row = current + 1; row < target; ++row) FinishLine(RowText(screen, row, 0));
  } else if (target < current && !shown_.empty()) {
    EndLine();  // the cursor went up: its row is drawn again below
  }
  current_row_ = cursor_row;
  UpdateLine(RowText(screen, target, cursor_cells), cursor_cells);
  if (bell) out_ += '\a';
  return out_;
}

// The cells of a row without its trailing blanks, but as far as the cursor.
std::vector<uint8_t> PlainRenderer::RowText(const TextScreen& screen, size_t index,
                                            size_t cursor_cells) const {
  std::vector<uint8_t> text;
  const size_t width = static_cast<size_t>(screen.Width());
  if (index <= scrolled_.rows) {
    const ScreenCell* row = scrolled_.cells.data() + (index - 1) * width;
    for (size_t i = 0; i < width; ++i) text.push_back(row[i].character);
  } else if (index > scrolled_.rows + scrolled_.unkept) {
    const int row = static_cast<int>(index - scrolled_.rows - scrolled_.unkept);
    for (int column = 1; column <= screen.Width(); ++column) {
      text.push_back(screen.At(row, column).character);
    }
  }
  size_t length = text.size();
  while (length > cursor_cells && text[length - 1] == ' ') --length;
  text.resize(length);
  return text;
}

void PlainRenderer::FinishLine(const std::vector<uint8_t>& text) {
  if (line_end_ == LineEnd::kNewLine) UpdateLine(text, text.size());
  EndLine();
}

void PlainRenderer::EndLine() {
  if (line_end_ == LineEnd::kNewLine) {
    out_ += "\r\n";
  } else {
    StepTo(0);
    out_.append(shown_.size(), ' ');
    out_.append(shown_.size(), '\b');
  }
  shown_.clear();
  cursor_ = 0;
}

// The terminal's line made to show `text` with the cursor `cursor` cells in:
// from the first cell that differs, the rest is written again, and cells
// that the line no longer reaches are blanked.
void PlainRenderer::UpdateLine(const std::vector<uint8_t>& text, size_t cursor) {
  const size_t common = std::min(shown_.size(), text.size());
  size_t first = 0;
  while (first < common && shown_[first] == text[first]) ++first;
  if (first < text.size() || shown_.size() > text.size()) {
    StepTo(first);
    PutCells(text, first, text.size());
    if (shown_.size() > text.size()) {
      const size_t blanks = shown_.size() - text.size();
      out_.append(blanks, ' ');
      cursor_ += blanks;
    }
    shown_ = text;
  }
  StepTo(cursor);
}

// Back by BS, forward by writing again the cells that are already shown.
void PlainRenderer::StepTo(size_t cell) {
  if (cell < cursor_) {
    out_.append(cursor_ - cell, '\b');
    cursor_ = cell;
  } else if (cell > cursor_) {
    const size_t end = std::min(cell, shown_.size());
    PutCells(shown_, cursor_, end);
    if (cell > end) out_.append(cell - end, ' ');
    cursor_ = cell;
  }
}

void PlainRenderer::PutCells(const std::vector<uint8_t>& text, size_t from, size_t to) {
  for (size_t i = from; i < to; ++i) out_ += glyphs_.Glyph(text[i]);
  cursor_ = to;
}

}  // namespace varnhold
