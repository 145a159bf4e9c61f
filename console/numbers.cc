/*
 * Turns typed characters into numbers in two stages. ScanNumber picks the decimal or the radix
 * scanner, which fills a ScanReport with a Double, an exact 32-bit integer where there is one, and
 * the position where it stopped. ConvertNumericItem skips blanks, reads a & prefix, has the text
 * scanned, applies a type suffix and then stores the value in the type asked for. The scanners
 * only record an overflow in the report; the conversion turns it into an error.
 */
#include "console/numbers.h"

#include <algorithm>
#include <cmath>

#include "console/extended.h"
#include "console/powers_of_ten.h"
#include "runtime/error.h"

namespace varnhold {

namespace {

constexpr int kSignificantDigits = 18;
// Far beyond both exponent limits, yet small enough that one more digit, 32767 * 10 + 9, fits in
// 32 bits.
constexpr int32_t kExponentSaturation = 32767;
// Clamping to these two limits cannot change a result. The mantissa lies in 10^17 to 10^18, so at
// -346 the number is below 10^-328 and rounds to zero, and at 314 it is at least 10^331, above the
// largest Double.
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

// D marks an exponent exactly as E does: 1D3 and 1E3 both give 1000.
bool IsExponentLetter(uint8_t c) { return c == 'E' || c == 'e' || c == 'D' || c == 'd'; }

uint8_t UpperCase(uint8_t c) { return c >= 'a' && c <= 'z' ? static_cast<uint8_t>(c - 32) : c; }

// Reads a decimal number, passing over blanks wherever they stand.
class BlankSkippingCursor {
 public:
  BlankSkippingCursor(const uint8_t* text, size_t length) : text_(text), length_(length) {}

  // The next character that is not a blank, or 0 at the end.
  uint8_t Peek() {
    while (position_ < length_ && IsNumberBlank(text_[position_])) ++position_;
    return position_ < length_ ? text_[position_] : 0;
  }
  // Steps over the character Peek just returned. Call it only after Peek, which is what moves past
  // the blanks.
  void Advance() { ++position_; }
  // After a Peek this is the next non-blank character, so for "12 %" the scan stops at the percent
  // sign.
  size_t Position() const { return position_; }

