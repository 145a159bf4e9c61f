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
  }
  for (int row = top; row <= bottom; ++row) {
    for (int column = left; column <= right; ++column) {
      Put(row, column, ' ', attribute);
    }
  }
}

void TextScreen::ScrollUp(int top, int bottom, uint8_t attribute) {
  bool fresh = scrolls_.count == 0 && !scrolls_.lost;
  if (fresh) kept_first_ = 0, scrolls_.kept = 0;
  if (keep_limit_ > 0 && top == 1) KeepRow1();
  if (top < bottom) {
    auto first = cells_.begin() + Index(top, 1);
    auto last = cells_.begin() + Index(bottom, 1) + width_;
    std::rotate(first, first + width_, last);
  }
  Fill(bottom, bottom, 1, width_, attribute);

  if (fresh) {
    scrolls_ = ScrollRecord{top, bottom, 1, false, scrolls_.kept};
  } else if (!scrolls_.lost && scrolls_.top == top &&
             scrolls_.bottom == bottom) {
    // Counted on past any screenful: the renderer needs to know how many
    // rows went through, not only that the window was renewed.
    if (scrolls_.count < (1 << 30)) ++scrolls_.count;
  } else {
    scrolls_.lost = true;
  }
}

// Row 1 is about to leave the screen: into the ring, over the oldest row
// once the ring is full.
void TextScreen::KeepRow1() {
  size_t row_cells = static_cast<size_t>(width_);
  int slot;
  if (scrolls_.kept < keep_limit_) {
    slot = (kept_first_ + scrolls_.kept) % keep_limit_;
    ++scrolls_.kept;
  } else {
    slot = kept_first_;
    kept_first_ = (kept_first_ + 1) % keep_limit_;
  }
  // The ring grows as rows come, up to its limit.
  size_t end = (static_cast<size_t>(slot) + 1) * row_cells;
  if (scrolled_out_.size() < end) scrolled_out_.resize(end);
  std::copy_n(cells_.begin(), row_cells,
              scrolled_out_.begin() + static_cast<std::ptrdiff_t>(slot) *
                                          static_cast<std::ptrdiff_t>(row_cells));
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

}  // namespace varnhold
