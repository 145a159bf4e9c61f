#include "platform/posix/key_decoder.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <optional>

#include "platform/posix/glyphs.h"

namespace varnhold {

namespace {

// The keys that terminals send as sequences.
enum class Named : uint8_t {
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
  kF1,  // F1 to F12 in order
  kF12 = kF1 + 11,
  kBackTab,
  kCount,
};

constexpr Named FunctionKey(int number) {
  return static_cast<Named>(static_cast<int>(Named::kF1) + number - 1);
}

// Scan codes of each named key: plain, with Shift, with Ctrl, with Alt.
// Shift does not change the cursor keys' codes on the PC keyboard.
struct Forms {
  uint8_t plain, shift, ctrl, alt;
};

constexpr Forms FunctionKeyForms(int number) {  // F1 to F10
  const int n = number - 1;
  return {static_cast<uint8_t>(scan::kF1 + n), static_cast<uint8_t>(scan::kShiftF1 + n),
          static_cast<uint8_t>(scan::kCtrlF1 + n), static_cast<uint8_t>(scan::kAltF1 + n)};
}

constexpr Forms kForms[static_cast<size_t>(Named::kCount)] = {
    {scan::kUp, scan::kUp, scan::kCtrlUp, scan::kAltUp},
    {scan::kDown, scan::kDown, scan::kCtrlDown, scan::kAltDown},
    {scan::kRight, scan::kRight, scan::kCtrlRight, scan::kAltRight},
    {scan::kLeft, scan::kLeft, scan::kCtrlLeft, scan::kAltLeft},
    {scan::kHome, scan::kHome, scan::kCtrlHome, scan::kAltHome},
    {scan::kEnd, scan::kEnd, scan::kCtrlEnd, scan::kAltEnd},
    {scan::kIns, scan::kIns, scan::kCtrlIns, scan::kAltIns},
    {scan::kDel, scan::kDel, scan::kCtrlDel, scan::kAltDel},
    {scan::kPgUp, scan::kPgUp, scan::kCtrlPgUp, scan::kAltPgUp},
    {scan::kPgDn, scan::kPgDn, scan::kCtrlPgDn, scan::kAltPgDn},
    FunctionKeyForms(1),
    FunctionKeyForms(2),
    FunctionKeyForms(3),
    FunctionKeyForms(4),
    FunctionKeyForms(5),
    FunctionKeyForms(6),
    FunctionKeyForms(7),
    FunctionKeyForms(8),
    FunctionKeyForms(9),
    FunctionKeyForms(10),
    {scan::kF11, scan::kShiftF11, scan::kCtrlF11, scan::kAltF11},
    {scan::kF12, scan::kShiftF12, scan::kCtrlF12, scan::kAltF12},
    {scan::kShiftTab, scan::kShiftTab, scan::kCtrlTab, scan::kAltTab},
};

// Modifier bits, as in the xterm parameter (value - 1).
constexpr int kShift = 1, kAlt = 2, kCtrl = 4, kMeta = 8;

PcKey NamedKey(Named named, int modifiers) {
  const Forms& forms = kForms[static_cast<size_t>(named)];
  if (modifiers & (kAlt | kMeta)) return ExtendedKey(forms.alt);
  if (modifiers & kCtrl) return ExtendedKey(forms.ctrl);
  if (modifiers & kShift) return ExtendedKey(forms.shift);
  return ExtendedKey(forms.plain);
}

// Finals that name a key by letter: ESC [ x and ESC O x (with modifiers
// ESC [ 1 ; m x, ESC O m x). Most letters mean the same after either
// introducer; rxvt sends Shift with the arrows after '[' and Ctrl after 'O'.
constexpr uint8_t kEitherIntroducer = 0;
struct LetterKey {
  uint8_t introducer;  // '[', 'O', or either
  char final;
  Named named;
  int modifiers;
};
constexpr LetterKey kLetterFinals[] = {
    {kEitherIntroducer, 'A', Named::kUp, 0},
    {kEitherIntroducer, 'B', Named::kDown, 0},
    {kEitherIntroducer, 'C', Named::kRight, 0},
    {kEitherIntroducer, 'D', Named::kLeft, 0},
    {kEitherIntroducer, 'H', Named::kHome, 0},
    {kEitherIntroducer, 'F', Named::kEnd, 0},
    {kEitherIntroducer, 'P', FunctionKey(1), 0},
    {kEitherIntroducer, 'Q', FunctionKey(2), 0},
    {kEitherIntroducer, 'R', FunctionKey(3), 0},
    {kEitherIntroducer, 'S', FunctionKey(4), 0},
    {'[', 'Z', Named::kBackTab, 0},
    {'[', 'a', Named::kUp, kShift},
    {'[', 'b', Named::kDown, kShift},
    {'[', 'c', Named::kRight, kShift},
    {'[', 'd', Named::kLeft, kShift},
    {'O', 'a', Named::kUp, kCtrl},
    {'O', 'b', Named::kDown, kCtrl},
    {'O', 'c', Named::kRight, kCtrl},
    {'O', 'd', Named::kLeft, kCtrl},
};

const LetterKey* FindLetter(uint8_t introducer, uint8_t final) {
  for (const LetterKey& entry : kLetterFinals) {
    if (static_cast<uint8_t>(entry.final) == final &&
        (entry.introducer == kEitherIntroducer || entry.introducer == introducer)) {
      return &entry;
    }
  }
  return nullptr;
}

// ESC [ n ~ (and rxvt's ESC [ n ^, $, @): the key of each number. 25 to 34
// are Shift-F3 to Shift-F10 on rxvt and the Linux console.
struct NumberKey {
  uint8_t number;
  Named named;
  int modifiers;
};
constexpr NumberKey kTildeNumbers[] = {
    {1, Named::kHome, 0},         {2, Named::kIns, 0},          {3, Named::kDel, 0},
    {4, Named::kEnd, 0},          {5, Named::kPgUp, 0},         {6, Named::kPgDn, 0},
    {7, Named::kHome, 0},         {8, Named::kEnd, 0},          {11, FunctionKey(1), 0},
    {12, FunctionKey(2), 0},      {13, FunctionKey(3), 0},      {14, FunctionKey(4), 0},
    {15, FunctionKey(5), 0},      {17, FunctionKey(6), 0},      {18, FunctionKey(7), 0},
    {19, FunctionKey(8), 0},      {20, FunctionKey(9), 0},      {21, FunctionKey(10), 0},
    {23, FunctionKey(11), 0},     {24, FunctionKey(12), 0},     {25, FunctionKey(3), kShift},
    {26, FunctionKey(4), kShift}, {28, FunctionKey(5), kShift}, {29, FunctionKey(6), kShift},
    {31, FunctionKey(7), kShift}, {32, FunctionKey(8), kShift}, {33, FunctionKey(9), kShift},
    {34, FunctionKey(10), kShift},
};

// Alt with a printable character: the PC keyboard's Alt codes (character
// byte 0) of the key that carries it on a US layout; Alt-Space is a blank.
PcKey AltCharacter(uint8_t c) {
  static constexpr uint8_t kAltLetters[26] = {
      scan::kAltA, scan::kAltB, scan::kAltC, scan::kAltD, scan::kAltE, scan::kAltF, scan::kAltG,
      scan::kAltH, scan::kAltI, scan::kAltJ, scan::kAltK, scan::kAltL, scan::kAltM, scan::kAltN,
      scan::kAltO, scan::kAltP, scan::kAltQ, scan::kAltR, scan::kAltS, scan::kAltT, scan::kAltU,
      scan::kAltV, scan::kAltW, scan::kAltX, scan::kAltY, scan::kAltZ};
  if (c >= 'a' && c <= 'z') return ExtendedKey(kAltLetters[c - 'a']);
  if (c >= 'A' && c <= 'Z') return ExtendedKey(kAltLetters[c - 'A']);
  // The digit row, unshifted and shifted: Alt-1 to Alt-9, then Alt-0.
  static constexpr char kDigitRow[2][11] = {"1234567890", "!@#$%^&*()"};
  for (const char* row : kDigitRow) {
    for (int i = 0; i < 10; ++i) {
      if (c == static_cast<uint8_t>(row[i])) {
        return ExtendedKey(static_cast<uint8_t>(scan::kAlt1 + i));
      }
    }
  }
  static constexpr struct {
    char a, b;
    uint8_t scan;
  } kOthers[] = {
      {'-', '_', scan::kAltHyphen},      {'=', '+', scan::kAltEquals},
      {'[', '{', scan::kAltLeftBracket}, {']', '}', scan::kAltRightBracket},
      {';', ':', scan::kAltSemicolon},   {'\'', '"', scan::kAltQuote},
      {'`', '~', scan::kAltBackquote},   {'\\', '|', scan::kAltBackslash},
      {',', '<', scan::kAltComma},       {'.', '>', scan::kAltPeriod},
      {'/', '?', scan::kAltSlash},
  };
  for (const auto& other : kOthers) {
    if (c == static_cast<uint8_t>(other.a) || c == static_cast<uint8_t>(other.b)) {
      return ExtendedKey(other.scan);
    }
  }
  return kAltSpaceKey;
}

// Alt with a control key: ESC before a control byte. Enter, Backspace and
// Tab have Alt forms on the PC keyboard; the Ctrl letters with Alt give no
// key there, so they are keys the editor ignores.
PcKey AltControl(uint8_t c) {
  switch (c) {
    case '\r':
      return ExtendedKey(scan::kAltEnter);
    case '\b':
    case 0x7F:
      return ExtendedKey(scan::kAltBackspace);
    case '\t':
      return ExtendedKey(scan::kAltTab);
    case 0x1B:
      return ExtendedKey(scan::kAltEsc);
    default:
      return ExtendedKey(scan::kUnrecognised);
  }
}

bool IsControlByte(uint8_t c) { return c < 0x20 || c == 0x7F; }

PcKey SingleByteKey(uint8_t c) {
  switch (c) {
    case 0:
      return ExtendedKey(scan::kCtrl2);  // Ctrl-Space / Ctrl-@ sends NUL
    case 3:
      return kCtrlCKey;
    case 8:
    case 127:
      return kBackspaceKey;
    case 9:
      return kTabKey;
    case 13:
      return kEnterKey;
    case 27:
      return kEscKey;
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

// The key that a complete ESC [ or ESC O sequence names; none for one that
// names no key.
std::optional<PcKey> SequenceKey(uint8_t introducer, const Parameters& p, uint8_t final) {
  if (p.private_marker || p.count > 2) return std::nullopt;
  int modifiers = p.count == 2 ? std::max(p.second - 1, 0) : 0;
  if (introducer == 'O' && p.count == 1) {
    modifiers = std::max(p.first - 1, 0);  // ESC O m P (old xterm): the modifier alone
  } else if (introducer == '[' && (final == '~' || final == '^' || final == '$' || final == '@')) {
    if (final == '^') modifiers |= kCtrl;
    if (final == '$') modifiers |= kShift;
    if (final == '@') modifiers |= kCtrl | kShift;
    for (const NumberKey& entry : kTildeNumbers) {
      if (entry.number == p.first) return NamedKey(entry.named, modifiers | entry.modifiers);
    }
    return std::nullopt;
  } else if (p.count == 1 && p.first != 1) {
    return std::nullopt;  // ESC [ n A: not a key
  }
  const LetterKey* letter = FindLetter(introducer, final);
  if (letter == nullptr) return std::nullopt;
  return NamedKey(letter->named, modifiers | letter->modifiers);
}

}  // namespace

int KeyDecoder::EscapeDelayMs(const char* value) {
  if (value == nullptr) return kDefaultEscapeDelayMs;
  const char* end = value + std::strlen(value);
  int delay = 0;
  auto [stop, error] = std::from_chars(value, end, delay);
  if (error != std::errc() || stop != end || value == end || delay < 0) {
    return kDefaultEscapeDelayMs;
  }
  return delay;
}

void KeyDecoder::Push(Event event) {
  if (count_ == kEventCapacity) return;  // type-ahead full: the key is lost
  events_[(first_ + count_) % kEventCapacity] = event;
  ++count_;
}

KeyDecoder::Event KeyDecoder::TakeEvent() {
  Event event = events_[first_];
  first_ = (first_ + 1) % kEventCapacity;
  --count_;
  return event;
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
    Push({.key = ExtendedKey(scan::kUnrecognised)});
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
        Push({.key = match.key});
        break;
      case Outcome::kIgnore:
        Push({.key = ExtendedKey(scan::kUnrecognised)});
        break;
      case Outcome::kBell:
        Push({.bell = true});
        break;
      case Outcome::kEscape:
        Push({.key = kEscKey});
        match.used = 1;
        break;
    }
    Drop(match.used);
  }
}

void KeyDecoder::Expire() {
  while (length_ > 0) {
    if (held_[0] >= 0x80) {
      Push({.bell = true});  // an unfinished character
      length_ = 0;
      return;
    }
    if (length_ >= 2 && held_[0] == 0x1B && held_[1] == 0x1B) {
      // ESC ESC waited for an Alt-prefixed sequence that did not come.
      Push({.key = AltControl(0x1B)});
      Drop(2);
    } else {
      Push({.key = SingleByteKey(held_[0])});
      Drop(1);
    }
    Drain();
  }
}

KeyDecoder::Match KeyDecoder::MatchCharacter(const uint8_t* bytes, size_t length) const {
  uint8_t lead = bytes[0];
  if (lead < 0x80) return {Outcome::kKey, 1, SingleByteKey(lead)};
  if (!glyphs_.IsUtf8()) {
    std::optional<uint8_t> cell = glyphs_.TypedByte(lead);
    if (!cell) return {Outcome::kBell, 1, 0};
    return {Outcome::kKey, 1, CharacterKey(*cell)};
  }
  char32_t code_point = 0;
  size_t size = 1;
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
  // An over-long form or a code point past Unicode is refused, not read.
  if (code_point < minimum || code_point > 0x10FFFF) return {Outcome::kBell, size, 0};
  std::optional<uint8_t> byte = ByteForCodePoint(code_point);
  if (!byte || *byte < 32) return {Outcome::kBell, size, 0};
  return {Outcome::kKey, size, CharacterKey(*byte)};
}

void KeyDecoder::SetKeyStrings(const std::vector<KeyString>& keys) {
  terminal_keys_.clear();
  for (const KeyString& key : keys) {
    if (key.bytes.size() >= 2 && key.bytes.size() < kSequenceCapacity && key.bytes[0] == '\x1b') {
      terminal_keys_.push_back(key);
    }
  }
}

const KeyString* KeyDecoder::TerminalKeyAt(const uint8_t* bytes, size_t length,
                                           bool& partial) const {
  const KeyString* found = nullptr;
  partial = false;
  for (const KeyString& key : terminal_keys_) {
    const size_t size = key.bytes.size();
    if (length >= size) {
      if (std::memcmp(bytes, key.bytes.data(), size) == 0 &&
          (found == nullptr || size > found->bytes.size())) {
        found = &key;
      }
    } else if (std::memcmp(bytes, key.bytes.data(), length) == 0) {
      partial = true;
    }
  }
  return found;
}

KeyDecoder::Match KeyDecoder::MatchBytes(const uint8_t* bytes, size_t length) const {
  if (bytes[0] != 0x1B) return MatchCharacter(bytes, length);
  if (!terminal_keys_.empty()) {
    bool partial = false;
    if (const KeyString* key = TerminalKeyAt(bytes, length, partial)) {
      return {Outcome::kKey, key->bytes.size(), key->key};
    }
    if (partial) {
      const Match known = MatchKnownSequence(bytes, length);
      return known.outcome == Outcome::kKey ? known : Match{Outcome::kMore, 0, 0};
    }
  }
  return MatchKnownSequence(bytes, length);
}

// ESC and what follows it, as the forms known by heart read it.
KeyDecoder::Match KeyDecoder::MatchKnownSequence(const uint8_t* bytes, size_t length) const {
  if (length == 1) return {Outcome::kMore, 0, 0};
  const uint8_t introducer = bytes[1];
  if (introducer == 0x1B) return MatchAltSequence(bytes, length);
  if (introducer == '[' || introducer == 'O') return MatchControlSequence(bytes, length);
  if (IsControlByte(introducer)) return {Outcome::kKey, 2, AltControl(introducer)};
  if (introducer < 0x80) return {Outcome::kKey, 2, AltCharacter(introducer)};
  // Alt with a character beyond ASCII: no PC key has that form, so it is a
  // key the editor ignores, once the whole character is there.
  const Match character = MatchCharacter(bytes + 1, length - 1);
  if (character.outcome == Outcome::kMore) return character;
  return {Outcome::kIgnore, character.used + 1, 0};
}

// ESC ESC [ ... : Alt with a key that is a sequence itself; ESC ESC before
// anything else is Alt-Esc.
KeyDecoder::Match KeyDecoder::MatchAltSequence(const uint8_t* bytes, size_t length) const {
  if (length == 2) return {Outcome::kMore, 0, 0};
  if (bytes[2] != '[' && bytes[2] != 'O') return {Outcome::kKey, 2, AltControl(0x1B)};
  Match inner = MatchControlSequence(bytes + 1, length - 1);
  switch (inner.outcome) {
    case Outcome::kMore:
      return inner;
    case Outcome::kIgnore:
      return {Outcome::kIgnore, inner.used + 1, 0};
    case Outcome::kKey:
      // The key's Alt form: the named key whose plain or modified form it is.
      for (const Forms& forms : kForms) {
        const uint8_t s = KeyScan(inner.key);
        if (s == forms.plain || s == forms.shift || s == forms.ctrl || s == forms.alt) {
          return {Outcome::kKey, inner.used + 1, ExtendedKey(forms.alt)};
        }
      }
      return {Outcome::kKey, inner.used + 1, inner.key};
    case Outcome::kBell:
    case Outcome::kEscape:
      break;
  }
  return {Outcome::kEscape, 1, 0};
}

// ESC [ or ESC O, parameter bytes, intermediate bytes, one final byte.
KeyDecoder::Match KeyDecoder::MatchControlSequence(const uint8_t* bytes, size_t length) const {
  if (length == 2) return {Outcome::kMore, 0, 0};
  const uint8_t introducer = bytes[1];
  if (introducer == '[' && bytes[2] == '[') {
    // Linux console: ESC [ [ A to E are F1 to F5.
    if (length == 3) return {Outcome::kMore, 0, 0};
    const uint8_t c = bytes[3];
    if (c >= 'A' && c <= 'E') return {Outcome::kKey, 4, NamedKey(FunctionKey(1 + (c - 'A')), 0)};
    if (c >= 0x40 && c <= 0x7E) return {Outcome::kIgnore, 4, 0};
    return {Outcome::kEscape, 1, 0};
  }

  // rxvt ends some keys with '$' (an intermediate byte elsewhere) straight
  // after the numbers.
  size_t i = 2;
  bool intermediate = false;
  for (; i < length; ++i) {
    const uint8_t c = bytes[i];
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
  const size_t used = i + 1;
  if (intermediate) return {Outcome::kIgnore, used, 0};
  std::optional<PcKey> key = SequenceKey(introducer, ParseParameters(bytes + 2, i - 2), bytes[i]);
  if (!key) return {Outcome::kIgnore, used, 0};
  return {Outcome::kKey, used, *key};
}

}  // namespace varnhold
