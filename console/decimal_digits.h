// DecimalDigits: a number as a sign, significant decimal digits and a decimal
// exponent, for the picture-template layout.
//
//   67.09f      -> sign ' ', "6708999633789062", exponent -14
//   0.0f, -0.0f -> sign ' ', "0", exponent 0
//   -12345      -> sign '-', "12345", exponent 0
//
// |value| = (digits read as an integer) x 10^exponent. At most 16 digits, no
// trailing zeros except the single "0" of zero.
#ifndef VARNHOLD_CONSOLE_DECIMAL_DIGITS_H_
#define VARNHOLD_CONSOLE_DECIMAL_DIGITS_H_

#include <cstdint>

#include "console/arithmetic.h"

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

}  // namespace varnhold

#endif  // VARNHOLD_CONSOLE_DECIMAL_DIGITS_H_
