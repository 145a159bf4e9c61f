/*
 * Checks the two translations into EditKey, from keyboard keys and from redirected input bytes,
 * and the line-end mapping that runs ahead of the second. The translations are stateless, so their
 * cases stand in tables, and one parameterized body per function runs once for each row. The
 * line-end mapping remembers the previous byte, so it is tested with one object fed a whole
 * sequence in order. Expected results are built by small local helpers and compared as whole
 * EditKey values, kind and value together.
 */
#include "console/key_translation.h"

#include <gtest/gtest.h>

#include <ostream>

namespace varnhold {

// GoogleTest finds this printer by argument-dependent lookup, so it must stay in the namespace of
// EditKey, outside the unnamed one below. The value is converted to int because a uint8_t would be
// streamed as a raw character.
void PrintTo(const EditKey& key, std::ostream* out) {
  static const char* const kKinds[] = {"character", "edit", "function key",
                                       "beep", "ignore"};
  *out << kKinds[static_cast<int>(key.kind)] << " " << int{key.value};
}

namespace {

constexpr EditKey Char(uint8_t c) { return {EditKey::Kind::kCharacter, c}; }
constexpr EditKey Edit(uint8_t c) { return {EditKey::Kind::kEdit, c}; }
constexpr EditKey Fn(uint8_t n) { return {EditKey::Kind::kFunctionKey, n}; }
// Equality also compares value, so these constants match only when the translation leaves 0 there;
// a beep that carried its scan code would fail.
constexpr EditKey kBeep{EditKey::Kind::kBeep, 0};
constexpr EditKey kIgnore{EditKey::Kind::kIgnore, 0};
constexpr EditKey kDrop{EditKey::Kind::kDrop, 0};

// GoogleTest numbers the generated tests by default, so name is what identifies the key in a
// failure message.
struct KeyCase {
  const char* name;
  PcKey key;
  EditKey expected;
};

// GetParam returns the fixture's parameter type, which is why key cases and byte cases each need a
// fixture of their own.
class TranslateKeyTest : public ::testing::TestWithParam<KeyCase> {};

TEST_P(TranslateKeyTest, GivesItsEditKey) {
  EXPECT_EQ(TranslateKey(GetParam().key), GetParam().expected)
      << GetParam().name;
}

// Character keys: the scan code does not matter, only the character byte.
INSTANTIATE_TEST_SUITE_P(
    Characters, TranslateKeyTest,
    ::testing::Values(
        KeyCase{"a", 0x1E61, Char('a')}, KeyCase{"blank", 0x3920, Char(' ')},
        KeyCase{"a from a terminal", 0x0061, Char('a')},
        KeyCase{"tilde", 0x297E, Char('~')},
        KeyCase{"Ctrl-Backspace 127", 0x0E7F, Char(127)},
        KeyCase{"128", 0x0080, Char(128)},
        KeyCase{"252", 0x00FC, Char(252)},
        KeyCase{"253 can not be entered", 0x00FD, kDrop},
        KeyCase{"254", 0x00FE, Char(254)},
        KeyCase{"255", 0x00FF, Char(255)},
        KeyCase{"224 with no scan code is a character", 0x00E0, Char(224)},
        KeyCase{"240 with no scan code is a character", 0x00F0, Char(240)}));

// The kind matters as much as the number: Ctrl-Z is character 26, while Ctrl-PgDn in the next
// table is editing code 26. Ctrl-Break must be recognised before the key is split into its two
// bytes, since its character byte is 0 and it would otherwise be looked up as an extended key.
INSTANTIATE_TEST_SUITE_P(
    ControlCharacters, TranslateKeyTest,
    ::testing::Values(
        KeyCase{"Ctrl-A", 0x1E01, Char(1)}, KeyCase{"Ctrl-B", 0x3002, Edit(edit::kWordLeft)},
        KeyCase{"Ctrl-C", kCtrlCKey, Edit(edit::kBreak)}, KeyCase{"Ctrl-D", 0x2004, Char(4)},
        KeyCase{"Ctrl-E", kCtrlEKey, Edit(edit::kEraseToEnd)}, KeyCase{"Ctrl-F", 0x2106, Edit(edit::kWordRight)},
        KeyCase{"Ctrl-G", 0x2207, Edit(edit::kBell)},
        KeyCase{"Backspace", kBackspaceKey, Edit(edit::kBackspace)},
        KeyCase{"Tab", kTabKey, Edit(edit::kTab)}, KeyCase{"Ctrl-J", kCtrlJKey, Edit(edit::kLineFeed)},
        KeyCase{"Ctrl-Enter", 0x1C0A, Edit(edit::kLineFeed)},
        KeyCase{"Ctrl-K", 0x250B, Edit(edit::kHome)},
        KeyCase{"Ctrl-L", 0x260C, Edit(edit::kCtrlHome)},
        KeyCase{"Enter", kEnterKey, Edit(edit::kEnter)}, KeyCase{"Ctrl-N", 0x310E, Edit(edit::kEnd)},
        KeyCase{"Ctrl-O", 0x180F, Char(15)}, KeyCase{"Ctrl-P", 0x1910, Char(16)},
        KeyCase{"Ctrl-Q", 0x1011, Char(17)}, KeyCase{"Ctrl-R", kCtrlRKey, Edit(edit::kInsert)},
        KeyCase{"Ctrl-S", 0x1F13, Char(19)}, KeyCase{"Ctrl-T", kCtrlTKey, Edit(edit::kLabelLine)},
        KeyCase{"Ctrl-U", 0x1615, Edit(edit::kEraseLine)}, KeyCase{"Ctrl-V", 0x2F16, Char(22)},
        KeyCase{"Ctrl-W", 0x1117, Char(23)}, KeyCase{"Ctrl-X", 0x2D18, Char(24)},
        KeyCase{"Ctrl-Y", 0x1519, Char(25)}, KeyCase{"Ctrl-Z", 0x2C1A, Char(26)},
        KeyCase{"Esc", kEscKey, Edit(edit::kEraseLine)}, KeyCase{"Ctrl-\\", 0x2B1C, Edit(edit::kRight)},
        KeyCase{"Ctrl-]", 0x1B1D, Edit(edit::kLeft)},
        KeyCase{"Ctrl-^", 0x071E, Edit(edit::kUp)},
        KeyCase{"Ctrl-_", 0x0C1F, Edit(edit::kDown)},
        KeyCase{"Ctrl-Break", kCtrlBreakKey, Edit(edit::kBreak)}));

// Here the scan code decides. A character byte of 224 or 240 selects this route only beside a
// nonzero scan code: 0x4BE0 is Left, but 0x00E0 in the first table stays character 224. The last
// four cases match no entry and no range, so they reach the final ignore.
INSTANTIATE_TEST_SUITE_P(
    ExtendedKeys, TranslateKeyTest,
    ::testing::Values(
        KeyCase{"Ctrl-Left", ExtendedKey(scan::kCtrlLeft), Edit(edit::kWordLeft)},
        KeyCase{"Ctrl-End", ExtendedKey(scan::kCtrlEnd), Edit(edit::kEraseToEnd)},
        KeyCase{"Ctrl-Right", ExtendedKey(scan::kCtrlRight), Edit(edit::kWordRight)},
        KeyCase{"Home", ExtendedKey(scan::kHome), Edit(edit::kHome)},
        KeyCase{"Ctrl-Home", ExtendedKey(scan::kCtrlHome), Edit(edit::kCtrlHome)},
        KeyCase{"End", ExtendedKey(scan::kEnd), Edit(edit::kEnd)},
        KeyCase{"Ins", ExtendedKey(scan::kIns), Edit(edit::kInsert)},
        KeyCase{"Ctrl-PgDn", ExtendedKey(scan::kCtrlPgDn), Edit(edit::kCtrlPgDn)},
        KeyCase{"Right", ExtendedKey(scan::kRight), Edit(edit::kRight)},
        KeyCase{"Left", ExtendedKey(scan::kLeft), Edit(edit::kLeft)},
        KeyCase{"Up", ExtendedKey(scan::kUp), Edit(edit::kUp)},
        KeyCase{"Down", ExtendedKey(scan::kDown), Edit(edit::kDown)},
        KeyCase{"Del", ExtendedKey(scan::kDel), Edit(edit::kDelete)},
        // The enhanced keyboard's separate cursor block.
        KeyCase{"grey Left", 0x4BE0, Edit(edit::kLeft)},
        KeyCase{"grey Del", 0x53E0, Edit(edit::kDelete)},
        KeyCase{"grey Home", 0x47E0, Edit(edit::kHome)},
        KeyCase{"240 with a scan code", 0x48F0, Edit(edit::kUp)},
        KeyCase{"Ctrl-Up is ignored", ExtendedKey(scan::kCtrlUp), kIgnore},
        KeyCase{"Alt-Del is ignored", ExtendedKey(scan::kAltDel), kIgnore},
        KeyCase{"scan 0x01 is ignored", ExtendedKey(0x01), kIgnore},
        KeyCase{"scan 0xFF is ignored", ExtendedKey(0xFF), kIgnore}));

// F1 to F10 have consecutive scan codes, so kF1 + 9 is F10, while F11 and F12 need separate
// entries. Many cases sit on the ends of the ranges that beep. The three keys that are no letter
// lie just past the end of each letter row; widening a row by one code, or joining the rows into
// one range, would turn their ignore into a beep.
INSTANTIATE_TEST_SUITE_P(
    FunctionAndBeepingKeys, TranslateKeyTest,
    ::testing::Values(
        KeyCase{"F1", ExtendedKey(scan::kF1), Fn(1)},
        KeyCase{"F10", ExtendedKey(scan::kF1 + 9), Fn(10)},
        KeyCase{"F11", ExtendedKey(scan::kF11), Fn(11)},
        KeyCase{"F12", ExtendedKey(scan::kF12), Fn(12)},
        KeyCase{"Shift-F1", ExtendedKey(scan::kShiftF1), kBeep},
        KeyCase{"Ctrl-F5", ExtendedKey(scan::kCtrlF1 + 4), kBeep},
        KeyCase{"Alt-F10", ExtendedKey(scan::kAltF1 + 9), kBeep},
        KeyCase{"Shift-F11", ExtendedKey(scan::kShiftF11), kBeep},
        KeyCase{"Ctrl-F12", ExtendedKey(scan::kCtrlF12), kBeep},
        KeyCase{"Alt-F12", ExtendedKey(scan::kAltF12), kBeep},
        KeyCase{"Alt-Q", ExtendedKey(scan::kAltQ), kBeep},
        KeyCase{"Alt-P", ExtendedKey(scan::kAltP), kBeep},
        KeyCase{"Alt-[ is no letter", ExtendedKey(0x1A), kIgnore},
        KeyCase{"Alt-A", ExtendedKey(scan::kAltA), kBeep},
        KeyCase{"Alt-L", ExtendedKey(scan::kAltL), kBeep},
        KeyCase{"Alt-; is no letter", ExtendedKey(0x27), kIgnore},
        KeyCase{"Alt-Z", ExtendedKey(scan::kAltZ), kBeep},
        KeyCase{"Alt-M", ExtendedKey(scan::kAltM), kBeep},
        KeyCase{"Alt-, is no letter", ExtendedKey(0x33), kIgnore},
        KeyCase{"Alt-1", ExtendedKey(scan::kAlt1), kBeep},
        KeyCase{"Alt-0", ExtendedKey(scan::kAlt1 + 9), kBeep},
        KeyCase{"Alt-hyphen", ExtendedKey(scan::kAltHyphen), kBeep},
        KeyCase{"Alt-equals", ExtendedKey(scan::kAltEquals), kBeep},
        KeyCase{"PgUp", ExtendedKey(scan::kPgUp), kBeep},
        KeyCase{"PgDn", ExtendedKey(scan::kPgDn), kBeep},
        KeyCase{"Shift-Tab", ExtendedKey(scan::kShiftTab), kBeep},
        KeyCase{"Ctrl-2", ExtendedKey(scan::kCtrl2), kBeep},
        KeyCase{"Ctrl-PrtSc", ExtendedKey(scan::kCtrlPrtSc), kBeep},
        KeyCase{"Ctrl-PgUp", ExtendedKey(scan::kCtrlPgUp), kBeep}));

struct ByteCase {
  uint8_t byte;
  EditKey expected;
};

class TranslateInputByteTest : public ::testing::TestWithParam<ByteCase> {};

TEST_P(TranslateInputByteTest, GivesItsEditKey) {
  // The byte serves as the label of its case, cast to int so that control bytes show as readable
  // numbers.
  EXPECT_EQ(TranslateInputByte(GetParam().byte), GetParam().expected)
      << int{GetParam().byte};
}

// A lone byte has no scan code, so results differ from the keyboard's: 0 becomes character 254
// instead of announcing an extended key, and 224 is always itself. Byte 127 is a plain character
// although 127 is also the editing code for delete, which the keyboard reaches through the
// extended Del key.
INSTANTIATE_TEST_SUITE_P(
    Bytes, TranslateInputByteTest,
    ::testing::Values(ByteCase{0, Char(254)}, ByteCase{1, Char(1)},
                      ByteCase{3, Edit(edit::kBreak)}, ByteCase{8, Edit(edit::kBackspace)},
                      ByteCase{9, Edit(edit::kTab)}, ByteCase{13, Edit(edit::kEnter)},
                      ByteCase{26, Char(26)}, ByteCase{27, Edit(edit::kEraseLine)},
                      ByteCase{'x', Char('x')}, ByteCase{127, Char(127)},
                      ByteCase{224, Char(224)}, ByteCase{253, kDrop},
                      ByteCase{255, Char(255)}));

// The rows depend on their order, because one mapping carries its state from each byte to the
// next. After 13, the first 10 gives -1 and also clears the state, so a second 10 gives 13 again.
// Byte 253 passes through unchanged and clears the state too, since it is dropped only later, in
// the translation. The table holds int because -1 would not fit in a byte.
TEST(LineFeedMappingTest, CrIsEnterAndLfIsEnterUnlessItFollowsACr) {
  LineFeedMapping mapping;
  // Bytes in, and what each becomes (-1: nothing).
  const int kSequence[][2] = {
      {'a', 'a'}, {10, 13},  // Unix line end
      {13, 13},   {10, -1},  // DOS line end
      {10, 13},              // an LF after an LF is a line end of its own
      {13, 13},   {13, 13},  {10, -1},
      {13, 13},   {'b', 'b'}, {10, 13},  // the LF must follow the CR directly
      {13, 13},   {253, 253}, {10, 13},  // a dropped byte still comes between
  };
  for (const auto& [in, out] : kSequence) {
    // EXPECT_EQ does not stop the loop at a mismatch, so the remaining bytes are still fed and the
    // state stays in step with the table.
    EXPECT_EQ(mapping.Map(static_cast<uint8_t>(in)), out) << in;
  }
}

}  // namespace
}  // namespace varnhold
