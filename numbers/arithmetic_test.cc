/*
 * Runs the same expectations on each path in kBothPaths, which the instantiation at the end hands
 * to the fixture. Hand-picked values cover comparison, rounding and overflow at their edges, then
 * random pairs check addition bit for bit against the processor's float addition.
 */
#include "numbers/arithmetic.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <random>

#include "numbers/extended.h"
#include "numbers/numbers_probe.h"
#include "runtime/error.h"

namespace varnhold {
namespace {

class ArithmeticTest : public ::testing::TestWithParam<ArithmeticPath> {
 protected:
  Arithmetic arithmetic_{GetParam()};
};

TEST_P(ArithmeticTest, CompareSinglesIsExactAndThreeWay) {
  EXPECT_EQ(arithmetic_.CompareSingles(0.0f, -0.0f), std::partial_ordering::equivalent);
  EXPECT_EQ(arithmetic_.CompareSingles(-0.0f, 0.0f), std::partial_ordering::equivalent);
  EXPECT_EQ(arithmetic_.CompareSingles(1.0f, 2.0f), std::partial_ordering::less);
  EXPECT_EQ(arithmetic_.CompareSingles(-786.09f, 67.09f), std::partial_ordering::less);
  EXPECT_EQ(arithmetic_.CompareSingles(67.09f, 67.09f), std::partial_ordering::equivalent);
  EXPECT_EQ(arithmetic_.CompareSingles(0x1p-149f, 0.0f), std::partial_ordering::greater);
  EXPECT_EQ(arithmetic_.CompareSingles(-0x1p-149f, -0.0f), std::partial_ordering::less);
  // Neighbouring Singles are told apart: nothing is rounded.
  EXPECT_EQ(arithmetic_.CompareSingles(16777216.0f, std::nextafter(16777216.0f, 1e30f)),
            std::partial_ordering::less);
  EXPECT_EQ(arithmetic_.CompareSingles(FLT_MAX, -FLT_MAX), std::partial_ordering::greater);
}

TEST_P(ArithmeticTest, AddSinglesRoundsOnceToSingle) {
  // Singles near 1000000 are 0.0625 apart, so 0.01 is under half a step and vanishes.
  EXPECT_EQ(arithmetic_.AddSingles(0.01f, 1000000.0f), 1000000.0f);
  EXPECT_EQ(arithmetic_.AddSingles(1.0f, 16777216.0f), 16777216.0f);  // ties to even
  // 16777219 lies midway between 16777218 and 16777220; the latter has the even significand.
  EXPECT_EQ(arithmetic_.AddSingles(3.0f, 16777216.0f), 16777220.0f);
  EXPECT_EQ(arithmetic_.AddSingles(67.09f, 0.0f), 67.09f);
  EXPECT_EQ(arithmetic_.AddSingles(-786.09f, 67.09f), -786.09f + 67.09f);
  // The sign is tested because an equality check would accept -0 too.
  EXPECT_FALSE(std::signbit(arithmetic_.AddSingles(5.0f, -5.0f)));  // +0
  EXPECT_EQ(arithmetic_.AddSingles(0x1p-149f, 0x1p-149f), 0x1p-148f);  // subnormal sums
  EXPECT_EQ(arithmetic_.AddSingles(FLT_MAX, 0x1.fffffep102f), FLT_MAX);  // just below halfway
}

TEST_P(ArithmeticTest, AddSinglesBeyondTheRangeIsOverflow) {
  const float sums[][2] = {{FLT_MAX, FLT_MAX}, {-FLT_MAX, -FLT_MAX}, {FLT_MAX, 0x1p104f}, {FLT_MAX, 0x1p103f}};  // the last: halfway, to even
  for (const auto& pair : sums) {
    try {
      arithmetic_.AddSingles(pair[0], pair[1]);
      // Reached only when nothing was thrown; the loop still goes on to the remaining pairs.
      ADD_FAILURE() << pair[0] << " + " << pair[1] << " did not raise";
    } catch (const RuntimeError& error) {
      EXPECT_EQ(error.code, error::kOverflow);
    }
  }
}

// The extended sum rounded to a Single is the binary32 sum: compared with the
// processor's own Single addition on random pairs.
TEST_P(ArithmeticTest, AddSinglesEqualsTheBinary32Sum) {
  std::mt19937 random(5);
  for (int i = 0; i < 200000; ++i) {
    // The mask clears the top exponent bit, which keeps magnitudes below 2 and excludes infinities
    // and NaNs.
    const float a = std::bit_cast<float>(static_cast<uint32_t>(random()) & 0xBFFFFFFFu);
    float b = std::bit_cast<float>(static_cast<uint32_t>(random()) & 0xBFFFFFFFu);
    // Every other pair gets b's exponent 0 to 29 below a's, so that b's bits often straddle the
    // rounding position of the sum.
    if (i % 2 == 0) b = std::ldexp(b, std::ilogb(a) - std::ilogb(b) - int(random() % 30));
    if (!std::isfinite(a) || !std::isfinite(b)) continue;
    // The volatile store forces the sum into a Single, dropping any wider intermediate precision.
    const volatile float expected = a + b;
    // Comparing bits also tells +0 from -0.
    ASSERT_EQ(std::bit_cast<uint32_t>(arithmetic_.AddSingles(a, b)),
              std::bit_cast<uint32_t>(static_cast<float>(expected)))
        << a << " + " << b;
  }
}

INSTANTIATE_TEST_SUITE_P(BothPaths, ArithmeticTest,
                         ::testing::ValuesIn(kBothPaths),
                         PathName);

}  // namespace
}  // namespace varnhold
