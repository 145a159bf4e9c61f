#include "console/line_entry.h"

#include <algorithm>
#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

#include "text/text_value.h"
#include "runtime/error.h"

namespace varnhold {

namespace {

// The texts of F1 to F12. A key with a text would type it into the line;
// this program assigns none, so every function key does nothing.
const TextConstant kFunctionKeyTexts[LineEntry::kFunctionKeyCount] = {
    "", "", "", "", "", "", "", "", "", "", "", ""};

constexpr uint8_t kBlanks[8] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};

// Codes that switch insert mode off before they act.
bool IsGroupA(uint8_t code) {
  switch (code) {
    case edit::kWordLeft: case edit::kBreak: case edit::kEraseToEnd:
    case edit::kWordRight: case edit::kLineFeed: case edit::kHome:
    case edit::kEnter: case edit::kEnd: case edit::kEraseLine:
    case edit::kRight: case edit::kLeft:
      return true;
    default:
      return false;
  }
}

// Word moves stop at digits and the letters A to Z and a to z only.
bool IsWordByte(uint8_t c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') ||
         (c >= 'a' && c <= 'z');
}

}  // namespace

LineEntry::LineEntry(Console& console, Platform& platform, const RunState& run)
    : console_(console),
      platform_(platform),
      run_(run),
      echo_(!(run.input_redirected && run.output_redirected)) {}

void LineEntry::ReadLine() {
  StartLine();
  // With nothing shown, a reply read ahead whole goes in at once.
  if (!echo_) {
    size_t taken = 0;
    if (TakeWholeLine(platform_.StandardInputAtHand(), taken)) {
      platform_.TakeStandardInput(taken);
      FinishLine();
      return;
    }
  }
  while (!done_) {
    if (run_.input_redirected) {
      const std::span<const uint8_t> at_hand = platform_.StandardInputAtHand();
      if (!at_hand.empty()) {
        FeedBytesAtHand(at_hand);
        continue;
      }
      ShowCursor();
      const StandardInputRead read = platform_.ReadStandardInput();
      HideCursor();
      if (read.status != StandardInputRead::Status::kByte) {
        RaiseStandardInputFailure(read);
      }
      FeedInputByte(read.byte);
    } else {
      if (!platform_.KeyWaiting()) NoKeyWaiting();
      ShowCursor();
      const PcKey key = platform_.ReadKey();
      HideCursor();
      FeedKey(key);
    }
  }
  FinishLine();
}

// The bytes read ahead go in as ReadStandardInput would give them, cursor
// shown and hidden around each, but without a platform call per byte. Each
// byte is taken before it acts, even when it raises (the break).
void LineEntry::FeedBytesAtHand(std::span<const uint8_t> bytes) {
  struct Taken {
    Platform& platform;
    size_t count = 0;
    ~Taken() { platform.TakeStandardInput(count); }
  } taken{platform_};
  while (!done_ && taken.count < bytes.size()) {
    if (!echo_ && TakeWholeLine(bytes, taken.count)) break;
    if (!echo_) {
      // With nothing shown there is no cursor to show or hide, and a byte
      // that translates to a character only joins the pending group, as Act
      // would put it; a run of them goes in without the translation calls.
      while (taken.count < bytes.size()) {
        const uint8_t byte = bytes[taken.count];
        if (byte < 32 || byte == 253) break;
        ++taken.count;
        line_feeds_.Map(byte);  // not a carriage return: clears the mapping's memory
        if (pending_count_ == kGroupSize) PutPending();
        pending_[pending_count_++] = byte;
      }
      if (taken.count == bytes.size()) break;
    }
    ShowCursor();
    const uint8_t byte = bytes[taken.count++];
    HideCursor();
    FeedInputByte(byte);
  }
}

#if defined(__SSE2__)
// Bit i set when byte i of `block` is no plain character: below 32, or the
// dropped 253.
static uint32_t CharacterStops(__m128i block) {
  const __m128i below_32 = _mm_cmpeq_epi8(_mm_min_epu8(block, _mm_set1_epi8(31)), block);
  const __m128i dropped = _mm_cmpeq_epi8(block, _mm_set1_epi8(static_cast<char>(253)));
  return static_cast<uint32_t>(_mm_movemask_epi8(_mm_or_si128(below_32, dropped)));
}
#endif

