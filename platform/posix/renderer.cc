#include "platform/posix/renderer.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <vector>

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

// An update larger than this may reach the terminal in more than one read
// and be drawn in more than one frame: the cursor is hidden around it so it
// is not seen jumping. Smaller ones (an echoed key, an Enter with its new
// prompt) leave it alone.
constexpr size_t kQuietUpdate = 256;

TerminalRenderer::TerminalRenderer(int terminal_rows, int terminal_columns,
                                   const GlyphSet& glyphs,
                                   const TerminalCapabilities& capabilities)
    : rows_(std::clamp(terminal_rows, 1, kMaxRows)),
      columns_(std::clamp(terminal_columns, 1, kMaxColumns)),
      glyphs_(glyphs),
      capabilities_(capabilities) {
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
  if (!resize_.pending) {
    resize_.pending = true;
    const bool known = active_ && !repaint_ && !too_small_shown_;
    resize_.top = known ? view_.top : kUnknown;
    resize_.rows = rows_;
    const bool cursor_known = known && cursor_row_ != kUnknown && cursor_column_ != kUnknown;
    resize_.cursor_row = cursor_known ? cursor_row_ : kUnknown;
    resize_.cursor_column = cursor_known ? cursor_column_ : kUnknown;
    resize_.reported_cursor_row = kUnknown;
    resize_.rewrap = resize_.rewrapped = false;
    if (cursor_known && terminal_rows == rows_ && terminal_columns < columns_) {
      GuessRewrap(std::clamp(terminal_columns, 1, kMaxColumns));
    }
  } else if (terminal_rows != rows_ || terminal_columns != columns_) {
    resize_.rewrap = false;  // resized again: the guess was for one resize
  }
  rows_ = std::clamp(terminal_rows, 1, kMaxRows);
  columns_ = std::clamp(terminal_columns, 1, kMaxColumns);
  shadow_rows_ = shadow_columns_ = 0;  // sized again by the next render
  Invalidate();
}

// A line as wide as its last cell that is not a default blank takes one
// row per `columns` of it (an empty one takes one row); the cursor keeps
// its place in its line, or goes to the end of the line's last row when it
// stood past the line's end. The terminal's rows are the last rows of all
// that: the ones before them went into its history.
void TerminalRenderer::GuessRewrap(int columns) {
  std::vector<int> cut(static_cast<size_t>(rows_), 1);  // each row's rows
  std::vector<int> width(static_cast<size_t>(rows_), 0);
  for (int row = 1; row <= std::min(rows_, shadow_rows_); ++row) {
    int used = shadow_columns_;
    while (used > 0 && Shadow(row, used) == kBlank) --used;
    width[static_cast<size_t>(row - 1)] = used;
    cut[static_cast<size_t>(row - 1)] = std::max(1, (used + columns - 1) / columns);
  }
  long total = 0;
  long before_cursor = 0;
  for (int row = 1; row <= rows_; ++row) {
    if (row == resize_.cursor_row) before_cursor = total;
    total += cut[static_cast<size_t>(row - 1)];
  }
  const long pushed = std::max<long>(total - rows_, 0);
  const int cursor_cut = cut[static_cast<size_t>(resize_.cursor_row - 1)];
  const int along = resize_.cursor_column - 1;
  const bool past_end = along >= width[static_cast<size_t>(resize_.cursor_row - 1)];
  const int piece = past_end ? cursor_cut - 1 : along / columns;
  const int offset = past_end ? width[static_cast<size_t>(resize_.cursor_row - 1)] - piece * columns
                              : along - piece * columns;
  const long cursor_row = before_cursor + piece + 1 - pushed;
  if (cursor_row < 1 || cursor_row > rows_) return;
  // The shown row the terminal's first row now belongs to, and how many of
  // its rows went into the history.
  long start = 0;
  int first = 1;
  while (start + cut[static_cast<size_t>(first - 1)] <= pushed) {
    start += cut[static_cast<size_t>(first - 1)];
    ++first;
  }
  const int gone = static_cast<int>(pushed - start);
  // Blanks the cursor stepped over on its row count as the line's for the
  // terminal, but not for the shadow: past the line's end, the cursor may
  // be anywhere up to the column it stood on.
  const int column = std::min(offset + 1, columns);
  const int last_column = past_end ? std::min(along - piece * columns + 1, columns) : column;
  resize_.rewrap = true;
  resize_.rewrap_cursor_row = static_cast<int>(cursor_row);
  resize_.rewrap_first_column = column;
  resize_.rewrap_last_column = last_column;
  resize_.rewrap_lines = gone > 0 ? first : first - 1;
  resize_.rewrap_rest = gone > 0 ? cut[static_cast<size_t>(first - 1)] - gone : 0;
}

