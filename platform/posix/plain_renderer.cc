#include "platform/posix/plain_renderer.h"

#include <algorithm>

namespace varnhold {

PlainRenderer::PlainRenderer(const GlyphSet& glyphs, LineEnd line_end, int terminal_columns)
    : glyphs_(glyphs), line_end_(line_end) {
  out_.reserve(16 * 1024);
  Resize(0, terminal_columns);
}

void PlainRenderer::Resize(int, int terminal_columns) {
  terminal_columns_ = terminal_columns;
  UpdateLimit();
  redraw_ = true;
}

void PlainRenderer::SetLineStart(size_t column) {
  if (line_end_ != LineEnd::kTakeBack || column == line_start_) return;
  line_start_ = column;
  UpdateLimit();
}

// The cells that fit between where the line starts on the terminal and its
// last column, that column left free.
void PlainRenderer::UpdateLimit() {
  if (terminal_columns_ <= 1) {
    limit_ = 0;
    return;
  }
  const size_t columns = static_cast<size_t>(terminal_columns_);
  const size_t start = line_start_ % columns;
  limit_ = std::max<size_t>(columns - 1 - std::min(start, columns - 1), 1);
}

// To the first cell of the line: CR where the line starts the terminal's
// row, BS back over the echo where it follows another program's text.
void PlainRenderer::BackToLineStart() {
  if (line_end_ == LineEnd::kNewLine) {
    out_ += '\r';
  } else {
    out_.append(cursor_, '\b');
  }
  cursor_ = 0;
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
  if (limit_ != 0 && shown_.size() > limit_) {
    // A narrower terminal than the line was drawn for: from its start again.
    BackToLineStart();
    shown_.clear();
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
  if (line_end_ == LineEnd::kNewLine) {
    if (offset_ == 0 && (limit_ == 0 || text.size() <= limit_)) {
      UpdateLine(text, text.size());
    } else {
      // Whole, from the line's start: it wraps as the terminal wraps it, and
      // nothing steps back over it any more.
      out_ += '\r';
      for (uint8_t c : text) out_ += glyphs_.Glyph(c);
      if (shown_.size() > text.size()) out_.append(shown_.size() - text.size(), ' ');
      shown_.clear();
      cursor_ = 0;
      offset_ = 0;
      out_ += "\r\n";
      return;
    }
  }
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
  offset_ = 0;
}

// The terminal's line made to show `text` with the cursor `cursor` cells in,
// as much of it around the cursor as the terminal's width allows.
void PlainRenderer::UpdateLine(const std::vector<uint8_t>& text, size_t cursor) {
  if (limit_ == 0 || (offset_ == 0 && text.size() <= limit_ && cursor <= limit_)) {
    UpdateShownPart(text, cursor);
    return;
  }
  size_t offset = offset_;
  if (cursor < offset || cursor > offset + limit_) {
    // The part moves by half a width at a time, the cursor inside it.
    const size_t step = std::max<size_t>(limit_ / 2, 1);
    offset = cursor <= limit_ ? 0 : (cursor - limit_ + step - 1) / step * step;
  }
  if (offset != offset_) {
    // Back to the line's start, and the new part written over the old.
    BackToLineStart();
    offset_ = offset;
    std::vector<uint8_t> part;
    for (size_t i = offset; i < std::min(text.size(), offset + limit_); ++i) part.push_back(text[i]);
    const size_t old_length = shown_.size();
    shown_.clear();
    PutCells(part, 0, part.size());
    shown_ = part;
    if (old_length > part.size()) {
      out_.append(old_length - part.size(), ' ');
      cursor_ += old_length - part.size();
    }
    StepTo(cursor - offset);
    return;
  }
  std::vector<uint8_t> part;
  for (size_t i = offset; i < std::min(text.size(), offset + limit_); ++i) part.push_back(text[i]);
  UpdateShownPart(part, cursor - offset);
}

// The terminal's line made to show `text` with the cursor `cursor` cells in:
// from the first cell that differs, the rest is written again, and cells
// that the line no longer reaches are blanked.
void PlainRenderer::UpdateShownPart(const std::vector<uint8_t>& text, size_t cursor) {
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
