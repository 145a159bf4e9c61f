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

// A digit string being rounded: 0.d1d2...dn x 10^I, or zero. It reads the
// digits where they are, and copies them only to round them: digits that
// come rounded already are not moved.
struct Significand {
  const char* digits;
  int count;
  int I;  // integer digits: n + x (0 or negative below 1)
  bool zero;
  char rounded[17];

  explicit Significand(const DecimalDigits& d)
      : digits(d.digits), count(d.count), I(d.count + d.exponent),
        zero(d.count == 1 && d.digits[0] == '0') {
    if (zero) I = 0;
  }
  Significand(const Significand&) = delete;
  Significand& operator=(const Significand&) = delete;

  // Digit j (from 0) of the string, "0" past its end.
  char At(int j) const { return j >= 0 && j < count ? digits[j] : '0'; }

  // Cuts the string to `keep` digits, rounding half up on the first dropped
  // one; nothing happens when keep < 0 or nothing would be dropped.
  void RoundTo(int keep) {
    if (zero || keep < 0 || keep >= count) return;
    std::memcpy(rounded, digits, sizeof rounded);
    digits = rounded;
    const bool up = rounded[keep] >= '5';
    count = keep;
    if (up) {
      int i = keep - 1;
      while (i >= 0 && rounded[i] == '9') --i;
      if (i < 0) {  // all nines, or nothing kept: 1 one place higher
        rounded[0] = '1';
        count = 1;
        ++I;
      } else {
        ++rounded[i];
        count = i + 1;
      }
    }
    while (count > 0 && rounded[count - 1] == '0') --count;
    if (count == 0) {
      zero = true;
      rounded[0] = '0';
      count = 1;
      I = 0;
    }
  }
};

class Output {
 public:
  explicit Output(char* out) : out_(out) {}
  void Put(char c) {
    if (length_ < kLayoutBufferSize) out_[length_++] = c;
  }
  void Repeat(char c, int count) {
    for (int i = 0; i < count; ++i) Put(c);
  }
  size_t Length() const { return length_; }

 private:
  char* out_;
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
// form instead. It holds at most 30 characters ("%", P + 4 positions, the
// point, the decimals and a trailing sign, with P + 1 + k <= 24), so each
// piece is stored straight at its place; the fill is stored as a whole
// field's worth, the pieces after it landing over the rest.
std::optional<size_t> LayoutFixed(const TemplateField& field, const DecimalDigits& digits,
                                  const Significand& s, char* buffer) {
  const SignInfo sign = SignOf(field, digits);
  const int P = field.integer_positions;
  const int k = field.fraction_digits;
  const int I = s.I;
  const int W =
      I > 0 ? I + (field.thousands_separators ? (I - 1) / 3 : 0) : 0;
  const int need = W + sign.D + sign.S - P;
  if (need > 4) return std::nullopt;

  char* p = buffer;
  if (need >= 1) *p++ = '%';  // printed in full, wider than the field
  const bool zero_before_point = need <= -1 && I <= 0;
  static_assert(kLayoutBufferSize >= 1 + TemplateField::kMaxWidth);
  std::memset(p, field.asterisk_fill ? '*' : ' ', TemplateField::kMaxWidth);
  p += std::max(-need, 0) - (zero_before_point ? 1 : 0);
  if (sign.S == 1) *p++ = sign.character;
  if (sign.D == 1) *p++ = '$';
  // The integer digits, with a comma before each group of three counted
  // from the point when the field asks for them; those past the string's
  // end are zeros.
  const int known = std::min(I, s.count);
  int group = field.thousands_separators ? (I - 1) % 3 + 1 : I;
  for (int j = 0; j < I; ++j) {
    if (group == 0) {
      *p++ = ',';
      group = 3;
    }
    *p++ = j < known ? s.digits[j] : '0';
    --group;
  }
  if (zero_before_point) *p++ = '0';
  if (field.has_point) {
    *p++ = '.';
    // Decimal place j + 1 is digit I + j of the string: "0" before the first
    // significant digit (I < 0) and past the string's end.
    for (int j = 0; j < k; ++j) *p++ = s.At(I + j);
  }
  if (field.trailing_sign) *p++ = sign.character;
  return static_cast<size_t>(p - buffer);
}

}  // namespace

size_t LayoutNumber(const TemplateField& field, const DecimalDigits& digits,
                    char exponent_letter, char* buffer) {
  Output out(buffer);
  if (field.exponent_digits != 0) {
    return LayoutExponential(field, digits, exponent_letter, false, out);
  }
  // Rounding comes first: it can add an integer digit (9999.995 -> 10,000.00)
  // and so change the commas and the fit.
  Significand s(digits);
  s.RoundTo(s.I + field.fraction_digits);
  if (std::optional<size_t> length = LayoutFixed(field, digits, s, buffer)) return *length;
  // The exponential form rounds the digits as they came, to a place of its
  // own.
  return LayoutExponential(field, digits, exponent_letter, true, out);
}

}  // namespace varnhold
