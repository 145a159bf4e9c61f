#include "numbers/numbers.h"

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>

#include "numbers/extended.h"
#include "numbers/powers_of_ten.h"
#include "runtime/error.h"

namespace varnhold {

namespace {

constexpr int kSignificantDigits = 18;
constexpr int32_t kExponentSaturation = 32767;
constexpr int32_t kLowestDecimalExponent = -346;
constexpr int32_t kHighestDecimalExponent = 314;

constexpr uint64_t kTenTo[kSignificantDigits + 1] = {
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

// Blanks between items: space, tab and line feed.
bool IsItemBlank(uint8_t c) { return c == ' ' || c == '\t' || c == '\n'; }

// Blanks inside a decimal number: carriage return as well.
bool IsNumberBlank(uint8_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

bool IsDigit(uint8_t c) { return c >= '0' && c <= '9'; }

bool IsExponentLetter(uint8_t c) { return c == 'E' || c == 'e' || c == 'D' || c == 'd'; }

uint8_t UpperCase(uint8_t c) { return c >= 'a' && c <= 'z' ? static_cast<uint8_t>(c - 32) : c; }

// The scaling of M by 10^decimal_exponent: one factor per octal digit of
// |decimal_exponent|, lowest place first, each product rounded to the
// extended format, then one rounding to a Double. The factors stand in one
// array by sign, place and digit, digit 0 being 1: a product with 1 is the
// value itself, without rounding, so multiplying by it is the same as
// skipping the place. The clamp keeps the third digit at most 4 for a
// positive exponent and at most 5 for a negative one, so every factor used
// is a table entry (10^320, which the table lacks, can not be asked for).
static_assert(kHighestDecimalExponent >> 6 <= 4 && (-kLowestDecimalExponent) >> 6 <= 5);

// M x 10^decimal_exponent is no smaller than 10^17 x 10^-346 and below
// 10^18 x 10^314, and so is every partial product: all of them are normal
// numbers of the extended format, far from its limits (about 10^-4931 and
// 10^4932). The chains below rely on that.

// The index of the table entry for digit `digit` at place `place`, or -1.
int FactorIndex(bool negative, int place, int digit) {
  using namespace powers_of_ten_internal;
  return negative ? kNegativeIndex[place][digit] : kPositiveIndex[place][digit];
}

#if defined(__x86_64__) && LDBL_MANT_DIG == 64 && LDBL_MAX_EXP == 16384
struct HardwareFactors {
  long double factor[2][3][8];
  HardwareFactors() {
    for (int sign = 0; sign < 2; ++sign) {
      for (int place = 0; place < 3; ++place) {
        for (int digit = 0; digit < 8; ++digit) {
          const int index = FactorIndex(sign != 0, place, digit);
          factor[sign][place][digit] =
              digit == 0 ? 1.0L
              : index >= 0
                  ? hardware_extended::ToLongDouble(powers_of_ten_internal::kTable[index].Value())
                  : __builtin_nanl("");  // beyond the clamp
        }
      }
    }
  }
};
const HardwareFactors hardware_factors;

// The value stays in a register of the unit from the load of M to the
// rounding to a Double. M < 10^18 < 2^63 loads exactly as a signed integer.
[[gnu::always_inline]] inline double ScaleOnHardware(uint64_t mantissa, int32_t decimal_exponent) {
  const bool negative = decimal_exponent < 0;
  const unsigned magnitude = static_cast<unsigned>(negative ? -decimal_exponent : decimal_exponent);
  const long double(&factor)[3][8] = hardware_factors.factor[negative];
  long double value = static_cast<long double>(static_cast<int64_t>(mantissa));
  value *= factor[0][magnitude & 7];
  value *= factor[1][(magnitude >> 3) & 7];
  if (magnitude >> 6) value *= factor[2][magnitude >> 6];  // beyond 10^63 only
  double result = static_cast<double>(value);
  // Rounding is monotonic, so a value at least the largest Double rounds to
  // it or to infinity, and a result below the largest Double came from a
  // value below it: the exact test is needed at the largest Double only.
  if (result >= DBL_MAX) [[unlikely]] {
    if (value >= static_cast<long double>(DBL_MAX)) result = HUGE_VAL;
  }
  return result;
}
#endif

// The same chain on integers: a positive normal value as its significand
// (bit 63 set) and the exponent of that bit. Every value stays normal and
// finite, so a product is the 128-bit product of the significands rounded
// once to 64 bits, to nearest, ties to even, as software_extended::Multiply
// gives it.
struct SoftwareValue {
  uint64_t significand;
  int32_t exponent;
};

struct SoftwareFactors {
  SoftwareValue factor[2][3][8];
  SoftwareFactors() {
    for (int sign = 0; sign < 2; ++sign) {
      for (int place = 0; place < 3; ++place) {
        for (int digit = 0; digit < 8; ++digit) {
          const int index = FactorIndex(sign != 0, place, digit);
          SoftwareValue& f = factor[sign][place][digit];
          if (digit == 0 || index < 0) {
            f = {uint64_t{1} << 63, 0};  // 1; beyond the clamp never used
          } else {
            const PowerOfTenEntry& entry = powers_of_ten_internal::kTable[index];
            f = {entry.significand, int32_t{entry.sign_exponent} - kExtendedBias};
          }
        }
      }
    }
  }
};
const SoftwareFactors software_factors;

SoftwareValue MultiplyInSoftware(SoftwareValue a, SoftwareValue b) {
  Uint128 product = Uint128{a.significand} * b.significand;  // in [2^126, 2^128)
  int32_t exponent = a.exponent + b.exponent + 1;
  if ((product >> 127) == 0) {
    product <<= 1;
    --exponent;
  }
  uint64_t high = static_cast<uint64_t>(product >> 64);
  const uint64_t low = static_cast<uint64_t>(product);
  constexpr uint64_t kHalf = uint64_t{1} << 63;
  if (low > kHalf || (low == kHalf && (high & 1) != 0)) {
    if (++high == 0) {
      high = kHalf;
      ++exponent;
    }
  }
  return {high, exponent};
}

double ScaleInSoftware(uint64_t mantissa, int32_t decimal_exponent) {
  const bool negative = decimal_exponent < 0;
  unsigned magnitude = static_cast<unsigned>(negative ? -decimal_exponent : decimal_exponent);
  const int shift = std::countl_zero(mantissa);
  SoftwareValue value{mantissa << shift, 63 - shift};
  for (int place = 0; place < 3 && magnitude != 0; ++place, magnitude >>= 3) {
    const unsigned digit = magnitude & 7;
    if (digit != 0) {
      value = MultiplyInSoftware(value, software_factors.factor[negative][place][digit]);
    }
  }
  // At least the largest Double, (2^53 - 1) x 2^971: compared as exponent,
  // then significand.
  constexpr uint64_t kLargestDoubleSignificand = 0xFFFFFFFFFFFFF800u;
  if (value.exponent > 1023 ||
      (value.exponent == 1023 && value.significand >= kLargestDoubleSignificand)) {
    return HUGE_VAL;
  }
  if (value.exponent < -1022) {
    // Subnormal or zero: the general rounding.
    return software_extended::ToDouble(
        {value.significand, static_cast<uint16_t>(value.exponent + kExtendedBias)});
  }
  // A normal Double: 53 of the 64 bits, to nearest, ties to even. Below the
  // largest Double, rounding up can not leave the range.
  uint64_t kept = value.significand >> 11;
  const uint64_t rest = value.significand & 0x7FF;
  if (rest > 0x400 || (rest == 0x400 && (kept & 1) != 0)) ++kept;
  int32_t exponent = value.exponent;
  if (kept == uint64_t{1} << 53) {
    kept >>= 1;
    ++exponent;
  }
  const uint64_t bits =
      (static_cast<uint64_t>(exponent + 1023) << 52) | (kept & ((uint64_t{1} << 52) - 1));
  return std::bit_cast<double>(bits);
}

// A Double rounded to a Single on integers, as software_extended::ToSingle
// rounds it once widened: 24 of the 53 bits, to nearest, ties to even, for
// the Doubles whose Single is normal or overflows; the general rounding for
// the rest (zeros, subnormal results, infinities).
float SingleInSoftware(double value) {
  const uint64_t bits = std::bit_cast<uint64_t>(value);
  const uint32_t sign = static_cast<uint32_t>(bits >> 63) << 31;
  const int32_t exponent = static_cast<int32_t>((bits >> 52) & 0x7FF) - 1023;
  if (exponent < -126 || exponent > 127) {
    return software_extended::ToSingle(software_extended::FromDouble(value));
  }
  const uint64_t significand = (bits & ((uint64_t{1} << 52) - 1)) | (uint64_t{1} << 52);
  uint64_t kept = significand >> 29;
  const uint64_t rest = significand & ((uint64_t{1} << 29) - 1);
  constexpr uint64_t kHalf = uint64_t{1} << 28;
  if (rest > kHalf || (rest == kHalf && (kept & 1) != 0)) ++kept;
  int32_t rounded_exponent = exponent;
  if (kept == uint64_t{1} << 24) {
    kept >>= 1;
    ++rounded_exponent;
  }
  if (rounded_exponent > 127) return std::bit_cast<float>(sign | 0x7F800000u);
  return std::bit_cast<float>(sign | (static_cast<uint32_t>(rounded_exponent + 127) << 23) |
                              (static_cast<uint32_t>(kept) & 0x7FFFFFu));
}

// The Double of the scan stored as a Single on `path`.
[[gnu::always_inline]] inline float StoreDoubleAsSingle(ArithmeticPath path, double value) {
  if (kHasHardwareExtended && path == ArithmeticPath::kHardware) {
    return ExtendedDoubleToSingle(path, value);
  }
  return SingleInSoftware(value);
}

// M x 10^decimal_exponent in the extended format, rounded to a Double;
// infinity when the magnitude is at least the largest Double.
[[gnu::always_inline]] inline double ScaleMantissa(ArithmeticPath path, uint64_t mantissa,
                                                   int32_t decimal_exponent) {
#if defined(__x86_64__) && LDBL_MANT_DIG == 64 && LDBL_MAX_EXP == 16384
  if (path == ArithmeticPath::kHardware) return ScaleOnHardware(mantissa, decimal_exponent);
#else
  (void)path;
#endif
  return ScaleInSoftware(mantissa, decimal_exponent);
}

// M x 10^exponent, the exponent clamped, into the report's Value and
// OverflowFlag, the sign applied last.
[[gnu::always_inline]] inline void ScaleInto(ScanReport& report, ArithmeticPath path,
                                             uint64_t mantissa, int32_t exponent, bool negative) {
  const int32_t decimal_exponent =
      std::clamp(exponent, kLowestDecimalExponent, kHighestDecimalExponent);
  const double magnitude = ScaleMantissa(path, mantissa, decimal_exponent);
  report.OverflowFlag = std::isinf(magnitude);
  report.Value = negative ? -magnitude : magnitude;
}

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
  report.IsInteger = any_digit && integer_digits <= kSignificantDigits &&
                     mantissa <= integer_limit && c != '.' && !IsExponentLetter(c);
  if (report.IsInteger) {
    report.IntegerValue = static_cast<int32_t>(negative ? 0 - mantissa : mantissa);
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
  report.StopPosition = static_cast<size_t>(p - text);

  if (digits_kept == 0) return report;  // no significant digit: +0

  // M with 18 digits, so that M x 10^decimal_exponent is the number.
  mantissa *= kTenTo[kSignificantDigits - digits_kept];
  ScaleInto(report, path, mantissa,
            exponent + integer_digits - kSignificantDigits - fraction_zeros, negative);
  return report;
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

  report.StopPosition = static_cast<size_t>(p - text);
  const uint64_t integer_limit = negative ? uint64_t{1} << 31 : (uint64_t{1} << 31) - 1;
  report.IsInteger = !point && !letter && integer_end != digits_start && mantissa <= integer_limit;
  if (report.IsInteger) {
    report.IntegerValue = static_cast<int32_t>(negative ? 0 - mantissa : mantissa);
  }
  if (digits_kept == 0) return true;  // no significant digit: +0
  ScaleInto(report, path, mantissa * kTenTo[kSignificantDigits - digits_kept],
            exponent + integer_digits - kSignificantDigits - fraction_zeros, negative);
  return true;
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
      report.PatternOverflow = true;
      pattern &= 0xFFFFFFFFu;
      ++position;
      break;
    }
  }
  const uint64_t integer_limit = negative ? uint64_t{1} << 31 : (uint64_t{1} << 31) - 1;
  const uint32_t bits = static_cast<uint32_t>(negative ? 0 - pattern : pattern);
  report.IsInteger = !report.PatternOverflow && pattern <= integer_limit;
  report.IntegerValue = static_cast<int32_t>(bits);
  report.Value = static_cast<int32_t>(bits);
  report.StopPosition = position;
  return report;
}

// The nearest integer, ties to even; false when beyond +-2^62.
bool RoundToInteger(double value, int64_t& result) {
  if (!(std::fabs(value) < 4611686018427387904.0)) return false;
  const double whole = std::trunc(value);
  const double fraction = std::fabs(value - whole);  // exact
  int64_t integer = static_cast<int64_t>(whole);
  if (fraction > 0.5 || (fraction == 0.5 && (integer & 1) != 0)) {
    integer += value < 0 ? -1 : 1;
  }
  result = integer;
  return true;
}

int64_t RoundedIntegerInRange(const ScanReport& report, double value, int64_t low,
                              int64_t high) {
  int64_t integer = 0;
  if (report.OverflowFlag || !RoundToInteger(value, integer) || integer < low ||
      integer > high) {
    RaiseError(error::kOverflow);
  }
  return integer;
}

// Raises `code` with the scan position left at `at`.
[[noreturn]] void RaiseAt(size_t& position, size_t at, RuntimeErrorCode code) {
  position = at;
  RaiseError(code);
}

}  // namespace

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

namespace {

// Every numeric item the way the steps of ConvertItem go; ConvertNumericItem
// takes the common Single reply its own way first.
[[gnu::noinline]] NumericValue ConvertAnyNumericItem(const Arithmetic& arithmetic, ItemType type,
                                                     const uint8_t* line, size_t length,
                                                     size_t& position) {
  // The position is kept in a register and stored once; an error leaves it
  // where the scan had got to, as the caller may look at it.
  size_t at = position;
  while (at < length && IsItemBlank(line[at])) ++at;
  Radix radix = Radix::kDecimal;
  if (at < length && line[at] == '&') {
    ++at;
    const uint8_t letter = at < length ? UpperCase(line[at]) : 0;
    radix = letter == 'H' ? Radix::kHexadecimal : Radix::kOctal;
    if (letter == 'H' || letter == 'O') ++at;
  }
  const ArithmeticPath path = arithmetic.Path();
  const size_t scan_length = std::min(length - at, kMaxNumberLength);
  ScanReport report;
  if (radix != Radix::kDecimal) {
    report = ScanRadix(line + at, scan_length, radix == Radix::kHexadecimal ? 16 : 8);
  } else if (length - at > kMaxNumberLength || !ScanPlainDecimal(path, line + at, report)) {
    // The zero byte after the line is beyond the scan's reach, or the
    // number has blanks in it or after it.
    report = ScanDecimal(path, line + at, scan_length);
  }
  at += report.StopPosition;
  const uint8_t suffix = at < length ? line[at] : 0;

  double value = report.Value;
  int32_t integer = report.IntegerValue;
  if (radix != Radix::kDecimal) {
    if (report.PatternOverflow) RaiseAt(position, at, error::kOverflow);
    const uint32_t bits = static_cast<uint32_t>(report.IntegerValue);
    if ((bits >> 16) == 0 && suffix != '&') {
      integer = static_cast<int16_t>(bits);
      value = integer;
    }
  }

  switch (suffix) {
    case '!':
    case '#':
      ++at;
      break;
    case '%':
      ++at;
      if (!report.IsInteger || integer < -32768 || integer > 32767) {
        RaiseAt(position, at, error::kTypeMismatch);
      }
      break;
    case '&':
      ++at;
      if (!report.IsInteger) RaiseAt(position, at, error::kTypeMismatch);
      break;
    default:
      break;
  }

  NumericValue result;
  result.type = type;
  switch (type) {
    case ItemType::kSingle: {
      // With OverflowFlag the value is an infinity, and so is its Single:
      // the one test of the Single covers both overflows.
      const float single = StoreDoubleAsSingle(path, value);
      if (std::isinf(single)) [[unlikely]] RaiseAt(position, at, error::kOverflow);
      result.single = single;
      break;
    }
    case ItemType::kDouble:
      if (report.OverflowFlag) RaiseAt(position, at, error::kOverflow);
      result.dbl = value;
      break;
    case ItemType::kInt16:
      if (report.IsInteger && integer >= -32768 && integer <= 32767) {
        result.int16 = static_cast<int16_t>(integer);
      } else {
        position = at;
        result.int16 = static_cast<int16_t>(RoundedIntegerInRange(report, value, -32768, 32767));
      }
      break;
    case ItemType::kInt32:
    default:
      if (report.IsInteger) {
        result.int32 = integer;
      } else {
        position = at;
        result.int32 = static_cast<int32_t>(
            RoundedIntegerInRange(report, value, -2147483648LL, 2147483647LL));
      }
      break;
  }
  while (at < length && IsItemBlank(line[at])) ++at;
  position = at;
  return result;
}

// The common reply for a Single: a decimal number without blanks in it,
// with no suffix, that fits in a Single. The steps are those of
// ConvertAnyNumericItem for such a reply: no blank to skip before it, no
// radix prefix, ScanPlainDecimal, no suffix to test, the Single stored, no
// blank to skip after it (ScanPlainDecimal stopped at none). False, with
// `position` untouched, for anything else, the errors included. Written for
// one path at a time, so that the path is tested once per reply.
template <ArithmeticPath kPath>
[[gnu::always_inline]] inline bool ConvertPlainSingle(const uint8_t* line, size_t length,
                                                      size_t& position, float& single) {
  // A blank before the number ends ScanPlainDecimal at once, and a radix
  // prefix reads as no number followed by an ampersand, which the test of
  // the suffix refuses: neither needs a test of its own. At the end of the
  // line the scan meets the zero byte and gives 0, as the general way does.
  const size_t at = position;
  if (length - at > kMaxNumberLength) return false;
  ScanReport report;
  if (!ScanPlainDecimal(kPath, line + at, report)) return false;
  const size_t end = at + report.StopPosition;
  const uint8_t next = line[end];  // the zero byte at the end of the line at most
  single = StoreDoubleAsSingle(kPath, report.Value);
  if (next == '!' || next == '#' || next == '%' || next == '&' || std::isinf(single)) return false;
  position = end;
  return true;
}

}  // namespace

NumericValue ConvertNumericItem(const Arithmetic& arithmetic, ItemType type,
                                const uint8_t* line, size_t length, size_t& position) {
  if (type == ItemType::kSingle) {
    NumericValue result;
    result.type = ItemType::kSingle;
    const bool done =
        arithmetic.Path() == ArithmeticPath::kHardware
            ? ConvertPlainSingle<ArithmeticPath::kHardware>(line, length, position, result.single)
            : ConvertPlainSingle<ArithmeticPath::kSoftware>(line, length, position, result.single);
    if (done) return result;
  }
  return ConvertAnyNumericItem(arithmetic, type, line, length, position);
}

}  // namespace varnhold
