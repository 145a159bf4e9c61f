/*
 * Pins the message table from outside through MessageText alone, with three checks that complement
 * one another: chosen records must match byte for byte, every numbered error from 1 to 255 must
 * have or lack a record as listed, and sampled numbers in the gaps must find nothing.
 */
#include "runtime/messages.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "tests/dialogue.h"

namespace varnhold {
namespace {

TEST(MessageTextTest, TextsAreExactIncludingTheirControlBytes) {
  struct Case {
    uint16_t number;
    std::string text;
  };
  const Case cases[] = {
      {0x1002, "Syntax error"},
      {0x1006, testing::kOverflow},
      {0x103E, testing::kInputPastEndOfFile},
      {0x104C, "Path not found"},
      {0x10FF, testing::kUnprintableError},
      {0x8000, testing::kRedoFromStart},
      {0x8001, "Bytes free\r"},
      {0x8007, testing::kHitAnyKey},
      {0x8008, " in "},
      {0x800B, "module "},
      {0x800C, " at address "},
      {0x800D, testing::kBreak},
      {0x9400, "No line number in "},
      {0x9800, testing::kRequiresNewerSystem},
      {0x9802, testing::kOutOfMemory},
      {0x9A00, testing::kStackOverflow},
      {0x9A02, testing::kFloatingPointNotLoaded},
      {0x9A03, testing::kIntegerDivideByZero},
      {0x9A0F, "R6015\r\n- unexpected interrupt\r\n"},
      {0x9AFF, "\r\n" + std::string(testing::kRunTimeErrorHeading)},
  };
  for (const Case& c : cases) {
    // The trace shows the number in decimal, so 0x1006 appears as 4102.
    SCOPED_TRACE(c.number);
    // A missing record ends the test here, since the next line dereferences the optional.
    ASSERT_TRUE(MessageText(c.number).has_value());
    EXPECT_EQ(*MessageText(c.number), c.text);
  }
}

TEST(MessageTextTest,
     NumberedErrorsWithoutARecordAreExactlyTheUnprintableOnes) {
  std::set<int> unprintable = {1,  8,  12, 15, 17, 18, 21,
                               22, 23, 26, 60, 65, 66};
  for (int n = 28; n <= 38; ++n) unprintable.insert(n);
  for (int n = 41; n <= 49; ++n) unprintable.insert(n);
  // Stops at 254 because 255 maps to 0x10FF, the record holding the unprintable text itself.
  for (int n = 77; n <= 254; ++n) unprintable.insert(n);
  for (int n = 1; n <= 255; ++n) {
    SCOPED_TRACE(n);
    // Fails in both directions: on a listed number that has a record and on an unlisted one that
    // has none.
    EXPECT_EQ(MessageText(static_cast<uint16_t>(0x1000 + n)).has_value(),
              unprintable.count(n) == 0);
  }
  // 39 has a text although nothing raises it.
  EXPECT_EQ(MessageText(0x1027), "CASE ELSE expected");
}

TEST(MessageTextTest, NumbersBetweenRecordsHaveNoText) {
  // 0x0006 is here because MessageText does not add the 0x1000 base; WriteMessage does.
  for (uint16_t number : {0x0000, 0x0006, 0x1000, 0x1001, 0x8002, 0x800E,
                          0x9001, 0x9805, 0x9A01, 0x9A04, 0x9A0A, 0xFFFF}) {
    SCOPED_TRACE(number);
    EXPECT_FALSE(MessageText(number).has_value());
  }
}

}  // namespace
}  // namespace varnhold
