#include "platform/posix/glyphs.h"

#include <iconv.h>

#include <array>
#include <cctype>
#include <string>

namespace varnhold {

namespace {

// Code page 437 below 32 (the symbols the PC shows for those bytes) and from
// 127 up; 32 to 126 are ASCII.
constexpr char32_t kLow[32] = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
};

constexpr char32_t kHigh[129] = {
    0x2302,  // 127
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA,
    0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6,
    0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6, 0x00DC,
    0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA,
    0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC,
    0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561,
    0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B,
    0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, 0x2568,
    0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518,
    0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393,
    0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4,
    0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320,
    0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2,
    0x25A0, 0x00A0,
};

constexpr char kLowStandIn[33] = " oo****o#o#mfdd*><|!PS_|^v><L-^v";
constexpr char kHighStandIn[130] =
    "^"                  // 127
    "CueaaaaceeeiiiAA"   // 128
    "EaAooouuyOUcLYPf"   // 144
    "aiounNao?--%%!<>"   // 160
    "###|++++++|+++++"   // 176
    "++++-+++++++=+++"   // 192
    "+++++++++++#####"   // 208
    "aBGpSsutFTOd8fen"   // 224
    "=+><||/~o..vn2# ";  // 240

// (code point, byte) for every glyph outside ASCII, sorted by code point.
struct Reverse {
  char32_t code_point;
  uint8_t byte;
};

constexpr std::array<Reverse, 160> MakeReverse() {
  std::array<Reverse, 160> table{};
  size_t n = 0;
  for (int b = 1; b < 32; ++b) table[n++] = {kLow[b], static_cast<uint8_t>(b)};
  for (int b = 127; b < 256; ++b) {
    table[n++] = {kHigh[b - 127], static_cast<uint8_t>(b)};
  }
  // Insertion sort: constexpr-friendly and run once at compile time.
  for (size_t i = 1; i < n; ++i) {
    Reverse item = table[i];
    size_t j = i;
    while (j > 0 && table[j - 1].code_point > item.code_point) {
      table[j] = table[j - 1];
      --j;
    }
    table[j] = item;
  }
  return table;
}

constexpr std::array<Reverse, 160> kReverse = MakeReverse();

}  // namespace

char32_t GlyphCodePoint(uint8_t byte) {
  if (byte < 32) return kLow[byte];
  if (byte < 127) return byte;
  return kHigh[byte - 127];
}

char AsciiStandIn(uint8_t byte) {
  if (byte < 32) return kLowStandIn[byte];
  if (byte < 127) return static_cast<char>(byte);
  return kHighStandIn[byte - 127];
}

