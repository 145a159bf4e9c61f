// The powers of ten of the number scan and of the decimal digits, as exact
// constants: each entry is the power of ten rounded once to the extended
// format (nearest, ties to even). scripts/powers_of_ten.py writes the table
// from exact integers, and powers_of_ten_test.cc checks every entry the same
// way; nothing here is computed by repeated multiplication.
//
// The entries: 10^1 to 10^7, 10^8 to 10^56 in steps of 8, 10^64 to 10^256 in
// steps of 64, the same with negative exponents, and 10^-320.
#ifndef VARNHOLD_NUMBERS_POWERS_OF_TEN_H_
#define VARNHOLD_NUMBERS_POWERS_OF_TEN_H_

#include <cstdint>
#include <span>
#include <type_traits>

#include "numbers/arithmetic.h"
#include "numbers/extended.h"

namespace varnhold {

struct PowerOfTenEntry {
  int16_t power;
  uint64_t significand;
  uint16_t sign_exponent;

  Extended Value() const { return {significand, sign_exponent}; }
};

// Every entry, for the check of the table.
std::span<const PowerOfTenEntry> PowerOfTenTable();

// The table entry for 10^power. REQUIRES: the table has it.
Extended PowerOfTen(int power);

namespace powers_of_ten_internal {
inline constexpr int kEntryCount = 37;
extern const PowerOfTenEntry kTable[kEntryCount];
// The table as `long double`, for the hardware path (empty without it).
extern const long double* const kHardwareTable;
// Index of 10^(d x 8^k) for digit d (1-7) and place k (0-2), positive and
// negative; -1 where the table has no entry.
inline constexpr int8_t kPositiveIndex[3][8] = {
    {-1, 0, 1, 2, 3, 4, 5, 6}, {-1, 7, 8, 9, 10, 11, 12, 13}, {-1, 14, 15, 16, 17, -1, -1, -1}};
inline constexpr int8_t kNegativeIndex[3][8] = {{-1, 18, 19, 20, 21, 22, 23, 24},
                                                {-1, 25, 26, 27, 28, 29, 30, 31},
                                                {-1, 32, 33, 34, 35, 36, -1, -1}};

template <class Ops>
typename Ops::Value Entry(int index) {
  if constexpr (std::is_same_v<typename Ops::Value, Extended>) {
    return kTable[index].Value();
  } else {
    return kHardwareTable[index];
  }
}
}  // namespace powers_of_ten_internal

// MultiplyByPowerOfTen written once for both paths (see below).
template <class Ops>
inline typename Ops::Value ScaleByPowerOfTen(typename Ops::Value value, int power) {
  using namespace powers_of_ten_internal;
  const bool negative = power < 0;
  unsigned magnitude = negative ? 0u - static_cast<unsigned>(power) : static_cast<unsigned>(power);
  // The common powers, below 8 either way, are the one multiplication of the
  // first place; taken straight, the value need not live across the loop.
  if (magnitude < 8) {
    if (magnitude == 0) return value;
    return Ops::Multiply(value, Entry<Ops>(negative ? kNegativeIndex[0][magnitude]
                                                    : kPositiveIndex[0][magnitude]));
  }
  for (int place = 0; place < 3 && magnitude != 0; ++place, magnitude >>= 3) {
    const unsigned digit = magnitude & 7;
    if (digit == 0) continue;
    const int index = negative ? kNegativeIndex[place][digit] : kPositiveIndex[place][digit];
    if (index >= 0) {
      value = Ops::Multiply(value, Entry<Ops>(index));
    } else if (!negative && place == 2 && digit == 5) {
      value = Ops::Multiply(value, Entry<Ops>(kPositiveIndex[2][4]));
      value = Ops::Multiply(value, Entry<Ops>(kPositiveIndex[2][1]));
    }
  }
  return value;
}

// value x 10^power, one multiplication per non-zero octal digit of |power|,
// lowest first: with |power| = d0 + 8 d1 + 64 d2, by the entries 10^(d0),
// 10^(8 d1), 10^(64 d2) (or their reciprocal entries for a negative power),
// each product rounded to the extended format. Beyond the table (a positive
// power with d2 = 5) the last factor is taken as 10^256 and then 10^64.
// REQUIRES: -383 <= power <= 383.
Extended MultiplyByPowerOfTen(ArithmeticPath path, Extended value, int power);

}  // namespace varnhold

#endif  // VARNHOLD_NUMBERS_POWERS_OF_TEN_H_
