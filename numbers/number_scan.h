// The number scan: one number as typed, read by the one grammar of a number
// in a reply, into its parts. Turning the parts into a value is the scaling
// step's (decimal_scaling.h); the item conversion does both.
//
//   "67.09"     -> digits 6709, exponent -2          (6709 x 10^-2)
//   "-1 000"    -> negative, digits 1000, integer -1000 (blanks inside are ignored)
//   "1.5D2"     -> digits 15, exponent 1     "1e" -> digits 1
//   "E5", "-", "." -> no significant digit (the number is +0)
//   "12%"       -> digits 12, integer 12, suffix '%', stop at the '%'
//   "&HFFFF"    -> hexadecimal, pattern 0x0000FFFF     "&17" -> octal 15
//   "1e400"     -> digits 1, exponent 400 (which the scaling finds too large)
//
// A decimal number keeps its first 18 significant digits; later ones are
// dropped, not rounded, and an integer digit dropped still counts in the
// exponent. The exponent after the letter saturates at 32767 either way.
// A hexadecimal or octal form whose digits do not fit in 32 bits stops the
// scan after the digit that overflows, with pattern_overflow set.
#ifndef VARNHOLD_NUMBERS_NUMBER_SCAN_H_
#define VARNHOLD_NUMBERS_NUMBER_SCAN_H_

#include <array>
#include <cstddef>
#include <cstdint>