std::optional<uint8_t> ByteForCodePoint(char32_t code_point) {
  if (code_point < 128) {
    if (code_point == 127) return std::nullopt;  // DEL is a key, not a glyph
    return static_cast<uint8_t>(code_point);
  }
  size_t low = 0;
  size_t high = kReverse.size();
  while (low < high) {
    size_t middle = (low + high) / 2;
    if (kReverse[middle].code_point < code_point) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  if (low < kReverse.size() && kReverse[low].code_point == code_point) {
    return kReverse[low].byte;
  }
  return std::nullopt;
}

size_t EncodeUtf8(char32_t c, char (&out)[4]) {
  if (c < 0x80) {
    out[0] = static_cast<char>(c);
    return 1;
  }
  if (c < 0x800) {
    out[0] = static_cast<char>(0xC0 | (c >> 6));
    out[1] = static_cast<char>(0x80 | (c & 0x3F));
    return 2;
  }
  if (c < 0x10000) {
    out[0] = static_cast<char>(0xE0 | (c >> 12));
    out[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out[2] = static_cast<char>(0x80 | (c & 0x3F));
    return 3;
  }
  out[0] = static_cast<char>(0xF0 | (c >> 18));
  out[1] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
  out[2] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
  out[3] = static_cast<char>(0x80 | (c & 0x3F));
  return 4;
}

namespace {

// A control byte in a single-byte set: C0, DEL, and C1, which a terminal
// in an 8-bit mode may act on (0x9B is a CSI there).
bool IsControlByte(uint8_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

std::string Lowered(std::string_view name) {
  std::string lowered(name);
  for (char& c : lowered) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lowered;
}

// One conversion descriptor, closed at the end of its scope.
class Converter {
 public:
  Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
  ~Converter() {
    if (Valid()) iconv_close(cd_);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;
  bool Valid() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

  // The whole of `in` converted, at most `capacity` bytes; none if any of
  // it does not convert. The state starts afresh for each call.
  std::optional<size_t> Convert(const char* in, size_t in_length, char* out, size_t capacity) {
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    char* in_at = const_cast<char*>(in);
    char* out_at = out;
    size_t in_left = in_length;
    size_t out_left = capacity;
    if (iconv(cd_, &in_at, &in_left, &out_at, &out_left) == static_cast<size_t>(-1) ||
        in_left != 0) {
      return std::nullopt;
    }
    // A stateful set may owe bytes that return it to its initial state.
    if (iconv(cd_, nullptr, nullptr, &out_at, &out_left) == static_cast<size_t>(-1)) {
      return std::nullopt;
    }
    return capacity - out_left;
  }

 private:
  iconv_t cd_;
};

// The cell byte whose glyph a typed character is; none below 32, where the
// bytes are editing keys.
int16_t TypedCell(char32_t code_point) {
  std::optional<uint8_t> cell = ByteForCodePoint(code_point);
  if (!cell || *cell < 32) return -1;
  return *cell;
}

}  // namespace

GlyphSet GlyphSet::Utf8() {
  GlyphSet set;
  set.utf8_ = true;
  for (int byte = 0; byte < 256; ++byte) {
    Encoded& glyph = set.glyphs_[byte];
    glyph.length =
        static_cast<uint8_t>(EncodeUtf8(GlyphCodePoint(static_cast<uint8_t>(byte)), glyph.bytes));
  }
  set.typed_.fill(-1);
  return set;
}

GlyphSet GlyphSet::Ascii() {
  GlyphSet set;
  for (int byte = 0; byte < 256; ++byte) {
    Encoded& glyph = set.glyphs_[byte];
    glyph.bytes[0] = AsciiStandIn(static_cast<uint8_t>(byte));
    glyph.length = 1;
  }
  // Typed bytes from 128 up mean nothing in ASCII; a terminal that sends
  // them most likely sends Latin-1.
  for (int byte = 128; byte < 256; ++byte) {
    set.typed_[byte - 128] = TypedCell(static_cast<char32_t>(byte));
  }
  return set;
}

GlyphSet GlyphSet::ForCodeset(std::string_view codeset) {
  const std::string lowered = Lowered(codeset);
  if (lowered == "utf-8" || lowered == "utf8") return Utf8();
  GlyphSet set = Ascii();
  if (lowered == "ansi_x3.4-1968" || lowered == "ascii" || lowered == "us-ascii") return set;

  const std::string name(codeset);
  Converter to_set(name.c_str(), "UTF-32BE");
  Converter from_set("UTF-32BE", name.c_str());
  if (!to_set.Valid() || !from_set.Valid()) return set;

  for (int byte = 0; byte < 256; ++byte) {
    const char32_t code_point = GlyphCodePoint(static_cast<uint8_t>(byte));
    if (code_point >= 0x20 && code_point < 0x7F) continue;  // ASCII stays
    const char in[4] = {static_cast<char>(code_point >> 24), static_cast<char>(code_point >> 16),
                        static_cast<char>(code_point >> 8), static_cast<char>(code_point)};
    char out[4];
    std::optional<size_t> length = to_set.Convert(in, sizeof in, out, sizeof out);
    if (!length || *length == 0) continue;  // the set lacks it: the stand-in
    bool printable = true;
    for (size_t i = 0; i < *length; ++i) {
      const uint8_t c = static_cast<uint8_t>(out[i]);
      if (c < 0x20 || c == 0x7F || (*length == 1 && IsControlByte(c))) printable = false;
    }
    if (!printable) continue;
    Encoded& glyph = set.glyphs_[byte];
    std::copy(out, out + *length, glyph.bytes);
    glyph.length = static_cast<uint8_t>(*length);
  }

  for (int byte = 128; byte < 256; ++byte) {
    const char in = static_cast<char>(byte);
    char out[4];
    std::optional<size_t> length = from_set.Convert(&in, 1, out, sizeof out);
    int16_t cell = -1;
    if (length && *length == 4) {
      const auto b = [&](int i) { return static_cast<char32_t>(static_cast<uint8_t>(out[i])); };
      cell = TypedCell(b(0) << 24 | b(1) << 16 | b(2) << 8 | b(3));
    }
    set.typed_[byte - 128] = cell;
  }
  return set;
}

}  // namespace varnhold
