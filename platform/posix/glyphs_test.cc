#include "platform/posix/glyphs.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <cctype>
#include <optional>
#include <string>

namespace varnhold {
namespace {

// The C library's conversion, an independent source for the tables here.
std::optional<std::string> Iconv(const char* to, const char* from, std::string_view in) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  char out[64];
  char* in_at = const_cast<char*>(in.data());
  size_t in_left = in.size();
  char* out_at = out;
  size_t out_left = sizeof out;
  size_t result = iconv(cd, &in_at, &in_left, &out_at, &out_left);
  iconv_close(cd);
  if (result == static_cast<size_t>(-1)) return std::nullopt;
  return std::string(out, sizeof out - out_left);
}

std::string Utf32(char32_t c) {
  return {static_cast<char>(c >> 24), static_cast<char>(c >> 16), static_cast<char>(c >> 8),
          static_cast<char>(c)};
}

// The code point iconv's code page 437 gives for a byte.
std::optional<char32_t> Cp437(uint8_t byte) {
  std::optional<std::string> out =
      Iconv("UTF-32BE", "IBM437", std::string(1, static_cast<char>(byte)));
  if (!out || out->size() != 4) return std::nullopt;
  char32_t c = 0;
  for (char b : *out) c = c << 8 | static_cast<uint8_t>(b);
  return c;
}

TEST(GlyphsTest, CodePage437AgreesWithTheCLibrary) {
  // The C library's table gives control characters for 0 to 31 and 127,
  // where the screen shows symbols; every other byte must agree.
  for (int byte = 32; byte < 256; ++byte) {
    if (byte == 127) continue;
    std::optional<char32_t> expected = Cp437(static_cast<uint8_t>(byte));
    ASSERT_TRUE(expected) << byte;
    EXPECT_EQ(GlyphCodePoint(static_cast<uint8_t>(byte)), *expected) << "byte " << byte;
  }
}

TEST(GlyphsTest, EveryGlyphIsPrintableAndLeadsBackToItsByte) {
  for (int byte = 1; byte < 256; ++byte) {
    const char32_t c = GlyphCodePoint(static_cast<uint8_t>(byte));
    EXPECT_FALSE(c < 0x20 || (c >= 0x7F && c <= 0x9F)) << byte;
    EXPECT_EQ(ByteForCodePoint(c), byte) << byte;
  }
  EXPECT_EQ(GlyphCodePoint(0), U' ');
  EXPECT_EQ(ByteForCodePoint(0x7F), std::nullopt);  // Del is a key
  EXPECT_EQ(ByteForCodePoint(0x20AC), std::nullopt);
}

// Where the C library spells a glyph in ASCII as one letter or digit
// (e acute as 'e'), the stand-in is that letter; every other stand-in is
// at least printable, and a blank only for a blank glyph.
TEST(GlyphsTest, StandInsAgreeWithTheCLibrarysTransliteration) {
  int letters = 0;
  for (int byte = 0; byte < 256; ++byte) {
    const char stand_in = AsciiStandIn(static_cast<uint8_t>(byte));
    const char32_t c = GlyphCodePoint(static_cast<uint8_t>(byte));
    ASSERT_TRUE(stand_in >= 0x20 && stand_in < 0x7F) << byte;
    EXPECT_EQ(stand_in == ' ', c == U' ' || c == 0xA0) << byte;
    std::optional<std::string> spelled = Iconv("ASCII//TRANSLIT", "UTF-32BE", Utf32(c));
    if (spelled && spelled->size() == 1 &&
        std::isalnum(static_cast<unsigned char>((*spelled)[0]))) {
      ++letters;
      EXPECT_EQ(stand_in, (*spelled)[0]) << "byte " << byte;
    }
  }
  EXPECT_GT(letters, 30);  // the accented letters were compared
}

TEST(GlyphSetTest, Utf8AndAsciiSets) {
  const GlyphSet utf8 = GlyphSet::Utf8();
  EXPECT_TRUE(utf8.IsUtf8());
  EXPECT_EQ(utf8.Glyph(0x82), "\xc3\xa9");
  EXPECT_EQ(utf8.Glyph(0xC4), "\xe2\x94\x80");
  EXPECT_EQ(utf8.Glyph('A'), "A");
  const GlyphSet ascii = GlyphSet::Ascii();
  EXPECT_FALSE(ascii.IsUtf8());
  for (int byte = 0; byte < 256; ++byte) {
    EXPECT_EQ(ascii.Glyph(static_cast<uint8_t>(byte)),
              std::string(1, AsciiStandIn(static_cast<uint8_t>(byte))));
  }
  EXPECT_EQ(ascii.TypedByte(0xE9), 0x82);  // taken as Latin-1
  EXPECT_EQ(ascii.TypedByte('a'), std::nullopt);
}

// Glyphs that the set has are sent as the set's bytes, the rest as
// stand-ins; typed bytes map back to cells.
TEST(GlyphSetTest, SingleByteSetsThroughIconv) {
  struct Case {
    const char* codeset;
    uint8_t cell;
    std::string glyph;
  } cases[] = {
      {"ISO-8859-1", 0x82, "\xe9"},   // e acute
      {"ISO-8859-1", 0x81, "\xfc"},   // u diaeresis
      {"ISO-8859-1", 0x9C, "\xa3"},   // pound sign
      {"ISO-8859-1", 0xAB, "\xbd"},   // one half
      {"ISO-8859-1", 0xC4, "-"},      // box drawing: not in the set
      {"ISO-8859-1", 0xE0, "a"},      // alpha
      {"ISO-8859-1", 0x14, "\xb6"},   // pilcrow, on a control byte's cell
      {"ISO-8859-1", 0xFF, "\xa0"},   // no-break space
      {"ISO-8859-15", 0x82, "\xe9"},
      {"ISO-8859-15", 0xAB, "%"},     // one half is not in Latin-9
      {"ISO-8859-15", 0xAC, "%"},
      {"KOI8-R", 0xCD, "\xa0"},       // KOI8-R has the box drawing glyphs,
      {"KOI8-R", 0xC4, "-"},          // but not on its C1 bytes
      {"KOI8-R", 0x82, "e"},
      {"no-such-set", 0x82, "e"},     // unknown: stand-ins throughout
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GlyphSet::ForCodeset(c.codeset).Glyph(c.cell), c.glyph)
        << c.codeset << " cell " << static_cast<int>(c.cell);
  }