// Believed only as a resize can have moved the cursor: down by no more
// rows than the terminal gained, up by no more than it lost, and along its
// row not at all. Anything else (another program wrote to the terminal) is
// taken as no move.
void TerminalRenderer::CursorReported(int row, int column) {
  if (!resize_.pending || resize_.cursor_row == kUnknown) return;
  // A terminal that only cuts its lines leaves the cursor where it was (in
  // the last column, if that is gone); where a rewrap that moved lines
  // would leave it there too, the two cannot be told apart, and the lines
  // are taken to be where they were: none is lost from a terminal that cut
  // them.
  const bool cut_only = row == resize_.cursor_row && column == std::min(resize_.cursor_column, columns_);
  // A terminal that said it rewraps keeping the column breaks the tie.
  const bool moved_lines = resize_.rewrap_lines > 0 || resize_.rewrap_rest > 0;
  if (resize_.rewrap && row == resize_.rewrap_cursor_row && column >= resize_.rewrap_first_column &&
      column <= resize_.rewrap_last_column && !(cut_only && moved_lines && !rewraps_keeping_column_)) {
    resize_.rewrapped = true;
    return;
  }
  const int moved = row - resize_.cursor_row;
  const int gained = rows_ - resize_.rows;
  const bool along = column == resize_.cursor_column ||
                     (resize_.cursor_column > columns_ && column == columns_);
  const bool plausible = gained >= 0 ? moved >= 0 && moved <= gained : moved <= 0 && moved >= gained;
  if (along && plausible) resize_.reported_cursor_row = row;
}

// Lines first.. of the order (the `window_scrolls` rows that left the
// window since the last render, then the screen's rows), `count` of them,
// go up through the terminal into its history, in order; its row r shows
// line first + r - 1 now. Lines at or below 0 are the terminal's own
// history, pulled back into view when it grew: they go back as they are.
// Whole lines go, from their first column, whatever band is shown.
void TerminalRenderer::PushThrough(const TextScreen& screen, long first, long count,
                                   long window_scrolls) {
  if (count <= 0) return;
  const long kept = std::min<long>(window_scrolls, static_cast<long>(scrolled_.rows));
  const int width = std::min(columns_, screen.Width());
  SetAttribute(7);
  long next = first;
  const long end = first + count;
  while (next < end) {
    const long chunk = std::min<long>(end - next, rows_);
    for (long i = 0; i < chunk; ++i) {
      const long j = next + i;
      if (j < 1) continue;
      const ScreenCell* cells = nullptr;
      if (j > window_scrolls) {
        cells = &screen.At(static_cast<int>(j - window_scrolls), 1);
      } else if (j <= kept) {
        cells = scrolled_.cells.data() +
                static_cast<size_t>(j - 1) * static_cast<size_t>(screen.Width());
      }
      MoveTo(static_cast<int>(i + 1), 1, nullptr);
      body_ += "\x1b[2K";
      if (cells != nullptr) WriteLine(cells, width);
    }
    MoveTo(rows_, 1, nullptr);
    body_.append(static_cast<size_t>(chunk), '\n');
    next += chunk;
  }
  cursor_row_ = rows_;
  cursor_column_ = kUnknown;
}

