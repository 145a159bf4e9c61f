#include "platform/text_screen.h"

#include <gtest/gtest.h>

#include <string>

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

// However many rows go through a range between two renders, the record
// counts them all, and the rows leaving row 1 are kept as they left.
TEST(TextScreenTest, EveryScrollIsCountedAndRowsLeavingRowOneAreKept) {
  TextScreen screen(3, 2);
  screen.RecordScrolledOut(true);
  for (char c : std::string("abcde")) {
    screen.Put(1, 1, static_cast<uint8_t>(c), 7);
    screen.ScrollUp(1, 2, 7);
  }
  EXPECT_EQ(screen.TakeScrolls().count, 5);  // past the range's height
  screen.ScrollUp(2, 3, 7);                   // not from row 1: nothing kept
  TextScreen::ScrolledOut out;
  screen.TakeScrolledOut(out);
  ASSERT_EQ(out.rows, 5u);
  EXPECT_EQ(out.unkept, 0u);
  EXPECT_EQ(out.cells[0].character, 'a');
  EXPECT_EQ(out.cells[4 * 2].character, 'e');
}

}  // namespace
}  // namespace varnhold
