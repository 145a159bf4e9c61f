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
// A numeric field is parsed once into what its layout needs (the positions,
// the decimals, the fill, where the sign and the dollar go, the commas) and
// one writer, LayOutNumber, lays out any number in it from its digit source,
// DecimalDigits (digits first, layout second):
//
//   "$$##,###,###.##", 1234567.875 -> "  $1,234,567.88"
//   "$$###,###.##",   -9999999     -> "%-$9,999,999.00"    (too wide by 2)
//   "$$###,###.##",    1e10        -> "% $1000000.00E+04"  (too wide by 6)
//
// The digits may come from the sixteen-digit routines or, for a Single in a
// field of two decimals, already rounded to hundredths from its bits
// (SingleInCents, laid out by LayOutCents); the writer lays both out in one
// fixed layout, the integer digits in groups of three right to left, each
// piece a fixed-size copy.
#ifndef VARNHOLD_TEMPLATES_TEMPLATE_FIELD_H_
#define VARNHOLD_TEMPLATES_TEMPLATE_FIELD_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "numbers/decimal_digits.h"

namespace varnhold {

enum class FieldKind : uint8_t { kNumeric, kString };

// The literal room: the bytes of the number room free before and after a
// laid-out number, where a printer may put the literals around the field.
inline constexpr size_t kLiteralRoom = 32;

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

  // --- worked out from the above when the field is parsed, for the writer
  // A fixed field of two decimals no wider than kMaxWidth: a Single's
  // digits may come rounded to hundredths (LayOutCents).
  bool in_hundredths = false;
  // 4 when a comma goes before each group of three integer digits, else 3.
  uint8_t group_step = 3;
  // What follows the integer digits: the point and the decimals, and a
  // trailing sign.
  uint8_t tail_length = 0;
  // What a positive number ([0]) and a negative one ([1]) take: the fill,
  // then a leading sign and the dollar, at the end of `lead`; the positions
  // those two take; the positions left for the digits; the trailing sign.
  //
  // In a field of two decimals, the field as an amount that fits it with
  // room to spare shows before its digits go in: fill, ".00", a trailing
  // sign, with the point at image[kImagePoint]; and the hundredths from
  // which an amount no longer fits so (a power of ten: the count of integer
  // digits decides).
  static constexpr int kImagePoint = kMaxWidth;
  struct SignSide {
    char lead[kLiteralRoom] = {};
    uint8_t lead_length = 0;
    int8_t digit_positions = 0;
    char trailing = ' ';
    char image[kLiteralRoom] = {};
    uint32_t image_limit = 0;
  };
  SignSide sides[2];

  // --- string fields ---
  uint16_t string_length = 0;  // '!' 1, '\ \' 2 plus the blanks
  bool whole_text = false;     // '&'

  // The point counts as a position of its own.
  int Width() const {
    return integer_positions + (has_point ? 1 + fraction_digits : 0);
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

// Where LayOutNumber lays a number out: room enough for the widest field,
// an overflow mark, a sign and an exponent, with a literal room on each
// side.
inline constexpr size_t kNumberRoom = 128;

// The characters of `digits` laid out in `field`, somewhere in `room`, with
// at least kLiteralRoom bytes of the room before them and after them, which
// the caller may then fill (with the literals around the field). The exponent is shown after `exponent_letter`
// ('E', or 'D' for doubles).
// REQUIRES: field.kind is kNumeric and field.Width() <= kMaxWidth; digits
// holds 1 to 16 digits.
std::string_view LayOutNumber(const TemplateField& field, const DecimalDigits& digits,
                              char exponent_letter, char (&room)[kNumberRoom]);
// The same characters for an amount already rounded to hundredths, which
// the digits of SingleInCents are; empty when the amount takes the
// exponential form in this field (which takes the sixteen digits).
// REQUIRES: field.in_hundredths.
std::string_view LayOutCents(const TemplateField& field, Cents cents, char (&room)[kNumberRoom]);

}  // namespace varnhold

#endif  // VARNHOLD_TEMPLATES_TEMPLATE_FIELD_H_