void TerminalRenderer::FitShadow(const TextScreen& screen) {
  const int rows = std::min(rows_, screen.Rows());
  const int columns = std::min(columns_, screen.Width());
  if (rows == shadow_rows_ && columns == shadow_columns_) return;
  shadow_rows_ = rows;
  shadow_columns_ = columns;
  shadow_.assign(static_cast<size_t>(rows) * static_cast<size_t>(columns), kBlank);
  repaint_ = true;
}

TerminalRenderer::View TerminalRenderer::ViewFor(const TextScreen& screen,
                                                 int base_top) const {
  View view;
  if (rows_ < kMinRows || columns_ < kMinColumns) {
    view.too_small = true;
    return view;
  }
  int screen_rows = screen.Rows();
  int width = screen.Width();
  int row = std::clamp(screen.CursorRow(), 1, screen_rows);
  int column = std::clamp(screen.CursorColumn(), 1, width);
  // The viewport's top goes down only as far as the cursor needs, and up
  // only as far as the cursor needs: rows above it stand in the terminal's
  // history, and showing them again would show them twice.
  view.top = std::max(std::max(row - rows_ + 1, 1), std::min(base_top, row));
  view.top = std::min(view.top, std::max(screen_rows - 1, 1));
  if (columns_ < width) {
    // The band stays put while the cursor is inside it, and otherwise
    // moves by whole steps until it is.
    int step = std::max(columns_ / 2, 1);
    int last_left = width - columns_ + 1;
    int left = std::clamp(view_.left, 1, last_left);
    if (column > left + columns_ - 1) {
      left = 1 + (column - columns_ + step - 1) / step * step;
    } else if (column < left) {
      left = 1 + (column - 1) / step * step;
    }
    view.left = std::min(left, last_left);
  }
  view.rows = std::min(rows_, screen_rows - view.top + 1);
  view.columns = std::min(columns_, width - view.left + 1);
  view.flow = std::min(view.rows, screen_rows - 1 - view.top + 1);
  return view;
}