 private:
  const uint8_t* text_;
  size_t length_;
  size_t position_ = 0;
};

// M x 10^decimal_exponent in the extended format, rounded to a Double;
// infinity when the magnitude is at least the largest Double.
template <class Ops>
double ScaleMantissa(uint64_t mantissa, int32_t decimal_exponent) {
  const typename Ops::Value value =
      ScaleByPowerOfTen<Ops>(Ops::FromUint64(mantissa), decimal_exponent);
  if (Ops::AtLeastLargestDouble(value)) return HUGE_VAL;
  return Ops::ToDouble(value);
}

// Collects up to 18 significant digits as an integer and tracks the decimal point as a power of
// ten, so that rounding is left to ScaleMantissa. "67.09" gives 6709 with two integer digits,
// padded to 670900000000000000 and scaled by 10^(2 - 18) = 10^-16.
ScanReport ScanDecimal(ArithmeticPath path, const uint8_t* text, size_t length) {
  ScanReport report;
  BlankSkippingCursor cursor(text, length);
  uint8_t c = cursor.Peek();
  bool negative = false;
  if (c == '+' || c == '-') {
    negative = c == '-';
    cursor.Advance();
    c = cursor.Peek();
  }

  // The integer digits serve both passes: the exact integer of IsInteger and
  // the first part of the mantissa.
  uint64_t mantissa = 0;      // the first 18 significant digits
  int digits_kept = 0;        // how many of them
  // Counts digits past the eighteenth too: they are dropped from the mantissa but still raise the
  // power of ten.
  int32_t integer_digits = 0; // significant digits before the point, all of them
  // Counted only while no significant digit has been seen. "0.005" has two, giving 5 * 10^17
  // scaled by 10^(0 - 18 - 2) = 10^-20.
  int32_t fraction_zeros = 0; // zeros between the point and the first significant digit
  bool any_digit = false;
  uint64_t integer = 0;       // saturates above 2^31
  for (; IsDigit(c); cursor.Advance(), c = cursor.Peek()) {
    const unsigned digit = c - '0';
    any_digit = true;
    // Once above 2^31 the value stops growing, so it cannot wrap and stays too large for the limit
    // test below.
    if (integer <= (uint64_t{1} << 31)) integer = integer * 10 + digit;
    if (digits_kept == 0 && digit == 0) continue;  // a leading zero
    ++integer_digits;
    if (digits_kept < kSignificantDigits) {
      mantissa = mantissa * 10 + digit;
      ++digits_kept;
    }
  }
  // The negative side reaches one further, so -2147483648 is an integer and 2147483648 is not.
  const uint64_t integer_limit = negative ? uint64_t{1} << 31 : (uint64_t{1} << 31) - 1;
  // A point or exponent rules out the integer form even for a whole value: "5." and "1E3" are
  // delivered only through Value.
  report.IsInteger =
      any_digit && integer <= integer_limit && c != '.' && !IsExponentLetter(c);
  if (report.IsInteger) {
    // Unsigned negation followed by narrowing also yields -2147483648, which negating a signed
    // 32-bit value could not.
    report.IntegerValue = static_cast<int32_t>(negative ? 0 - integer : integer);
  }

  if (c == '.') {
    cursor.Advance();
    for (c = cursor.Peek();; cursor.Advance(), c = cursor.Peek()) {
      if (IsDigit(c)) {
        const unsigned digit = c - '0';
        any_digit = true;
        if (digits_kept == 0 && digit == 0) {
          ++fraction_zeros;
        } else if (digits_kept < kSignificantDigits) {
          mantissa = mantissa * 10 + digit;
          ++digits_kept;
        }
      } else if (c == '.') {
        // A second point ends the mantissa; it belongs to the number only
        // when no digit came before it.
        if (!any_digit) {
          cursor.Advance();
          c = cursor.Peek();
        }
        break;
      } else {
        break;
      }
    }
  }

  int32_t exponent = 0;
  if (IsExponentLetter(c)) {
    cursor.Advance();
    c = cursor.Peek();
    bool exponent_negative = false;
    if (c == '+' || c == '-') {
      exponent_negative = c == '-';
      cursor.Advance();
      c = cursor.Peek();
    }
    for (; IsDigit(c); cursor.Advance(), c = cursor.Peek()) {
      exponent = std::min(exponent * 10 + (c - '0'), kExponentSaturation);
    }
    if (exponent_negative) exponent = -exponent;
  }
  // The last Peek has already passed any blanks after the number.
  report.StopPosition = cursor.Position();

  // Leaves before scaling, so "-0" and "0E999" give +0 without overflow. The integer fields set
  // above stay valid.
  if (digits_kept == 0) return report;  // no significant digit: +0

  // M with 18 digits, so that M x 10^decimal_exponent is the number.
  mantissa *= kTenTo[kSignificantDigits - digits_kept];
  const int32_t decimal_exponent =
      std::clamp(exponent + integer_digits - kSignificantDigits - fraction_zeros,
                 kLowestDecimalExponent, kHighestDecimalExponent);
  const double magnitude =
      path == ArithmeticPath::kHardware
          ? ScaleMantissa<hardware_extended::Ops>(mantissa, decimal_exponent)
          : ScaleMantissa<software_extended::Ops>(mantissa, decimal_exponent);
  report.OverflowFlag = std::isinf(magnitude);
  report.Value = negative ? -magnitude : magnitude;
  return report;
}

// Unlike the decimal scan, it passes over no blanks. Stops at the first character that is not a
// digit of the radix, such as 8 in octal.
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
  // The 32 bits are reinterpreted as signed: FFFFFFFF in hexadecimal reads as -1, though IsInteger
  // is false because the pattern exceeds the limit.
  const uint32_t bits = static_cast<uint32_t>(negative ? 0 - pattern : pattern);
  report.IsInteger = !report.PatternOverflow && pattern <= integer_limit;
  report.IntegerValue = static_cast<int32_t>(bits);
  report.Value = static_cast<int32_t>(bits);
  report.StopPosition = position;
  return report;
}

// The nearest integer, ties to even; false when beyond +-2^62.
bool RoundToInteger(double value, int64_t& result) {
  // Written as a negated comparison so that a NaN is refused too. Below 2^62 the cast to int64_t
  // is well defined.
  if (!(std::fabs(value) < 4611686018427387904.0)) return false;
  const double whole = std::trunc(value);
  const double fraction = std::fabs(value - whole);  // exact
  int64_t integer = static_cast<int64_t>(whole);
  // On a tie only an odd integer moves: 2.5 stays 2, 3.5 becomes 4 and -3.5 becomes -4.
  if (fraction > 0.5 || (fraction == 0.5 && (integer & 1) != 0)) {
    // The sign comes from value, since the truncated part of -0.7 is zero.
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

}  // namespace

ScanReport ScanNumber(const Arithmetic& arithmetic, const uint8_t* text, size_t length,
                      Radix radix) {
  // Characters past the cap are not scanned; StopPosition then leaves the caller at the first of
  // them.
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

NumericValue ConvertNumericItem(const Arithmetic& arithmetic, ItemType type,
                                const uint8_t* line, size_t length, size_t& position) {
  while (position < length && IsItemBlank(line[position])) ++position;
  Radix radix = Radix::kDecimal;
  if (position < length && line[position] == '&') {
    ++position;
    const uint8_t letter = position < length ? UpperCase(line[position]) : 0;
    // A bare & means octal, so "&17" is 15. The letter is stepped over only if it is H or O;
    // otherwise it is already the first digit.
    radix = letter == 'H' ? Radix::kHexadecimal : Radix::kOctal;
    if (letter == 'H' || letter == 'O') ++position;
  }
  const ScanReport report = ScanNumber(arithmetic, line + position, length - position, radix);
  // StopPosition counts from the start of the scanned text, hence the addition.
  position += report.StopPosition;
  const uint8_t suffix = position < length ? line[position] : 0;

  double value = report.Value;
  int32_t integer = report.IntegerValue;
  if (radix != Radix::kDecimal) {
    if (report.PatternOverflow) RaiseError(error::kOverflow);
    const uint32_t bits = static_cast<uint32_t>(report.IntegerValue);
    // A pattern that fits 16 bits is sign-extended unless & follows: "&HFFFF" is -1 but "&HFFFF&"
    // is 65535. Both value and integer change, as either may be stored below.
    if ((bits >> 16) == 0 && suffix != '&') {
      integer = static_cast<int16_t>(bits);
      value = integer;
    }
  }

  // A suffix restricts what is accepted but does not choose the result type. It is checked first,
  // so "40000%" is a type mismatch even for a Double.
  switch (suffix) {
    case '!':
    case '#':
      ++position;
      break;
    case '%':
      ++position;
      if (!report.IsInteger || integer < -32768 || integer > 32767) {
        RaiseError(error::kTypeMismatch);
      }
      break;
    case '&':
      ++position;
      if (!report.IsInteger) RaiseError(error::kTypeMismatch);
      break;
    default:
      break;
  }

  const ArithmeticPath path = arithmetic.Path();
  NumericValue result;
  result.type = type;
  switch (type) {
    case ItemType::kSingle: {
      if (report.OverflowFlag) RaiseError(error::kOverflow);
      // A number may fit a Double and still become infinite here, as 1e39 does, hence the second
      // overflow test.
      const float single = ExtendedDoubleToSingle(path, value);
      if (std::isinf(single)) RaiseError(error::kOverflow);
      result.single = single;
      break;
    }
    case ItemType::kDouble:
      if (report.OverflowFlag) RaiseError(error::kOverflow);
      result.dbl = value;
      break;
    case ItemType::kInt16:
      // An integer outside 16 bits takes the other branch, where the range check raises the
      // overflow.
      if (report.IsInteger && integer >= -32768 && integer <= 32767) {
        result.int16 = static_cast<int16_t>(integer);
      } else {
        result.int16 = static_cast<int16_t>(RoundedIntegerInRange(report, value, -32768, 32767));
      }
      break;
    case ItemType::kInt32:
    default:
      if (report.IsInteger) {
        result.int32 = integer;
      } else {
        result.int32 = static_cast<int32_t>(
            RoundedIntegerInRange(report, value, -2147483648LL, 2147483647LL));
      }
      break;
  }
  while (position < length && IsItemBlank(line[position])) ++position;
  return result;
}

}  // namespace varnhold
