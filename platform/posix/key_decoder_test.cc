/*
 * Feeds bytes to a KeyDecoder and compares the events it gives back, bells included, with the PC
 * keys expected. The table cases go through Decode, which uses a new decoder for each input and
 * ends it with one Expire, so whatever is still held at the end is resolved as after a timeout.
 * Tests about the state between two bytes, the event limit, Reset or a terminal's own key strings
 * drive a decoder directly. The last test feeds random bytes and checks rules that hold for any
 * input instead of exact keys.
 */
#include "platform/posix/key_decoder.h"

#include <gtest/gtest.h>

#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace varnhold {
namespace {

// A bell event leaves its key at 0, so it needs a value of its own to stand in a list of keys and
// keep its place among them.
constexpr PcKey kBell = 0xFFFF;  // a bell event, in these tests
constexpr PcKey kUnknown = ExtendedKey(scan::kUnrecognised);

// With the Ascii() set the decoder takes each byte from 128 up as one character, not as part of a
// UTF-8 sequence.
GlyphSet Glyphs(bool utf8) { return utf8 ? GlyphSet::Utf8() : GlyphSet::Ascii(); }

// Empties the event queue but leaves a held partial sequence alone: taken before Expire, the list
// has only the keys that were already complete.
std::vector<PcKey> TakeAll(KeyDecoder& decoder) {
  std::vector<PcKey> keys;
  while (decoder.HasEvent()) {
    const KeyDecoder::Event event = decoder.TakeEvent();
    keys.push_back(event.bell ? kBell : event.key);
  }
  return keys;
}

// No timeout falls between the bytes, only after the last one. So an ESC inside `bytes` joins with
// what follows it, and only a sequence left open at the end is taken as typed.
std::vector<PcKey> Decode(std::string_view bytes, bool utf8 = true) {
  KeyDecoder decoder(Glyphs(utf8));
  for (char c : bytes) decoder.Feed(static_cast<uint8_t>(c));
  decoder.Expire();
  return TakeAll(decoder);
}

struct Case {
  const char* name;
  // A std::string, since the bytes may include NUL: the case for it is written "\0"s, as a plain
  // "\0" would convert to an empty string.
  std::string bytes;
  std::vector<PcKey> keys;
};

// Failure messages and test names show the case's name, not its bytes.
void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

class KeyDecoderTableTest : public ::testing::TestWithParam<Case> {};

// Every case runs with the default of UTF-8, so bytes from 128 up in the table are parts of
// encoded characters.
TEST_P(KeyDecoderTableTest, DecodesToPcKeys) {
  const Case& c = GetParam();
  EXPECT_EQ(Decode(c.bytes), c.keys);
}

using namespace std::string_literals;

// Some literals are split, as in "\xe2\x82\xac" "a", because a hex escape takes every hex digit
// after it and would swallow the 'a'; an 'x' can follow directly. Bells are counted per rejected
// unit, not per byte: 0xC0 can start no character, so 0xC0 0xAF gives two bells, while 0xE0 0x81
// 0x81 has the shape of one character and gives one. In the sequences the number after the
// semicolon is the modifier: 2 Shift, 3 Alt, 5 Ctrl.
INSTANTIATE_TEST_SUITE_P(
    Keys, KeyDecoderTableTest,
    ::testing::Values(
        // Plain bytes.
        Case{"Printable", "aZ~ ", {'a', 'Z', '~', ' '}},
        Case{"Enter", "\r", {0x1C0D}}, Case{"LineFeedIsCtrlJ", "\n", {0x000A}},
        Case{"DelAndBsAreBackspace", "\x7f\b", {0x0E08, 0x0E08}},
        Case{"Tab", "\t", {0x0F09}}, Case{"CtrlCIsTheBreak", "\x03", {0x2E03}},
        Case{"NulIsCtrl2NotCtrlBreak", "\0"s, {ExtendedKey(scan::kCtrl2)}},
        Case{"OtherControlsAsCharacters", "\x01\x1a", {0x0001, 0x001A}},
        // UTF-8.
        Case{"Utf8ToCodePage437",
             "\xc3\xa9\xe2\x94\x80\xc2\xa0",
             {0x0082, 0x00C4, 0x00FF}},
        Case{"HouseSignIs127", "\xe2\x8c\x82", {0x007F}},
        Case{"CharacterNotInThePageBeeps",
             "\xe2\x82\xac"
             "a",
             {kBell, 'a'}},
        Case{"GlyphOnAControlByteBeeps", "\xe2\x99\xa5", {kBell}},
        Case{"C1ControlBeeps", "\xc2\x9b", {kBell}},
        Case{"OverlongBeeps", "\xc0\xafx", {kBell, kBell, 'x'}},
        Case{"OverlongThreeBytesBeepOnce", "\xe0\x81\x81x", {kBell, 'x'}},
        Case{"SurrogateBeeps", "\xed\xa0\x80", {kBell}},
        Case{"BrokenSequenceBeepsThenGoesOn",
             "\xe2"
             "a",
             {kBell, 'a'}},
        Case{"UnfinishedAtTimeoutBeeps", "\xe2\x94", {kBell}},
        // Cursor keys, xterm and SS3 forms.
        Case{"Arrows",
             "\x1b[A\x1b[B\x1b[C\x1b[D",
             {0x4800, 0x5000, 0x4D00, 0x4B00}},
        Case{"ArrowsSs3", "\x1bOA\x1bOD", {0x4800, 0x4B00}},
        Case{"HomeEndForms",
             "\x1b[H\x1b[1~\x1b[7~\x1bOH\x1b[F\x1b[4~\x1b[8~\x1bOF",
             {0x4700, 0x4700, 0x4700, 0x4700, 0x4F00, 0x4F00, 0x4F00, 0x4F00}},
        Case{"InsDelPages",
             "\x1b[2~\x1b[3~\x1b[5~\x1b[6~",
             {0x5200, 0x5300, 0x4900, 0x5100}},
        Case{"CtrlArrowsXterm", "\x1b[1;5C\x1b[1;5D", {0x7400, 0x7300}},
        Case{"CtrlArrowsRxvt", "\x1bOc\x1bOd", {0x7400, 0x7300}},
        Case{"ShiftArrowsRxvtAreArrows", "\x1b[c", {0x4D00}},
        Case{"CtrlHomeEnd", "\x1b[1;5H\x1b[1;5F", {0x7700, 0x7500}},
        Case{
            "CtrlPages", "\x1b[5;5~\x1b[6;5~\x1b[5^", {0x8400, 0x7600, 0x8400}},
        Case{"AltArrow", "\x1b[1;3A", {0x9800}},
        Case{"AltPrefixedSequence", "\x1b\x1b[D", {0x9B00}},
        Case{"ShiftTab", "\x1b[Z", {0x0F00}},
        // Function keys.
        Case{"F1toF4Ss3", "\x1bOP\x1bOS", {0x3B00, 0x3E00}},
        Case{"F1toF12Tilde",
             "\x1b[11~\x1b[15~\x1b[17~\x1b[21~\x1b[23~\x1b[24~",
             {0x3B00, 0x3F00, 0x4000, 0x4400, 0x8500, 0x8600}},
        Case{"F1toF5Linux", "\x1b[[A\x1b[[E", {0x3B00, 0x3F00}},
        Case{"ModifiedF1",
             "\x1b[1;2P\x1b[1;5P\x1b[1;3P\x1bO2P",
             {0x5400, 0x5E00, 0x6800, 0x5400}},
        Case{"ModifiedF5AndF12",
             "\x1b[15;2~\x1b[15;5~\x1b[24;3~",
             {0x5800, 0x6200, 0x8C00}},
        Case{"RxvtShiftAndCtrlFunctionKeys",
             "\x1b[15$\x1b[11^\x1b[25~\x1b[23$",
             {0x5800, 0x5E00, 0x5600, 0x8700}},
        // Alt as an ESC prefix.
        Case{"AltLetters",
             "\x1bx\x1b"
             "A",
             {0x2D00, 0x1E00}},
        Case{"AltDigitsHyphenEquals",
             "\x1b"
             "1\x1b"
             "0\x1b-\x1b=",
             {0x7800, 0x8100, 0x8200, 0x8300}},
        // Unknown but complete sequences are one ignorable key.
        Case{"UnknownSequences",
             "\x1b[200~\x1b[?1;2c\x1bOp\x1b[27;5;13~\x1b[E",
             {kUnknown, kUnknown, kUnknown, kUnknown, kUnknown}},
        // Lone and partial ESC.
        Case{"LoneEscAtTimeout", "\x1b", {kEscKey}},
        Case{"PartialSequenceAsTyped", "\x1b[1", {kEscKey, '[', '1'}},
        Case{"SequenceBrokenByAControl", "\x1b[1\r", {kEscKey, '[', '1', 0x1C0D}},
        // Alt with a control key: ESC and that byte, never Esc.
        Case{"AltEnter", "\x1b\r", {0x1C00}},
        Case{"AltBackspace", "\x1b\x7f\x1b\b", {0x0E00, 0x0E00}},
        Case{"AltTab", "\x1b\t", {0xA500}},
        Case{"AltEscAtTimeout", "\x1b\x1b", {0x0100}},
        Case{"AltEscThenCharacter", "\x1b\x1bx", {0x0100, 'x'}},
        Case{"AltEscThenPartialSequence", "\x1b\x1b[", {0x0100, '['}},
        Case{"AltCtrlLetterIsIgnorable", "\x1b\x01\x1b\x03", {kUnknown, kUnknown}},
        Case{"AltNonAsciiCharacterIsIgnorable", "\x1b\xc3\xa9x", {kUnknown, 'x'}},
        Case{"AltCharacterWithoutAGlyphIsIgnorable", "\x1b\xe2\x82\xac", {kUnknown}}),
    [](const ::testing::TestParamInfo<Case>& param) {
      // The case's name becomes part of the test's name, so it must be unique in the table and
      // made of letters, digits and underscores.
      return param.param.name;
    });

// The terminal's own key strings beside the forms known by heart: a string
// of its own is its key; the known forms keep working, also where one of
// them begins a string of the entry's.
TEST(KeyDecoderTest, TheTerminalsOwnKeyStringsBesideTheKnownForms) {
  const std::vector<KeyString> keys = {
      {"\x1b[50~", ExtendedKey(scan::kHome)},
      {"\x1bOt", ExtendedKey(scan::kLeft)},
      {"\x1b[A\x1b[A", ExtendedKey(scan::kPgUp)},  // begins with a known key
      {"x", CharacterKey('y')},                     // not a sequence: left out
  };
  // The digits around "own Left" show that the string uses up exactly its own bytes. "\x1bOx"
  // leaves the path of "\x1bOt" at its last byte, yet is still a complete sequence, so it gives
  // one unrecognised key and not Esc, 'O', 'x'.
  struct {
    const char* name;
    std::string bytes;
    std::vector<PcKey> keys;
  } cases[] = {
      {"own Home", "\x1b[50~", {ExtendedKey(scan::kHome)}},
      {"own Left", "1\x1bOt2", {CharacterKey('1'), ExtendedKey(scan::kLeft), CharacterKey('2')}},
      {"known Home still", "\x1b[H\x1b[1~", {ExtendedKey(scan::kHome), ExtendedKey(scan::kHome)}},
      {"known Up wins over a longer own string", "\x1b[A\x1b[A",
       {ExtendedKey(scan::kUp), ExtendedKey(scan::kUp)}},
      {"a broken own string", "\x1bOx", {kUnknown}},
      {"x is a character", "x", {CharacterKey('x')}},
      {"own string cut short by the delay", "\x1b[50", {kEscKey, CharacterKey('['), CharacterKey('5'), CharacterKey('0')}},
  };
  for (const auto& c : cases) {
    KeyDecoder decoder(Glyphs(true));
    decoder.SetKeyStrings(keys);
    for (char b : c.bytes) decoder.Feed(static_cast<uint8_t>(b));
    decoder.Expire();
    EXPECT_EQ(TakeAll(decoder), c.keys) << c.name;
  }
}

TEST(KeyDecoderTest, LoneEscWaitsForTheTimeout) {
  KeyDecoder decoder(GlyphSet::Utf8());
  decoder.Feed(0x1B);
  EXPECT_TRUE(decoder.Pending());
  EXPECT_FALSE(decoder.HasEvent());
  decoder.Feed('[');
  decoder.Feed('A');
  // Expire is never called here: the final 'A' alone completes the key.
  EXPECT_FALSE(decoder.Pending());
  EXPECT_EQ(TakeAll(decoder), std::vector<PcKey>{0x4800});
}

// A bell event is not a key: in particular not the break key, whose word
// is 0.
TEST(KeyDecoderTest, BellEventIsNotTheBreakKey) {
  KeyDecoder decoder(GlyphSet::Utf8());
  for (uint8_t byte : {0xE2, 0x82, 0xAC}) decoder.Feed(byte);  // euro sign
  ASSERT_TRUE(decoder.HasEvent());
  // The comparison covers the key too, so a bell must also leave its key at 0.
  EXPECT_EQ(decoder.TakeEvent(), (KeyDecoder::Event{.bell = true}));
  EXPECT_FALSE(decoder.HasEvent());
}

// Keys past the event limit are lost, the earlier ones kept in order, and
// the decoder takes keys again once they are taken.
TEST(KeyDecoderTest, KeysPastTheEventLimitAreDropped) {
  KeyDecoder decoder(GlyphSet::Utf8());
  const size_t typed = KeyDecoder::kEventCapacity + 10;
  for (size_t i = 0; i < typed; ++i) decoder.Feed(static_cast<uint8_t>('a' + i % 26));
  std::vector<PcKey> keys = TakeAll(decoder);
  ASSERT_EQ(keys.size(), KeyDecoder::kEventCapacity);
  // The newest keys are the ones lost: typed keys 256 to 265 are missing. Had the oldest been
  // overwritten, the list would start at 'k' (i = 10) instead of 'a'.
  for (size_t i = 0; i < keys.size(); ++i) ASSERT_EQ(keys[i], 'a' + i % 26) << i;
  decoder.Feed('z');
  EXPECT_EQ(TakeAll(decoder), std::vector<PcKey>{'z'});
}

TEST(KeyDecoderTest, EscapeDelayFromTheEnvironment) {
  // The whole value must be digits, so a leading blank or a trailing unit gives the default, as
  // does a number too large for an int. "0" is a valid delay and must not be mistaken for a failed
  // parse.
  struct {
    const char* value;
    int delay;
  } cases[] = {{nullptr, 50}, {"", 50},  {"25", 25},   {"0", 0},   {"1000", 1000},
               {"-5", 50},    {"fast", 50}, {"10ms", 50}, {" 10", 50}, {"99999999999", 50}};
  for (const auto& c : cases) {
    EXPECT_EQ(KeyDecoder::EscapeDelayMs(c.value), c.delay) << (c.value ? c.value : "unset");
  }
}

TEST(KeyDecoderTest, Latin1OutsideAUtf8Locale) {
  // In UTF-8 0xE9 would open a three-byte character that 0xC7 cannot continue; here each byte
  // stands alone, and 0x80 has no glyph.
  EXPECT_EQ(Decode("\xe9\xc7\x80", /*utf8=*/false),
            (std::vector<PcKey>{0x0082, 0x0080, kBell}));
}

TEST(KeyDecoderTest, OverlongSequenceIsSwallowedToItsEnd) {
  // These 103 bytes before the 'x' exceed the 32 the decoder can hold. The sequence must still
  // count as one unrecognised key, and the skipping must stop right after '~' or the 'x' would be
  // lost too.
  std::string bytes = "\x1b[" + std::string(100, '1') + "~x";
  EXPECT_EQ(Decode(bytes), (std::vector<PcKey>{kUnknown, 'x'}));
}

TEST(KeyDecoderTest, ResetDropsKeysAndPartials) {
  KeyDecoder decoder(GlyphSet::Utf8());
  for (char c : std::string("ab\x1b[")) decoder.Feed(static_cast<uint8_t>(c));
  decoder.Reset();
  EXPECT_FALSE(decoder.HasEvent());
  EXPECT_FALSE(decoder.Pending());
  // 'c' is a telling choice: were "\x1b[" still held, it would complete "\x1b[c" and give Right
  // (0x4D00).
  decoder.Feed('c');
  EXPECT_EQ(TakeAll(decoder), std::vector<PcKey>{'c'});
}

// Random input, with timeouts between some bytes: whatever comes in, the
// decoder holds a bounded partial sequence, holds nothing after a timeout,
// and never makes the Ctrl-Break value out of ordinary bytes.
TEST(KeyDecoderTest, RandomInputKeepsTheInvariants) {
  // The fixed seed makes a failure repeatable. The generator is not seeded again for the second
  // mode, so the two modes see different bytes.
  std::mt19937 random(437);
  // Mostly bytes that start, continue or end sequences, since evenly spread bytes would seldom
  // form one.
  const std::string alphabet =
      "\x1b[O;123456789~^$@ABCDHFPZabcd\xc3\xa9\xe2\x82\xac\r\x7f";
  for (bool utf8 : {true, false}) {
    KeyDecoder decoder(Glyphs(utf8));
    for (int i = 0; i < 200000; ++i) {
      // 0 is a timeout, about one step in 300. Multiples of 3 from 3 to 255 are fed as that byte,
      // and the rest draw from the alphabet. NUL is thus never fed.
      unsigned pick = random() % 300;
      if (pick == 0) {
        decoder.Expire();
        ASSERT_FALSE(decoder.Pending());
      } else {
        uint8_t byte =
            pick < 256 && pick % 3 == 0
                ? static_cast<uint8_t>(pick)
                : static_cast<uint8_t>(alphabet[random() % alphabet.size()]);
        decoder.Feed(byte);
      }
      // Emptied after each step, so the event limit is not reached and no event escapes the check.
      while (decoder.HasEvent()) {
        const KeyDecoder::Event event = decoder.TakeEvent();
        // Bells are let through first because their key is 0, the same word as the break key.
        ASSERT_TRUE(event.bell || event.key != kCtrlBreakKey);
      }
    }
  }
}

}  // namespace
}  // namespace varnhold
