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

  constexpr Extended Value() const { return {significand, sign_exponent}; }
};

// Every entry, for the check of the table.
std::span<const PowerOfTenEntry> PowerOfTenTable();

// The table entry for 10^power. REQUIRES: the table has it.
Extended PowerOfTen(int power);

// The factors of the scaling in one path's own value type, by sign, place
// and octal digit: factor[negative][place][digit] is 10^(+-digit x 8^place)
// as the table has it, digit 0 being 1. A product with 1 is the value
// itself, without rounding, so multiplying by it is the same as skipping the
// place. Where the table has no entry (10^320 and beyond, and 10^-384 and
// beyond) the factor is a NaN.
template <class Value>
struct PowerOfTenFactors {
  Value factor[2][3][8];
};

namespace powers_of_ten_internal {
extern const PowerOfTenFactors<software_extended::Ops::Value> kSoftwareFactors;
extern const PowerOfTenFactors<hardware_extended::Ops::Value> kHardwareFactors;
extern const PowerOfTenFactors<software_extended::NormalValue> kNormalFactors;

template <class Ops>
const PowerOfTenFactors<typename Ops::Value>& Factors() {
  if constexpr (std::is_same_v<typename Ops::Value, Extended>) {
    return kSoftwareFactors;
  } else if constexpr (std::is_same_v<typename Ops::Value, software_extended::NormalValue>) {
    return kNormalFactors;
  } else {
    return kHardwareFactors;
  }
}
}  // namespace powers_of_ten_internal

// value x 10^power, written once for both paths and for every user: the
// number scan, the decimal digits and MultiplyByPowerOfTen (see below). On
// the hardware path the value stays in the unit's registers throughout.
template <class Ops>
[[gnu::always_inline]] inline typename Ops::Value ScaleByPowerOfTen(typename Ops::Value value,
                                                                    int power) {
  const bool negative = power < 0;
  const unsigned magnitude =
      negative ? 0u - static_cast<unsigned>(power) : static_cast<unsigned>(power);
  const auto& factor = powers_of_ten_internal::Factors<Ops>().factor[negative];
  // The common powers of the digits, below 8 either way, are the one
  // multiplication of the first place.
  if (magnitude < 8) {
    if (magnitude == 0) return value;
    return Ops::Multiply(value, factor[0][magnitude]);
  }
  // The first two places always multiply, by 1 for a zero digit: cheaper
  // than a branch on digits that vary from one number to the next.
  value = Ops::Multiply(value, factor[0][magnitude & 7]);
  value = Ops::Multiply(value, factor[1][(magnitude >> 3) & 7]);
  const unsigned high = magnitude >> 6;  // beyond 10^63 only
  if (high != 0) [[unlikely]] {
    if (!negative && high == 5) {
      value = Ops::Multiply(value, factor[2][4]);
      value = Ops::Multiply(value, factor[2][1]);
    } else {
      value = Ops::Multiply(value, factor[2][high]);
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
