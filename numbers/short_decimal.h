// The short decimal reply as a Single: the form nearly every typed amount
// has, converted with one division instead of the scan and its scaling.
//
//   "67.09"   -> 67.089996337890625 (bits 42862E14), as the scan gives it
//   "-0.50"   -> -0.5       "+1234567890.1234" -> 1234567936
//   "-0", "-", "." -> +0    (the scan gives +0 for every number without a
//                            significant digit)
//   "1e5", "1 000", "12345678901", "1.23456", "1%", "1..", "&H1" -> refused
//
// The form: an optional sign, up to 10 digits, and optionally a point and up
// to 4 digits, with nothing after them.
//
// Why the one division gives the Single of the general way. Let x = m / 10^k
// be the reply's magnitude, m < 10^14 its digits as an integer, k <= 4 the
// digits after the point, and x != 0 (m = 0 gives +0 both ways). Then
// 10^-4 <= x < 10^10 < 2^34: a normal Single, far from overflow.
//
// The general way (number_scan.h, decimal_scaling.h) loads m, widened to 18
// digits, exactly into the extended format and multiplies it by at most two
// powers of ten (the exponent is d - k - 18 for d <= 14 significant digits:
// -21 to -8, two octal places), each power rounded once to 64 bits and each
// product rounded once: at most four relative errors of 2^-64, so the
// extended result y has |y - x| <= 2^-61 x. Then y is rounded to a Double D
// and D to the Single. The short way rounds x itself to a Double
// (the division of two exact Doubles, m < 2^47, is rounded once, to nearest)
// and that Double to the Single. Both are the Single nearest x, ties to even:
//  - x is a Double when it is a dyadic rational (m / 5^k an integer: at most
//    47 bits): then |y - x| is far below half a Double step at x, D = x, and
//    both ways round x itself to the Single.
//  - Otherwise x is no dyadic rational, and so no midpoint t between two
//    Singles (t = a 2^s, a odd) equals it. With 2^e <= x < 2^(e+1), the
//    midpoints that matter have s >= e - 25, and |x - t| = |m - a 2^s 10^k|
//    / 10^k >= 1 / 10^k for s >= 0, or |m 2^-s - a 10^k| / (10^k 2^-s) >=
//    2^s / 10^k for s < 0: at least min(1, 2^(e-25)) / 10^k. The Double of
//    either way is within 2^(e-51) of x (half a Double step plus 2^-61 x),
//    which is less: for e <= 25 since 10^k < 2^26, and for e > 25 since
//    2^(e-51) < 10^-4 while e <= 33. So no midpoint lies between x and the
//    Double, and the Double rounds to the Single x rounds to.
// The sign is applied before the rounding here and after it there, which
// is the same: rounding to nearest is symmetric.
//
// bench/checks/reply_check.cc compares this with the general way over every
// reply m/100 of up to nine digits and others; it relies on the Double
// division rounding to nearest, the mode the program never changes.
#ifndef VARNHOLD_NUMBERS_SHORT_DECIMAL_H_
#define VARNHOLD_NUMBERS_SHORT_DECIMAL_H_

#include <cstddef>
#include <cstdint>

#include "numbers/number_scan.h"

namespace varnhold {

namespace short_decimal_internal {
inline constexpr size_t kMaxIntegerDigits = 10;
inline constexpr size_t kMaxFractionDigits = 4;
inline constexpr double kTenTo[kMaxFractionDigits + 1] = {1, 10, 100, 1000, 10000};
}  // namespace short_decimal_internal

// The Single of text[0..end) when it has the short form; false otherwise.
// REQUIRES: a byte that is no digit (the zero byte after a line) at end.
[[gnu::always_inline]] inline bool ShortDecimalToSingle(const uint8_t* text, const uint8_t* end,
                                                        float& single) {
  using namespace short_decimal_internal;
  const uint8_t* p = text;
  const bool negative = *p == '-';
  if (*p == '+' || negative) ++p;
  const uint8_t* const integer_start = p;
  // Wraps round on a long run of digits, which the counts below refuse.
  uint64_t digits = 0;
  unsigned digit;
  while ((digit = *p - unsigned{'0'}) <= 9) {
    digits = digits * 10 + digit;
    ++p;
  }
  const size_t integer_digits = static_cast<size_t>(p - integer_start);
  size_t fraction_digits = 0;
  // The character that ended the digits, as the loop left it (not loaded
  // again, nor kept aside in the loop).
  if (digit == unsigned{'.'} - unsigned{'0'}) {
    const uint8_t* const fraction_start = ++p;
    while ((digit = *p - unsigned{'0'}) <= 9) {
      digits = digits * 10 + digit;
      ++p;
    }
    fraction_digits = static_cast<size_t>(p - fraction_start);
  }
  if (p != end || integer_digits > kMaxIntegerDigits || fraction_digits > kMaxFractionDigits) {
    return false;
  }
  // The sign on the integer, so that m = 0 gives +0 either way.
  const int64_t value = negative ? -static_cast<int64_t>(digits) : static_cast<int64_t>(digits);
  single = static_cast<float>(static_cast<double>(value) / kTenTo[fraction_digits]);
  return true;
}

}  // namespace varnhold

#endif  // VARNHOLD_NUMBERS_SHORT_DECIMAL_H_