// The first byte from `from` on that is not a plain character (below 32, or
// the dropped 253), or the end. Replies are short, but read ahead there is
// mostly more input after them: sixteen bytes are looked at together while
// sixteen are left.
static size_t CharacterRunEnd(std::span<const uint8_t> bytes, size_t from) {
  size_t i = from;
#if defined(__SSE2__)
  for (; i + 16 <= bytes.size(); i += 16) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes.data() + i));
    if (const uint32_t stops = CharacterStops(block)) {
      return i + static_cast<size_t>(std::countr_zero(stops));
    }
  }
#endif
  while (i < bytes.size() && bytes[i] >= 32 && bytes[i] != 253) ++i;
  return i;
}

// With nothing shown, a fresh line whose characters are all at hand up to
// an Enter (CR, or LF) goes in whole: what the groups of sixteen would put
// in one by one, overwriting from the start, when they stay within the 255
// bytes; then Enter, with nothing pending, only ends the line at its end.
// Gives false, taking nothing, for anything else (an empty line included:
// its line feed may be the second byte of a CR LF).
bool LineEntry::TakeWholeLine(std::span<const uint8_t> bytes, size_t& taken) {
  if (length_ != 0 || pending_count_ != 0 || insert_) return false;
  return PutWholeLine(bytes, taken);
}

// TakeWholeLine once the line is known to be fresh: the reply, Enter
// included, from bytes[taken] on, as the whole line, done.
//
// Most replies end within the first sixteen bytes at hand: then the one
// block looked at is the reply, and it goes into the line whole, the bytes
// after the reply landing past the line's end.
[[gnu::always_inline]] inline bool LineEntry::PutWholeLine(std::span<const uint8_t> bytes,
                                                           size_t& taken) {
  const uint8_t* const from = bytes.data() + taken;
  const size_t left = bytes.size() - taken;
  size_t count;
#if defined(__SSE2__)
  static_assert(sizeof line_ >= 16);
  __m128i block = _mm_setzero_si128();
  uint32_t stops = 0;
  if (left >= 16) {
    block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
    stops = CharacterStops(block);
  }
  if (stops != 0) {
    count = static_cast<size_t>(std::countr_zero(stops));
  } else
#endif
  {
    count = CharacterRunEnd(bytes, taken) - taken;
  }
  if (count == 0 || count > kLineCapacity || count == left ||
      (from[count] != 13 && from[count] != 10)) {
    return false;
  }
#if defined(__SSE2__)
  if (stops != 0) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(line_), block);
  } else
#endif
  {
    std::memcpy(line_, from, count);
  }
  length_ = count;
  line_[length_] = 0;
  cursor_ = length_;
  // After a character a line feed is an Enter as well; the mapping keeps
  // only whether the Enter was a carriage return.
  line_feeds_.Map(from[count]);
  done_ = true;
  taken += count + 1;
  return true;
}

bool LineEntry::ReadWholeLineAtHand() {
  if (echo_) return false;
  const std::span<const uint8_t> bytes = platform_.StandardInputAtHand();
  size_t taken = 0;
  // A fresh line, as StartLine makes it, with the reply in it: with nothing
  // shown the start needs no position.
  if (!PutWholeLine(bytes, taken)) return false;
  insert_ = false;
  pending_count_ = 0;
  platform_.TakeStandardInput(taken);
  // FinishLine's echo (both handles are redirected, and there is no cursor
  // to hide) and the line end: the reply holds only plain characters. It
  // is copied from the bytes read, the same as the line's: the line was
  // only just written, and a read of it across that write and the zero
  // byte's would wait for both to reach the cache.
  console_.PutBytes(bytes.first(length_), ItemEnd::kEndLine);
  return true;
}

void LineEntry::StartLine() {
  length_ = 0;
  line_[0] = 0;
  cursor_ = 0;
  insert_ = false;
  done_ = false;
  pending_count_ = 0;
  if (!echo_) return;
  if (console_.Column() > console_.ScreenWidth()) console_.ScreenNewLine();
  start_row_ = console_.Row();
  start_column_ = console_.Column();
}

void LineEntry::FeedKey(PcKey key) { Act(TranslateKey(key)); }

void LineEntry::FeedInputByte(uint8_t byte) {
  const int mapped = line_feeds_.Map(byte);
  if (mapped < 0) return;
  Act(TranslateInputByte(static_cast<uint8_t>(mapped)));
}

void LineEntry::FinishLine() {
  HideCursor();
  if (run_.output_redirected) console_.WriteDirect(Line());
}

