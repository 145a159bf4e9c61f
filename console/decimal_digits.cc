/*
 * Breaks a number into sign, digits and power of ten. Floating-point values go through printf's
 * scientific format, while integers are split by repeated division and leave the exponent at 0.
 */
#include "console/decimal_digits.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace varnhold {

namespace {

// Sixteen significant digits of a double, trailing zeros removed.
DecimalDigits Digits16(double value) {
  DecimalDigits result;
  if (value == 0) return result;
  result.sign = value < 0 ? '-' : ' ';
  char text[40];
  std::snprintf(text, sizeof text, "%.15e", value < 0 ? -value : value);
  // text: d.ddddddddddddddde[+-]xx
  int count = 0;
  for (const char* p = text; *p && *p != 'e'; ++p) {
    if (*p != '.') result.digits[count++] = *p;
  }
  int power = std::atoi(std::strchr(text, 'e') + 1);
  while (count > 1 && result.digits[count - 1] == '0') --count;
  result.count = static_cast<uint8_t>(count);
  // The printed point follows the first digit, so reading count digits as an integer lowers the
  // power by count - 1: 1500 prints with power 3, trims to "15" and gets 3 + 1 - 2 = 2.
  result.exponent = static_cast<int16_t>(power + 1 - count);
  return result;
}

}  // namespace

DecimalDigits SingleDecimalDigits(const Arithmetic&, float value) {
  return Digits16(static_cast<double>(value));
}

DecimalDigits DoubleDecimalDigits(const Arithmetic&, double value) {
  return Digits16(value);
}

DecimalDigits IntegerDecimalDigits(int32_t value) {
  DecimalDigits result;
  result.sign = value < 0 ? '-' : ' ';
  // Unsigned negation wraps, so -2147483648 yields 2147483648, whose ten digits exactly fill
  // reversed.
  uint32_t magnitude =
      value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
  char reversed[10];
  int count = 0;
  do {
    reversed[count++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  for (int i = 0; i < count; ++i) result.digits[i] = reversed[count - 1 - i];
  result.count = static_cast<uint8_t>(count);
  return result;
}

}  // namespace varnhold
