#include "numbers/number_scan.h"

namespace varnhold {

using namespace number_scan_internal;

// The scan walks the text with a pointer and tests a character for a digit
// before it tests it for a blank: digits are what a number is made of, and a
// blank costs the extra test only where it stands. Blanks are passed over
// wherever they stand, as before every character of the number.
ScanReport ScanDecimal(ArithmeticPath path, const uint8_t* text, size_t length) {
  ScanReport report;
  const uint8_t* p = text;
  const uint8_t* const end = text + length;
  // The next character that is not a blank, or 0 at the end; `p` on it.
  auto peek = [&p, end]() -> uint8_t {
    while (p != end && !IsDigit(*p) && IsNumberBlank(*p)) ++p;
    return p != end ? *p : 0;
  };

  uint8_t c = peek();
  bool negative = false;
  if (c == '+' || c == '-') {
    negative = c == '-';
    ++p;
    c = peek();
  }

  // The integer digits serve both passes. `mantissa` takes the first 18
  // significant digits; a leading zero leaves it 0, which is how a leading
  // zero is told from a significant one. While no more than 18 significant
  // digits stand before the point, `mantissa` is the exact integer of the
  // integer pass; with more the integer is at least 10^18, beyond every
  // 32-bit integer, so no separate integer needs accumulating.
  uint64_t mantissa = 0;
  int32_t integer_digits = 0;  // significant digits before the point, all of them
  bool any_digit = false;
  for (c = peek(); IsDigit(c); ++p, c = peek()) {
    const unsigned digit = c - unsigned{'0'};
    any_digit = true;
    if (integer_digits < kSignificantDigits) mantissa = mantissa * 10 + digit;
    integer_digits += mantissa != 0;
  }
  const uint64_t integer_limit = negative ? uint64_t{1} << 31 : (uint64_t{1} << 31) - 1;
  report.is_integer = any_digit && integer_digits <= kSignificantDigits &&
                     mantissa <= integer_limit && c != '.' && !IsExponentLetter(c);
  if (report.is_integer) {
    report.integer_value = static_cast<int32_t>(negative ? 0 - mantissa : mantissa);
  }

  int digits_kept = std::min(integer_digits, int32_t{kSignificantDigits});
  int32_t fraction_zeros = 0;  // zeros between the point and the first significant digit
  if (c == '.') {
    ++p;
    for (c = peek(); IsDigit(c); ++p, c = peek()) {
      const unsigned digit = c - unsigned{'0'};
      any_digit = true;
      // While nothing significant is kept, `mantissa` stays 0 on a zero
      // digit, and that zero counts as one after the point.
      if (digits_kept < kSignificantDigits) {
        mantissa = mantissa * 10 + digit;
        digits_kept += mantissa != 0;
      }
      fraction_zeros += mantissa == 0;
    }
    if (c == '.' && !any_digit) {
      // A second point ends the mantissa; it belongs to the number only
      // when no digit came before it.
      ++p;
      c = peek();
    }
  }

  int32_t exponent = 0;
  if (IsExponentLetter(c)) {
    ++p;
    c = peek();
    bool exponent_negative = false;
    if (c == '+' || c == '-') {
      exponent_negative = c == '-';
      ++p;
      c = peek();
    }
    for (; IsDigit(c); ++p, c = peek()) {
      exponent = std::min(exponent * 10 + (c - '0'), kExponentSaturation);
    }
    if (exponent_negative) exponent = -exponent;
  }
  report.stop_position = static_cast<size_t>(p - text);

  if (digits_kept == 0) return report;  // no significant digit: +0

  ScaleInto(report, path, mantissa, digits_kept, exponent + integer_digits - fraction_zeros,
            negative);
  return report;
}

ScanReport ScanRadix(const uint8_t* text, size_t length, unsigned radix) {
  ScanReport report;
  size_t position = 0;
  bool negative = false;
  if (position < length && (text[position] == '+' || text[position] == '-')) {
    negative = text[position] == '-';
    ++position;
  }
  uint64_t pattern = 0;
  for (; position < length; ++position) {
    const uint8_t c = UpperCase(text[position]);
    unsigned digit;
    if (IsDigit(c)) {
      digit = c - '0';
    } else if (c >= 'A' && c <= 'F') {
      digit = c - 'A' + 10;
    } else {
      break;
    }
    if (digit >= radix) break;
    pattern = pattern * radix + digit;
    if (pattern > 0xFFFFFFFFu) {
      // The digit that overflows ends the scan; the bits kept are the low 32.
      report.pattern_overflow = true;
      pattern &= 0xFFFFFFFFu;
      ++position;
      break;
    }
  }
  const uint64_t integer_limit = negative ? uint64_t{1} << 31 : (uint64_t{1} << 31) - 1;
  const uint32_t bits = static_cast<uint32_t>(negative ? 0 - pattern : pattern);
  report.is_integer = !report.pattern_overflow && pattern <= integer_limit;
  report.integer_value = static_cast<int32_t>(bits);
  report.value = static_cast<int32_t>(bits);
  report.stop_position = position;
  return report;
}

ScanReport ScanNumber(const Arithmetic& arithmetic, const uint8_t* text, size_t length,
                      Radix radix) {
  length = std::min(length, kMaxNumberLength);
  switch (radix) {
    case Radix::kHexadecimal:
      return ScanRadix(text, length, 16);
    case Radix::kOctal:
      return ScanRadix(text, length, 8);
    case Radix::kDecimal:
      break;
  }
  return ScanDecimal(arithmetic.Path(), text, length);
}

}  // namespace varnhold
