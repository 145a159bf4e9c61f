/*
 * Holds PortableUint128 to known bits and, where the compiler has unsigned __int128, to that
 * type's results. The first three tests compare with constants, so they also run where there is no
 * native type. The last one runs both types on the same operands and splits each native result
 * into halves to compare it.
 */
#include "numbers/uint128.h"

#include <gtest/gtest.h>

#include <random>

namespace varnhold {
namespace {

using P = PortableUint128;

// Products whose halves were worked out apart: the carries of the middle
// sums are where a split product goes wrong.
TEST(PortableUint128Test, FullProductsOfTwo64BitNumbers) {
  struct Case {
    uint64_t a, b, high, low;
  };
  // The first row forces a carry out of the middle sum: 0xFFFFFFFE + 1 + 1 = 0x100000000, whose
  // upper part adds 1 to the high half.
  const Case cases[] = {
      {0xFFFFFFFFFFFFFFFF, 0xFFFFFFFFFFFFFFFF, 0xFFFFFFFFFFFFFFFE, 0x0000000000000001},
      {0x00000000FFFFFFFF, 0x00000000FFFFFFFF, 0x0000000000000000, 0xFFFFFFFE00000001},
      {0x8000000000000000, 0x8000000000000000, 0x4000000000000000, 0x0000000000000000},
      {0xCCCCCCCCCCCCCCCD, 10, 0x0000000000000008, 0x0000000000000002},
      {0x123456789ABCDEF0, 0x0FEDCBA987654321, 0x0121FA00AD77D742, 0x2236D88FE5618CF0},
      {1, 0, 0, 0},
  };
  for (const Case& c : cases) {
    const P product = P{c.a} * c.b;
    EXPECT_EQ(product.High(), c.high) << std::hex << c.a << " x " << c.b;
    EXPECT_EQ(product.Low(), c.low) << std::hex << c.a << " x " << c.b;
  }
}

TEST(PortableUint128Test, ShiftsAcrossTheHalves) {
  const P one = 1;
  EXPECT_EQ((one << 127) >> 127, one);
  EXPECT_EQ((one << 64), P::FromHalves(1, 0));
  EXPECT_EQ((one << 63) << 1, P::FromHalves(1, 0));
  EXPECT_EQ(P::FromHalves(1, 0) >> 1, P{uint64_t{1} << 63});
  // The 5 at the bottom of the high half moves to the top of the low half, and the F shifted out
  // is lost.
  EXPECT_EQ(P::FromHalves(0xF5, 0x0F) >> 4, P::FromHalves(0x0F, 0x5000000000000000));
  // Shift 0 returns early in the operator: the general path would shift a 64-bit half by 64, which
  // is undefined.
  EXPECT_EQ(P::FromHalves(0xF0, 0x0F) << 0, P::FromHalves(0xF0, 0x0F));
  EXPECT_EQ(P::FromHalves(0xAB, 0) >> 68, P{0xA});
}

TEST(PortableUint128Test, CarriesBorrowsAndOrder) {
  const P all_low = ~uint64_t{0};
  EXPECT_EQ(all_low + 1, P::FromHalves(1, 0));
  EXPECT_EQ(P::FromHalves(1, 0) - 1, all_low);
  EXPECT_EQ(P{0} - 1, P::FromHalves(~uint64_t{0}, ~uint64_t{0}));  // modulo 2^128
  P counter = all_low;
  EXPECT_EQ(++counter, P::FromHalves(1, 0));
  EXPECT_LT(all_low, P::FromHalves(1, 0));  // the high half decides
  EXPECT_GT(P::FromHalves(1, 0), P::FromHalves(0, ~uint64_t{0}));
  EXPECT_EQ(static_cast<uint64_t>(P::FromHalves(7, 9)), 9u);
  EXPECT_EQ(static_cast<uint32_t>(P::FromHalves(7, 0x100000005)), 5u);
  EXPECT_TRUE(static_cast<bool>(P::FromHalves(1, 0)));
  EXPECT_FALSE(static_cast<bool>(P{0}));
}

#ifdef __SIZEOF_INT128__
// Where the compiler has the native type, the portable one must give its
// bits for every operation the number modules use.
TEST(PortableUint128Test, AgreesWithTheNativeType) {
  __extension__ typedef unsigned __int128 Native;
  auto from = [](Native x) { return P::FromHalves(uint64_t(x >> 64), uint64_t(x)); };
  std::mt19937_64 random(128);
  // Operands with long runs of ones and zeros as well as random ones.
  auto next = [&random]() -> uint64_t {
    const uint64_t bits = random();
    // Remainder 0 gives leading zeros, 1 gives leading ones, 2 and 3 leave the bits as drawn.
    switch (random() % 4) {
      case 0: return bits >> (random() % 64);
      case 1: return ~(bits >> (random() % 64));
      default: return bits;
    }
  };
  for (int i = 0; i < 200000; ++i) {
    const Native a = (Native{next()} << 64) | next();
    const Native b = (Native{next()} << 64) | next();
    // Stays in 0..127: a shift by 128 breaks the operators' precondition and is undefined for the
    // native type.
    const int shift = static_cast<int>(random() % 128);
    const P pa = from(a), pb = from(b);
    // With both high halves zero the cross terms vanish, so this checks the 64-by-64 product
    // alone; the next line brings those terms in.
    ASSERT_EQ(P{uint64_t(a)} * uint64_t(b), from(Native{uint64_t(a)} * uint64_t(b)));
    ASSERT_EQ(pa * pb, from(a * b));
    ASSERT_EQ(pa + pb, from(a + b));
    ASSERT_EQ(pa - pb, from(a - b));
    ASSERT_EQ(pa << shift, from(a << shift));
    ASSERT_EQ(pa >> shift, from(a >> shift));
    ASSERT_EQ(pa & pb, from(a & b));
    ASSERT_EQ(pa | pb, from(a | b));
    ASSERT_EQ(pa < pb, a < b);
    ASSERT_EQ(pa == pb, a == b);
  }
}
#endif

}  // namespace
}  // namespace varnhold
