#include "numbers/item_conversion.h"

#include <algorithm>
#include <cmath>

#include "numbers/extended.h"
#include "numbers/number_scan.h"
#include "numbers/short_decimal.h"
#include "runtime/error.h"

namespace varnhold {

namespace {

// Blanks between items: space, tab and line feed.
bool IsItemBlank(uint8_t c) { return c == ' ' || c == '\t' || c == '\n'; }

size_t SkipItemBlanks(const uint8_t* line, size_t length, size_t at) {
  while (at < length && IsItemBlank(line[at])) ++at;
  return at;
}

// Raises `code` with the scan position left at `at`.
[[noreturn]] void RaiseAt(size_t& position, size_t at, RuntimeErrorCode code) {
  position = at;
  RaiseError(code);
}

// The radix a prefix at line[at] asks for, `at` moved past the prefix:
// "&H" hexadecimal, "&O" and a bare "&" octal, none decimal.
Radix TakeRadixPrefix(const uint8_t* line, size_t length, size_t& at) {
  if (at >= length || line[at] != '&') return Radix::kDecimal;
  ++at;
  const uint8_t letter = at < length ? number_scan_internal::UpperCase(line[at]) : 0;
  if (letter == 'H' || letter == 'O') ++at;
  return letter == 'H' ? Radix::kHexadecimal : Radix::kOctal;
}

// The number at line[at] in `radix`. A decimal one takes the plain scan
// where that serves and the general one where the zero byte after the line
// is beyond the scan's reach or the number has blanks in it or after it.
ScanReport ScanItemNumber(ArithmeticPath path, Radix radix, const uint8_t* line, size_t length,
                          size_t at) {
  const size_t scan_length = std::min(length - at, kMaxNumberLength);
  if (radix != Radix::kDecimal) {
    return ScanRadix(line + at, scan_length, radix == Radix::kHexadecimal ? 16 : 8);
  }
  ScanReport report;
  if (length - at > kMaxNumberLength || !ScanPlainDecimal(path, line + at, report)) {
    report = ScanDecimal(path, line + at, scan_length);
  }
  return report;
}

// The scanned number as the item sees it: its value and, when the report
// says it is one, its integer.
struct ItemNumber {
  double value;
  int32_t integer;
};

// A radix form: its 32-bit pattern, read as a signed 16-bit integer when it
// fits in 16 bits and no '&' suffix asks for the long form. Digits beyond 32
// bits raise error 6 "Overflow" at the end of the digits.
ItemNumber RadixItemNumber(const ScanReport& report, uint8_t suffix, size_t at,
                           size_t& position) {
  if (report.pattern_overflow) RaiseAt(position, at, error::kOverflow);
  const uint32_t bits = static_cast<uint32_t>(report.integer_value);
  if ((bits >> 16) == 0 && suffix != '&') {
    const int16_t integer = static_cast<int16_t>(bits);
    return {static_cast<double>(integer), integer};
  }
  return {report.value, report.integer_value};
}

// The type suffix after the number, if any, and where the item goes on:
// '!' and '#' are taken as they stand; '%' needs an integer of 16 bits and
// '&' an integer, or error 13 "Type mismatch" is raised after the suffix.
size_t TakeTypeSuffix(const ScanReport& report, int32_t integer, uint8_t suffix, size_t at,
                      size_t& position) {
  switch (suffix) {
    case '!':
    case '#':
      return at + 1;
    case '%':
      if (!report.is_integer || integer < -32768 || integer > 32767) {
        RaiseAt(position, at + 1, error::kTypeMismatch);
      }
      return at + 1;
    case '&':
      if (!report.is_integer) RaiseAt(position, at + 1, error::kTypeMismatch);
      return at + 1;
    default:
      return at;
  }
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

// The item's integer: the scanned one where the number was an integer in
// range, otherwise the value rounded to the nearest, which raises error 6
// "Overflow" beyond [low, high].
int64_t ItemInteger(const ScanReport& report, ItemNumber number, int64_t low, int64_t high,
                    size_t at, size_t& position) {
  if (report.is_integer && number.integer >= low && number.integer <= high) return number.integer;
  int64_t integer = 0;
  if (report.overflow_flag || !RoundToInteger(number.value, integer) || integer < low ||
      integer > high) {
    RaiseAt(position, at, error::kOverflow);
  }
  return integer;
}

// The number stored as the item's type; error 6 "Overflow" where it does
// not fit.
void StoreAs(ItemType type, ArithmeticPath path, const ScanReport& report, ItemNumber number,
             size_t at, size_t& position, NumericValue& value) {
  switch (type) {
    case ItemType::kSingle: {
      // With overflow_flag the value is an infinity, and so is its Single:
      // the one test of the Single covers both overflows.
      const float single = ExtendedDoubleToSingle(path, number.value);
      if (std::isinf(single)) [[unlikely]] RaiseAt(position, at, error::kOverflow);
      value = single;
      break;
    }
    case ItemType::kDouble:
      if (report.overflow_flag) RaiseAt(position, at, error::kOverflow);
      value = number.value;
      break;
    case ItemType::kInt16:
      value = static_cast<int16_t>(ItemInteger(report, number, -32768, 32767, at, position));
      break;
    case ItemType::kInt32:
    default:
      value = static_cast<int32_t>(
          ItemInteger(report, number, -2147483648LL, 2147483647LL, at, position));
      break;
  }
}

// Every numeric item, the steps one function each; ConvertNumericItem takes
// the common Single reply its own way first. The position is kept in a
// register and stored at the end; an error leaves it where the conversion
// had got to, as the caller may look at it.
[[gnu::noinline]] void ConvertAnyNumericItem(const Arithmetic& arithmetic, ItemType type,
                                             const uint8_t* line, size_t length, size_t& position,
                                             NumericValue& value) {
  const ArithmeticPath path = arithmetic.Path();
  size_t at = SkipItemBlanks(line, length, position);
  const Radix radix = TakeRadixPrefix(line, length, at);
  const ScanReport report = ScanItemNumber(path, radix, line, length, at);
  at += report.stop_position;
  const uint8_t suffix = at < length ? line[at] : 0;
  const ItemNumber number = radix == Radix::kDecimal
                                ? ItemNumber{report.value, report.integer_value}
                                : RadixItemNumber(report, suffix, at, position);
  at = TakeTypeSuffix(report, number.integer, suffix, at, position);
  StoreAs(type, path, report, number, at, position, value);
  position = SkipItemBlanks(line, length, at);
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
  const size_t end = at + report.stop_position;
  const uint8_t next = line[end];  // the zero byte at the end of the line at most
  single = ExtendedDoubleToSingle(kPath, report.value);
  if (next == '!' || next == '#' || next == '%' || next == '&' || std::isinf(single)) return false;
  position = end;
  return true;
}

}  // namespace

void ConvertNumericItem(const Arithmetic& arithmetic, ItemType type, const uint8_t* line,
                        size_t length, size_t& position, NumericValue& value) {
  if (type == ItemType::kSingle) {
    float single;
    const bool done =
        arithmetic.Path() == ArithmeticPath::kHardware
            ? ConvertPlainSingle<ArithmeticPath::kHardware>(line, length, position, single)
            : ConvertPlainSingle<ArithmeticPath::kSoftware>(line, length, position, single);
    if (done) {
      value = single;
      return;
    }
  }
  ConvertAnyNumericItem(arithmetic, type, line, length, position, value);
}

namespace {

// The plain numbers beyond the short form, out of line: the scan and its
// scaling would otherwise hold registers over the common reply's way.
[[gnu::noinline]] bool ConvertPlainLineToSingle(const Arithmetic& arithmetic, const uint8_t* line,
                                                size_t length, float& single) {
  size_t position = 0;
  const bool done =
      arithmetic.Path() == ArithmeticPath::kHardware
          ? ConvertPlainSingle<ArithmeticPath::kHardware>(line, length, position, single)
          : ConvertPlainSingle<ArithmeticPath::kSoftware>(line, length, position, single);
  return done && position == length;
}

}  // namespace

bool ConvertLineToSingle(const Arithmetic& arithmetic, const uint8_t* line, size_t length,
                         float& single) {
  // The short form needs neither the path nor the scan (short_decimal.h).
  if (ShortDecimalToSingle(line, line + length, single)) [[likely]] return true;
  return ConvertPlainLineToSingle(arithmetic, line, length, single);
}

}  // namespace varnhold
