#include "numbers/extended.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <random>

namespace varnhold {
namespace {

namespace hw = hardware_extended;
namespace sw = software_extended;

constexpr Extended kOne{0x8000000000000000u, 0x3FFF};
constexpr Extended kSmallestNormal{0x8000000000000000u, 0x0001};
constexpr Extended kLargest{0xFFFFFFFFFFFFFFFFu, 0x7FFE};
constexpr Extended kInfinity{0x8000000000000000u, 0x7FFF};
constexpr Extended kDefaultNaN{0xC000000000000000u, 0xFFFF};

uint64_t Bits(double value) { return std::bit_cast<uint64_t>(value); }
uint32_t Bits(float value) { return std::bit_cast<uint32_t>(value); }

// Canonical extended values of every kind, biased towards the places where
// rounding is delicate: the ends of the exponent range, significands with
// long runs of ones or zeros, and the ranges of Single and Double.
class ValueSource {
 public:
  explicit ValueSource(uint64_t seed) : random_(seed) {}

  Extended Next() {
    const uint16_t sign = (random_() & 1) ? 0x8000 : 0;
    const unsigned kind = random_() % 16;
    if (kind == 0) return {0, sign};
    if (kind == 1) return {0x8000000000000000u, uint16_t(sign | 0x7FFF)};
    uint64_t significand = NextSignificand();
    int32_t biased;
    switch (kind % 6) {
      case 0: biased = random_() % 80; break;                       // extended subnormal edge
      case 1: biased = 0x7FFE - random_() % 80; break;              // extended overflow edge
      case 2: biased = 0x3FFF - 1022 - 60 + random_() % 100; break;  // Double subnormals
      case 3: biased = 0x3FFF + 1023 - 10 + random_() % 12; break;   // Double overflow
      case 4: biased = 0x3FFF - 126 - 30 + random_() % 40; break;    // Single subnormals
      default: biased = 0x3FFF - 200 + random_() % 400; break;
    }
    if (random_() % 32 == 0) biased = 0x3FFF + 127 + random_() % 3;  // Single overflow
    if (biased == 0) significand >>= 1 + random_() % 63;              // a true denormal
    return {significand, uint16_t(sign | biased)};
  }