std::string_view TerminalRenderer::Render(TextScreen& screen, bool bell) {
  body_.clear();
  out_.clear();
  bool cleared = screen.TakeCleared();
  ScrollRecord scrolls = screen.TakeScrolls();
  screen.TakeScrolledOut(scrolled_);

  if (!active_) {
    if (!cleared && !HasContent(screen)) {
      if (bell) out_.push_back('\a');
      return out_;
    }
    active_ = true;
    Invalidate();
  }

  FitShadow(screen);
  // Where the terminal's first row stands in the order of lines (the rows
  // that left the window since the last render, then the screen's rows)
  // after a resize, when the terminal said where its cursor went.
  std::optional<long> top_line;
  if (resize_.pending && resize_.top != kUnknown) {
    long moved = 0;
    if (resize_.reported_cursor_row != kUnknown && resize_.cursor_row != kUnknown) {
      moved = resize_.reported_cursor_row - resize_.cursor_row;
    }
    top_line = resize_.top - moved;
    if (resize_.rewrapped) top_line = resize_.top + resize_.rewrap_lines;
  }
  const int rewrap_rest = resize_.rewrapped ? resize_.rewrap_rest : 0;
  resize_.pending = false;
  const bool window = scrolls.count > 0 && !scrolls.lost && scrolls.top == 1 &&
                      scrolls.bottom == screen.Rows() - 1;
  const long window_scrolls = window ? scrolls.count : 0;
  const int base_top =
      cleared    ? 1
      : top_line ? static_cast<int>(std::clamp<long>(*top_line - window_scrolls, 1, screen.Rows()))
                 : view_.top;
  View view = ViewFor(screen, base_top);
  if (view.too_small) {
    ShowTooSmall();
    if (cursor_visible_ != Known::kNo) {
      if (capabilities_.cursor_visibility) out_ += "\x1b[?25l";
      cursor_visible_ = Known::kNo;
    }
    out_ += body_;
    if (bell) out_.push_back('\a');
    return out_;
  }
  if (too_small_shown_) {
    too_small_shown_ = false;
    repaint_ = true;
  }

  // The shadow is in the terminal's coordinates: a viewport that moves in
  // any other way than down with the lines is drawn cell by cell over it.
  // The window is rows 1 to the screen's last but one.
  if (cleared) {
    if (repaint_) TakeOver();
    ClearTerminal();
    // Lines printed after the clear that already left the window still go
    // up through the terminal into its history (a redirected session shown
    // on a terminal renders only at its end), and so do the screen's rows
    // above a viewport that starts lower down.
    const int shift = static_cast<int>(window_scrolls) + view.top - 1;
    if (shift > 0) {
      view_ = view;
      view_.top = 1;
      ScrollTerminal(screen, static_cast<int>(window_scrolls), shift, view);
    }
  } else if (repaint_) {
    TakeOver();
    if (rewrap_rest > 0) {
      // The rest of a line whose start the terminal pushed into its history
      // follows it there as the terminal wrapped it, so the two stay one
      // line.
      MoveTo(rows_, 1, nullptr);
      body_.append(static_cast<size_t>(rewrap_rest), '\n');
      cursor_row_ = rows_;
      cursor_column_ = kUnknown;
    }
    if (top_line) {
      // The lines between the terminal's first row and the new viewport's
      // top go up into its history, as they stand.
      PushThrough(screen, *top_line, window_scrolls + view.top - *top_line, window_scrolls);
    }
    EraseTerminal();
  } else if (view.left == view_.left && view.flow == view_.flow) {
    // How far the terminal's contents move up: the window's scrolls, and
    // the viewport following the cursor down.
    int shift = view.top + static_cast<int>(window_scrolls) - view_.top;
    if (shift > 0 && (window || scrolls.count == 0)) {
      ScrollTerminal(screen, static_cast<int>(window_scrolls), shift, view);
    }
  }
  view_ = view;
  DrawDifferences(screen);

  bool hide = (!screen.CursorVisible() || body_.size() > kQuietUpdate) &&
              cursor_visible_ != Known::kNo;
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
  // The label line (the screen's last row, below the window) is the
  // program's own: it does not stay on the bottom row for the shell's next
  // lines to write over in part. The cursor stays where it was.
  if (!view_.too_small && view_.rows > view_.flow && view_.rows <= shadow_rows_) {
    const int row = view_.rows;
    bool shown = false;
    for (int column = 1; column <= shadow_columns_; ++column) {
      shown = shown || !(Shadow(row, column) == kBlank);
    }
    if (shown) {
      body_ += "\x1b" "7\x1b[";
      AppendNumber(row);
      body_ += "H\x1b[2K\x1b" "8";
    }
  }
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
}

// Blanks the terminal row by row. A repaint of what the terminal showed
// must not push it into the history, as some terminals do with an erase of
// the whole screen.
void TerminalRenderer::EraseTerminal() {
  if (!attribute_known_ || attribute_ != 7) SetAttribute(7);
  body_ += "\x1b[H\x1b[2K";
  for (int row = 2; row <= rows_; ++row) body_ += "\x1b[B\x1b[2K";
  if (rewraps_keeping_column_) {
    // Such a terminal remembers which of its rows its last rewrap wrapped,
    // and an erased row keeps that mark: widened, it joins those rows again
    // (rows drawn since at the narrow width) and pulls lines back from its
    // history over them. Rows deleted and brought in anew are unmarked.
    body_ += "\x1b[H\x1b[";
    AppendNumber(rows_);
    body_ += "M";
  }
  std::fill(shadow_.begin(), shadow_.end(), kBlank);
  cursor_row_ = rows_;
  cursor_column_ = 1;
  repaint_ = false;
}

