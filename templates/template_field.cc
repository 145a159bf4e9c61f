#include "templates/template_field.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <optional>
#include <array>
#include <iterator>

namespace varnhold {

namespace {

// The template being scanned, with the rule for its last byte: only '!',
// '#' and '&' there may take part in a field, so the field tests see the
// template without any other last byte, which stays a literal.
class Picture {
 public:
  explicit Picture(std::span<const uint8_t> bytes)
      : bytes_(bytes), field_end_(FieldEnd(bytes)) {}

  size_t Size() const { return bytes_.size(); }
  uint8_t At(size_t i) const { return bytes_[i]; }
  // Byte i if it may take part in a field, else 0 (which none is).
  uint8_t FieldByte(size_t i) const { return i < field_end_ ? bytes_[i] : 0; }
  // Byte i is `c` and may take part in a field. REQUIRES: c != 0.
  bool Is(size_t i, uint8_t c) const { return FieldByte(i) == c; }

 private:
  static size_t FieldEnd(std::span<const uint8_t> bytes) {
    if (bytes.empty()) return 0;
    const uint8_t last = bytes.back();
    const bool may_end_field = last == '!' || last == '#' || last == '&';
    return may_end_field ? bytes.size() : bytes.size() - 1;
  }

  std::span<const uint8_t> bytes_;
  size_t field_end_;
};

// A numeric field starts at p: '#', ".#", "$$" or "**", each optionally
// after a '+'.
bool NumericStart(const Picture& t, size_t p) {
  size_t q = t.Is(p, '+') ? p + 1 : p;
  return t.Is(q, '#') || (t.Is(q, '.') && t.Is(q + 1, '#')) ||
         (t.Is(q, '$') && t.Is(q + 1, '$')) ||
         (t.Is(q, '*') && t.Is(q + 1, '*'));
}

// The closing '\' of a string field opened at p, or 0.
size_t StringFieldEnd(const Picture& t, size_t p) {
  size_t q = p + 1;
  while (q < t.Size() && t.At(q) == ' ') ++q;
  return t.Is(q, '\\') ? q : 0;
}

bool StartsField(const Picture& t, size_t p) {
  switch (t.FieldByte(p)) {
    case '!': case '&': case '#':
      return true;
    case '\\':
      return StringFieldEnd(t, p) != 0;
    default:
      return NumericStart(t, p);
  }
}

TemplateField ParseNumeric(const Picture& t, size_t& position) {
  TemplateField field;
  size_t q = position;
  int integer = 0;
  int fraction = 0;
  if (t.Is(q, '+')) {
    field.plus_sign = true;
    ++integer;
    ++q;
  }
  if (t.Is(q, '$')) {  // "$$"
    field.floating_dollar = true;
    integer += 2;
    q += 2;
  } else if (t.Is(q, '*')) {  // "**" or "**$"
    field.asterisk_fill = true;
    integer += 2;
    q += 2;
    if (t.Is(q, '$')) {
      field.floating_dollar = true;
      ++integer;
      ++q;
    }
  }
  for (uint8_t c; (c = t.FieldByte(q)) == '#' || c == ','; ++q) {
    if (c == ',') field.thousands_separators = true;
    ++integer;
  }
  if (t.Is(q, '.')) {
    field.has_point = true;
    for (++q; t.Is(q, '#'); ++q) ++fraction;
  }
  if (t.Is(q, '^') && t.Is(q + 1, '^') && t.Is(q + 2, '^') && t.Is(q + 3, '^')) {
    field.exponent_digits = 2;
    q += 4;
    if (t.Is(q, '^')) {
      field.exponent_digits = 3;
      ++q;
    }
  }
  const uint8_t sign = t.FieldByte(q);
  if (!field.plus_sign && (sign == '-' || sign == '+')) {
    field.trailing_sign = true;
    field.plus_sign = sign == '+';
    ++q;
  }
  field.integer_positions = static_cast<uint8_t>(std::min(integer, 255));
  field.fraction_digits = static_cast<uint8_t>(std::min(fraction, 254));
  position = q;
  return field;
}

// Bytes that may open a field or a '_' literal; any other byte is plain
// literal text, passed over without the field tests.
constexpr std::array<bool, 256> kMayOpenToken = [] {
  std::array<bool, 256> table{};
  for (uint8_t c : {'!', '&', '#', '\\', '+', '.', '$', '*', '_'}) table[c] = true;
  return table;
}();

// The field that starts at `position`, which moves past it.
// REQUIRES: StartsField(t, position).
TemplateField ParseField(const Picture& t, size_t& position) {
  TemplateField field;
  switch (t.At(position)) {
    case '!':
      field.kind = FieldKind::kString;
      field.string_length = 1;
      ++position;
      break;
    case '&':
      field.kind = FieldKind::kString;
      field.whole_text = true;
      ++position;
      break;
    case '\\': {
      size_t end = StringFieldEnd(t, position);
      field.kind = FieldKind::kString;
      field.string_length = static_cast<uint16_t>(end - position + 1);
      position = end + 1;
      break;
    }
    default:
      field = ParseNumeric(t, position);
      break;
  }
  return field;
}

TemplateToken LiteralToken(size_t start, size_t length) {
  TemplateToken token;
  token.kind = TemplateToken::Kind::kLiteral;
  token.start = static_cast<uint16_t>(start);
  token.length = static_cast<uint16_t>(length);
  return token;
}

}  // namespace

void ParseTemplate(std::span<const uint8_t> picture,
                   std::vector<TemplateToken>& tokens) {
  tokens.clear();
  const Picture t(picture);
  // Plain literal bytes gather into one run until a field or a '_'.
  size_t run_start = 0;
  size_t position = 0;
  const auto end_run = [&] {
    if (position > run_start) {
      tokens.push_back(LiteralToken(run_start, position - run_start));
    }
  };
  while (position < t.Size()) {
    if (!kMayOpenToken[t.At(position)]) {
      ++position;
    } else if (t.Is(position, '_')) {  // the byte after it, as it is
      end_run();
      tokens.push_back(LiteralToken(position + 1, 1));
      position += 2;
      run_start = position;
    } else if (StartsField(t, position)) {
      end_run();
      TemplateToken token;
      token.kind = TemplateToken::Kind::kField;
      token.field = ParseField(t, position);
      tokens.push_back(token);
      run_start = position;
    } else {
      ++position;
    }
  }
  end_run();
}

// --- layout ----------------------------------------------------------------

namespace {

// A digit string being rounded: 0.d1d2...dn x 10^I, or zero.
struct Significand {
  char digits[17];
  int count;
  int I;  // integer digits: n + x (0 or negative below 1)
  bool zero;

