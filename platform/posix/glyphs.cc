#include "platform/posix/glyphs.h"

#include <array>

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

constexpr char kLowStandIn[33] = " oo****.#o#mfdd*><|!PS_|^v><L-^v";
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

}  // namespace varnhold
