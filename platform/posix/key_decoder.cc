#include "platform/posix/key_decoder.h"

#include <cstring>

#include "platform/posix/glyphs.h"

namespace varnhold {

namespace {

// The keys that terminals send as sequences.
enum Named : uint8_t {
  kUp,
  kDown,
  kRight,
  kLeft,
  kHome,
  kEnd,
  kIns,
  kDel,
  kPgUp,
  kPgDn,
  kF1,
  kF2,
  kF3,
  kF4,
  kF5,
  kF6,
  kF7,
  kF8,
  kF9,
  kF10,
  kF11,
  kF12,
  kBackTab,
  kNamedCount,
  kNone = 0xFF,
};

// Scan codes of each named key: plain, with Shift, with Ctrl, with Alt.
// Shift does not change the cursor keys' codes on the PC keyboard.
struct Forms {
  uint8_t plain, shift, ctrl, alt;
};
constexpr Forms kForms[kNamedCount] = {
    {0x48, 0x48, 0x8D, 0x98},                            // Up
    {0x50, 0x50, 0x91, 0xA0},                            // Down
    {0x4D, 0x4D, 0x74, 0x9D},                            // Right
    {0x4B, 0x4B, 0x73, 0x9B},                            // Left
    {0x47, 0x47, 0x77, 0x97},                            // Home
    {0x4F, 0x4F, 0x75, 0x9F},                            // End
    {0x52, 0x52, 0x92, 0xA2},                            // Ins
    {0x53, 0x53, 0x93, 0xA3},                            // Del
    {0x49, 0x49, 0x84, 0x99},                            // PgUp
    {0x51, 0x51, 0x76, 0xA1},                            // PgDn
    {0x3B, 0x54, 0x5E, 0x68}, {0x3C, 0x55, 0x5F, 0x69},  // F1, F2
    {0x3D, 0x56, 0x60, 0x6A}, {0x3E, 0x57, 0x61, 0x6B},  // F3, F4
    {0x3F, 0x58, 0x62, 0x6C}, {0x40, 0x59, 0x63, 0x6D},  // F5, F6
    {0x41, 0x5A, 0x64, 0x6E}, {0x42, 0x5B, 0x65, 0x6F},  // F7, F8
    {0x43, 0x5C, 0x66, 0x70}, {0x44, 0x5D, 0x67, 0x71},  // F9, F10
    {0x85, 0x87, 0x89, 0x8B}, {0x86, 0x88, 0x8A, 0x8C},  // F11, F12
    {0x0F, 0x0F, 0x94, 0xA5},  // Shift-Tab (Ctrl-Tab, Alt-Tab)
};

// Modifier bits, as in the xterm parameter (value - 1).
constexpr int kShift = 1, kAlt = 2, kCtrl = 4, kMeta = 8;

PcKey NamedKey(uint8_t named, int modifiers) {
  if (named == kNone) return ExtendedKey(scan::kUnrecognised);
  const Forms& forms = kForms[named];
  if (modifiers & (kAlt | kMeta)) return ExtendedKey(forms.alt);
  if (modifiers & kCtrl) return ExtendedKey(forms.ctrl);
  if (modifiers & kShift) return ExtendedKey(forms.shift);
  return ExtendedKey(forms.plain);
}

// Finals that name a key by letter: ESC [ x and ESC O x (with modifiers
// ESC [ 1 ; m x, ESC O m x).
struct LetterKey {
  char final;
  uint8_t named;
  int modifiers;
};
constexpr LetterKey kCsiLetters[] = {
    {'A', kUp, 0},
    {'B', kDown, 0},
    {'C', kRight, 0},
    {'D', kLeft, 0},
    {'H', kHome, 0},
    {'F', kEnd, 0},
    {'P', kF1, 0},
    {'Q', kF2, 0},
    {'R', kF3, 0},
    {'S', kF4, 0},
    {'Z', kBackTab, 0},
    // rxvt: Shift with the arrows.
    {'a', kUp, kShift},
    {'b', kDown, kShift},
    {'c', kRight, kShift},
    {'d', kLeft, kShift},
};
constexpr LetterKey kSs3Letters[] = {
    {'A', kUp, 0},
    {'B', kDown, 0},
    {'C', kRight, 0},
    {'D', kLeft, 0},
    {'H', kHome, 0},
    {'F', kEnd, 0},
    {'P', kF1, 0},
    {'Q', kF2, 0},
    {'R', kF3, 0},
    {'S', kF4, 0},
    // rxvt: Ctrl with the arrows.
    {'a', kUp, kCtrl},
    {'b', kDown, kCtrl},
    {'c', kRight, kCtrl},
    {'d', kLeft, kCtrl},
};

// ESC [ n ~ (and rxvt's ESC [ n ^, $, @): the key of each number. 25 to 34
// are Shift-F3 to Shift-F10 on rxvt and the Linux console.
struct NumberKey {
  uint8_t number;
  uint8_t named;
  int modifiers;
};
constexpr NumberKey kTildeNumbers[] = {
    {1, kHome, 0},     {2, kIns, 0},      {3, kDel, 0},      {4, kEnd, 0},
    {5, kPgUp, 0},     {6, kPgDn, 0},     {7, kHome, 0},     {8, kEnd, 0},
    {11, kF1, 0},      {12, kF2, 0},      {13, kF3, 0},      {14, kF4, 0},
    {15, kF5, 0},      {17, kF6, 0},      {18, kF7, 0},      {19, kF8, 0},
    {20, kF9, 0},      {21, kF10, 0},     {23, kF11, 0},     {24, kF12, 0},
    {25, kF3, kShift}, {26, kF4, kShift}, {28, kF5, kShift}, {29, kF6, kShift},
    {31, kF7, kShift}, {32, kF8, kShift}, {33, kF9, kShift}, {34, kF10, kShift},
};

template <size_t N>
const LetterKey* FindLetter(const LetterKey (&table)[N], uint8_t final) {
  for (const LetterKey& entry : table) {
    if (static_cast<uint8_t>(entry.final) == final) return &entry;
  }
  return nullptr;
}

// Alt with a printable character: the PC keyboard's Alt codes (character
// byte 0) of the key that carries it on a US layout; Alt-Space is a blank.
PcKey AltCharacter(uint8_t c) {
  static constexpr uint8_t kLetters[26] = {
      0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
      0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
      0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
  if (c >= 'a' && c <= 'z') return ExtendedKey(kLetters[c - 'a']);
  if (c >= 'A' && c <= 'Z') return ExtendedKey(kLetters[c - 'A']);
  if (c >= '1' && c <= '9')
    return ExtendedKey(static_cast<uint8_t>(scan::kAlt1 + (c - '1')));
  static constexpr struct {
    char a, b;
    uint8_t scan;
  } kOthers[] = {
      {'0', ')', 0x81},
      {'!', '!', 0x78},
      {'@', '@', 0x79},
      {'#', '#', 0x7A},
      {'$', '$', 0x7B},
      {'%', '%', 0x7C},
      {'^', '^', 0x7D},
      {'&', '&', 0x7E},
      {'*', '*', 0x7F},
      {'(', '(', 0x80},
      {'-', '_', scan::kAltHyphen},
      {'=', '+', scan::kAltEquals},
      {'[', '{', 0x1A},
      {']', '}', 0x1B},
      {';', ':', 0x27},
      {'\'', '"', 0x28},
      {'`', '~', 0x29},
      {'\\', '|', 0x2B},
      {',', '<', 0x33},
      {'.', '>', 0x34},
      {'/', '?', 0x35},
  };
  for (const auto& other : kOthers) {
    if (c == static_cast<uint8_t>(other.a) ||
        c == static_cast<uint8_t>(other.b)) {
      return ExtendedKey(other.scan);
    }
  }
  return 0x3920;  // Alt-Space
}

PcKey SingleByteKey(uint8_t c) {
  switch (c) {
    case 0:
      return ExtendedKey(scan::kCtrl2);  // Ctrl-Space / Ctrl-@ sends NUL
    case 3:
      return 0x2E03;
    case 8:
    case 127:
      return 0x0E08;
    case 9:
      return 0x0F09;
    case 13:
      return 0x1C0D;
    case 27:
      return 0x011B;
    default:
      return CharacterKey(c);
  }
}

// The parameters of a sequence: up to two numbers ("" counts as 1).
struct Parameters {
  int first = 1;
  int second = 1;
  int count = 0;
  bool private_marker = false;
};

Parameters ParseParameters(const uint8_t* bytes, size_t length) {
  Parameters p;
  int values[2] = {1, 1};
  int index = 0;
  bool have_digits = false;
  int value = 0;
  for (size_t i = 0; i < length; ++i) {
    uint8_t c = bytes[i];
    if (c >= '0' && c <= '9') {
      value = value * 10 + (c - '0');
      if (value > 9999) value = 9999;
      have_digits = true;
    } else if (c == ';') {
      if (index < 2) values[index] = have_digits ? value : 1;
      ++index;
      value = 0;
      have_digits = false;
    } else {
      p.private_marker = true;
    }
  }
  if (index < 2) values[index] = have_digits ? value : 1;
  p.first = values[0];
  p.second = values[1];
  p.count = length == 0 ? 0 : index + 1;
  return p;
}

}  // namespace

void KeyDecoder::Push(uint32_t event) {
  if (count_ == kEventCapacity) return;  // type-ahead full: the key is lost
  events_[(first_ + count_) % kEventCapacity] = event;
  ++count_;
}

bool KeyDecoder::NextIsBell() const {
  return count_ > 0 && events_[first_] == kBellEvent;
}

PcKey KeyDecoder::TakeKey() {
  uint32_t event = events_[first_];
  first_ = (first_ + 1) % kEventCapacity;
  --count_;
  return event == kBellEvent ? 0 : static_cast<PcKey>(event);
}

void KeyDecoder::Reset() {
  length_ = 0;
  count_ = 0;
  first_ = 0;
  skipping_ = false;
}

void KeyDecoder::Drop(size_t count) {
  std::memmove(held_, held_ + count, length_ - count);
  length_ -= count;
}

void KeyDecoder::Feed(uint8_t byte) {
  if (skipping_) {
    if (byte >= 0x20 && byte <= 0x3F) return;
    skipping_ = false;
    if (byte >= 0x40 && byte <= 0x7E) return;
  }
  held_[length_++] = byte;
  Drain();
  if (length_ == kSequenceCapacity) {
    // Longer than any key: the rest of it is swallowed up to its final byte.
    Push(ExtendedKey(scan::kUnrecognised));
    length_ = 0;
    skipping_ = true;
  }
}

void KeyDecoder::Drain() {
  while (length_ > 0) {
    Match match = MatchBytes(held_, length_);
    switch (match.outcome) {
      case Outcome::kMore:
        return;
      case Outcome::kKey:
        Push(match.key);
        break;
      case Outcome::kIgnore:
        Push(ExtendedKey(scan::kUnrecognised));
        break;
      case Outcome::kBell:
        Push(kBellEvent);
        break;
      case Outcome::kEscape:
        Push(SingleByteKey(27));
        match.used = 1;
        break;
    }
    Drop(match.used);
  }
}

void KeyDecoder::Expire() {
  while (length_ > 0) {
    if (held_[0] >= 0x80) {
      Push(kBellEvent);  // an unfinished UTF-8 character
      length_ = 0;
      return;
    }
    Push(SingleByteKey(held_[0]));
    Drop(1);
    Drain();
  }
}

KeyDecoder::Match KeyDecoder::MatchCharacter(const uint8_t* bytes,
                                             size_t length) const {
  uint8_t lead = bytes[0];
  if (lead < 0x80) return {Outcome::kKey, 1, SingleByteKey(lead)};
  char32_t code_point = lead;
  size_t size = 1;
  if (utf8_) {
    char32_t minimum = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
      size = 2, code_point = lead & 0x1F, minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      size = 3, code_point = lead & 0x0F, minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      size = 4, code_point = lead & 0x07, minimum = 0x10000;
    } else {
      return {Outcome::kBell, 1, 0};
    }
    for (size_t i = 1; i < size; ++i) {
      if (i == length) return {Outcome::kMore, 0, 0};
      if ((bytes[i] & 0xC0) != 0x80) return {Outcome::kBell, i, 0};
      code_point = (code_point << 6) | (bytes[i] & 0x3F);
    }
    if (code_point < minimum || code_point > 0x10FFFF) {
      return {Outcome::kBell, size, 0};
    }
  }
  std::optional<uint8_t> byte = ByteForCodePoint(code_point);
  if (!byte || *byte < 32) return {Outcome::kBell, size, 0};
  return {Outcome::kKey, size, CharacterKey(*byte)};
}

KeyDecoder::Match KeyDecoder::MatchBytes(const uint8_t* bytes,
                                         size_t length) const {
  if (bytes[0] != 0x1B) return MatchCharacter(bytes, length);
  if (length == 1) return {Outcome::kMore, 0, 0};
  uint8_t introducer = bytes[1];

  if (introducer == 0x1B) {
    // ESC ESC [ ... : Alt with a key that is a sequence itself.
    if (length == 2) return {Outcome::kMore, 0, 0};
    if (bytes[2] != '[' && bytes[2] != 'O') return {Outcome::kEscape, 1, 0};
    Match inner = MatchBytes(bytes + 1, length - 1);
    if (inner.outcome == Outcome::kMore) return inner;
    if (inner.outcome == Outcome::kKey && IsExtendedKey(inner.key)) {
      // The key's Alt form: find the named key whose plain or modified
      // form it is.
      for (const Forms& forms : kForms) {
        uint8_t s = KeyScan(inner.key);
        if (s == forms.plain || s == forms.shift || s == forms.ctrl ||
            s == forms.alt) {
          return {Outcome::kKey, inner.used + 1, ExtendedKey(forms.alt)};
        }
      }
      return {Outcome::kKey, inner.used + 1, inner.key};
    }
    if (inner.outcome == Outcome::kIgnore) {
      return {Outcome::kIgnore, inner.used + 1, 0};
    }
    return {Outcome::kEscape, 1, 0};
  }

  if (introducer != '[' && introducer != 'O') {
    if (introducer >= 0x20 && introducer <= 0x7E) {
      return {Outcome::kKey, 2, AltCharacter(introducer)};
    }
    return {Outcome::kEscape, 1, 0};
  }

  if (length == 2) return {Outcome::kMore, 0, 0};
  if (introducer == '[' && bytes[2] == '[') {
    // Linux console: ESC [ [ A to E are F1 to F5.
    if (length == 3) return {Outcome::kMore, 0, 0};
    uint8_t c = bytes[3];
    if (c >= 'A' && c <= 'E') {
      return {Outcome::kKey, 4,
              NamedKey(static_cast<uint8_t>(kF1 + (c - 'A')), 0)};
    }
    if (c >= 0x40 && c <= 0x7E) return {Outcome::kIgnore, 4, 0};
    return {Outcome::kEscape, 1, 0};
  }

  // Parameter bytes, intermediate bytes, one final byte. rxvt ends some keys
  // with '$' (an intermediate byte elsewhere) straight after the numbers.
  size_t i = 2;
  bool intermediate = false;
  for (; i < length; ++i) {
    uint8_t c = bytes[i];
    if (c >= 0x30 && c <= 0x3F && !intermediate) continue;
    if (c == '$' && !intermediate && introducer == '[') break;
    if (c >= 0x20 && c <= 0x2F) {
      intermediate = true;
      continue;
    }
    if (c >= 0x40 && c <= 0x7E) break;
    return {Outcome::kEscape, 1, 0};
  }
  if (i == length) return {Outcome::kMore, 0, 0};
  size_t used = i + 1;
  uint8_t final = bytes[i];
  if (intermediate) return {Outcome::kIgnore, used, 0};
  Parameters p = ParseParameters(bytes + 2, i - 2);
  if (p.private_marker || p.count > 2) return {Outcome::kIgnore, used, 0};
  int modifiers = p.count == 2 ? p.second - 1 : 0;
  if (modifiers < 0) modifiers = 0;

  if (introducer == 'O') {
    // ESC O m P (old xterm) carries the modifier as its only number.
    if (p.count == 1) modifiers = p.first - 1;
    const LetterKey* letter = FindLetter(kSs3Letters, final);
    if (letter == nullptr) return {Outcome::kIgnore, used, 0};
    return {Outcome::kKey, used,
            NamedKey(letter->named, modifiers | letter->modifiers)};
  }

  if (final == '~' || final == '^' || final == '$' || final == '@') {
    if (final == '^') modifiers |= kCtrl;
    if (final == '$') modifiers |= kShift;
    if (final == '@') modifiers |= kCtrl | kShift;
    for (const NumberKey& entry : kTildeNumbers) {
      if (entry.number == p.first) {
        return {Outcome::kKey, used,
                NamedKey(entry.named, modifiers | entry.modifiers)};
      }
    }
    return {Outcome::kIgnore, used, 0};
  }
  const LetterKey* letter = FindLetter(kCsiLetters, final);
  if (letter == nullptr) return {Outcome::kIgnore, used, 0};
  if (p.count == 1 && p.first != 1) return {Outcome::kIgnore, used, 0};
  return {Outcome::kKey, used,
          NamedKey(letter->named, modifiers | letter->modifiers)};
}

}  // namespace varnhold
