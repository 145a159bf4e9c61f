// KeyDecoder: turns the bytes a terminal sends into PC keys.
//
// Fed byte by byte, as they arrive; keys come out in order. Table-driven: a
// sequence is parsed into a named key and its modifiers, and a table gives
// the key's scan codes plain and with Shift, Ctrl and Alt.
//
//   "a"                  -> 0x0061      "\r"          -> 0x1C0D (Enter)
//   "\n"                 -> 0x000A      "\x7f", "\b"  -> 0x0E08 (Backspace)
//   "\x03"               -> 0x2E03 (Ctrl-C, the break)
//   "\xc3\xa9" (e acute) -> 0x0082      "\xe2\x82\xac" (euro sign) -> bell
//   "\xe0\x81\x81" (an over-long 'A')                -> bell
//   "\x1b[A", "\x1bOA"   -> 0x4800 (Up)
//   "\x1b[1;5D"          -> 0x7300 (Ctrl-Left)      "\x1bOd" (rxvt) too
//   "\x1b[15;2~"         -> 0x5800 (Shift-F5)       "\x1b[15$" (rxvt) too
//   "\x1b[[A"            -> 0x3B00 (F1, Linux console)
//   "\x1bx"              -> 0x2D00 (Alt-X)          "\x1b\x1b[A" -> Alt-Up
//   "\x1b\r"             -> 0x1C00 (Alt-Enter)      "\x1b\x7f" -> 0x0E00
//                                                   (Alt-Backspace)
//   "\x1b\xc3\xa9" (Alt with e acute)              -> 0xFE00 (unrecognised)
//   "\x1b[Z"             -> 0x0F00 (Shift-Tab)
//   "\x1b[200~" or any other complete sequence -> 0xFE00 (unrecognised)
//   "\x1b" then nothing for the escape delay   -> 0x011B (Esc)
//   "\x1b[50~" where the terminal's entry says khome=\E[50~ -> 0x4700 (Home)
//   "\x1b[1" then nothing                      -> Esc, '[', '1'
//
// ESC before any key (a control byte, a character, a sequence) is the Alt
// form of that key, never Esc: a user holding Alt must not erase the reply.
// A sequence broken by a byte that cannot continue it is taken the same way
// as one that timed out: Esc, then the bytes after it as newly typed. In a UTF-8 locale the bytes from
// 128 up are UTF-8; otherwise each is one character of the locale's set,
// as its GlyphSet maps it. A character without a code page 437 glyph, or
// whose glyph sits on a control byte (1 to 31: those bytes are editing
// keys), is dropped and a bell is owed in its place.
#ifndef VARNHOLD_PLATFORM_POSIX_KEY_DECODER_H_
#define VARNHOLD_PLATFORM_POSIX_KEY_DECODER_H_

#include <cstddef>
#include <cstdint>

#include <vector>

#include "platform/pc_key.h"
#include "platform/posix/glyphs.h"
#include "platform/posix/terminal_capabilities.h"

namespace varnhold {

class KeyDecoder {
 public:
  // How long a lone ESC waits for the rest of a sequence, when the
  // environment does not say.
  static constexpr int kDefaultEscapeDelayMs = 50;
  // The escape delay an ESCDELAY value asks for, in milliseconds: a
  // decimal number from 0 up; kDefaultEscapeDelayMs when `value` is null
  // or not such a number.
  //   "25" -> 25    "0" -> 0    "" -> 50    "fast" -> 50    "-5" -> 50
  static int EscapeDelayMs(const char* value);

  // One decoded event: a key, or a bell owed for a dropped character.
  struct Event {
    bool bell = false;
    PcKey key = 0;  // when not a bell
    friend bool operator==(const Event&, const Event&) = default;
  };

  // Keys typed faster than they are taken beyond this many are lost, as
  // on a full PC type-ahead buffer.
  static constexpr size_t kEventCapacity = 256;

  explicit KeyDecoder(const GlyphSet& glyphs) : glyphs_(glyphs) {}

  // The terminal's own key strings (from its terminfo entry), taken beside
  // the forms above: a string is its key as soon as it is complete, and a
  // partial one waits for more unless the bytes so far already are a key
  // the decoder knows. Strings that do not begin with ESC, or are longer
  // than any key, are left out.
  void SetKeyStrings(const std::vector<KeyString>& keys);
  KeyDecoder(const KeyDecoder&) = delete;
  KeyDecoder& operator=(const KeyDecoder&) = delete;

  void Feed(uint8_t byte);
  // No byte came within the escape delay: a held partial sequence is taken
  // as typed.
  void Expire();
  // A partial sequence is held; call Expire() if nothing follows in time.
  bool Pending() const { return length_ > 0; }

  // The decoded events in order. REQUIRES: HasEvent() for TakeEvent().
  bool HasEvent() const { return count_ > 0; }
  // The next event is a bell owed for a dropped character, not a key: the
  // keys before it are all there is to show until it has rung.
  bool BellNext() const { return count_ > 0 && events_[first_].bell; }
  Event TakeEvent();
  // Drops every decoded event and any partial sequence.
  void Reset();

 private:
  static constexpr size_t kSequenceCapacity = 32;

  enum class Outcome : uint8_t { kMore, kKey, kIgnore, kBell, kEscape };
  struct Match {
    Outcome outcome = Outcome::kMore;
    size_t used = 0;
    PcKey key = 0;
  };

  Match MatchBytes(const uint8_t* bytes, size_t length) const;
  Match MatchKnownSequence(const uint8_t* bytes, size_t length) const;
  Match MatchCharacter(const uint8_t* bytes, size_t length) const;
  Match MatchAltSequence(const uint8_t* bytes, size_t length) const;
  Match MatchControlSequence(const uint8_t* bytes, size_t length) const;
  void Drain();
  void Drop(size_t count);
  void Push(Event event);

  // The terminal's own string that the held bytes begin with (the longest),
  // or whether they are the start of one.
  const KeyString* TerminalKeyAt(const uint8_t* bytes, size_t length, bool& partial) const;

  GlyphSet glyphs_;
  std::vector<KeyString> terminal_keys_;
  bool skipping_ = false;  // inside an over-long sequence, until its end
  uint8_t held_[kSequenceCapacity];
  size_t length_ = 0;
  Event events_[kEventCapacity];
  size_t first_ = 0;
  size_t count_ = 0;
};

}  // namespace varnhold

#endif  // VARNHOLD_PLATFORM_POSIX_KEY_DECODER_H_
