// Glyphs: how a cell byte of the PC character set (code page 437) looks on a
// terminal, and which byte a typed Unicode character stands for.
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

#include <cstddef>
#include <cstdint>
#include <optional>

namespace varnhold {

char32_t GlyphCodePoint(uint8_t byte);

// A printable ASCII character (32..126) that looks most like the glyph.
char AsciiStandIn(uint8_t byte);

// The byte whose glyph is `code_point`. Code points below 128 are ASCII.
std::optional<uint8_t> ByteForCodePoint(char32_t code_point);

// The UTF-8 bytes of a code point; returns their count (1..4).
size_t EncodeUtf8(char32_t code_point, char (&out)[4]);

}  // namespace varnhold

#endif  // VARNHOLD_PLATFORM_POSIX_GLYPHS_H_
