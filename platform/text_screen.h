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

  // For renderers: the scrolls recorded since the last TakeScrolls().
  ScrollRecord TakeScrolls();
  // For renderers: whether the whole screen was blanked (a Fill of every
  // cell) since the last TakeCleared(). Such a Fill also drops the scrolls
  // recorded before it, which it made moot.
  bool TakeCleared();

  // Rows that left the top of the screen by a scroll of a range starting at
  // row 1, oldest first: for a renderer that hands every line to the
  // terminal. Kept only while recording is on; between two takes at most
  // kScrolledOutLimit rows are kept and the later ones only counted, so a
  // long burst costs bounded memory.
  struct ScrolledOut {
    std::vector<ScreenCell> cells;  // `rows` rows of Width() cells
    size_t rows = 0;
    size_t unkept = 0;  // rows past the limit, after the kept ones
  };
  static constexpr size_t kScrolledOutLimit = 4096;
  void RecordScrolledOut(bool on) { record_scrolled_out_ = on; }
  // Rows kept in the record now.
  size_t ScrolledOutRows() const { return scrolled_out_.rows; }
  // Moves the record into `into` (its old contents are dropped) and starts
  // a new one. A whole-screen Fill drops the record, as it drops scrolls.
  void TakeScrolledOut(ScrolledOut& into);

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
  ScrollRecord scrolls_;
  bool cleared_ = false;
  bool record_scrolled_out_ = false;
  ScrolledOut scrolled_out_;
};

}  // namespace varnhold

#endif  // VARNHOLD_PLATFORM_TEXT_SCREEN_H_
