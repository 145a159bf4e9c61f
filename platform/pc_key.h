// PC keys: what the keyboard service delivers, one 16-bit word per key in the
// layout of the PC firmware keyboard service: the scan code in the high byte,
// the character byte in the low byte.
//
//   'a'          -> 0x1E61   (a character key: character byte non-zero)
//   Enter        -> 0x1C0D
//   Left         -> 0x4B00   (an extended key: character byte 0, scan code)
//   Ctrl-Break   -> 0x0000
//
// Keys decoded from a terminal carry no real scan code for character keys;
// the decoder puts 0 there (only the character byte matters then), except
// where the scan code is what tells two keys apart (Ctrl-Enter 0x1C0A versus
// Ctrl-J 0x240A is not needed: both translate to the same editing code).
#ifndef VARNHOLD_PLATFORM_PC_KEY_H_
#define VARNHOLD_PLATFORM_PC_KEY_H_

#include <cstdint>

namespace varnhold {

using PcKey = uint16_t;

constexpr PcKey CharacterKey(uint8_t character) { return character; }
constexpr PcKey ExtendedKey(uint8_t scan) {
  return static_cast<PcKey>(scan << 8);
}
constexpr uint8_t KeyCharacter(PcKey key) { return key & 0xFF; }
constexpr uint8_t KeyScan(PcKey key) { return key >> 8; }

constexpr PcKey kCtrlBreakKey = 0x0000;

// Character keys as the firmware gives them, scan code and character byte.
constexpr PcKey kEscKey = 0x011B, kBackspaceKey = 0x0E08, kTabKey = 0x0F09,
                kEnterKey = 0x1C0D, kCtrlCKey = 0x2E03, kAltSpaceKey = 0x3920;
// Ctrl with a letter the line editor acts on: the letter key's scan code and
// the control character.
constexpr PcKey kCtrlEKey = 0x1205, kCtrlJKey = 0x240A, kCtrlRKey = 0x1312,
                kCtrlTKey = 0x1414;

// Scan codes of the extended keys (character byte 0).
namespace scan {
constexpr uint8_t kAltEsc = 0x01;
constexpr uint8_t kCtrl2 = 0x03;  // Ctrl-2 (NUL)
constexpr uint8_t kAltBackspace = 0x0E;
constexpr uint8_t kShiftTab = 0x0F;
constexpr uint8_t kAltEnter = 0x1C;
// Alt with a letter: the letter key's scan code.
constexpr uint8_t kAltQ = 0x10, kAltW = 0x11, kAltE = 0x12, kAltR = 0x13,
                  kAltT = 0x14, kAltY = 0x15, kAltU = 0x16, kAltI = 0x17,
                  kAltO = 0x18, kAltP = 0x19, kAltA = 0x1E, kAltS = 0x1F,
                  kAltD = 0x20, kAltF = 0x21, kAltG = 0x22, kAltH = 0x23,
                  kAltJ = 0x24, kAltK = 0x25, kAltL = 0x26, kAltZ = 0x2C,
                  kAltX = 0x2D, kAltC = 0x2E, kAltV = 0x2F, kAltB = 0x30,
                  kAltN = 0x31, kAltM = 0x32;
// Alt with the punctuation keys of the main block (US layout).
constexpr uint8_t kAltLeftBracket = 0x1A, kAltRightBracket = 0x1B,
                  kAltSemicolon = 0x27, kAltQuote = 0x28, kAltBackquote = 0x29,
                  kAltBackslash = 0x2B, kAltComma = 0x33, kAltPeriod = 0x34,
                  kAltSlash = 0x35;
constexpr uint8_t kAltSpace = 0x39;  // with the character byte 32
constexpr uint8_t kF1 = 0x3B;  // F1..F10: 0x3B..0x44
constexpr uint8_t kHome = 0x47, kUp = 0x48, kPgUp = 0x49, kLeft = 0x4B,
                  kRight = 0x4D, kEnd = 0x4F, kDown = 0x50, kPgDn = 0x51,
                  kIns = 0x52, kDel = 0x53;
constexpr uint8_t kShiftF1 = 0x54;  // Shift-F1..F10: 0x54..0x5D
constexpr uint8_t kCtrlF1 = 0x5E;   // Ctrl-F1..F10:  0x5E..0x67
constexpr uint8_t kAltF1 = 0x68;    // Alt-F1..F10:   0x68..0x71
constexpr uint8_t kCtrlPrtSc = 0x72, kCtrlLeft = 0x73, kCtrlRight = 0x74,
                  kCtrlEnd = 0x75, kCtrlPgDn = 0x76, kCtrlHome = 0x77;
constexpr uint8_t kAlt1 = 0x78;  // Alt-1..Alt-9, Alt-0: 0x78..0x81
constexpr uint8_t kAltHyphen = 0x82, kAltEquals = 0x83, kCtrlPgUp = 0x84;
constexpr uint8_t kF11 = 0x85, kF12 = 0x86, kShiftF11 = 0x87,
                  kShiftF12 = 0x88, kCtrlF11 = 0x89, kCtrlF12 = 0x8A,
                  kAltF11 = 0x8B, kAltF12 = 0x8C;
constexpr uint8_t kCtrlUp = 0x8D, kCtrlDown = 0x91, kCtrlIns = 0x92,
                  kCtrlDel = 0x93, kCtrlTab = 0x94;
constexpr uint8_t kAltHome = 0x97, kAltUp = 0x98, kAltPgUp = 0x99,
                  kAltLeft = 0x9B, kAltRight = 0x9D, kAltEnd = 0x9F,
                  kAltDown = 0xA0, kAltPgDn = 0xA1, kAltIns = 0xA2,
                  kAltDel = 0xA3, kAltTab = 0xA5;
// A complete terminal key sequence that stands for no PC key (a keypad key
// in application mode, a key with an unknown modifier form ...). No PC key
// has this scan code; line entry ignores it without a beep.
constexpr uint8_t kUnrecognised = 0xFE;
}  // namespace scan

}  // namespace varnhold

#endif  // VARNHOLD_PLATFORM_PC_KEY_H_