namespace varnhold {

enum class Radix { kDecimal, kHexadecimal, kOctal };

// The longest number the scan looks at.
inline constexpr size_t kMaxNumberLength = 255;

// The most significant digits a decimal number keeps.
inline constexpr int kSignificantDigits = 18;

struct NumberScan {
  Radix radix = Radix::kDecimal;
  bool negative = false;
  // Decimal: the kept significant digits as an integer (below 10^18); the
  // number is digits x 10^exponent, +0 when digits is 0.
  // Hexadecimal and octal: the pattern of the digits (below 2^32).
  uint64_t digits = 0;
  int32_t exponent = 0;
  // Decimal: digits, and neither a point nor an exponent letter after them.
  // Radix: no digit dropped.
  bool integer_form = false;
  bool pattern_overflow = false;
  uint8_t suffix = 0;        // '!', '#', '%' or '&' right after the number; 0 for none
  size_t stop_position = 0;  // index of the first character not in the number (the suffix)
};

// Whether the number is a 32-bit integer: one of integer form whose value
// fits in 32 bits signed. (More than 18 significant digits before the point
// make at least 10^18, which does not.)
inline bool IsInteger(const NumberScan& scan) {
  const uint64_t limit = scan.negative ? uint64_t{1} << 31 : (uint64_t{1} << 31) - 1;
  return scan.integer_form && scan.digits <= limit;
}

// The low 32 bits of the digits with the sign applied: the integer where
// IsInteger holds, and the 32-bit pattern of a radix form.
inline int32_t IntegerBits(const NumberScan& scan) {
  return static_cast<int32_t>(static_cast<uint32_t>(scan.negative ? 0 - scan.digits : scan.digits));
}

namespace number_scan_internal {

inline constexpr int32_t kExponentSaturation = 32767;

// Blanks inside a decimal number: space, tab, line feed and carriage return.
// One comparison for the characters above the space, which most are.
inline bool IsNumberBlank(uint8_t c) {
  constexpr uint64_t kBlanks = uint64_t{1} << ' ' | uint64_t{1} << '\t' | uint64_t{1} << '\n' |
                               uint64_t{1} << '\r';
  return c <= ' ' && ((kBlanks >> c) & 1) != 0;
}

inline bool IsExponentLetter(uint8_t c) { return c == 'E' || c == 'e' || c == 'D' || c == 'd'; }

inline bool IsTypeSuffix(uint8_t c) { return c == '!' || c == '#' || c == '%' || c == '&'; }

// What may follow the mantissa and still be the number's: a second point,
// an exponent letter or a type suffix. Most numbers end at none of them,
// which one look at this table tells.
inline constexpr auto kNumberTail = [] {
  std::array<bool, 256> tail{};
  for (uint8_t c : {'.', 'E', 'e', 'D', 'd', '!', '#', '%', '&'}) tail[c] = true;
  return tail;
}();

inline uint8_t UpperCase(uint8_t c) {
  return c >= 'a' && c <= 'z' ? static_cast<uint8_t>(c - 32) : c;
}

inline const uint8_t* SkipNumberBlanks(const uint8_t* p) {
  while (IsNumberBlank(*p)) ++p;
  return p;
}

// Takes the digits at p, and the blanks among them, into `digits` and
// `blanks`; returns where they end, *end in c. A digit is never the zero
// byte that ends the text, so the character after one may always be read.
// `digits` wraps round past 19 digits, which the scan keeps apart.
[[gnu::always_inline]] inline const uint8_t* TakeDigits(const uint8_t* p, uint8_t& c,
                                                        uint64_t& digits, int32_t& blanks) {
  for (;; c = *++p) {
    const unsigned digit = c - unsigned{'0'};
    if (digit <= 9) {
      digits = digits * 10 + digit;
    } else if (IsNumberBlank(c)) [[unlikely]] {
      ++blanks;
    } else {
      return p;
    }
  }
}

// The first 18 significant digits of a mantissa of more than 18 from p to
// end, and the power of ten of the last one kept (negative after the
// point). Leading zeros are no significant digits; an integer digit dropped
// still counts.
struct KeptDigits {
  uint64_t digits;
  int32_t scale;
};
KeptDigits KeepSignificantDigits(const uint8_t* p, const uint8_t* end);

// The decimal number at text: the scan of ScanNumber after the radix
// prefix. Blanks are passed over wherever they stand, before the sign as
// between the digits, and the character the scan stands on is loaded once,
// into c. Leading zeros add nothing to the digits, so that only a mantissa
// of more than 18 digits in all needs its significant ones told apart.
// REQUIRES: a zero byte ends the text.
[[gnu::always_inline]] inline NumberScan ScanDecimal(const uint8_t* text) {
  const uint8_t* p = text;
  uint8_t c = *p;
  if (IsNumberBlank(c)) [[unlikely]] c = *(p = SkipNumberBlanks(p));
  // The sign is taken without a branch: a long run's amounts are credits
  // and debits in no order that a prediction could follow. With no sign
  // the blanks are behind already, and the look for them finds none.
  const bool negative = c == '-';
  p += negative || c == '+';
  c = *p;
  if (IsNumberBlank(c)) [[unlikely]] c = *(p = SkipNumberBlanks(p));

  // The mantissa: digits with at most one point among them.
  const uint8_t* const mantissa_start = p;
  uint64_t digits = 0;
  int32_t blanks = 0;
  p = TakeDigits(p, c, digits, blanks);
  const bool point = c == '.';
  int32_t scale = 0;  // one place after the point for each digit after it
  if (point) {
    const uint8_t* const fraction_start = p + 1;
    const int32_t blanks_before_point = blanks;
    c = *++p;
    p = TakeDigits(p, c, digits, blanks);
    scale = static_cast<int32_t>(fraction_start - p) + (blanks - blanks_before_point);
  }
  const uint8_t* const mantissa_end = p;
  const int32_t digit_count = static_cast<int32_t>(p - mantissa_start) - blanks - point;
  int32_t exponent = 0;
  bool letter = false;
  uint8_t suffix = 0;
  if (kNumberTail[c]) [[unlikely]] {
    // A second point belongs to the number when no digit came before it;
    // it ends the mantissa either way.
    if (c == '.' && digit_count == 0) c = *(p = SkipNumberBlanks(p + 1));
    letter = IsExponentLetter(c);
    if (letter) {
      c = *(p = SkipNumberBlanks(p + 1));
      const bool exponent_negative = c == '-';
      if (exponent_negative || c == '+') c = *(p = SkipNumberBlanks(p + 1));
      for (unsigned digit; (digit = c - unsigned{'0'}) <= 9; c = *(p = SkipNumberBlanks(p + 1))) {
        exponent = exponent * 10 + static_cast<int32_t>(digit);
        if (exponent > kExponentSaturation) exponent = kExponentSaturation;
      }
      if (exponent_negative) exponent = -exponent;
    }
    if (IsTypeSuffix(c)) suffix = c;
  }
  if (digit_count > kSignificantDigits) [[unlikely]] {
    const KeptDigits kept = KeepSignificantDigits(mantissa_start, mantissa_end);
    digits = kept.digits;
    scale = kept.scale;
  }

  NumberScan scan;
  scan.negative = negative;
  scan.digits = digits;
  scan.exponent = exponent + scale;
  scan.integer_form = digit_count != 0 && !point && !letter;
  scan.suffix = suffix;
  scan.stop_position = static_cast<size_t>(p - text);
  return scan;
}

// The number at text[0] == '&', and the number in text longer than the
// scan looks at, out of line.
NumberScan ScanRadixForm(const uint8_t* text);
NumberScan ScanLongText(const uint8_t* text);

}  // namespace number_scan_internal

// Scans one number, with its radix prefix ("&H", "&O" or "&"), from
// text[0..length); at most kMaxNumberLength characters are examined. Never
// raises an error. REQUIRES: text[length] == 0.
[[gnu::always_inline]] inline NumberScan ScanNumber(const uint8_t* text, size_t length) {
  using namespace number_scan_internal;
  if (length > kMaxNumberLength) [[unlikely]] return ScanLongText(text);
  if (*text == '&') [[unlikely]] return ScanRadixForm(text);
  return ScanDecimal(text);
}

}  // namespace varnhold

#endif  // VARNHOLD_NUMBERS_NUMBER_SCAN_H_