// --- keys ------------------------------------------------------------------

void LineEntry::Act(EditKey key) {
  switch (key.kind) {
    case EditKey::Kind::kCharacter:
      if (pending_count_ == kGroupSize) PutPending();
      pending_[pending_count_++] = key.value;
      return;
    case EditKey::Kind::kDrop:
      return;
    case EditKey::Kind::kIgnore:
      // A key all the same: the characters typed before it go in first.
      PutPending();
      return;
    case EditKey::Kind::kFunctionKey:
      PutPending();
      // A key text is typed as characters (a byte 0 in it is no Ctrl-Break).
      for (uint8_t c : kFunctionKeyTexts[key.value - 1].Bytes()) {
        Act(TranslateInputByte(c));
      }
      return;
    case EditKey::Kind::kBeep:
      PutPending();
      Beep();
      return;
    case EditKey::Kind::kEdit:
      PutPending();
      ActOnEditingCode(key.value);
      return;
  }
}

void LineEntry::ActOnEditingCode(uint8_t code) {
  if (IsGroupA(code)) insert_ = false;
  switch (code) {
    case edit::kWordLeft:
      MoveCursor(WordLeft());
      break;
    case edit::kBreak:
      MoveCursor(length_);
      platform_.DiscardTypeAhead();
      BreakEnd();  // does not return
    case edit::kEraseToEnd:
      Erase(cursor_, length_);
      break;
    case edit::kWordRight:
      MoveCursor(WordRight());
      break;
    case edit::kLineFeed:
      break;
    case edit::kHome:
      MoveCursor(0);
      break;
    case edit::kEnter:
      MoveCursor(length_);
      done_ = true;
      break;
    case edit::kEnd:
      MoveCursor(length_);
      break;
    case edit::kEraseLine:
      Erase(0, length_);
      break;
    case edit::kRight:
      if (cursor_ < length_) {
        MoveCursor(cursor_ + 1);
      } else {
        // A typed blank: it starts a group of pending characters like any
        // other, so a blank and the characters typed after it are refused
        // together at the 255-byte limit.
        Act(EditKey{EditKey::Kind::kCharacter, ' '});
      }
      break;
    case edit::kLeft:
      if (cursor_ > 0) MoveCursor(cursor_ - 1);
      break;
    case edit::kBackspace:
      if (cursor_ > 0) {
        Erase(cursor_ - 1, cursor_);
      } else if (length_ > 0) {
        Erase(0, 1);
      }
      break;
    case edit::kTab:
      PutGroup(kBlanks, 8 - cursor_ % 8);
      break;
    case edit::kInsert:
      insert_ = !insert_;
      break;
    case edit::kLabelLine:
      ToggleLabelLine();
      break;
    case edit::kDelete:
      if (cursor_ < length_) Erase(cursor_, cursor_ + 1);
      break;
    default:
      Beep();
      break;
  }
}

void LineEntry::Beep() {
  constexpr uint8_t kBell[] = {7};
  console_.WriteDirect(kBell);
}

// --- the line --------------------------------------------------------------

void LineEntry::PutPending() {
  if (pending_count_ == 0) return;
  const size_t count = pending_count_;
  pending_count_ = 0;
  PutGroup(pending_, count);
}

void LineEntry::PutGroup(const uint8_t* bytes, size_t count) {
  const size_t new_length =
      insert_ ? length_ + count : std::max(length_, cursor_ + count);
  if (new_length > kLineCapacity) {
    Beep();
    return;
  }
  const size_t old_length = length_;
  const size_t first = cursor_;
  if (insert_) {
    std::memmove(line_ + cursor_ + count, line_ + cursor_, length_ - cursor_);
  }
  std::memcpy(line_ + cursor_, bytes, count);
  length_ = new_length;
  line_[length_] = 0;
  cursor_ += count;
  Refresh(first, old_length);
}

// Removes the bytes from..to-1; the cursor stands where they began.
void LineEntry::Erase(size_t from, size_t to) {
  if (to <= from) {
    MoveCursor(from);
    return;
  }
  const size_t old_length = length_;
  std::memmove(line_ + from, line_ + to, length_ - to);
  length_ -= to - from;
  line_[length_] = 0;
  cursor_ = from;
  Refresh(from, old_length);
}

void LineEntry::MoveCursor(size_t index) {
  cursor_ = index;
  PlaceCursor(index);
}

