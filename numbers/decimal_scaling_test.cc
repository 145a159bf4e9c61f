#include "numbers/decimal_scaling.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <random>
#include <string>

#include "numbers/extended.h"
#include "numbers/numbers_probe.h"

namespace varnhold {
namespace {

using decimal_scaling_internal::kTenTo;

// The Single of the general way: the Double of the scaling, rounded once
// more.
uint32_t GeneralBits(ArithmeticPath path, bool negative, uint64_t digits, int32_t exponent) {
  return std::bit_cast<uint32_t>(
      ExtendedDoubleToSingle(path, DecimalToDouble(path, negative, digits, exponent)));
}

TEST(ShortCaseTest, CoversTheValuesItsArgumentCovers) {
  // x = D / 10^k with k <= 4 and x < 10^10.
  EXPECT_TRUE(IsShortDecimal(9'999'999'999, 0));
  EXPECT_FALSE(IsShortDecimal(10'000'000'000, 0));
  EXPECT_TRUE(IsShortDecimal(99'999'999'999'999, -4));
  EXPECT_FALSE(IsShortDecimal(100'000'000'000'000, -4));
  EXPECT_TRUE(IsShortDecimal(1, -4));
  EXPECT_FALSE(IsShortDecimal(1, -5));
  EXPECT_FALSE(IsShortDecimal(1, 1));
  EXPECT_TRUE(IsShortDecimal(0, -2));
}

// The short case against the general way, bit for bit, on one path. Each
// check counts; the first differences are reported, and ten end the test.
class ShortCaseAgreementTest : public ::testing::TestWithParam<ArithmeticPath> {
 protected:
  // D x 10^exponent, the sign given.
  bool Agrees(bool negative, uint64_t digits, int32_t exponent) {
    ++checked_;
    const uint32_t short_bits =
        std::bit_cast<uint32_t>(DecimalToSingle(GetParam(), negative, digits, exponent));
    const uint32_t general_bits = GeneralBits(GetParam(), negative, digits, exponent);
    if (short_bits == general_bits && IsShortDecimal(digits, exponent)) [[likely]] return true;
    ADD_FAILURE() << (negative ? "-" : "") << digits << "e" << exponent << ": short "
                  << std::hex << short_bits << ", general " << general_bits << std::dec
                  << (IsShortDecimal(digits, exponent) ? "" : " (not a short value)");
    return ++differences_ < 10;
  }

  void TearDown() override { RecordProperty("checked", std::to_string(checked_)); }

  uint64_t checked_ = 0;
  int differences_ = 0;
};

TEST_P(ShortCaseAgreementTest, EveryValueOfUpToSixDigits) {
  for (int32_t decimals = 0; decimals <= 4; ++decimals) {
    for (uint64_t m = 0; m < 1'000'000; ++m) {
      if (!Agrees(false, m, -decimals) || !Agrees(true, m, -decimals)) return;
    }
  }
}

// Near 10^10, where the argument's margin is smallest: the last million
// values of each number of decimals.
TEST_P(ShortCaseAgreementTest, TheTopOfTheCase) {
  for (int32_t decimals = 0; decimals <= 4; ++decimals) {
    const uint64_t top = kTenTo[10 + decimals];
    for (uint64_t m = top - 1'000'000; m < top; ++m) {
      if (!Agrees(m % 2 == 0, m, -decimals)) return;
    }
  }
}

// Every value of the case halfway between two Singles: the odd multiples of
// 2^(e-24) from 2^e to 2^(e+1), for e from 20 (below it a value of four
// decimals falls on no midpoint) up to 10^10. Each is written with its
// fewest decimals or, every other one, with four; the signs alternate.
TEST_P(ShortCaseAgreementTest, EveryTieBetweenTwoSingles) {
  uint64_t count = 0;
  for (int e = 20; (uint64_t{1} << e) < kTenTo[10]; ++e) {
    // The midpoints as integers of 1/2^decimals, one in every two steps.
    const int decimals = e < 24 ? 24 - e : 0;
    const uint64_t step = e < 24 ? 2 : uint64_t{1} << (e - 23);
    const uint64_t first = (uint64_t{1} << e << decimals) + step / 2;
    const uint64_t end = std::min(uint64_t{1} << (e + 1) << decimals, kTenTo[10] << decimals);
    uint64_t power_of_five = 1;
    for (int i = 0; i < decimals; ++i) power_of_five *= 5;
    for (uint64_t n = first; n < end; n += step, ++count) {
      // n / 2^decimals = n 5^decimals / 10^decimals.
      uint64_t digits = n * power_of_five;
      int32_t exponent = -decimals;
      if (count % 2 == 1) {
        digits *= kTenTo[4 - decimals];
        exponent = -4;
      }
      if (!Agrees(count % 4 >= 2, digits, exponent)) return;
    }
  }
  EXPECT_GT(count, uint64_t{100'000'000});
}

// Random values of the whole case, every number of digits alike.
TEST_P(ShortCaseAgreementTest, RandomValues) {
  std::mt19937_64 random(2027);
  for (int n = 0; n < 4'000'000; ++n) {
    const int32_t decimals = static_cast<int32_t>(random() % 5);
    const uint64_t limit = kTenTo[1 + random() % (10 + decimals)];
    if (!Agrees(random() % 2 == 0, random() % limit, -decimals)) return;
  }
}

INSTANTIATE_TEST_SUITE_P(BothPaths, ShortCaseAgreementTest, ::testing::ValuesIn(kBothPaths),
                         PathName);

// Values the general way alone takes, and the zero of either sign.
TEST(DecimalToSingleTest, BeyondTheShortCase) {
  const struct {
    bool negative;
    uint64_t digits;
    int32_t exponent;
    uint32_t bits;
  } cases[] = {
      {false, 0, -2, 0x00000000},
      {true, 0, 0, 0x00000000},        // +0, not -0
      {false, 1, 5, 0x47C35000},       // 1e5
      {false, 15, 1, 0x43160000},      // 1.5D2
      {false, 1, -45, 0x00000001},     // the least Single
      {true, 1, -46, 0x80000000},      // a negative underflow keeps its sign
      {false, 34028235, 31, 0x7F7FFFFF},
      {false, 34028236, 31, 0x7F800000},  // rounds beyond the largest Single
      {false, 1, 400, 0x7F800000},
      {true, 123456789012345678, -7, 0xD037F707},  // 18 digits
  };
  for (ArithmeticPath path : kBothPaths) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::to_string(c.digits) + "e" + std::to_string(c.exponent));
      EXPECT_FALSE(IsShortDecimal(c.digits, c.exponent) && c.digits != 0);
      EXPECT_EQ(std::bit_cast<uint32_t>(DecimalToSingle(path, c.negative, c.digits, c.exponent)),
                c.bits);
    }
  }
}

}  // namespace
}  // namespace varnhold