 private:
  uint64_t NextSignificand() {
    uint64_t s;
    switch (random_() % 4) {
      case 0: s = ~uint64_t{0} << (random_() % 64); break;  // ones then zeros
      case 1: s = (uint64_t{1} << 63) | (uint64_t{1} << (random_() % 63)); break;
      case 2: s = (~uint64_t{0}) >> (random_() % 64); break;
      default: s = random_(); break;
    }
    return s | (uint64_t{1} << 63);
  }
  std::mt19937_64 random_;
};

TEST(ExtendedTest, HardwareAndSoftwareAgreeOnAMillionOperandPairs) {
  if (!kHasHardwareExtended) GTEST_SKIP() << "no hardware extended format";
  ValueSource source(12345);
  int failures = 0;
  for (int i = 0; i < 1000000 && failures < 20; ++i) {
    Extended a = source.Next();
    Extended b = source.Next();
    if (i % 3 == 0) b.sign_exponent = uint16_t((b.sign_exponent & 0x8000) | (a.sign_exponent & 0x7FFF));
    const auto check = [&](const char* what, bool same) {
      if (!same) {
        ++failures;
        ADD_FAILURE() << what << " of " << std::hex << a.significand << "/" << a.sign_exponent
                      << " and " << b.significand << "/" << b.sign_exponent;
      }
    };
    check("product", hw::Multiply(a, b) == sw::Multiply(a, b));
    check("sum", hw::Add(a, b) == sw::Add(a, b));
    check("comparison", hw::Compare(a, b) == sw::Compare(a, b));
    check("Double", Bits(hw::ToDouble(a)) == Bits(sw::ToDouble(a)));
    check("Single", Bits(hw::ToSingle(a)) == Bits(sw::ToSingle(a)));
    const double d = sw::ToDouble(a);
    check("Double to Single", std::isnan(d) || Bits(sw::DoubleToSingle(d)) == Bits(static_cast<float>(d)));
  }
}

TEST(ExtendedTest, LoadsAgreeAndAreExact) {
  std::mt19937_64 random(99);
  for (int i = 0; i < 200000; ++i) {
    const uint64_t bits = random();
    const double d = std::bit_cast<double>(bits);
    const float f = std::bit_cast<float>(static_cast<uint32_t>(bits));
    const int64_t n = static_cast<int64_t>(bits) >> (random() % 64);
    if (!std::isnan(d)) {
      ASSERT_EQ(sw::FromDouble(d), hw::FromDouble(d)) << d;
      ASSERT_EQ(Bits(sw::ToDouble(sw::FromDouble(d))), bits);  // exact round trip
      // The store of a Double as a Single: one rounding, as the unit does it.
      ASSERT_EQ(Bits(sw::DoubleToSingle(d)), Bits(static_cast<float>(d))) << d;
    }
    if (!std::isnan(f)) {
      ASSERT_EQ(sw::FromSingle(f), hw::FromSingle(f)) << f;
    }
    if (kHasHardwareExtended) {
      ASSERT_EQ(sw::FromInt64(n), hw::FromLongDouble(static_cast<long double>(n))) << n;
    }
    ASSERT_EQ(sw::FromUint64(bits), hw::FromUint64(bits)) << bits;
  }
  EXPECT_EQ(sw::FromInt64(INT64_MIN), (Extended{0x8000000000000000u, 0xC03E}));
  EXPECT_EQ(sw::FromDouble(4.9406564584124654e-324), (Extended{0x8000000000000000u, 0x3FFF - 1074}));
}

// The software path alone, on cases with known answers (so that a machine
// without the hardware format still checks it).
TEST(ExtendedTest, SoftwareRoundingCases) {
  // 1 + 2^-64 is a tie below 1 + 2^-63: to even, 1.
  const Extended tiny{0x8000000000000000u, 0x3FFF - 64};
  EXPECT_EQ(sw::Add(kOne, tiny), kOne);
  const Extended next_up{0x8000000000000001u, 0x3FFF};
  EXPECT_EQ(sw::Add(next_up, tiny), (Extended{0x8000000000000002u, 0x3FFF}));
  // x - x is +0; -0 + -0 is -0.
  EXPECT_EQ(sw::Add(next_up, next_up.Negated()), (Extended{0, 0}));
  EXPECT_EQ(sw::Add(Extended{0, 0x8000}, Extended{0, 0x8000}), (Extended{0, 0x8000}));
  // Products that leave the range: infinity, a denormal, zero.
  EXPECT_EQ(sw::Multiply(kLargest, kLargest), kInfinity);
  const Extended half{0x8000000000000000u, 0x3FFE};
  EXPECT_EQ(sw::Multiply(kSmallestNormal, half), (Extended{0x4000000000000000u, 0}));
  const Extended quarter{0x8000000000000000u, 0x3FFD};
  const Extended smallest_denormal{1, 0};
  EXPECT_EQ(sw::Multiply(smallest_denormal, half), (Extended{0, 0}));  // tie to even: 0
  EXPECT_EQ(sw::Multiply(smallest_denormal, Extended{0xC000000000000000u, 0x3FFE}),
            smallest_denormal);  // 0.75 of the smallest rounds up
  EXPECT_EQ(sw::Multiply(smallest_denormal, quarter), (Extended{0, 0}));
  // A denormal product that rounds up to the smallest normal.
  EXPECT_EQ(sw::Multiply(Extended{0xFFFFFFFFFFFFFFFFu, 0x0001}, half), kSmallestNormal);
  // Invalid operations give the default NaN.
  EXPECT_EQ(sw::Multiply(kInfinity, Extended{0, 0}), kDefaultNaN);
  EXPECT_EQ(sw::Add(kInfinity, kInfinity.Negated()), kDefaultNaN);
  // Comparisons: +0 == -0, infinities at the ends.
  EXPECT_EQ(sw::Compare(Extended{0, 0}, Extended{0, 0x8000}), std::partial_ordering::equivalent);
  EXPECT_EQ(sw::Compare(kInfinity.Negated(), kLargest.Negated()), std::partial_ordering::less);
  EXPECT_EQ(sw::Compare(smallest_denormal.Negated(), Extended{0, 0}), std::partial_ordering::less);
  EXPECT_EQ(sw::Compare(kDefaultNaN, kOne), std::partial_ordering::unordered);
}

TEST(ExtendedTest, SoftwareStoresToSingleAndDouble) {
  // The largest Single, and the halfway point to 2^128 that overflows.
  EXPECT_EQ(Bits(sw::ToSingle(sw::FromDouble(3.4028234663852886e38))), 0x7F7FFFFFu);
  EXPECT_TRUE(std::isinf(sw::ToSingle(sw::FromDouble(3.4028235677973366e38))));
  EXPECT_EQ(Bits(sw::ToSingle(sw::FromDouble(3.4028235677973362e38))), 0x7F7FFFFFu);
  // Subnormal Singles: one rounding, ties to even.
  EXPECT_EQ(Bits(sw::ToSingle(sw::FromDouble(0x1p-149))), 1u);
  EXPECT_EQ(Bits(sw::ToSingle(sw::FromDouble(0x1p-150))), 0u);
  EXPECT_EQ(Bits(sw::ToSingle(sw::FromDouble(0x1.8p-149))), 2u);
  EXPECT_EQ(Bits(sw::ToSingle(sw::FromDouble(-0x1.0000001p-150))), 0x80000001u);
  EXPECT_EQ(Bits(sw::ToSingle(sw::FromDouble(0x1.fffffffp-127))), 0x00800000u);
  // Doubles: the smallest subnormal, and overflow.
  const Extended half_smallest_double = sw::Multiply(sw::FromDouble(0x1p-1074), sw::FromDouble(0.5));
  EXPECT_EQ(Bits(sw::ToDouble(half_smallest_double)), 0u);
  EXPECT_TRUE(std::isinf(sw::ToDouble(kLargest)));
  EXPECT_EQ(sw::ToDouble(kExtendedLargestDouble), DBL_MAX);
}

TEST(ExtendedTest, FractionOfAValueBelowOne) {
  EXPECT_EQ(ExtendedToFraction64(Extended{0x8000000000000000u, 0x3FFE}), uint64_t{1} << 63);
  EXPECT_EQ(ExtendedToFraction64(Extended{0xCCCCCCCCCCCCCCCDu, 0x3FFB}), 0x1999999999999999u);
  EXPECT_EQ(ExtendedToFraction64(Extended{0x8000000000000000u, 0x3FFF - 64}), 1u);
  EXPECT_EQ(ExtendedToFraction64(Extended{0x8000000000000000u, 0x3FFF - 65}), 0u);
}

}  // namespace
}  // namespace varnhold
