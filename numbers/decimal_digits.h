// DecimalDigits: a number as a sign, significant decimal digits and a decimal
// exponent, for the picture-template layout.
//
//   67.09f      -> sign ' ', "6708999633789062", exponent -14
//   1E13f       -> sign ' ', "9999999827968", exponent 0
//   0.0f, -0.0f -> sign ' ', "0", exponent 0
//   -12345      -> sign '-', "12345", exponent 0
//
// |value| = (digits read as an integer) x 10^exponent. At most 16 digits, no
// trailing zeros except the single "0" of zero.
//
// A Single or Double is widened exactly to the extended format and scaled by
// the table's powers of ten into [0.1, 1); the scaled value, as a 64-bit
// binary fraction, yields sixteen digits, rounded up at the sixteenth when the
// rest is more than half a unit (an exact half stays). So the digits are those
// of the stored binary value, not of the decimal text that was typed.
//
// An infinity gives the digits "1#INF", a NaN "1#NAN" and the default NaN of
// an invalid operation "1#IND", each with exponent 0; no path of the ledger
// reaches them.
#ifndef VARNHOLD_NUMBERS_DECIMAL_DIGITS_H_
#define VARNHOLD_NUMBERS_DECIMAL_DIGITS_H_

#include <cstdint>

#include "numbers/arithmetic.h"

namespace varnhold {

struct DecimalDigits {
  char sign = ' ';
  uint8_t count = 1;
  char digits[17] = {'0'};
  int16_t exponent = 0;
};

// The digits of a Single. A layout that rounds them half up at `decimals`
// places after the point and at no other place (a fixed layout that never
// takes the exponential form) may say so: for two decimals and a magnitude
// below 2^23 the digits then come already rounded there, straight from the
// value's bits, which that rounding leaves as they are; any other value
// gives its sixteen digits. A negative value that rounds to zero keeps its
// sign, as the layout keeps it.
//
//   67.09f, 2      -> sign ' ', "6709", exponent -2   (67.089996337890625)
//   0.125f, 2      -> sign ' ', "13", exponent -2     (an exact half-cent: up)
//   -0.004f, 2     -> sign '-', "0", exponent 0
//   8388608.0f, 2  -> the sixteen digits
inline constexpr int kUnrounded = -1;
DecimalDigits SingleDecimalDigits(const Arithmetic& arithmetic, float value,
                                  int decimals = kUnrounded);
DecimalDigits DoubleDecimalDigits(const Arithmetic& arithmetic, double value);
DecimalDigits IntegerDecimalDigits(int32_t value);

}  // namespace varnhold

#endif  // VARNHOLD_NUMBERS_DECIMAL_DIGITS_H_