size_t LineEntry::WordLeft() const {
  size_t i = cursor_;
  while (i > 0 && !IsWordByte(line_[i - 1])) --i;
  while (i > 0 && IsWordByte(line_[i - 1])) --i;
  return i;
}

size_t LineEntry::WordRight() const {
  size_t i = cursor_;
  while (i < length_ && IsWordByte(line_[i])) ++i;
  while (i < length_ && !IsWordByte(line_[i])) ++i;
  return i;
}

// --- the screen ------------------------------------------------------------
//
// Byte i of the reply stands in the cell i places after the starting cell,
// counting across rows. The starting row moves up with every scroll, so the
// mapping stays right as the reply pushes the window up.

int LineEntry::RowOf(size_t index) const {
  const size_t offset = static_cast<size_t>(start_column_ - 1) + index;
  return start_row_ + static_cast<int>(offset / console_.ScreenWidth());
}

int LineEntry::ColumnOf(size_t index) const {
  const size_t offset = static_cast<size_t>(start_column_ - 1) + index;
  return static_cast<int>(offset % console_.ScreenWidth()) + 1;
}

void LineEntry::ScrollUntilShown(int row) {
  while (row > console_.WindowBottom()) {
    console_.SetPosition(console_.WindowBottom(), 1);
    console_.ScreenNewLine();
    --start_row_;
    --row;
  }
}

void LineEntry::Refresh(size_t first, size_t old_length) {
  if (!echo_) return;
  for (size_t i = first; i < length_; ++i) PutCell(i, line_[i]);
  for (size_t i = std::max(first, length_); i < old_length; ++i) {
    PutCell(i, ' ');
  }
  PlaceCursor(cursor_);
}

void LineEntry::PutCell(size_t index, uint8_t c) {
  ScrollUntilShown(RowOf(index));
  const int row = RowOf(index);
  // A cell scrolled off the top of the window is gone; only a window far
  // smaller than any real screen could lose part of a reply so.
  if (row < console_.WindowTop()) return;
  console_.SetPosition(row, ColumnOf(index));
  console_.PutGlyph(c);
}

void LineEntry::PlaceCursor(size_t index) {
  if (!echo_) return;
  ScrollUntilShown(RowOf(index));
  console_.SetPosition(std::max(RowOf(index), console_.WindowTop()),
                       ColumnOf(index));
}

void LineEntry::ShowCursor() {
  if (!echo_) return;
  TextScreen& screen = console_.Screen();
  screen.SetCursor(console_.Row(),
                   std::min(console_.Column(), console_.ScreenWidth()));
  screen.SetCursorShape(insert_ ? CursorShape::HalfBlock
                                : CursorShape::Underline);
  screen.SetCursorVisible(true);
}

void LineEntry::HideCursor() {
  if (!echo_) return;
  console_.Screen().SetCursorVisible(false);
}

// --- the function-key label line -------------------------------------------

void LineEntry::ToggleLabelLine() {
  label_line_shown_ = !label_line_shown_;
  if (!echo_) return;
  if (label_line_shown_) {
    DrawLabelLine();
  } else {
    const int row = console_.ScreenRows();
    console_.Screen().Fill(row, row, 1, console_.ScreenWidth(),
                           Console::kTextAttribute);
  }
}

// One 8-column cell per key, as many keys as fit: the key number, the start
// of its text in reverse video padded with blanks, one blank.
void LineEntry::DrawLabelLine() {
  TextScreen& screen = console_.Screen();
  const int row = console_.ScreenRows();
  screen.Fill(row, row, 1, console_.ScreenWidth(), Console::kTextAttribute);
  const int keys = std::min(console_.ScreenWidth() / 8, kFunctionKeyCount);
  for (int key = 1; key <= keys; ++key) {
    int column = (key - 1) * 8 + 1;
    if (key >= 10) {
      screen.Put(row, column++, static_cast<uint8_t>('0' + key / 10),
                 Console::kTextAttribute);
    }
    screen.Put(row, column++, static_cast<uint8_t>('0' + key % 10),
               Console::kTextAttribute);
    const TextBytes text = kFunctionKeyTexts[key - 1].Bytes();
    const size_t room = key >= 10 ? 5 : 6;
    for (size_t i = 0; i < std::min(room, text.size()); ++i) {
      screen.Put(row, column++, text[i], kLabelTextAttribute);
    }
  }
}

}  // namespace varnhold
