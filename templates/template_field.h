// Template fields: the grammar of a picture template, and the layout of one
// number in a numeric field.
//
// A template is literal text with fields in it. The scan takes it apart one
// token at a time, each a run of literal bytes, a field, or the end:
//
//   "CREDIT: $$###,###.##"  -> literal "CREDIT: ",
//                              numeric field P = 9, Q = 3, $, commas, end
//   "#_#!"                  -> numeric field P = 1, literal "#", string field 1
//
// Numeric fields: '#' and ',' are integer positions (a ',' before the point
// asks for thousands separators), "$$" two more with a floating dollar, "**"
// two with asterisk fill, "**$" three with both, a leading '+' one more; then
// '.' and the '#'s after it; then "^^^^" (or "^^^^^" for a three-digit
// exponent); then a trailing '-' or '+'. String fields: '!' one character,
// '\' blanks '\' two plus the blanks, '&' the whole text. '_' makes the byte
// after it a literal. The template's last byte is a literal unless it is
// '!', '#' or '&', so nothing that needs a byte after it can end a template.
//
// The layout turns a value's DecimalDigits into the characters of a numeric
// field (digits first, layout second), in a fixed buffer:
//
//   "$$##,###,###.##", 1234567.875 -> "  $1,234,567.88"
//   "$$###,###.##",   -9999999     -> "%-$9,999,999.00"    (too wide by 2)
//   "$$###,###.##",    1e10        -> "% $1000000.00E+04"  (too wide by 6)
#ifndef VARNHOLD_TEMPLATES_TEMPLATE_FIELD_H_
#define VARNHOLD_TEMPLATES_TEMPLATE_FIELD_H_

#include <cstddef>
#include <cstdint>
#include <span>

#include "numbers/decimal_digits.h"

namespace varnhold {

enum class FieldKind : uint8_t { kNumeric, kString };

struct TemplateField {
  // The widest numeric field; wider ones are refused when a value uses them.
  static constexpr int kMaxWidth = 24;

  FieldKind kind = FieldKind::kNumeric;

  // --- numeric fields ---
  // Positions before the point (counted up to 255; any count that large is
  // far over kMaxWidth anyway).
  uint8_t IntegerPositions = 0;
  // 0 without a point, else the point plus the '#'s after it.
  uint8_t DecimalPositions = 0;
  bool floating_dollar = false;
  bool asterisk_fill = false;
  bool thousands_separators = false;
  bool plus_sign = false;
  bool trailing_sign = false;
  // 0 for the fixed layout; 2 or 3 exponent digits for the exponential one.
  uint8_t exponent_digits = 0;

  // --- string fields ---
  uint16_t string_length = 0;  // '!' 1, '\ \' 2 plus the blanks
  bool whole_text = false;     // '&'

  int Width() const { return IntegerPositions + DecimalPositions; }
};

struct TemplateToken {
  enum class Kind : uint8_t { kEnd, kLiteral, kField };
  Kind kind = Kind::kEnd;
  // A literal: bytes [start, start + length) of the template.
  size_t start = 0;
  size_t length = 0;
  TemplateField field;
};

// The next token of `picture` from `position`, which moves past it.
TemplateToken NextTemplateToken(std::span<const uint8_t> picture,
                                size_t& position);

// The characters a numeric field can take: the widest field, an overflow
// mark, a sign and an exponent.
inline constexpr size_t kLayoutBufferSize = 34;

// Lays out `digits` in `field` and returns the number of characters written
// to `out`. The exponent is shown after `exponent_letter` ('E', or 'D' for
// doubles).
// REQUIRES: field.kind is kNumeric and field.Width() <= kMaxWidth; digits
// holds 1 to 16 digits.
size_t LayoutNumber(const TemplateField& field, const DecimalDigits& digits,
                    char exponent_letter, char (&out)[kLayoutBufferSize]);

}  // namespace varnhold

#endif  // VARNHOLD_TEMPLATES_TEMPLATE_FIELD_H_
