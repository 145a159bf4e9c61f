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

// Rows leaving row 1 are kept for the terminal's history: the last ones,
// as they were when they left, however many scroll through.
TEST(TextScreenTest, KeepsTheLastRowsThatScrolledOutOfRowOne) {
  TextScreen screen(3, 2);
  screen.KeepScrolledOutRows(2);
  for (char c : std::string("abcde")) {
    screen.Put(1, 1, static_cast<uint8_t>(c), 7);
    screen.ScrollUp(1, 2, 7);
  }
  ScrollRecord record = screen.TakeScrolls();
  EXPECT_EQ(record.count, 5);  // counted on past the range's height
  ASSERT_EQ(record.kept, 2);
  EXPECT_EQ(screen.ScrolledOutRow(0)[0].character, 'd');
  EXPECT_EQ(screen.ScrolledOutRow(1)[0].character, 'e');

  // The next record starts afresh; a scroll of other rows keeps nothing.
  screen.Put(1, 1, 'f', 7);
  screen.ScrollUp(1, 2, 7);
  record = screen.TakeScrolls();
  ASSERT_EQ(record.kept, 1);
  EXPECT_EQ(screen.ScrolledOutRow(0)[0].character, 'f');
  screen.ScrollUp(2, 3, 7);
  EXPECT_EQ(screen.TakeScrolls().kept, 0);
  // A clear of the whole screen makes the rows before it moot.
  screen.ScrollUp(1, 2, 7);
  screen.Fill(1, 3, 1, 2, 7);
  EXPECT_EQ(screen.TakeScrolls().kept, 0);
}

}  // namespace
}  // namespace varnhold
