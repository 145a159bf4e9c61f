#include "numbers/item_conversion.h"

#include <cmath>

#include "numbers/decimal_scaling.h"
#include "numbers/extended.h"
#include "numbers/number_scan.h"
#include "runtime/error.h"

namespace varnhold {

namespace {

// Blanks between items: space, tab and line feed.
bool IsItemBlank(uint8_t c) { return c == ' ' || c == '\t' || c == '\n'; }

// The zero byte after the line ends the blanks.
size_t SkipItemBlanks(const uint8_t* line, size_t at) {
  while (IsItemBlank(line[at])) ++at;
  return at;
}

// Raises `code` with the scan position left at `at`.
[[noreturn]] void RaiseAt(size_t& position, size_t at, RuntimeErrorCode code) {
  position = at;
  RaiseError(code);
}

// A radix form's integer: its 32-bit pattern, read as a signed 16-bit
// integer when it fits in 16 bits and no '&' suffix asks for the long form.
// Digits beyond 32 bits raise error 6 "Overflow" at the end of the digits.
int32_t RadixInteger(NumberScan scan, size_t at, size_t& position) {
  if (scan.pattern_overflow) RaiseAt(position, at, error::kOverflow);
  const uint32_t bits = static_cast<uint32_t>(IntegerBits(scan));
  if ((bits >> 16) == 0 && scan.suffix != '&') return static_cast<int16_t>(bits);
  return static_cast<int32_t>(bits);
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

// The number of a radix form or of a decimal one the scan called an
// integer, as the item sees it; the value of any other decimal number is
// the scaling step's.
struct ItemNumber {
  bool is_integer;
  int32_t integer;
};

// The item's integer: the number's own where it is one in range, otherwise
// its value rounded to the nearest, which raises error 6 "Overflow" beyond
// [low, high].
int64_t ItemInteger(ArithmeticPath path, NumberScan scan, ItemNumber number, int64_t low,
                    int64_t high, size_t at, size_t& position) {
  if (number.is_integer && number.integer >= low && number.integer <= high) return number.integer;
  const double value =
      scan.radix != Radix::kDecimal
          ? number.integer
          : DecimalToDouble(path, scan.negative, scan.digits, scan.exponent);
  int64_t integer = 0;
  if (!RoundToInteger(value, integer) || integer < low || integer > high) {
    RaiseAt(position, at, error::kOverflow);
  }
  return integer;
}

// The number stored as a `kType` item; error 6 "Overflow" where it does not
// fit.
template <ItemType kType>
[[gnu::always_inline]] inline void StoreAs(ArithmeticPath path, const NumberScan& scan,
                                           ItemNumber number, size_t at, size_t& position,
                                           NumericValue& value) {
  const bool decimal = scan.radix == Radix::kDecimal;
  if constexpr (kType == ItemType::kSingle) {
    // A Double that overflows is an infinity, and so is its Single: the one
    // test of the Single covers both overflows.
    const float single =
        decimal ? DecimalToSingle(path, scan.negative, scan.digits, scan.exponent)
                : ExtendedDoubleToSingle(path, number.integer);
    if (std::isinf(single)) [[unlikely]] RaiseAt(position, at, error::kOverflow);
    value = single;
  } else if constexpr (kType == ItemType::kDouble) {
    const double result =
        decimal ? DecimalToDouble(path, scan.negative, scan.digits, scan.exponent)
                : number.integer;
    if (std::isinf(result)) RaiseAt(position, at, error::kOverflow);
    value = result;
  } else if constexpr (kType == ItemType::kInt16) {
    value = static_cast<int16_t>(ItemInteger(path, scan, number, -32768, 32767, at, position));
  } else {
    value = static_cast<int32_t>(
        ItemInteger(path, scan, number, -2147483648LL, 2147483647LL, at, position));
  }
}

// The item as a `kType`: its blanks, its number (scanned once), its suffix.
// The position is kept in a register and stored at the end; an error leaves
// it where the conversion had got to, as the caller may look at it.
template <ItemType kType>
[[gnu::always_inline]] inline void ConvertItemAs(ArithmeticPath path, const uint8_t* line,
                                                 size_t length, size_t& position,
                                                 NumericValue& value) {
  size_t at = SkipItemBlanks(line, position);
  const NumberScan scan = ScanNumber(line + at, length - at);
  at += scan.stop_position;
  // The integer only where something asks for it: a radix form, a suffix
  // or an integer item.
  const bool integer_item = kType == ItemType::kInt16 || kType == ItemType::kInt32;
  ItemNumber number{false, 0};
  if (integer_item || scan.radix != Radix::kDecimal || scan.suffix != 0) [[unlikely]] {
    number = {IsInteger(scan), IntegerBits(scan)};
    if (scan.radix != Radix::kDecimal) number.integer = RadixInteger(scan, at, position);
  }
  // The type suffix: '!' and '#' are taken as they stand; '%' needs an
  // integer of 16 bits and '&' an integer, or error 13 "Type mismatch" is
  // raised after the suffix.
  if (scan.suffix != 0) [[unlikely]] {
    ++at;
    const bool mismatch =
        (scan.suffix == '%' &&
         (!number.is_integer || number.integer < -32768 || number.integer > 32767)) ||
        (scan.suffix == '&' && !number.is_integer);
    if (mismatch) RaiseAt(position, at, error::kTypeMismatch);
  }
  StoreAs<kType>(path, scan, number, at, position, value);
  position = SkipItemBlanks(line, at);
}

// The items other than a Single, out of line: the Single of an amount is
// what a long run converts, and its way stays short enough to be inlined.
[[gnu::noinline]] void ConvertOtherItem(ArithmeticPath path, ItemType type, const uint8_t* line,
                                        size_t length, size_t& position, NumericValue& value) {
  switch (type) {
    case ItemType::kDouble:
      return ConvertItemAs<ItemType::kDouble>(path, line, length, position, value);
    case ItemType::kInt16:
      return ConvertItemAs<ItemType::kInt16>(path, line, length, position, value);
    case ItemType::kInt32:
    default:
      return ConvertItemAs<ItemType::kInt32>(path, line, length, position, value);
  }
}

}  // namespace

void ConvertNumericItem(const Arithmetic& arithmetic, ItemType type, const uint8_t* line,
                        size_t length, size_t& position, NumericValue& value) {
  const ArithmeticPath path = arithmetic.Path();
  if (type == ItemType::kSingle) [[likely]] {
    ConvertItemAs<ItemType::kSingle>(path, line, length, position, value);
  } else {
    ConvertOtherItem(path, type, line, length, position, value);
  }
}

void ConvertSingleItem(const Arithmetic& arithmetic, const uint8_t* line, size_t length,
                       size_t& position, NumericValue& value) {
  ConvertItemAs<ItemType::kSingle>(arithmetic.Path(), line, length, position, value);
}

}  // namespace varnhold
