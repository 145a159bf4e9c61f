#include "numbers/number_scan.h"

#include <cstring>

namespace varnhold::number_scan_internal {

namespace {

// The digits of a hexadecimal or octal form after its prefix: no blanks, a
// sign, and the pattern of the low 32 bits.
NumberScan ScanRadix(const uint8_t* text, unsigned radix) {
  NumberScan scan;
  scan.radix = radix == 16 ? Radix::kHexadecimal : Radix::kOctal;
  const uint8_t* p = text;
  scan.negative = *p == '-';
  if (*p == '+' || scan.negative) ++p;
  uint64_t pattern = 0;
  for (;; ++p) {
    const uint8_t c = UpperCase(*p);
    unsigned digit;
    if (c >= '0' && c <= '9') {
      digit = c - unsigned{'0'};
    } else if (c >= 'A' && c <= 'F') {
      digit = c - unsigned{'A'} + 10;
    } else {
      break;
    }
    if (digit >= radix) break;
    pattern = pattern * radix + digit;
    if (pattern > 0xFFFFFFFFu) {
      // The digit that overflows ends the scan; the bits kept are the low 32.
      scan.pattern_overflow = true;
      pattern &= 0xFFFFFFFFu;
      ++p;
      break;
    }
  }
  scan.digits = pattern;
  scan.integer_form = !scan.pattern_overflow;
  scan.stop_position = static_cast<size_t>(p - text);
  if (IsTypeSuffix(*p)) scan.suffix = *p;
  return scan;
}

}  // namespace

KeptDigits KeepSignificantDigits(const uint8_t* p, const uint8_t* end) {
  KeptDigits kept{0, 0};
  int32_t count = 0;
  bool after_point = false;
  for (; p != end; ++p) {
    const unsigned digit = *p - unsigned{'0'};
    if (*p == '.') {
      after_point = true;
    } else if (digit > 9 || (count == 0 && digit == 0)) {
      // A blank, or a leading zero: one place further after the point.
      kept.scale -= after_point && digit == 0;
    } else if (count < kSignificantDigits) {
      kept.digits = kept.digits * 10 + digit;
      ++count;
      kept.scale -= after_point;
    } else {
      kept.scale += !after_point;
    }
  }
  return kept;
}

NumberScan ScanRadixForm(const uint8_t* text) {
  // "&H" hexadecimal, "&O" and a bare "&" octal.
  const uint8_t letter = UpperCase(text[1]);
  const size_t prefix = letter == 'H' || letter == 'O' ? 2 : 1;
  NumberScan scan = ScanRadix(text + prefix, letter == 'H' ? 16 : 8);
  scan.stop_position += prefix;
  return scan;
}

// The first kMaxNumberLength characters, with a zero byte after them; the
// suffix is the character after the number in the text itself.
NumberScan ScanLongText(const uint8_t* text) {
  uint8_t first[kMaxNumberLength + 1];
  std::memcpy(first, text, kMaxNumberLength);
  first[kMaxNumberLength] = 0;
  NumberScan scan = ScanNumber(first, kMaxNumberLength);
  const uint8_t next = text[scan.stop_position];
  scan.suffix = IsTypeSuffix(next) ? next : 0;
  return scan;
}

}  // namespace varnhold::number_scan_internal