  explicit Significand(const DecimalDigits& d)
      : count(d.count), I(d.count + d.exponent),
        zero(d.count == 1 && d.digits[0] == '0') {
    // The whole array, a fixed-size copy; bytes past `count` are not read.
    std::copy(std::begin(d.digits), std::end(d.digits), digits);
    if (zero) I = 0;
  }

  // Digit j (from 0) of the string, "0" past its end.
  char At(int j) const { return j >= 0 && j < count ? digits[j] : '0'; }

  // Cuts the string to `keep` digits, rounding half up on the first dropped
  // one; nothing happens when keep < 0 or nothing would be dropped.
  void RoundTo(int keep) {
    if (zero || keep < 0 || keep >= count) return;
    const bool up = digits[keep] >= '5';
    count = keep;
    if (up) {
      int i = keep - 1;
      while (i >= 0 && digits[i] == '9') --i;
      if (i < 0) {  // all nines, or nothing kept: 1 one place higher
        digits[0] = '1';
        count = 1;
        ++I;
      } else {
        ++digits[i];
        count = i + 1;
      }
    }
    while (count > 0 && digits[count - 1] == '0') --count;
    if (count == 0) {
      zero = true;
      digits[0] = '0';
      count = 1;
      I = 0;
    }
  }
};

class Output {
 public:
  explicit Output(char (&out)[kLayoutBufferSize]) : out_(out) {}
  void Put(char c) {
    if (length_ < kLayoutBufferSize) out_[length_++] = c;
  }
  void Repeat(char c, int count) {
    for (int i = 0; i < count; ++i) Put(c);
  }
  size_t Length() const { return length_; }

