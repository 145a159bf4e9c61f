// Numbers as typed: ScanNumber and the numeric branch of ConvertItem.
//
//   "67.09"     -> Single 67.089996337890625 (bits 42862E14)
//   "1 000"     -> 1000        (blanks inside a decimal number are ignored)
//   "1.5D2"     -> 150         "1e" -> 1     "E5", "-", "." -> 0
//   "&HFFFF"    -> -1          (radix forms read as 16 bits when they fit)
//   "&HFFFF&"   -> 65535       "&17" -> 15 (octal)
//   "12.5%"     -> error 13 "Type mismatch"
//   "1e39"      -> error 6 "Overflow" for a Single
//
// A decimal number keeps its first 18 significant digits (later ones are
// dropped, not rounded), is scaled by the exact powers of ten in the
// extended format with one rounding per product, and is rounded once to a
// Double; a Single item rounds that Double once more.
//
// A hexadecimal or octal form whose digits do not fit in 32 bits stops the
// scan after the digit that overflows; ConvertNumericItem then raises error 6
// "Overflow", so such a reply is asked for again.
#ifndef VARNHOLD_NUMBERS_NUMBERS_H_
#define VARNHOLD_NUMBERS_NUMBERS_H_

#include <cstddef>
#include <cstdint>

#include "numbers/arithmetic.h"
#include "numbers/numeric_value.h"

namespace varnhold {

enum class Radix { kDecimal, kHexadecimal, kOctal };

// The longest number ScanNumber looks at.
inline constexpr size_t kMaxNumberLength = 255;

struct ScanReport {
  double Value = 0;           // +-infinity when OverflowFlag is set
  int32_t IntegerValue = 0;   // meaningful only when IsInteger holds
  bool IsInteger = false;
  bool OverflowFlag = false;  // decimal: the magnitude is at least the largest Double
  bool PatternOverflow = false;  // radix: the digits did not fit in 32 bits
  size_t StopPosition = 0;    // index of the first character not in the number
};

// Scans one number from text[0..length); at most kMaxNumberLength characters
// are examined. Never raises an error.
ScanReport ScanNumber(const Arithmetic& arithmetic, const uint8_t* text,
                      size_t length, Radix radix);

// Converts the numeric item at line[position] to `type`, leaving `position`
// on the first non-blank character after it. `line` ends with a zero byte at
// line[length]. Raises error 6 "Overflow" or 13 "Type mismatch".
NumericValue ConvertNumericItem(const Arithmetic& arithmetic, ItemType type,
                                const uint8_t* line, size_t length,
                                size_t& position);

}  // namespace varnhold

#endif  // VARNHOLD_NUMBERS_NUMBERS_H_
