#include "templates/template_field.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <optional>
#include <array>
#include <bit>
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

// What the writer takes from a numeric field at every number, worked out
// once.
void Prepare(TemplateField& field) {
  if (field.Width() > TemplateField::kMaxWidth) return;  // refused at its first number
  field.in_hundredths = field.exponent_digits == 0 && field.has_point && field.fraction_digits == 2;
  field.group_step = field.thousands_separators ? 4 : 3;
  field.tail_length = static_cast<uint8_t>((field.has_point ? 1 + field.fraction_digits : 0) +
                                           (field.trailing_sign ? 1 : 0));
  const int dollar = field.floating_dollar ? 1 : 0;
  for (const bool negative : {false, true}) {
    TemplateField::SignSide& side = field.sides[negative];
    // A leading sign character takes a position unless it is blank.
    const char sign = negative ? '-' : field.plus_sign ? '+' : ' ';
    const int leading_sign = !field.trailing_sign && sign != ' ' ? 1 : 0;
    std::memset(side.lead, field.asterisk_fill ? '*' : ' ', kLiteralRoom);
    if (dollar == 1) side.lead[kLiteralRoom - 1] = '$';
    if (leading_sign == 1) side.lead[kLiteralRoom - 1 - dollar] = sign;
    side.lead_length = static_cast<uint8_t>(leading_sign + dollar);
    side.digit_positions = static_cast<int8_t>(field.integer_positions - leading_sign - dollar);
    side.trailing = sign;
    if (!field.in_hundredths) continue;
    char* const point = side.image + TemplateField::kImagePoint;
    std::memset(side.image, field.asterisk_fill ? '*' : ' ', kLiteralRoom);
    std::memcpy(point, ".00", 3);
    if (field.trailing_sign) point[3] = sign;
    // The first group's four bytes end at its last digit, the sign pair's
    // two at the first: with W + 3 <= P both stay inside the field. An
    // amount of d integer digits takes d positions and a comma before each
    // group of three after the first (an amount below 2^23 has at most
    // seven).
    const int fit = std::min<int>(side.digit_positions, field.integer_positions - 3);
    uint64_t limit = 0;
    for (uint64_t d = 1, power = 10; d <= 9; ++d, power *= 10) {
      const uint64_t positions = d + (field.thousands_separators ? (d - 1) / 3 : 0);
      if (static_cast<int>(positions) <= fit) limit = 100 * power;
    }
    side.image_limit = static_cast<uint32_t>(std::min<uint64_t>(limit, UINT32_MAX));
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
  Prepare(field);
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

// Where the number goes in the room: the point (or, without one, the end of
// the integer digits) of the fixed form, and the start of the exponential
// one; each far enough from the room's ends for the widest field, its "%",
// and a literal room on either side.
constexpr size_t kPoint = 64;
constexpr size_t kExponentialStart = kLiteralRoom;
constexpr size_t kExponentialRoom = 34;
static_assert(kExponentialStart + kExponentialRoom + kLiteralRoom <= kNumberRoom);

class Output {
 public:
  explicit Output(char* out) : out_(out) {}
  void Put(char c) {
    if (length_ < kExponentialRoom) out_[length_++] = c;
  }
  void Repeat(char c, int count) {
    for (int i = 0; i < count; ++i) Put(c);
  }
  std::string_view Text() const { return {out_, length_}; }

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

std::string_view LayoutExponential(const TemplateField& field, const DecimalDigits& digits,
                                   char exponent_letter, bool overflow, char* room) {
  Output out(room);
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
  // Fill, with one position holding the "0" before the point when the
  // number has no integer digit of its own.
  const int fill = P - (sign.S + sign.D + M);
  const bool zero_before_point = fill >= 1 && M == 0;
  out.Repeat(field.asterisk_fill ? '*' : ' ', std::max(fill, 0) - (zero_before_point ? 1 : 0));
  if (sign.S == 1) out.Put(sign.character);
  if (sign.D == 1) out.Put('$');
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
  return out.Text();
}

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

// The digits of a number rounded to a field's decimals, in the two forms
// the fixed layout takes them. Each puts the decimals after the point and
// the integer digits (a count given, commas counted apart) before it, right
// to left in groups of three with a comma before each group but the first
// when `step` is 4 (3: each comma covered by the next group); each copy
// may write up to four bytes left of the digits, which the layout covers.

// The sixteen digits (or an infinity's or a NaN's text) at fixed places
// around a point at kRunPoint, "0" wherever the string has none.
constexpr int kRunPoint = 32;
// Past the point: the furthest a string can start (just before the last
// decimal of the widest field) and 16 + 16 bytes.
constexpr int kRunSize = kRunPoint + TemplateField::kMaxWidth + 32;
class StringDigits {
 public:
  // REQUIRES: s is rounded to k decimals and s.I <= kRunPoint.
  StringDigits(const Significand& s, int k) {
    std::memset(run_, '0', sizeof run_);
    // A string rounded to k decimals ends at the k-th or before it, unless
    // it lies wholly past them (all of them "0"). It goes in as sixteen
    // bytes, those past its end put back to "0".
    if (!s.zero && s.I + k > 0) {
      std::memcpy(run_ + kRunPoint - s.I, s.digits, 16);
      std::memset(run_ + kRunPoint - s.I + s.count, '0', 16);
    }
  }
  void PutDecimals(char* point) const {
    std::memcpy(point + 1, run_ + kRunPoint, TemplateField::kMaxWidth);
  }
  void PutInteger(char* point, int digits, int step) const {
    char* c = point;
    const char* digit = run_ + kRunPoint;
    for (; digits > 3; digits -= 3, digit -= 3, c -= step) {
      std::memcpy(c - 4, digit - 4, 4);
      c[-4] = ',';
    }
    std::memcpy(c - 4, digit - 4, 4);
  }

 private:
  char run_[kRunSize];
};

// An amount in hundredths as its whole part and its two decimals.
struct CentsDigits {
  uint32_t whole;
  uint32_t fraction;

  void PutDecimals(char* point) const {
    std::memcpy(point + 1, kGroups.data() + 4 * fraction + 2, 2);
  }
  void PutInteger(char* point, int, int step) const {
    char* c = point;
    uint32_t rest = whole;
    for (; rest >= 1000; rest /= 1000, c -= step) {
      std::memcpy(c - 4, kGroups.data() + 4 * (rest % 1000), 4);
    }
    std::memcpy(c - 4, kGroups.data() + 4 * rest, 4);
  }
};

// The fixed form, right to left from the point: the decimals and a
// trailing sign after it, the integer digits W before it (commas counted,
// and the "0" before the point of a number below 1), then "need" = W +
// sign + dollar - positions decides between fill (need <= 0), the "%" form
// (1 to 4) and the exponential form (beyond: nothing laid out). Each piece
// is a fixed-size copy that may write past it, only ever to the left, where
// a later piece (or nothing that is returned) lands. `integer_digits` is 0
// below 1.
template <class Digits>
[[gnu::always_inline]] inline std::optional<std::string_view> LayoutFixed(
    const TemplateField& field, bool negative, int integer_digits, const Digits& digits,
    char* point) {
  const TemplateField::SignSide& side = field.sides[negative];
  const bool below_one = integer_digits <= 0;
  if (below_one) integer_digits = 1;
  const int commas = field.thousands_separators ? (integer_digits - 1) / 3 : 0;
  int need = integer_digits + commas - side.digit_positions;
  if (below_one && need >= 1) {  // the "0" before the point takes a fill position, and there is none
    integer_digits = 0;
    --need;
  }
  if (need > 4) [[unlikely]] return std::nullopt;

  point[0] = '.';
  digits.PutDecimals(point);
  char* const end = point + field.tail_length;
  if (field.trailing_sign) end[-1] = side.trailing;
  digits.PutInteger(point, integer_digits, field.group_step);
  char* c = point - (integer_digits + commas);
  std::memcpy(c - kLiteralRoom, side.lead, kLiteralRoom);
  c -= side.lead_length;
  char* start = point - field.integer_positions;
  if (need >= 1) {  // printed in full, wider than the field
    start = c - 1;
    *start = '%';
  }
  return std::string_view(start, static_cast<size_t>(end - start));
}

}  // namespace

std::string_view LayOutNumber(const TemplateField& field, const DecimalDigits& digits,
                              char exponent_letter, char (&room)[kNumberRoom]) {
  if (field.exponent_digits != 0) {
    return LayoutExponential(field, digits, exponent_letter, false, room + kExponentialStart);
  }
  // Rounding comes first: it can add an integer digit (9999.995 -> 10,000.00)
  // and so change the commas and the fit.
  Significand s(digits);
  s.RoundTo(s.I + field.fraction_digits);
  // More integer digits than any field with its "%" takes: the exponential
  // form.
  if (s.I <= TemplateField::kMaxWidth + 4) {
    const StringDigits string_digits(s, field.fraction_digits);
    if (const std::optional<std::string_view> laid_out =
            LayoutFixed(field, digits.sign == '-', s.I, string_digits, room + kPoint)) {
      return *laid_out;
    }
  }
  // The exponential form rounds the digits as they came, to a place of its
  // own.
  return LayoutExponential(field, digits, exponent_letter, true, room + kExponentialStart);
}

namespace {

// LayOutCents of an amount that does not fit its field with room to spare.
[[gnu::noinline]] std::string_view LayOutCentsInPieces(const TemplateField& field, Cents cents,
                                                       char* point) {
  const CentsDigits digits{cents.hundredths / 100, cents.hundredths % 100};
  // Below 2^23 the whole part has at most seven digits: the bit length
  // gives the count to within one (1233 / 4096 is just above log10 2).
  static constexpr uint32_t kPowers[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000};
  const int guess = (std::bit_width(digits.whole) * 1233) >> 12;
  const int integer_digits = guess + (digits.whole >= kPowers[guess] ? 1 : 0);
  return LayoutFixed(field, cents.negative, integer_digits, digits, point)
      .value_or(std::string_view());
}

}  // namespace

std::string_view LayOutCents(const TemplateField& field, Cents cents, char (&room)[kNumberRoom]) {
  char* const point = room + kPoint;
  const TemplateField::SignSide& side = field.sides[cents.negative];
  if (cents.hundredths >= side.image_limit) [[unlikely]] {
    return LayOutCentsInPieces(field, cents, point);
  }
  // An amount that fits with room to spare: the field's image, then the
  // decimals, the integer digits right to left (the first group with fill
  // before it) and the sign pair before them, each copy inside the field
  // (Prepare).
  const uint32_t whole = cents.hundredths / 100;
  const uint32_t fraction = cents.hundredths - whole * 100;
  std::memcpy(point - TemplateField::kImagePoint, side.image, kLiteralRoom);
  std::memcpy(point + 1, kGroups.data() + 4 * fraction + 2, 2);
  char* c = point;
  uint32_t rest = whole;
  while (rest >= 1000) {
    const uint32_t higher = rest / 1000;
    std::memcpy(c - 4, kGroups.data() + 4 * (rest - higher * 1000), 4);
    c -= field.group_step;
    rest = higher;
  }
  std::memcpy(c - 4, kFirstGroups[field.asterisk_fill ? 1 : 0].data() + 4 * rest, 4);
  c -= kGroupDigits[rest];
  std::memcpy(c - 2, side.lead + kLiteralRoom - 2, 2);
  const size_t length = field.integer_positions + field.tail_length;
  // A field of two decimals has at least the point and the decimals.
  if (length < 3) __builtin_unreachable();
  return {point - field.integer_positions, length};
}

}  // namespace varnhold
