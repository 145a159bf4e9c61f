// The digits of a number for the picture-template layout, in two forms: a
// sign, significant decimal digits and a decimal exponent (DecimalDigits),
// for any value; and, for a Single below 2^23 in a field of two decimals,
// the same digits already rounded to hundredths (SingleInCents), found from
// the bits in a few steps. The layout writes both the same way.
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
#include <optional>

#include "numbers/arithmetic.h"

namespace varnhold {

struct DecimalDigits {
  char sign = ' ';
  uint8_t count = 1;
  char digits[17] = {'0'};
  int16_t exponent = 0;
};

DecimalDigits SingleDecimalDigits(const Arithmetic& arithmetic, float value);
DecimalDigits DoubleDecimalDigits(const Arithmetic& arithmetic, double value);
DecimalDigits IntegerDecimalDigits(int32_t value);

// A Single of magnitude below 2^23 in hundredths, rounded half away from
// zero: the digits that SingleDecimalDigits(value) cut to two decimals and
// rounded half up on the first dropped digit gives, the way a fixed money
// field rounds it, but found without the digits. Negative as the value
// is (also when it rounds to zero), but not for zero of either sign.
// Nothing at 2^23 and above (or for an infinity or a NaN).
//
//   67.09f     -> 6709             (67.089996337890625)
//   0.125f     -> 13               (an exact half-cent: up)
//   -0.004f    -> negative, 0
//   -0.0f      -> 0
//   8388608.0f -> nothing
struct Cents {
  bool negative = false;
  uint32_t hundredths = 0;
};
std::optional<Cents> SingleInCents(float value);

}  // namespace varnhold

#endif  // VARNHOLD_NUMBERS_DECIMAL_DIGITS_H_
