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
// The number is scanned once (number_scan.h) and its parts are scaled to the
// item's type (decimal_scaling.h); a Single item rounds the Double of the
// scaling once more, which its short case does in one division.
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

// ConvertNumericItem for a Single item, for a caller that knows the type
// (the amounts of a long run): the same conversion, as a call of its own
// that the compiler may fold into that caller.
void ConvertSingleItem(const Arithmetic& arithmetic, const uint8_t* line, size_t length,
                       size_t& position, NumericValue& value);

}  // namespace varnhold

#endif  // VARNHOLD_NUMBERS_ITEM_CONVERSION_H_
