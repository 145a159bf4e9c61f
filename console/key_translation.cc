#include "console/key_translation.h"

namespace varnhold {

namespace {

constexpr EditKey Character(uint8_t c) {
  return {EditKey::Kind::kCharacter, c};
}
constexpr EditKey Edit(uint8_t code) { return {EditKey::Kind::kEdit, code}; }
constexpr EditKey FunctionKey(int number) {
  return {EditKey::Kind::kFunctionKey, static_cast<uint8_t>(number)};
}
constexpr EditKey kBeep{EditKey::Kind::kBeep, 0};
constexpr EditKey kIgnore{EditKey::Kind::kIgnore, 0};
constexpr EditKey kDrop{EditKey::Kind::kDrop, 0};

// Bytes 1 to 31: most are editing codes under their own value; Esc is the
// erase-line code of Ctrl-U; the rest are plain characters shown as glyphs.
EditKey TranslateControl(uint8_t c) {
  switch (c) {
    case 1: case 4: case 15: case 16: case 17: case 19:
    case 22: case 23: case 24: case 25: case 26:
      return Character(c);
    case 27:
      return Edit(edit::kEraseLine);
    default:
      return Edit(c);
  }
}

bool InRange(uint8_t value, uint8_t first, uint8_t last) {
  return value >= first && value <= last;
}

// Alt with a letter: the scan codes of the three letter rows.
bool IsAltLetter(uint8_t s) {
  return InRange(s, scan::kAltQ, scan::kAltP) ||
         InRange(s, scan::kAltA, scan::kAltL) ||
         InRange(s, scan::kAltZ, scan::kAltM);
}

EditKey TranslateExtended(uint8_t s) {
  switch (s) {
    case scan::kCtrlLeft: return Edit(edit::kWordLeft);
    case scan::kCtrlEnd: return Edit(edit::kEraseToEnd);
    case scan::kCtrlRight: return Edit(edit::kWordRight);
    case scan::kHome: return Edit(edit::kHome);
    case scan::kCtrlHome: return Edit(edit::kCtrlHome);
    case scan::kEnd: return Edit(edit::kEnd);
    case scan::kIns: return Edit(edit::kInsert);
    case scan::kCtrlPgDn: return Edit(edit::kCtrlPgDn);
    case scan::kRight: return Edit(edit::kRight);
    case scan::kLeft: return Edit(edit::kLeft);
    case scan::kUp: return Edit(edit::kUp);
    case scan::kDown: return Edit(edit::kDown);
    case scan::kDel: return Edit(edit::kDelete);
    case scan::kF11: return FunctionKey(11);
    case scan::kF12: return FunctionKey(12);
    case scan::kPgUp:
    case scan::kPgDn:
    case scan::kShiftTab:
    case scan::kCtrl2:
    case scan::kCtrlPrtSc:
    case scan::kCtrlPgUp:
    case scan::kAltHyphen:
    case scan::kAltEquals:
      return kBeep;
    default:
      break;
  }
  if (InRange(s, scan::kF1, scan::kF1 + 9)) return FunctionKey(s - scan::kF1 + 1);
  // Shift, Ctrl and Alt with F1 to F10, then with F11 and F12.
  if (InRange(s, scan::kShiftF1, scan::kAltF1 + 9)) return kBeep;
  if (InRange(s, scan::kShiftF11, scan::kAltF12)) return kBeep;
  if (InRange(s, scan::kAlt1, scan::kAlt1 + 9)) return kBeep;
  if (IsAltLetter(s)) return kBeep;
  return kIgnore;
}

}  // namespace

EditKey TranslateKey(PcKey key) {
  if (key == kCtrlBreakKey) return Edit(edit::kBreak);
  const uint8_t c = KeyCharacter(key);
  const uint8_t s = KeyScan(key);
  // The enhanced keyboard marks its separate cursor block with 224 (and a
  // few keys with 240) in the character byte; the scan code tells them.
  if (c == 0 || ((c == 224 || c == 240) && s != 0)) return TranslateExtended(s);
  if (!kNotPlainCharacter.Has(c)) return Character(c);
  if (c == 253) return kDrop;
  return TranslateControl(c);
}

EditKey TranslateInputByte(uint8_t byte) {
  if (!kNotPlainCharacter.Has(byte)) return Character(byte);
  if (byte == 0) return Character(254);
  if (byte == 253) return kDrop;
  return TranslateControl(byte);
}

}  // namespace varnhold
