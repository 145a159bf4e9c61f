/*
 * Keeps the cell grid and, beside it, a record of scrolls and clears that a renderer collects
 * through the Take calls. ScrollUp moves the cells, blanks the freed row through Fill and then
 * updates the scroll record. A Fill of the whole screen restarts the record, since nothing
 * scrolled earlier still shows. Each Take call hands over its part and leaves it empty.
 */
#include "platform/text_screen.h"

#include <algorithm>

namespace varnhold {

TextScreen::TextScreen(int rows, int width)
    : rows_(rows), width_(width), cells_(static_cast<size_t>(rows * width)) {}

void TextScreen::Fill(int top, int bottom, int left, int right,
                      uint8_t attribute) {
  if (top <= 1 && bottom >= rows_ && left <= 1 && right >= width_) {
    cleared_ = true;
    scrolls_ = ScrollRecord{};
    scrolled_out_.cells.clear();
    scrolled_out_.rows = 0;
    scrolled_out_.unkept = 0;
  }
  for (int row = top; row <= bottom; ++row) {
    for (int column = left; column <= right; ++column) {
      Put(row, column, ' ', attribute);
    }
  }
}

void TextScreen::ScrollUp(int top, int bottom, uint8_t attribute) {
  // Row 1 is copied here, before the rotation and the blanking below destroy it.
  if (record_scrolled_out_ && top == 1) {
    if (scrolled_out_.rows < kScrolledOutLimit) {
      auto row = cells_.begin() + Index(1, 1);
      scrolled_out_.cells.insert(scrolled_out_.cells.end(), row, row + width_);
      ++scrolled_out_.rows;
    } else {
      ++scrolled_out_.unkept;
    }
  }
  if (top < bottom) {
    auto first = cells_.begin() + Index(top, 1);
    auto last = cells_.begin() + Index(bottom, 1) + width_;
    // Rows a, b, c become b, c, a; the Fill below then blanks the a.
    std::rotate(first, first + width_, last);
  }
  Fill(bottom, bottom, 1, width_, attribute);

  if (scrolls_.count == 0 && !scrolls_.lost) {
    scrolls_ = ScrollRecord{top, bottom, 1, false};
  } else if (!scrolls_.lost && scrolls_.top == top &&
             scrolls_.bottom == bottom) {
    // Counted on past any screenful: a renderer that hands every line to
    // the terminal needs to know how many went through.
    if (scrolls_.count < (1 << 30)) ++scrolls_.count;
  } else {
    // Stays set until TakeScrolls or a whole-screen Fill resets the record.
    scrolls_.lost = true;
  }
}

ScrollRecord TextScreen::TakeScrolls() {
  ScrollRecord taken = scrolls_;
  scrolls_ = ScrollRecord{};
  return taken;
}

bool TextScreen::TakeCleared() {
  bool taken = cleared_;
  cleared_ = false;
  return taken;
}

void TextScreen::TakeScrolledOut(ScrolledOut& into) {
  // The swap copies no cells, and the caller's old buffer comes back for reuse.
  std::swap(into, scrolled_out_);
  scrolled_out_.cells.clear();
  scrolled_out_.rows = 0;
  scrolled_out_.unkept = 0;
}

}  // namespace varnhold
