// Key translation: what each PC key means to the line editor.
//
// The keyboard delivers PC keys (platform/pc_key.h); redirected standard
// input delivers bytes. Both are turned into one EditKey before the editor
// acts on them:
//
//   'a' (0x1E61)          -> character 'a'
//   Ctrl-A (0x0001)       -> character 1 (stored and shown as its glyph)
//   Esc (0x011B)          -> editing code 21 (erase the line)
//   Left (0x4B00)         -> editing code 29
//   Grey Left (0x4BE0)    -> editing code 29 (enhanced keyboard)
//   Up (0x4800)           -> editing code 30 (the editor beeps: no use)
//   Alt-X (0x2D00)        -> beep
//   F1 (0x3B00)           -> function key 1
//   Shift-F3 (0x5600)     -> beep
//   character 253         -> ignore (it can not be entered)
//   Ctrl-Break (0x0000)   -> editing code 3 (the break)
#ifndef VARNHOLD_CONSOLE_KEY_TRANSLATION_H_
#define VARNHOLD_CONSOLE_KEY_TRANSLATION_H_

#include <cstdint>

#include "platform/pc_key.h"
#include "runtime/byte_scan.h"

namespace varnhold {

// The editing codes of the line editor's key table. A control byte that is
// an editing code is the code of its own value (Ctrl-B is 2).
namespace edit {
constexpr uint8_t kWordLeft = 2;
constexpr uint8_t kBreak = 3;
constexpr uint8_t kEraseToEnd = 5;
constexpr uint8_t kWordRight = 6;
constexpr uint8_t kBell = 7;  // Ctrl-G
constexpr uint8_t kBackspace = 8;
constexpr uint8_t kTab = 9;
constexpr uint8_t kLineFeed = 10;
constexpr uint8_t kHome = 11;
constexpr uint8_t kCtrlHome = 12;  // and Ctrl-L
constexpr uint8_t kEnter = 13;
constexpr uint8_t kEnd = 14;
constexpr uint8_t kInsert = 18;
constexpr uint8_t kLabelLine = 20;
constexpr uint8_t kEraseLine = 21;
constexpr uint8_t kCtrlPgDn = 26;
constexpr uint8_t kRight = 28;
constexpr uint8_t kLeft = 29;
constexpr uint8_t kUp = 30;    // and Ctrl-^
constexpr uint8_t kDown = 31;  // and Ctrl-_
constexpr uint8_t kDelete = 127;
// kBell, kCtrlHome, kCtrlPgDn, kUp and kDown have no entry in the key table:
// the editor beeps on them and changes nothing.
}  // namespace edit

struct EditKey {
  enum class Kind : uint8_t {
    kCharacter,    // value: the byte typed into the line
    kEdit,         // value: an editing code
    kFunctionKey,  // value: 1 to 12
    kBeep,         // recognised, but of no use
    kIgnore,       // a key of no use, silently; it still ends a group
    kDrop,         // taken from the keyboard and dropped: not even a key
  };
  Kind kind = Kind::kDrop;
  uint8_t value = 0;

  friend bool operator==(const EditKey&, const EditKey&) = default;
};

// A key from the keyboard.
EditKey TranslateKey(PcKey key);

// The character bytes, typed or read from redirected standard input, that
// are no plain character as they stand: the control bytes 0 to 31 and the
// 253 that can not be entered. Every other byte is typed as itself, 127
// included (a Del key is an extended key; there is none in a file).
constexpr ByteSet kNotPlainCharacter{0, 31, 253};

// One byte of redirected standard input, seen as a typed character: byte 0
// becomes character 254, a plain byte is itself. Line ends are mapped
// before this (see LineFeedMapping).
EditKey TranslateInputByte(uint8_t byte);

// Line ends of redirected standard input: CR is Enter; LF is Enter too,
// unless it directly follows a CR (a CR LF pair is one line end). The state
// lasts across lines, since the pair may span two reads of a reply.
class LineFeedMapping {
 public:
  // The byte to translate, or -1 when the byte does nothing.
  int Map(uint8_t byte) {
    const bool follows_carriage_return = after_carriage_return_;
    after_carriage_return_ = byte == 13;
    if (byte == 10) return follows_carriage_return ? -1 : 13;
    return byte;
  }

 private:
  bool after_carriage_return_ = false;
};

}  // namespace varnhold

#endif  // VARNHOLD_CONSOLE_KEY_TRANSLATION_H_
