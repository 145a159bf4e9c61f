// TextScreen: the screen memory of the PC text display, as a plain object.
//
// A grid of ScreenRows x ScreenWidth cells, each a character byte (code page
// 437) and a colour attribute, plus the hardware cursor (position, shape,
// visibility). The console writes only here; a renderer (platform/posix)
// mirrors the cells onto a real terminal, and tests read them directly.
//
// Rows and columns count from 1, as the print position does.
//
// Scrolls are recorded so that a renderer can send them to the terminal as
// scrolls instead of repainting: consecutive scrolls of the same row range
// coalesce into one count; any other mix marks the record as lost, and the
// renderer then falls back to a plain cell diff (same result, more bytes).
// A renderer that hands the rows leaving the top of the screen to the
// terminal's history asks for them to be kept: however many scroll out
// between two renders, the last so many of them stay readable.
#ifndef VARNHOLD_PLATFORM_TEXT_SCREEN_H_
#define VARNHOLD_PLATFORM_TEXT_SCREEN_H_

#include <cstddef>
#include <cstdint>
#include <vector>

namespace varnhold {

struct ScreenCell {
  uint8_t character = ' ';
  uint8_t attribute = 7;
  friend bool operator==(const ScreenCell&, const ScreenCell&) = default;
};

// Cursor shapes the program uses. StartUp is the shape the terminal had when
// the program began (the terminal's default), given back at the end.
enum class CursorShape : uint8_t { StartUp, Underline, HalfBlock };

// Scrolls since the renderer last looked: rows top..bottom moved up by count.
struct ScrollRecord {
  int top = 0;
  int bottom = 0;
  int count = 0;      // 0: no scroll pending
  bool lost = false;  // scrolls of different ranges mixed: diff instead
  // How many of the rows that left row 1 are kept (the last `kept` of the
  // `count`), readable through TextScreen::ScrolledOutRow.
  int kept = 0;
};

class TextScreen {
 public:
  TextScreen(int rows, int width);

  int Rows() const { return rows_; }
  int Width() const { return width_; }

  // REQUIRES: 1 <= row <= Rows(), 1 <= column <= Width().
  const ScreenCell& At(int row, int column) const {
    return cells_[Index(row, column)];
  }
  void Put(int row, int column, uint8_t character, uint8_t attribute) {
    cells_[Index(row, column)] = ScreenCell{character, attribute};
  }

  // Blanks the rectangle rows top..bottom, columns left..right.
  void Fill(int top, int bottom, int left, int right, uint8_t attribute);

  // Moves rows top+1..bottom up to top..bottom-1 and blanks row bottom.
  void ScrollUp(int top, int bottom, uint8_t attribute);

  void SetCursor(int row, int column) {
    cursor_row_ = row;
    cursor_column_ = column;
  }
  int CursorRow() const { return cursor_row_; }
  int CursorColumn() const { return cursor_column_; }
  void SetCursorVisible(bool visible) { cursor_visible_ = visible; }
  bool CursorVisible() const { return cursor_visible_; }
  void SetCursorShape(CursorShape shape) { cursor_shape_ = shape; }
  CursorShape Shape() const { return cursor_shape_; }

  // For renderers: the scrolls recorded since the last TakeScrolls(). The
  // rows it says are kept stay readable until the screen next scrolls.
  ScrollRecord TakeScrolls();

  // Keep up to `rows` of the rows that scroll out of row 1 between two
  // TakeScrolls() (0, the default: none; nothing is copied).
  void KeepScrolledOutRows(int rows) { keep_limit_ = rows; }
  // Row `index` (0: the oldest kept) of those the last record kept: Width()
  // cells as they were when the row left the screen.
  const ScreenCell* ScrolledOutRow(int index) const {
    int slot = (kept_first_ + index) % keep_limit_;
    return scrolled_out_.data() + static_cast<size_t>(slot) * width_;
  }
  // For renderers: whether the whole screen was blanked (a Fill of every
  // cell) since the last TakeCleared(). Such a Fill also drops the scrolls
  // recorded before it, which it made moot.
  bool TakeCleared();

  // Every cell, row by row (for tests and renderers).
  const std::vector<ScreenCell>& Cells() const { return cells_; }

 private:
  int Index(int row, int column) const {
    return (row - 1) * width_ + (column - 1);
  }

  int rows_;
  int width_;
  std::vector<ScreenCell> cells_;
  int cursor_row_ = 1;
  int cursor_column_ = 1;
  bool cursor_visible_ = true;
  CursorShape cursor_shape_ = CursorShape::StartUp;
  void KeepRow1();

  ScrollRecord scrolls_;
  bool cleared_ = false;
  int keep_limit_ = 0;
  int kept_first_ = 0;  // ring slot of the oldest kept row
  std::vector<ScreenCell> scrolled_out_;  // a ring of keep_limit_ rows
};

}  // namespace varnhold

#endif  // VARNHOLD_PLATFORM_TEXT_SCREEN_H_
