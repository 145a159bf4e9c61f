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
// to `out`. The exponent is shown after `exponent_letter` ('E', or 'D' for
// doubles).
// REQUIRES: field.kind is kNumeric and field.Width() <= kMaxWidth; digits
// holds 1 to 16 digits.
size_t LayoutNumber(const TemplateField& field, const DecimalDigits& digits,
                    char exponent_letter, char (&out)[kLayoutBufferSize]);

// A money line: a fixed field of two decimals with the literal text before
// and after it, worked out once so that each amount is laid out straight
// from its hundredths into one run of bytes: the same characters as the
// literals and LayoutNumber of that amount's digits, rounded to the field.
//
//   Plan("$$###,###.##", "CREDIT: ", ""); LayOut({false, 6709})     -> "CREDIT:       $67.09"
//   Plan("$$###,###.##", "", "|");       LayOut({false, 99999999}) -> "%$999,999.99|"
//
// The point stands at a fixed place of the room. An amount that fits its
// field with room to spare starts from an image of the whole line (literals,
// fill, ".00", a trailing sign), takes its decimals, its integer digits
// right to left in groups of three (the first group with fill before it),
// and the sign and the dollar as one pair before them; the line's start and
// length are those of the image. Any other amount is put together piece by
// piece, each piece a fixed-size copy that ends where the piece to its
// right begins. So no piece is measured or moved once the digits are known.
class MoneyLine {
 public:
  static constexpr size_t kLiteralRoom = 32;
  static constexpr size_t kAfterRoom = 28;
  static constexpr size_t kRoom = 128;

  // False, with the line unusable, when the field is not a fixed numeric
  // one of two decimals no wider than TemplateField::kMaxWidth, or a literal
  // is longer than its room: kLiteralRoom before the field, kAfterRoom
  // after it.
  bool Plan(const TemplateField& field, std::span<const uint8_t> before,
            std::span<const uint8_t> after);
  // The literal before, the amount laid out in the field, and the literal
  // after, somewhere in `room`; empty when the amount takes the
  // exponential form in this field (which only LayoutNumber lays out).
  // REQUIRES: Plan returned true.
  std::string_view LayOut(Cents cents, char (&room)[kRoom]) const;

 private:
  // What LayOutInPlace may write at its `out`.
  static constexpr size_t kInPlaceRoom = 64;
  // The line for an amount that fits its field with room to spare, laid
  // out at `out`, which has kInPlaceRoom bytes: the bytes past the line are
  // scribbled on, none before it. Its length; 0, with nothing written, for
  // any other amount.
  size_t LayOutInPlace(Cents cents, char* out) const;
  // Where the point goes in the room: far enough in for the widest field,
  // its "%" and four more, and a full literal room before them all.
  static constexpr size_t kPoint = 64;
  static constexpr size_t kImageRoom = kInPlaceRoom;
  static constexpr size_t kTailRoom = 32;
  static_assert(4 + kAfterRoom <= kTailRoom);

  // The line piece by piece, from the integer digits (which start at
  // `digits`) on.
  // The decimals after `point` and the integer digits before it; gives
  // where the integer digits start.
  char* PutDigits(char* point, uint32_t whole, uint32_t fraction) const;
  std::string_view LayOutInPieces(char (&room)[kRoom], char* digits, uint32_t whole,
                                  uint32_t fraction, bool negative) const;

  // What a positive amount ([0]) and a negative one ([1]) need; the
  // rooms' size is a power of two, so that the sign picks them with a shift.
  struct SideRooms {
    char image[kImageRoom];  // the line of an amount that fits, digits not yet in
    char tail[kTailRoom];    // ".00", a trailing sign, the literal after
    char lead[kLiteralRoom];  // fill, then the sign and the dollar, at the end
  };
  static_assert(sizeof(SideRooms) == 128);
  SideRooms rooms_[2] = {};
  char sign_pairs_[2][2] = {};  // the last two bytes of each lead
  // Positions the digits can take: the integer positions less the sign's
  // and the dollar's.
  int8_t fit_[2] = {};
  // The most digits (commas counted) that the image takes: they fit, and
  // the first group's and the sign pair's copies stay inside the field;
  // less than any when the line is longer than the image.
  int8_t image_fit_[2] = {};
  // The hundredths from which an amount takes more than image_fit_ (a power
  // of ten: the count of integer digits decides).
  uint32_t image_limit_[2] = {};
  uint8_t lead_length_[2] = {};  // the sign's and the dollar's positions
  const char* first_groups_ = nullptr;  // kFirstGroups for the field's fill
  uint8_t integer_positions_ = 0;
  uint8_t group_step_ = 3;  // 4 when a comma goes before each group of three
  uint8_t before_length_ = 0;
  uint8_t line_start_ = 0;   // where the image goes in the room
  uint8_t line_length_ = 0;  // when the amount fits the field
  uint8_t tail_length_ = 0;  // the point, the decimals, a trailing sign, the literal after
  char before_[kLiteralRoom] = {};  // the literal before, at the end of its room
};

}  // namespace varnhold

#endif  // VARNHOLD_TEMPLATES_TEMPLATE_FIELD_H_
