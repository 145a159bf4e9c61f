// The numeric items of a reply: one number, its type suffix and the blanks
// around it, converted to the item's type.
//
//   "67.09"     -> Single 67.089996337890625 (bits 42862E14)
//   "&HFFFF"    -> -1          (radix forms read as 16 bits when they fit)
//   "&HFFFF&"   -> 65535       "&17" -> 15 (octal)
//   "12.5%"     -> error 13 "Type mismatch"
//   "1e39"      -> error 6 "Overflow" for a Single
//   "&H1FFFFFFFF" -> error 6 "Overflow" (the digits do not fit in 32 bits)
//
// A Single item rounds the scan's Double once more.
#ifndef VARNHOLD_NUMBERS_ITEM_CONVERSION_H_
#define VARNHOLD_NUMBERS_ITEM_CONVERSION_H_

#include <cstddef>
#include <cstdint>

#include "numbers/arithmetic.h"
#include "numbers/numeric_value.h"

namespace varnhold {

// Converts the numeric item at line[position] to `type` into `value`,
// leaving `position` on the first non-blank character after it. `line` ends
// with a zero byte at line[length]. Raises error 6 "Overflow" or 13 "Type
// mismatch", with `position` where the conversion had got to.
//
// The value is stored, not returned: a variant returned in registers is
// put together in memory and read back whole, which stalls the read behind
// the narrower stores, a cost on every amount of a long run.
void ConvertNumericItem(const Arithmetic& arithmetic, ItemType type, const uint8_t* line,
                        size_t length, size_t& position, NumericValue& value);

// The whole line as one Single item, for the replies a run is mostly made
// of: true with the Single ConvertNumericItem stores for the line from
// position 0, when that is a decimal number which fills the line and fits in
// a Single; false, with nothing raised, for anything else (blanks, a suffix,
// an error, a radix form, more than 18 significant digits to drop), which
// ConvertNumericItem then takes.
// REQUIRES: line[length] == 0.
bool ConvertLineToSingle(const Arithmetic& arithmetic, const uint8_t* line, size_t length,
                         float& single);

}  // namespace varnhold

#endif  // VARNHOLD_NUMBERS_ITEM_CONVERSION_H_
