#include "platform/text_screen.h"

#include <gtest/gtest.h>

namespace varnhold {
namespace {

TEST(TextScreenTest, ScrollMovesRowsUpAndBlanksTheBottom) {
  TextScreen screen(3, 4);
  screen.Put(1, 1, 'a', 7);
  screen.Put(2, 1, 'b', 7);
  screen.Put(3, 1, 'c', 7);
  screen.ScrollUp(1, 2, 7);
  EXPECT_EQ(screen.At(1, 1).character, 'b');
  EXPECT_EQ(screen.At(2, 1).character, ' ');
  EXPECT_EQ(screen.At(3, 1).character, 'c');  // outside the range
  ScrollRecord record = screen.TakeScrolls();
  EXPECT_EQ(record.count, 1);
  EXPECT_FALSE(record.lost);
}

}  // namespace
}  // namespace varnhold
