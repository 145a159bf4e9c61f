// Numbers as typed: ScanNumber and the numeric branch of ConvertItem.
//
//   "67.09"   -> Single 67.089996337890625
//   "1 000"   -> 1000        (blanks inside a decimal number are ignored)
//   "&HFFFF"  -> -1          (radix forms read as 16 bits when they fit)
//   "12.5%"   -> error 13    "1e39" for a Single -> error 6
#ifndef VARNHOLD_CONSOLE_NUMBERS_H_
#define VARNHOLD_CONSOLE_NUMBERS_H_

#include <cstddef>
#include <cstdint>

#include "console/arithmetic.h"
#include "console/input_types.h"

namespace varnhold {

enum class Radix { kDecimal, kHexadecimal, kOctal };

struct ScanReport {
  double Value = 0;
  int32_t IntegerValue = 0;
  bool IsInteger = false;
  bool OverflowFlag = false;
  size_t StopPosition = 0;  // index into the scanned text
};

// Scans one number from text[0..length). Never raises an error.
// REQUIRES: length <= 255.
ScanReport ScanNumber(const Arithmetic& arithmetic, const uint8_t* text,
                      size_t length, Radix radix);

// Converts the numeric item at line[position] to `type`, leaving `position`
// on the first non-blank character after it. `line` ends with a zero byte at
// line[length]. Raises error 6 "Overflow" or 13 "Type mismatch".
NumericValue ConvertNumericItem(const Arithmetic& arithmetic, ItemType type,
                                const uint8_t* line, size_t length,
                                size_t& position);

}  // namespace varnhold

#endif  // VARNHOLD_CONSOLE_NUMBERS_H_