  const GlyphSet latin1 = GlyphSet::ForCodeset("ISO-8859-1");
  EXPECT_FALSE(latin1.IsUtf8());
  EXPECT_EQ(latin1.TypedByte(0xE9), 0x82);
  EXPECT_EQ(latin1.TypedByte(0xBD), 0xAB);
  EXPECT_EQ(latin1.TypedByte(0xA4), std::nullopt);  // currency sign: no glyph
  EXPECT_EQ(latin1.TypedByte(0x9B), std::nullopt);  // a C1 control
  const GlyphSet latin9 = GlyphSet::ForCodeset("ISO-8859-15");
  EXPECT_EQ(latin9.TypedByte(0xBD), std::nullopt);  // oe ligature: no glyph
  EXPECT_EQ(latin9.TypedByte(0xA4), std::nullopt);  // euro sign: no glyph
  EXPECT_EQ(latin9.TypedByte(0xFC), 0x81);
  EXPECT_TRUE(GlyphSet::ForCodeset("utf8").IsUtf8());
  EXPECT_TRUE(GlyphSet::ForCodeset("UTF-8").IsUtf8());
}

// Whatever the set, no glyph reaches the terminal as a control byte.
TEST(GlyphSetTest, NoGlyphIsAControlByteInAnySet) {
  for (const char* codeset : {"UTF-8", "ANSI_X3.4-1968", "ISO-8859-1", "ISO-8859-15", "KOI8-R",
                              "CP1252", "EUC-JP", "GB18030", "ISO-2022-JP"}) {
    const GlyphSet set = GlyphSet::ForCodeset(codeset);
    for (int byte = 0; byte < 256; ++byte) {
      std::string_view glyph = set.Glyph(static_cast<uint8_t>(byte));
      ASSERT_FALSE(glyph.empty()) << codeset << " " << byte;
      for (char b : glyph) {
        const auto u = static_cast<uint8_t>(b);
        ASSERT_FALSE(u < 0x20 || u == 0x7F || (glyph.size() == 1 && u >= 0x80 && u <= 0x9F))
            << codeset << " cell " << byte;
      }
    }
  }
}

}  // namespace
}  // namespace varnhold
