// The number scan: one number as typed, from the characters of a reply.
//
//   "67.09"     -> 67.09 as a Double, not an integer
//   "1 000"     -> 1000        (blanks inside a decimal number are ignored)
//   "1.5D2"     -> 150         "1e" -> 1     "E5", "-", "." -> 0
//   "FFFF" hexadecimal -> the 32-bit pattern 0x0000FFFF
//   "1e400"     -> +infinity with overflow_flag
//
// A decimal number keeps its first 18 significant digits (later ones are
// dropped, not rounded) and is scaled by the exact powers of ten in the
// extended format (decimal_scaling.h), rounded once to a Double.
//
// A hexadecimal or octal form whose digits do not fit in 32 bits stops the
// scan after the digit that overflows, with pattern_overflow set.
#ifndef VARNHOLD_NUMBERS_NUMBER_SCAN_H_
#define VARNHOLD_NUMBERS_NUMBER_SCAN_H_

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "numbers/arithmetic.h"
#include "numbers/decimal_scaling.h"

namespace varnhold {

enum class Radix { kDecimal, kHexadecimal, kOctal };

// The longest number ScanNumber looks at.
inline constexpr size_t kMaxNumberLength = 255;

struct ScanReport {
  double value = 0;           // +-infinity when overflow_flag is set
  int32_t integer_value = 0;   // meaningful only when is_integer holds
  bool is_integer = false;
  bool overflow_flag = false;  // decimal: the magnitude is at least the largest Double
  bool pattern_overflow = false;  // radix: the digits did not fit in 32 bits
  size_t stop_position = 0;    // index of the first character not in the number
};

// Scans one number from text[0..length); at most kMaxNumberLength characters
// are examined. Never raises an error.
ScanReport ScanNumber(const Arithmetic& arithmetic, const uint8_t* text,
                      size_t length, Radix radix);

// The scans one radix at a time, for the item conversion, which has found
// the radix itself. REQUIRES: length <= kMaxNumberLength.
ScanReport ScanDecimal(ArithmeticPath path, const uint8_t* text, size_t length);
ScanReport ScanRadix(const uint8_t* text, size_t length, unsigned radix);

namespace number_scan_internal {

inline constexpr int kSignificantDigits = 18;
inline constexpr int32_t kExponentSaturation = 32767;

inline constexpr uint64_t kTenTo[kSignificantDigits + 1] = {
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

// Blanks inside a decimal number: space, tab, line feed and carriage return.
inline bool IsNumberBlank(uint8_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

inline bool IsDigit(uint8_t c) { return c >= '0' && c <= '9'; }

inline bool IsExponentLetter(uint8_t c) { return c == 'E' || c == 'e' || c == 'D' || c == 'd'; }

inline uint8_t UpperCase(uint8_t c) {
  return c >= 'a' && c <= 'z' ? static_cast<uint8_t>(c - 32) : c;
}

// The number 0.D x 10^exponent, D being the `digits_kept` significant
// digits in `digits`, into the report's value and overflow_flag, the sign
// applied last.
[[gnu::always_inline]] inline void ScaleInto(ScanReport& report, ArithmeticPath path,
                                             uint64_t digits, int digits_kept, int32_t exponent,
                                             bool negative) {
  // D widened to 18 digits, so that it is the mantissa of the scaling.
  const uint64_t mantissa = digits * kTenTo[kSignificantDigits - digits_kept];
  const double magnitude = ScaleDecimal(path, mantissa, exponent - kSignificantDigits);
  report.overflow_flag = std::isinf(magnitude);
  report.value = negative ? -magnitude : magnitude;
}

// Takes the run of digits at p into `mantissa`, two at a time, and returns
// the end of the run. A digit is never the zero byte that ends the text, so
// the character after a digit may always be read.
[[gnu::always_inline]] inline const uint8_t* AccumulateDigits(const uint8_t* p,
                                                              uint64_t& mantissa) {
  for (;;) {
    const unsigned first = p[0] - unsigned{'0'};
    if (first > 9) return p;
    const unsigned second = p[1] - unsigned{'0'};
    if (second > 9) {
      mantissa = mantissa * 10 + first;
      return p + 1;
    }
    mantissa = mantissa * 100 + (first * 10 + second);
    p += 2;
  }
}

}  // namespace number_scan_internal

// The decimal scan for the common reply: no blank inside or right after the
// number, at most 18 significant digits, and a zero byte after it within the
// characters the scan may examine. It takes the steps of ScanDecimal on the
// characters as they stand, without the tests for the end (the zero byte is
// no part of a number) and for blanks (it stops at one). Where no blank is
// met, ScanDecimal meets the same characters and takes the same steps, so
// the report is the same; where this scan stops at a blank the number may go
// on after it, and false sends the caller to ScanDecimal, as it does when
// there are more than 18 significant digits to truncate.
// REQUIRES: a zero byte ends text within kMaxNumberLength characters.
//
// Leading zeros, before the point and (with no significant digit before it)
// after it, are passed over first, so that the counts of ScanDecimal come
// from where the runs of digits start and end, not from a count per digit.
[[gnu::always_inline]] inline bool ScanPlainDecimal(ArithmeticPath path, const uint8_t* text,
                                                    ScanReport& report) {
  using namespace number_scan_internal;
  const uint8_t* p = text;
  const bool negative = *p == '-';
  // A branch rather than an addition: the loads that follow need not wait
  // for this one.
  if (*p == '+' || negative) [[unlikely]] ++p;
  const uint8_t* const digits_start = p;
  while (*p == '0') ++p;
  const uint8_t* const integer_start = p;
  uint64_t mantissa = 0;  // wraps round past 19 digits, which the count refuses
  unsigned digit;
  p = AccumulateDigits(p, mantissa);
  const uint8_t* const integer_end = p;
  const int32_t integer_digits = static_cast<int32_t>(integer_end - integer_start);
  int32_t fraction_zeros = 0;
  int32_t fraction_digits = 0;  // significant ones
  uint8_t c = *p;
  const bool point = c == '.';
  if (point) {
    const uint8_t* const fraction_start = ++p;
    if (integer_digits == 0) {
      while (*p == '0') ++p;
    }
    fraction_zeros = static_cast<int32_t>(p - fraction_start);
    const uint8_t* const significant_start = p;
    p = AccumulateDigits(p, mantissa);
    fraction_digits = static_cast<int32_t>(p - significant_start);
    c = *p;
    // A second point with no digit before it belongs to the number.
    if (c == '.' && p == fraction_start && integer_end == digits_start) c = *++p;
  }
  int32_t exponent = 0;
  const bool letter = IsExponentLetter(c);
  if (letter) {
    c = *++p;
    const bool exponent_negative = c == '-';
    if (c == '+' || c == '-') c = *++p;
    while ((digit = c - unsigned{'0'}) <= 9) {
      exponent = std::min(exponent * 10 + static_cast<int32_t>(digit), kExponentSaturation);
      c = *++p;
    }
    if (exponent_negative) exponent = -exponent;
  }
  const int32_t digits_kept = integer_digits + fraction_digits;
  if (IsNumberBlank(c) || digits_kept > kSignificantDigits) [[unlikely]] return false;

  report.stop_position = static_cast<size_t>(p - text);
  const uint64_t integer_limit = negative ? uint64_t{1} << 31 : (uint64_t{1} << 31) - 1;
  report.is_integer = !point && !letter && integer_end != digits_start && mantissa <= integer_limit;
  if (report.is_integer) {
    report.integer_value = static_cast<int32_t>(negative ? 0 - mantissa : mantissa);
  }
  if (digits_kept == 0) return true;  // no significant digit: +0
  ScaleInto(report, path, mantissa, digits_kept, exponent + integer_digits - fraction_zeros,
            negative);
  return true;
}

}  // namespace varnhold

#endif  // VARNHOLD_NUMBERS_NUMBER_SCAN_H_
