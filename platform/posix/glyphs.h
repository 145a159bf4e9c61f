// Glyphs: how a cell byte of the PC character set (code page 437) looks on a
// terminal, and which byte a typed character stands for.
//
//   GlyphCodePoint(0x03) -> U+2665 (heart)    GlyphCodePoint(0xC4) -> U+2500
//   AsciiStandIn(0xC4)   -> '-'               AsciiStandIn(0x82)   -> 'e'
//   ByteForCodePoint(U+00E9) -> 0x82          ByteForCodePoint(U+20AC) -> none
//
// Every byte has a printable glyph: byte 0 is a blank, 127 is the house sign,
// 255 the no-break space. Neither table ever yields a control character, so
// a cell can never reach the terminal as a control sequence.
#ifndef VARNHOLD_PLATFORM_POSIX_GLYPHS_H_
#define VARNHOLD_PLATFORM_POSIX_GLYPHS_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace varnhold {

char32_t GlyphCodePoint(uint8_t byte);

// A printable ASCII character (32..126) that looks most like the glyph.
char AsciiStandIn(uint8_t byte);

// The byte whose glyph is `code_point`. Code points below 128 are ASCII.
std::optional<uint8_t> ByteForCodePoint(char32_t code_point);

// The UTF-8 bytes of a code point; returns their count (1..4).
size_t EncodeUtf8(char32_t code_point, char (&out)[4]);

// The glyphs in the terminal's character set: what to write for each cell
// byte, and, in a single-byte set, which cell byte a typed byte stands for.
// Made once at start-up from the locale's character set.
//
//   UTF-8:       0x82 -> "\xc3\xa9"     0xC4 -> "\xe2\x94\x80"
//   ISO-8859-1:  0x82 -> "\xe9"         0xC4 -> "-" (no box drawing there)
//                typed 0xE9 -> 0x82     typed 0xA4 (currency sign) -> none
//   ASCII:       0x82 -> "e"            typed bytes from 128 up as Latin-1
//
// Every glyph is printable in its set: a conversion that would give a
// control byte gives the stand-in instead.
class GlyphSet {
 public:
  static GlyphSet Utf8();
  // ASCII stand-ins for every glyph outside ASCII.
  static GlyphSet Ascii();
  // For the character set `codeset` names (as nl_langinfo(CODESET) does),
  // converted with iconv; the stand-in for a glyph the set lacks, and for
  // every glyph when iconv knows no such set.
  static GlyphSet ForCodeset(std::string_view codeset);

  bool IsUtf8() const { return utf8_; }
  std::string_view Glyph(uint8_t byte) const {
    const Encoded& glyph = glyphs_[byte];
    return {glyph.bytes, glyph.length};
  }
  // Outside UTF-8: the cell byte that the typed byte (128 to 255) stands
  // for; none when the set has no such character or code page 437 has no
  // glyph for it.
  std::optional<uint8_t> TypedByte(uint8_t byte) const {
    int16_t cell = typed_[byte & 0x7F];
    if (byte < 0x80 || cell < 0) return std::nullopt;
    return static_cast<uint8_t>(cell);
  }

 private:
  struct Encoded {
    char bytes[4];
    uint8_t length;
  };
  GlyphSet() = default;

  bool utf8_ = false;
  std::array<Encoded, 256> glyphs_{};
  std::array<int16_t, 128> typed_{};  // for the bytes 128 to 255; -1: none
};

}  // namespace varnhold

#endif  // VARNHOLD_PLATFORM_POSIX_GLYPHS_H_
