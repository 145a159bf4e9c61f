// Test-only helpers the number tests share: the names of the two paths, the
// scan of a string, random number texts that stress the scan, and a plain
// model of the decimal scan to check it against. Nothing outside tests
// includes this header.
#ifndef VARNHOLD_NUMBERS_NUMBERS_PROBE_H_
#define VARNHOLD_NUMBERS_NUMBERS_PROBE_H_

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>

#include "numbers/arithmetic.h"
#include "numbers/decimal_scaling.h"
#include "numbers/extended.h"
#include "numbers/number_scan.h"
#include "numbers/powers_of_ten.h"

namespace varnhold {

// What the scan of a number and its scaling to a Double give, in the terms
// the model below gives them too.
struct ScanReport {
  double value = 0;            // +-infinity when overflow_flag is set
  int32_t integer_value = 0;   // meaningful only when is_integer holds
  bool is_integer = false;
  bool overflow_flag = false;  // the magnitude is at least the largest Double
  bool pattern_overflow = false;
  size_t stop_position = 0;
};

// The number at the start of `text` (a zero byte after it, as a string
// has), scanned and scaled to a Double on `path`; a radix form's value is
// its 32-bit pattern read as signed.
inline ScanReport Scan(ArithmeticPath path, const std::string& text) {
  const NumberScan scan = ScanNumber(reinterpret_cast<const uint8_t*>(text.c_str()), text.size());
  ScanReport report;
  report.is_integer = IsInteger(scan);
  if (report.is_integer) report.integer_value = IntegerBits(scan);
  report.pattern_overflow = scan.pattern_overflow;
  report.stop_position = scan.stop_position;
  if (scan.radix == Radix::kDecimal) {
    report.value = DecimalToDouble(path, scan.negative, scan.digits, scan.exponent);
    report.overflow_flag = std::isinf(report.value);
  } else {
    report.value = IntegerBits(scan);
  }
  return report;
}

// The two arithmetic paths, for the suites that run on both.
inline constexpr ArithmeticPath kBothPaths[] = {ArithmeticPath::kHardware,
                                                ArithmeticPath::kSoftware};

inline std::string PathName(const ::testing::TestParamInfo<ArithmeticPath>& path) {
  return path.param == ArithmeticPath::kHardware ? "Hardware" : "Software";
}

// Random reply texts of the kinds that stress the scan: long mantissas,
// extreme exponents, values near the subnormal and overflow boundaries.
inline std::string RandomNumberText(std::mt19937_64& random) {
  static const char* const kEdges[] = {"3.40282", "1.17549", "1.4012", "2.22507", "4.9406",
                                       "1.79769", "7.0064923", "0.000", "9999999999"};
  std::string text;
  const unsigned kind = random() % 6;
  if (random() % 4 == 0) text += "-";
  if (kind == 0) {
    text += kEdges[random() % std::size(kEdges)];
    for (int i = random() % 20; i > 0; --i) text += char('0' + random() % 10);
  } else {
    const int digits = 1 + random() % (kind == 1 ? 40 : 19);
    const int point = random() % (digits + 2);
    for (int i = 0; i < digits; ++i) {
      if (i == point) text += '.';
      text += char('0' + random() % 10);
    }
  }
  if (random() % 3 != 0) {
    text += (random() % 2) ? 'E' : 'd';
    const int range = kind == 2 ? 400 : kind == 3 ? 50 : 340;
    const int exponent = static_cast<int>(random() % (2 * range + 1)) - range;
    text += std::to_string(exponent);
  }
  return text;
}

// Texts that take every turn of the scan: blanks anywhere, leading zeros
// before and after the point, long mantissas, second points, exponents near
// the saturation and the clamp, stray characters.
inline std::string RandomScanText(std::mt19937_64& random) {
  static const char* const kPieces[] = {"0", "00", "1", "9", "5", "12345678", "999999999999",
                                        ".", "..", "-", "+", "e", "E", "d", "D", " ", "\t",
                                        "\r", "\n", "x", ",", "%", "&", "0.000", "1e-3",
                                        "2147483647", "2147483648", "-2147483648", "E-346",
                                        "e314", "e315", "D-360", "e32767", "e99999"};
  std::string text;
  if (random() % 2 == 0) text = RandomNumberText(random);
  for (int i = random() % 6; i > 0; --i) {
    const std::string piece = kPieces[random() % std::size(kPieces)];
    text.insert(random() % (text.size() + 1), piece);
  }
  if (random() % 8 == 0) {
    text.insert(random() % (text.size() + 1), std::string(random() % 300, '0'));
  }
  return text;
}

// value x 10^power the plain way: one table entry per non-zero octal digit
// of |power|, lowest first, each product rounded to the extended format.
// REQUIRES: the table has every entry asked for (|power| <= 383, and a
// positive power's third digit at most 4).
inline Extended ModelScale(ArithmeticPath path, Extended value, int power) {
  const int sign = power < 0 ? -1 : 1;
  int weight = 1;
  for (int magnitude = power * sign; magnitude != 0; magnitude >>= 3, weight *= 8) {
    if ((magnitude & 7) != 0) {
      value = ExtendedMultiply(path, value, PowerOfTen(sign * (magnitude & 7) * weight));
    }
  }
  return value;
}

// The decimal scan written the plain way, character by character through a
// cursor that passes over blanks, with a separate integer, and the scaling
// by ModelScale on extended values: the model the scan must match in every
// field of its report.
inline ScanReport ModelDecimalScan(ArithmeticPath path, const std::string& full_text) {
  const std::string text = full_text.substr(0, kMaxNumberLength);
  size_t at = 0;
  auto peek = [&]() -> char {
    auto is_blank = [](char b) { return b == ' ' || b == '\t' || b == '\n' || b == '\r'; };
    while (at < text.size() && is_blank(text[at])) ++at;
    return at < text.size() ? text[at] : 0;
  };
  auto is_digit = [](char c) { return c >= '0' && c <= '9'; };
  auto is_letter = [](char c) { return c == 'E' || c == 'e' || c == 'D' || c == 'd'; };
  ScanReport report;
  char c = peek();
  const bool negative = c == '-';
  if (c == '+' || c == '-') {
    ++at;
    c = peek();
  }
  uint64_t mantissa = 0;
  int kept = 0;
  int integer_digits = 0;
  int fraction_zeros = 0;
  bool any_digit = false;
  int64_t integer = 0;
  for (; is_digit(c); ++at, c = peek()) {
    any_digit = true;
    if (integer <= (int64_t{1} << 32)) integer = integer * 10 + (c - '0');
    if (kept == 0 && c == '0') continue;
    ++integer_digits;
    if (kept < 18) {
      mantissa = mantissa * 10 + (c - '0');
      ++kept;
    }
  }
  const int64_t signed_integer = negative ? -integer : integer;
  report.is_integer = any_digit && signed_integer >= INT32_MIN && signed_integer <= INT32_MAX &&
                     c != '.' && !is_letter(c);
  if (report.is_integer) report.integer_value = static_cast<int32_t>(signed_integer);
  if (c == '.') {
    ++at;
    for (c = peek(); is_digit(c); ++at, c = peek()) {
      any_digit = true;
      if (kept == 0 && c == '0') {
        ++fraction_zeros;
      } else if (kept < 18) {
        mantissa = mantissa * 10 + (c - '0');
        ++kept;
      }
    }
    if (c == '.' && !any_digit) {
      ++at;
      c = peek();
    }
  }
  int exponent = 0;
  if (is_letter(c)) {
    ++at;
    c = peek();
    const bool exponent_negative = c == '-';
    if (c == '+' || c == '-') {
      ++at;
      c = peek();
    }
    for (; is_digit(c); ++at, c = peek()) exponent = std::min(exponent * 10 + (c - '0'), 32767);
    if (exponent_negative) exponent = -exponent;
  }
  report.stop_position = at;
  if (kept == 0) return report;
  for (int i = kept; i < 18; ++i) mantissa *= 10;
  const int decimal_exponent =
      std::clamp(exponent + integer_digits - 18 - fraction_zeros, -346, 314);
  const Extended scaled =
      ModelScale(path, ExtendedFromUint64(path, mantissa), decimal_exponent);
  double magnitude = HUGE_VAL;
  if (ExtendedCompare(path, scaled, kExtendedLargestDouble) < 0) {
    magnitude = ExtendedToDouble(path, scaled);
  } else {
    report.overflow_flag = true;
  }
  report.value = negative ? -magnitude : magnitude;
  return report;
}

// Calls body(text, path) for `count` random texts of RandomScanText on both
// paths, until the calls have counted ten differences between what is
// checked and its model; body returns how many it found.
template <typename Body>
void ForRandomScanTexts(int count, Body body) {
  std::mt19937_64 random(99);
  int differences = 0;
  for (int i = 0; i < count && differences < 10; ++i) {
    const std::string text = RandomScanText(random);
    for (ArithmeticPath path : {ArithmeticPath::kHardware, ArithmeticPath::kSoftware}) {
      differences += body(text, path);
    }
  }
}

}  // namespace varnhold

#endif  // VARNHOLD_NUMBERS_NUMBERS_PROBE_H_
