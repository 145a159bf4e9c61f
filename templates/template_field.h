// Template fields: the grammar of a picture template, and the layout of one
// number in a numeric field.
//
// A template is literal text with fields in it. ParseTemplate takes it apart
// once into tokens, each a run of literal bytes or a field:
//
//   "CREDIT: $$###,###.##"  -> literal "CREDIT: ",
//                              numeric field: 9 integer positions, the point
//                              and 2 fraction digits, $, commas
//   "#_#!"                  -> numeric field of 1 position, literal "#",
//                              string field of 1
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
#include <string_view>
#include <vector>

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
  uint8_t integer_positions = 0;
  // The point, and the '#'s after it (counted up to 254, as above).
  bool has_point = false;
  uint8_t fraction_digits = 0;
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

  // The point counts as a position of its own.
  int Width() const {
    return integer_positions + (has_point ? 1 + fraction_digits : 0);
  }
  // Every number below 10^7 (seven integer digits, and a sign) takes the
  // fixed layout here, at most in the "%" form: the field rounds such a
  // number at its decimals and nowhere else.
  bool FixedBelowTenMillion() const {
    const int widest = 7 + (thousands_separators ? 2 : 0) + (floating_dollar ? 1 : 0) + 1;
    return kind == FieldKind::kNumeric && exponent_digits == 0 && widest - integer_positions <= 4;
  }
};

// One piece of a template: a run of literal bytes or a field. A literal
// names its bytes by their place in the template rather than by address, so
// it stays right when the text space moves the template's bytes.
struct TemplateToken {
  enum class Kind : uint8_t { kLiteral, kField };
  Kind kind = Kind::kLiteral;
  // A literal: bytes [start, start + length) of the template (a text has at
  // most 32,767 bytes).
  uint16_t start = 0;
  uint16_t length = 0;
  TemplateField field;
};

// The tokens of `picture` in order, replacing those in `tokens` (whose
// storage is reused). An empty template has none.
void ParseTemplate(std::span<const uint8_t> picture,
                   std::vector<TemplateToken>& tokens);

// The characters a numeric field can take: the widest field, an overflow
// mark, a sign and an exponent.
inline constexpr size_t kLayoutBufferSize = 34;

// Lays out `digits` in `field` and returns the number of characters written
// to `out`, which has room for kLayoutBufferSize. The exponent is shown after `exponent_letter` ('E', or 'D' for
// doubles).
// REQUIRES: field.kind is kNumeric and field.Width() <= kMaxWidth; digits
// holds 1 to 16 digits.
size_t LayoutNumber(const TemplateField& field, const DecimalDigits& digits,
                    char exponent_letter, char* out);

}  // namespace varnhold

#endif  // VARNHOLD_TEMPLATES_TEMPLATE_FIELD_H_