// One plain line, as much of it as fits, until the terminal grows.
void TerminalRenderer::ShowTooSmall() {
  if (too_small_shown_ && !repaint_) return;
  if (repaint_) TakeOver();
  EraseTerminal();
  body_ += "\x1b[H";
  constexpr std::string_view kLong = "Terminal too small: needs 20x5";
  constexpr std::string_view kShort = "Needs 20x5";
  static_assert(kMinColumns == 20 && kMinRows == 5);
  std::string_view text =
      static_cast<size_t>(columns_) >= kLong.size() ? kLong : kShort;
  body_ += text.substr(0, static_cast<size_t>(columns_));
  cursor_row_ = cursor_column_ = kUnknown;
  too_small_shown_ = true;
}

// The terminal's contents move up by `shift` rows, as the screen's lines
// did: `window_scrolls` rows left the top of the window (the first of them
// kept in scrolled_), and the viewport's top moved by the rest.
//
// Think of the lines in order: the rows that left the window, then the
// window as it is now; the terminal showed lines view_.top... of that and
// is to show view.top + window_scrolls... of it. The lines in between pass
// through the terminal's flow rows (the window rows it shows) and up into
// its history: each is written as it comes in at the bottom of the flow,
// and the whole terminal scrolls under it with a line feed on its last
// row. The rows below the flow come into it on the way, so they are erased
// first and drawn again afterwards. Rows that were not kept are left out;
// the window's own rows always come last, so the terminal ends up right.
void TerminalRenderer::ScrollTerminal(const TextScreen& screen,
                                      int window_scrolls, int shift,
                                      const View& view) {
  const long n = window_scrolls;
  const long kept = std::min<long>(n, static_cast<long>(scrolled_.rows));
  const int flow = view.flow;
  const int below = rows_ - flow;
  const int width = view.columns;
  // Line j of that order, from its first shown column; nullptr: not kept.
  auto line = [&](long j) -> const ScreenCell* {
    if (j > n) return &screen.At(static_cast<int>(j - n), view.left);
    if (j > kept) return nullptr;
    return scrolled_.cells.data() +
           static_cast<size_t>(j - 1) * static_cast<size_t>(screen.Width()) +
           (view.left - 1);
  };
  // A line that goes into the history goes whole, from its first column,
  // as much of it as the terminal is wide: not cut to the band shown.
  const int whole_width = std::min(columns_, screen.Width());
  const long band_offset = view.left - 1;
  auto whole_line = [&](long j) -> const ScreenCell* {
    const ScreenCell* cells = line(j);
    return cells != nullptr ? cells - band_offset : nullptr;
  };
  long first = static_cast<long>(view_.top) + flow;
  long last = first + shift - 1;

  // The shown rows about to leave show what they held when they left.
  int leaving = std::min(shift, flow);
  for (int row = 1; row <= leaving; ++row) {
    const ScreenCell* cells = line(view_.top + row - 1);
    if (cells == nullptr) continue;
    if (band_offset == 0) {
      DrawRow(row, cells, width);
    } else {
      MoveTo(row, 1, nullptr);
      SetAttribute(7);
      body_ += "\x1b[2K";
      WriteLine(whole_line(view_.top + row - 1), whole_width);
    }
  }

  SetAttribute(7);  // lines come in and rows are erased in the default colours
  if (cursor_row_ != flow) {
    body_ += "\x1b[";
    AppendNumber(flow);
    body_ += 'H';
  }
  int row = flow;
  bool erased = below == 0;
  for (long j = first; j <= last; ++j) {
    if (j > kept && j <= n) {
      j = n;  // past the rows not kept
      continue;
    }
    body_ += "\r\n";
    if (row < rows_) ++row;
    if (!erased) {
      body_ += "\x1b[J";
      erased = true;
    }
    cursor_row_ = row;
    cursor_column_ = 1;
    if (j <= last - flow) {
      WriteLine(whole_line(j), whole_width);  // it goes on up
    } else {
      WriteLine(line(j), width);
    }
  }
  // The last line is on the terminal's row `row`; it goes up to the flow's
  // bottom row, which takes as many line feeds as there are rows below.
  body_.append(static_cast<size_t>(below), '\n');
  cursor_row_ = rows_;
  cursor_column_ = kUnknown;

  // The shadow moves the same way: the rows that stayed go up, the new ones
  // are the window's rows as written, and the rows below are blank.
  auto row_start = [&](int r) {
    return shadow_.begin() + static_cast<ptrdiff_t>(r - 1) * shadow_columns_;
  };
  std::rotate(row_start(1), row_start(1 + leaving), row_start(flow + 1));
  std::fill(row_start(flow + 1 - leaving), shadow_.end(), kBlank);
  for (int r = flow + 1 - leaving; r <= flow; ++r) {
    std::copy_n(&screen.At(view.top + r - 1, view.left), width, row_start(r));
  }
}