 private:
  char (&out_)[kLayoutBufferSize];
  size_t length_ = 0;
};

struct SignInfo {
  char character;  // '-', '+' or blank
  int S;           // 1 when a leading sign character is printed
  int D;           // 1 with the floating dollar
};

SignInfo SignOf(const TemplateField& field, const DecimalDigits& digits) {
  SignInfo info;
  info.character = digits.sign == '-' ? '-' : (field.plus_sign ? '+' : ' ');
  info.S = !field.trailing_sign && info.character != ' ' ? 1 : 0;
  info.D = field.floating_dollar ? 1 : 0;
  return info;
}

// Fill, with one position holding the "0" before the point when the number
// has no integer digit of its own.
bool PutFill(Output& out, const TemplateField& field, int fill,
             bool no_integer_digits) {
  const bool zero_before_point = fill >= 1 && no_integer_digits;
  out.Repeat(field.asterisk_fill ? '*' : ' ',
             std::max(fill, 0) - (zero_before_point ? 1 : 0));
  return zero_before_point;
}

void PutSignAndDollar(Output& out, const SignInfo& sign) {
  if (sign.S == 1) out.Put(sign.character);
  if (sign.D == 1) out.Put('$');
}

size_t LayoutExponential(const TemplateField& field,
                         const DecimalDigits& digits, char exponent_letter,
                         bool overflow, Output& out) {
  const SignInfo sign = SignOf(field, digits);
  const int P = field.integer_positions;
  const int k = field.fraction_digits;
  int M = std::max(P - sign.D - (field.trailing_sign ? 0 : 1), 0);
  int T = M + k;
  if (T == 0) {
    T = 1;
    ++M;
  }
  Significand s(digits);
  s.RoundTo(T);
  int e = 0;
  if (s.zero) {
    M = std::min(M, 1);
  } else {
    e = s.I - M;
  }

  if (overflow) out.Put('%');
  const bool zero_before_point =
      PutFill(out, field, P - (sign.S + sign.D + M), M == 0);
  PutSignAndDollar(out, sign);
  for (int j = 0; j < M; ++j) out.Put(s.At(j));
  if (zero_before_point) out.Put('0');
  if (field.has_point) {
    out.Put('.');
    for (int j = 0; j < k; ++j) out.Put(s.At(M + j));
  }
  out.Put(exponent_letter);
  out.Put(e < 0 ? '-' : '+');
  const int magnitude = e < 0 ? -e : e;
  if (field.exponent_digits == 3) {
    out.Put(static_cast<char>('0' + magnitude / 100 % 10));
    out.Put(static_cast<char>('0' + magnitude / 10 % 10));
  } else {
    out.Put(magnitude >= 100 ? '%' : static_cast<char>('0' + magnitude / 10));
  }
  out.Put(static_cast<char>('0' + magnitude % 10));
  if (field.trailing_sign) out.Put(sign.character);
  return out.Length();
}

}  // namespace

namespace {

// The fixed layout of a digit string already rounded to the field's
// decimals, or nothing (need > 4) when the number takes the exponential
// form instead.
std::optional<size_t> LayoutFixed(const TemplateField& field, const DecimalDigits& digits,
                                  const Significand& s, Output& out) {
  const SignInfo sign = SignOf(field, digits);
  const int P = field.integer_positions;
  const int k = field.fraction_digits;
  const int I = s.I;
  const int W =
      I > 0 ? I + (field.thousands_separators ? (I - 1) / 3 : 0) : 0;
  const int need = W + sign.D + sign.S - P;
  if (need > 4) return std::nullopt;

  if (need >= 1) out.Put('%');  // printed in full, wider than the field
  const bool zero_before_point = PutFill(out, field, -need, I <= 0);
  PutSignAndDollar(out, sign);
  for (int j = 0; j < I; ++j) {
    if (field.thousands_separators && j > 0 && (I - j) % 3 == 0) out.Put(',');
    out.Put(s.At(j));
  }
  if (zero_before_point) out.Put('0');
  if (field.has_point) {
    out.Put('.');
    // Decimal place j + 1 is digit I + j of the string: "0" before the first
    // significant digit (I < 0) and past the string's end.
    for (int j = 0; j < k; ++j) out.Put(I + j < 0 ? '0' : s.At(I + j));
  }
  if (field.trailing_sign) out.Put(sign.character);
  return out.Length();
}

}  // namespace

size_t LayoutNumber(const TemplateField& field, const DecimalDigits& digits,
                    char exponent_letter, char (&buffer)[kLayoutBufferSize]) {
  Output out(buffer);
  if (field.exponent_digits != 0) {
    return LayoutExponential(field, digits, exponent_letter, false, out);
  }
  // Rounding comes first: it can add an integer digit (9999.995 -> 10,000.00)
  // and so change the commas and the fit.
  Significand s(digits);
  s.RoundTo(s.I + field.fraction_digits);
  if (std::optional<size_t> length = LayoutFixed(field, digits, s, out)) return *length;
  // The exponential form rounds the digits as they came, to a place of its
  // own.
  return LayoutExponential(field, digits, exponent_letter, true, out);
}

namespace {

// ",000" to ",999": a group of three digits with the comma before it, four
// bytes each, so that one four-byte copy puts a group in place.
constexpr std::array<char, 4000> kGroups = [] {
  std::array<char, 4000> table{};
  for (int g = 0; g < 1000; ++g) {
    table[4 * g] = ',';
    table[4 * g + 1] = static_cast<char>('0' + g / 100);
    table[4 * g + 2] = static_cast<char>('0' + g / 10 % 10);
    table[4 * g + 3] = static_cast<char>('0' + g % 10);
  }
  return table;
}();

}  // namespace

// The digits of 0 to 999 without leading zeros; 0 has the one digit that
// stands before the point when nothing else does.
constexpr std::array<uint8_t, 1000> kGroupDigits = [] {
  std::array<uint8_t, 1000> table{};
  for (int g = 0; g < 1000; ++g) table[g] = g >= 100 ? 3 : g >= 10 ? 2 : 1;
  return table;
}();

// The first group of an amount's integer digits, "   0" to " 999", four
// bytes each with fill before the digits: blanks, and (the second table)
// asterisks.
constexpr std::array<std::array<char, 4000>, 2> kFirstGroups = [] {
  std::array<std::array<char, 4000>, 2> tables{};
  for (int t = 0; t < 2; ++t) {
    for (int g = 0; g < 1000; ++g) {
      char* const entry = tables[t].data() + 4 * g;
      const int digits = kGroupDigits[g];
      for (int k = 0; k < 4; ++k) entry[k] = t == 0 ? ' ' : '*';
      for (int k = 0, rest = g; k < digits; ++k, rest /= 10) {
        entry[3 - k] = static_cast<char>('0' + rest % 10);
      }
    }
  }
  return tables;
}();

bool MoneyLine::Plan(const TemplateField& field, std::span<const uint8_t> before,
                     std::span<const uint8_t> after) {
  if (field.kind != FieldKind::kNumeric || field.exponent_digits != 0 || !field.has_point ||
      field.fraction_digits != 2 || field.Width() > TemplateField::kMaxWidth ||
      before.size() > kLiteralRoom || after.size() > kAfterRoom) {
    return false;
  }
  const int dollar = field.floating_dollar ? 1 : 0;
  const char fill = field.asterisk_fill ? '*' : ' ';
  first_groups_ = kFirstGroups[field.asterisk_fill ? 1 : 0].data();
  integer_positions_ = field.integer_positions;
  group_step_ = field.thousands_separators ? 4 : 3;
  before_length_ = static_cast<uint8_t>(before.size());
  std::memset(before_, 0, sizeof before_);
  if (!before.empty()) {
    std::memcpy(before_ + kLiteralRoom - before.size(), before.data(), before.size());
  }
  const size_t after_start = 3 + (field.trailing_sign ? 1 : 0);
  tail_length_ = static_cast<uint8_t>(after_start + after.size());
  line_length_ = static_cast<uint8_t>(before_length_ + integer_positions_ + tail_length_);
  line_start_ = static_cast<uint8_t>(kPoint - integer_positions_ - before_length_);
  for (const bool negative : {false, true}) {
    SideRooms& side = rooms_[negative];
    // SignOf: a leading sign character takes a position unless it is blank.
    const char sign = negative ? '-' : field.plus_sign ? '+' : ' ';
    const int leading_sign = !field.trailing_sign && sign != ' ' ? 1 : 0;
    lead_length_[negative] = static_cast<uint8_t>(leading_sign + dollar);
    fit_[negative] = static_cast<int8_t>(integer_positions_ - leading_sign - dollar);
    std::memset(side.lead, fill, kLiteralRoom);
    if (dollar == 1) side.lead[kLiteralRoom - 1] = '$';
    if (leading_sign == 1) side.lead[kLiteralRoom - 1 - dollar] = sign;
    std::memcpy(sign_pairs_[negative], side.lead + kLiteralRoom - 2, 2);
    std::memset(side.tail, 0, kTailRoom);
    std::memcpy(side.tail, ".00", 3);
    if (field.trailing_sign) side.tail[3] = sign;
    if (!after.empty()) std::memcpy(side.tail + after_start, after.data(), after.size());
    std::memset(side.image, 0, kImageRoom);
    if (line_length_ <= kImageRoom) {
      if (!before.empty()) std::memcpy(side.image, before.data(), before.size());
      std::memset(side.image + before.size(), fill, integer_positions_);
      std::memcpy(side.image + before.size() + integer_positions_, side.tail, tail_length_);
      // The first group's four bytes end at its last digit, the sign pair's
      // two at the first: with W + 3 <= P both stay inside the field.
      image_fit_[negative] =
          static_cast<int8_t>(std::min<int>(fit_[negative], integer_positions_ - 3));
    } else {
      image_fit_[negative] = -1;  // an amount has at least one digit
    }
    // An amount of d integer digits takes d positions and a comma before
    // each group of three after the first: the most digits that fit give
    // the limit (an amount below 2^23 has at most seven).
    uint64_t limit = 0;
    for (uint64_t d = 1, power = 10; d <= 9; ++d, power *= 10) {
      const uint64_t positions = d + (group_step_ == 4 ? (d - 1) / 3 : 0);
      if (static_cast<int>(positions) <= image_fit_[negative]) limit = 100 * power;
    }
    image_limit_[negative] = static_cast<uint32_t>(std::min<uint64_t>(limit, UINT32_MAX));
  }
  return true;
}

// LayoutFixed step by step, from the right: the decimals, the integer
// digits W (commas counted, and the "0" before the point of an amount below
// 1), then "need" = W + sign + dollar - positions decides between fill
// (need <= 0), the "%" form (1 to 4) and the exponential form (beyond,
// refused here). Each fixed-size copy may write past the piece it places,
// only ever to the left, where a later piece (or nothing that is sent)
// lands.
std::string_view MoneyLine::LayOut(Cents cents, char (&room)[kRoom]) const {
  char* const line = room + line_start_;
  if (const size_t length = LayOutInPlace(cents, line)) return {line, length};
  const uint32_t whole = cents.hundredths / 100;
  const uint32_t fraction = cents.hundredths - whole * 100;
  char* const digits = PutDigits(room + kPoint, whole, fraction);
  return LayOutInPieces(room, digits, whole, fraction, cents.negative);
}

// The image, then the digits, then the sign pair before them. The point
// stands kPoint - line_start_ into the line, as in the room; the limit
// keeps every copy inside the field (Plan).
size_t MoneyLine::LayOutInPlace(Cents cents, char* out) const {
  const bool negative = cents.negative;
  if (cents.hundredths >= image_limit_[negative]) return 0;
  const uint32_t whole = cents.hundredths / 100;
  const uint32_t fraction = cents.hundredths - whole * 100;
  std::memcpy(out, rooms_[negative].image, kImageRoom);
  char* const digits = PutDigits(out + (kPoint - line_start_), whole, fraction);
  std::memcpy(digits - 2, sign_pairs_[negative], 2);
  // A line holds at least the point and the decimals (Plan).
  if (line_length_ < 3) __builtin_unreachable();
  return line_length_;
}

// The integer digits: whole groups of three while more digits come, then
// the first group of one to three. Without commas each group's comma is
// covered by the next group.
[[gnu::always_inline]] inline char* MoneyLine::PutDigits(char* point, uint32_t whole,
                                                    uint32_t fraction) const {
  std::memcpy(point + 1, kGroups.data() + 4 * fraction + 2, 2);
  char* c = point;
  uint32_t rest = whole;
  while (rest >= 1000) {
    const uint32_t higher = rest / 1000;
    std::memcpy(c - 4, kGroups.data() + 4 * (rest - higher * 1000), 4);
    c -= group_step_;
    rest = higher;
  }
  std::memcpy(c - 4, first_groups_ + 4 * rest, 4);
  return c - kGroupDigits[rest];
}

std::string_view MoneyLine::LayOutInPieces(char (&room)[kRoom], char* digits, uint32_t whole,
                                           uint32_t fraction, bool negative) const {
  const SideRooms& side = rooms_[negative];
  char* const point = room + kPoint;
  std::memcpy(point, side.tail, kTailRoom);
  std::memcpy(point + 1, kGroups.data() + 4 * fraction + 2, 2);
  char* c = digits;
  int need = static_cast<int>(point - c) - fit_[negative];
  if (whole == 0 && need >= 1) {  // the "0" before the point takes a fill position, and there is none
    ++c;
    --need;
  }
  if (need > 4) return {};
  std::memcpy(c - kLiteralRoom, side.lead, kLiteralRoom);
  c -= lead_length_[negative];
  char* left = point - integer_positions_;
  if (need >= 1) {  // printed in full, wider than the field
    left = c - 1;
    *left = '%';
  }
  std::memcpy(left - kLiteralRoom, before_, kLiteralRoom);
  const char* const start = left - before_length_;
  return {start, static_cast<size_t>(point + tail_length_ - start)};
}

}  // namespace varnhold
