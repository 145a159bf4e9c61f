// The scaling of the number scan: an 18-digit decimal mantissa M times
// 10^exponent, the scan's one way of turning its digits into a Double.
//
//   M = 670900000000000000, exponent -16 -> 67.09 (as a Double)
//   M = 100000000000000000, exponent 400 -> +infinity (overflow)
//
// The exponent is clamped to -346..314: beyond it an 18-digit mantissa is
// below the smallest Double or above the largest either way. M is loaded
// exactly into the extended format, multiplied by one power of ten per octal
// digit of the exponent (ScaleByPowerOfTen), each product rounded to the
// extended format, and the result rounded once to a Double.
#ifndef VARNHOLD_NUMBERS_DECIMAL_SCALING_H_
#define VARNHOLD_NUMBERS_DECIMAL_SCALING_H_

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>

#include "numbers/arithmetic.h"
#include "numbers/extended.h"
#include "numbers/powers_of_ten.h"

namespace varnhold {

inline constexpr int32_t kLowestDecimalExponent = -346;
inline constexpr int32_t kHighestDecimalExponent = 314;

// The clamp keeps the third octal digit of the exponent at most 4 for a
// positive exponent and at most 5 for a negative one: every factor used is
// one table entry.
static_assert(kHighestDecimalExponent >> 6 <= 4 && (-kLowestDecimalExponent) >> 6 <= 5);

// M x 10^decimal_exponent is no smaller than 10^17 x 10^-346 and below
// 10^18 x 10^314, and so is every partial product: all of them are normal
// numbers of the extended format, far from its limits (about 10^-4931 and
// 10^4932).
template <class Ops>
[[gnu::always_inline]] inline double ScaleToDouble(uint64_t mantissa, int32_t decimal_exponent) {
  const typename Ops::Value value =
      ScaleByPowerOfTen<Ops>(Ops::FromUint64(mantissa), decimal_exponent);
  double result = Ops::ToDouble(value);
  // Rounding is monotonic, so a value at least the largest Double rounds to
  // it or to infinity, and a result below the largest Double came from a
  // value below it: the exact test is needed at the largest Double only.
  if (result >= DBL_MAX) [[unlikely]] {
    if (Ops::AtLeast(value, Ops::FromDouble(DBL_MAX))) result = HUGE_VAL;
  }
  return result;
}

// The software path out of line: the hardware one is a few instructions and
// stays inline in the scan.
double ScaleToDoubleInSoftware(uint64_t mantissa, int32_t decimal_exponent);

// M x 10^exponent, the exponent clamped, in the extended format on `path`,
// rounded to a Double; +infinity when the magnitude is at least the largest
// Double. REQUIRES: 10^17 <= M < 10^18.
[[gnu::always_inline]] inline double ScaleDecimal(ArithmeticPath path, uint64_t mantissa,
                                                  int32_t exponent) {
  const int32_t decimal_exponent =
      std::clamp(exponent, kLowestDecimalExponent, kHighestDecimalExponent);
  if (OnHardware(path)) return ScaleToDouble<hardware_extended::Ops>(mantissa, decimal_exponent);
  return ScaleToDoubleInSoftware(mantissa, decimal_exponent);
}

}  // namespace varnhold

#endif  // VARNHOLD_NUMBERS_DECIMAL_SCALING_H_