// Cells on a row the terminal has just blanked: up to the last one that
// is not a default blank, ending in the default colours.
void TerminalRenderer::WriteLine(const ScreenCell* cells, int count) {
  while (count > 0 && cells[count - 1] == kBlank) --count;
  for (int i = 0; i < count; ++i) {
    SetAttribute(cells[i].attribute);
    PutGlyph(cells[i].character);
  }
  SetAttribute(7);
}

void TerminalRenderer::DrawRow(int row, const ScreenCell* cells, int count) {
  for (int column = 1; column <= count; ++column) {
    const ScreenCell& cell = cells[column - 1];
    ScreenCell& shown = Shadow(row, column);
    if (cell == shown) continue;
    MoveTo(row, column, cells);
    SetAttribute(cell.attribute);
    PutGlyph(cell.character);
    shown = cell;
  }
}

void TerminalRenderer::DrawDifferences(const TextScreen& screen) {
  for (int row = 1; row <= view_.rows; ++row) {
    DrawRow(row, ShownRow(screen, row), view_.columns);
  }
}

void TerminalRenderer::PlaceCursor(const TextScreen& screen) {
  if (!screen.CursorVisible()) return;
  int row = std::clamp(screen.CursorRow(), 1, screen.Rows()) - view_.top + 1;
  int column =
      std::clamp(screen.CursorColumn(), 1, screen.Width()) - view_.left + 1;
  row = std::clamp(row, 1, view_.rows);
  column = std::clamp(column, 1, view_.columns);
  body_.clear();
  MoveTo(row, column, ShownRow(screen, row));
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
void TerminalRenderer::MoveTo(int row, int column, const ScreenCell* cells) {
  if (cursor_row_ == row && cursor_column_ == column) return;
  if (cursor_row_ == row && cursor_column_ != kUnknown) {
    int distance = column - cursor_column_;
    if (cells != nullptr && distance > 0 && distance <= 4) {
      size_t cost = 0;
      bool same_colours = true;
      for (int c = cursor_column_; c < column; ++c) {
        const ScreenCell& cell = cells[c - 1];
        cost += GlyphLength(cell.character);
        same_colours =
            same_colours && attribute_known_ && cell.attribute == attribute_;
      }
      if (same_colours && cost <= 4) {
        for (int c = cursor_column_; c < column; ++c) {
          PutGlyph(cells[c - 1].character);
        }
        return;
      }
    }
    body_ += "\x1b[";
    if (distance != 1 && distance != -1)
      AppendNumber(distance > 0 ? distance : -distance);
    body_ += distance > 0 ? 'C' : 'D';
    cursor_column_ = column;
    return;
  }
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
  const char* end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  body_.append(digits, static_cast<size_t>(end - digits));
}

}  // namespace varnhold
