// The scaling step: a decimal number as the scan gives it, D x 10^e with D
// its (at most 18) kept significant digits, turned into a Double or a
// Single, the sign applied last.
//
//   D = 6709, e = -2   -> 67.09 as a Double; as a Single 67.089996337890625
//   D = 1, e = 400     -> +infinity (overflow)
//   no digit           -> +0, whatever the sign
//
// The general way widens D to an 18-digit mantissa M, loads it exactly into
// the extended format, multiplies it by one power of ten per octal digit of
// the exponent (ScaleByPowerOfTen), each product rounded to the extended
// format, and rounds the result once to a Double; a Single is that Double
// rounded once more. The exponent is clamped to -346..314: beyond it an
// 18-digit mantissa is below the smallest Double or above the largest
// either way.
//
// The short case, the first of DecimalToSingle: x = D / 10^k with k <= 4 and
// x < 10^10 (nearly every typed amount) is one division of two exact
// Doubles. Why that gives the Single of the general way, for x != 0 (D = 0
// gives +0 both ways). D < 10^14 < 2^47 and 10^-4 <= x < 10^10 < 2^34: a
// normal Single, far from overflow.
// The general way multiplies M by at most two powers of ten (the exponent is
// d - k - 18 for d <= 14 significant digits: -21 to -8, two octal places),
// each power rounded once to 64 bits and each product rounded once: at most
// four relative errors of 2^-64, so the extended result y has |y - x| <=
// 2^-61 x. Then y is rounded to a Double and that to the Single. The short
// way rounds x itself to a Double (the division is rounded once, to
// nearest) and that Double to the Single. Both are the Single nearest x,
// ties to even:
//  - x is a Double when it is a dyadic rational (D / 5^k an integer: at most
//    47 bits): then |y - x| is far below half a Double step at x, the Double
//    is x, and both ways round x itself to the Single.
//  - Otherwise x is no dyadic rational, and so no midpoint t between two
//    Singles (t = a 2^s, a odd) equals it. With 2^e <= x < 2^(e+1), the
//    midpoints that matter have s >= e - 25, and |x - t| = |D - a 2^s 10^k|
//    / 10^k >= 1 / 10^k for s >= 0, or |D 2^-s - a 10^k| / (10^k 2^-s) >=
//    2^s / 10^k for s < 0: at least min(1, 2^(e-25)) / 10^k. The Double of
//    either way is within 2^(e-51) of x (half a Double step plus 2^-61 x),
//    which is less: for e <= 25 since 10^k < 2^26, and for e > 25 since
//    2^(e-51) < 10^-4 while e <= 33. So no midpoint lies between x and the
//    Double, and the Double rounds to the Single x rounds to.
// The sign is applied before the rounding there and after it here, which is
// the same: rounding to nearest is symmetric. The argument relies on the
// Double division rounding to nearest, the mode the program never changes;
// decimal_scaling_test.cc compares the two ways on every short value of up
// to six digits, on every tie between two Singles the case holds, and on
// random ones.
#ifndef VARNHOLD_NUMBERS_DECIMAL_SCALING_H_
#define VARNHOLD_NUMBERS_DECIMAL_SCALING_H_

#include <algorithm>
#include <bit>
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

namespace decimal_scaling_internal {

inline constexpr int kMantissaDigits = 18;

inline constexpr uint64_t kTenTo[kMantissaDigits + 1] = {
    1u,
    10u,
    100u,
    1000u,
    10000u,
    100000u,
    1000000u,
    10000000u,
    100000000u,
    1000000000u,
    10000000000u,
    100000000000u,
    1000000000000u,
    10000000000000u,
    100000000000000u,
    1000000000000000u,
    10000000000000000u,
    100000000000000000u,
    1000000000000000000u,
};

// The short case's bounds: x = D / 10^k, k <= kShortDecimals, x below
// 10^kShortIntegerDigits. Both tables are indexed by k's distance from
// kShortDecimals, the exponent plus kShortDecimals: the bound on D and the
// divisor 10^k.
inline constexpr int32_t kShortDecimals = 4;
inline constexpr int32_t kShortIntegerDigits = 10;
inline constexpr uint64_t kShortDigitsBound[kShortDecimals + 1] = {
    kTenTo[kShortIntegerDigits + 4], kTenTo[kShortIntegerDigits + 3],
    kTenTo[kShortIntegerDigits + 2], kTenTo[kShortIntegerDigits + 1], kTenTo[kShortIntegerDigits]};
inline constexpr double kShortDivisor[kShortDecimals + 1] = {10000, 1000, 100, 10, 1};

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
// stays inline.
double ScaleToDoubleInSoftware(uint64_t mantissa, int32_t decimal_exponent);

}  // namespace decimal_scaling_internal

// The number of decimal digits of D > 0.
inline int32_t DecimalLength(uint64_t digits) {
  using namespace decimal_scaling_internal;
  // bit_width x log10(2), then one comparison to put it right.
  const int32_t length = (std::bit_width(digits) * 1233) >> 12;
  return length + (digits >= kTenTo[length]);
}

// D x 10^exponent as a Double on `path` by the general way; +0 when D is 0,
// +-infinity when the magnitude is at least the largest Double.
// REQUIRES: D < 10^18.
[[gnu::always_inline]] inline double DecimalToDouble(ArithmeticPath path, bool negative,
                                                     uint64_t digits, int32_t exponent) {
  using namespace decimal_scaling_internal;
  if (digits == 0) return 0;
  // D widened to 18 digits, so that it is the mantissa of the scaling.
  const int32_t widening = kMantissaDigits - DecimalLength(digits);
  const uint64_t mantissa = digits * kTenTo[widening];
  const int32_t decimal_exponent =
      std::clamp(exponent - widening, kLowestDecimalExponent, kHighestDecimalExponent);
  const double magnitude = OnHardware(path)
                               ? ScaleToDouble<hardware_extended::Ops>(mantissa, decimal_exponent)
                               : ScaleToDoubleInSoftware(mantissa, decimal_exponent);
  return negative ? -magnitude : magnitude;
}

// Whether D x 10^exponent is a value of the short case.
[[gnu::always_inline]] inline bool IsShortDecimal(uint64_t digits, int32_t exponent) {
  using namespace decimal_scaling_internal;
  const uint32_t index = static_cast<uint32_t>(exponent + kShortDecimals);
  return index <= kShortDecimals && digits < kShortDigitsBound[index];
}

// The same as a Single: the Double of DecimalToDouble rounded once more, or
// for a value of the short case its one division (above); +-infinity where
// the Single overflows.
[[gnu::always_inline]] inline float DecimalToSingle(ArithmeticPath path, bool negative,
                                                    uint64_t digits, int32_t exponent) {
  using namespace decimal_scaling_internal;
  if (IsShortDecimal(digits, exponent)) [[likely]] {
    // The sign on the integer, so that D = 0 gives +0.
    const int64_t value = negative ? -static_cast<int64_t>(digits) : static_cast<int64_t>(digits);
    return static_cast<float>(static_cast<double>(value) /
                              kShortDivisor[exponent + kShortDecimals]);
  }
  return ExtendedDoubleToSingle(path, DecimalToDouble(path, negative, digits, exponent));
}

}  // namespace varnhold

#endif  // VARNHOLD_NUMBERS_DECIMAL_SCALING_H_
