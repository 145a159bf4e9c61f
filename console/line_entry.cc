#include "console/line_entry.h"

#include <algorithm>
#include <cstring>

#include "runtime/error.h"
#include "text/text_value.h"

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
      input_(platform.StandardInput()),
      run_(run),
      echo_(!(run.input_redirected && run.output_redirected)) {}

void LineEntry::Feed(std::span<const uint8_t> bytes, size_t& used) { FeedRun(bytes, used); }

// The position is kept in a register, and stored before each byte acts, as
// a byte that raises must count as used.
[[gnu::always_inline]] inline void LineEntry::FeedRun(std::span<const uint8_t> bytes, size_t& used) {
  size_t at = used;
  while (at < bytes.size() && !done_) {
    if (!echo_ && pending_count_ == 0 && PutReplyAsOneGroup(bytes, at)) break;
    // Each byte as if read alone: the cursor is shown while it is read.
    ShowCursor();
    HideCursor();
    used = ++at;
    FeedByte(bytes[at - 1]);
  }
  used = at;
}

// With nothing shown and nothing pending, a run of plain characters up to
// an Enter (CR, or LF) is the rest of the reply: what its groups of sixteen
// would put into the line one by one, when none of them is refused, goes
// in as one group, and the Enter, with nothing pending, only ends the line.
// False, with nothing used, for anything else: the bytes then go in one by
// one, and as the first of them leaves a character pending, the rest of
// the run is not looked at again. The run is found sixteen bytes at a time.
[[gnu::always_inline]] inline bool LineEntry::PutReplyAsOneGroup(std::span<const uint8_t> bytes,
                                                                 size_t& used) {
  const size_t end = FindByteIn(bytes, used, kNotPlainCharacter);
  if (end == used || end == bytes.size() || (bytes[end] != 13 && bytes[end] != 10) ||
      !PutGroupIfItFits(bytes.data() + used, end - used, bytes.size() - used)) {
    return false;
  }
  line_feeds_.Map(bytes[used]);  // a character: the mapping forgets a carriage return
  line_feeds_.Map(bytes[end]);   // after a character, a line feed is an Enter too
  used = end + 1;
  Enter();
  return true;
}

void LineEntry::ReadReply(ReplyEnd end) {
  StartLine();
  while (!done_) {
    if (!run_.input_redirected) {
      if (!platform_.KeyWaiting()) NoKeyWaiting();
      ShowCursor();
      const PcKey key = platform_.ReadKey();
      HideCursor();
      FeedKey(key);
      continue;
    }
    const std::span<const uint8_t> at_hand = input_.AtHand();
    if (at_hand.empty()) {
      const uint8_t byte = ReadInputByte();
      size_t used = 0;
      Feed({&byte, 1}, used);
      continue;
    }
    // Taken as used, also when a byte raises.
    struct Taken {
      InputBuffer& input;
      size_t count = 0;
      ~Taken() { input.Take(count); }
    } taken{input_};
    FeedRun(at_hand, taken.count);
  }
  FinishLine(end);
}

uint8_t LineEntry::ReadInputByte() {
  ShowCursor();
  const StandardInputRead read = input_.Read();
  HideCursor();
  if (read.status != StandardInputRead::Status::kByte) RaiseStandardInputFailure(read);
  return read.byte;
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

void LineEntry::FeedByte(uint8_t byte) {
  const int mapped = line_feeds_.Map(byte);
  if (mapped < 0) return;
  Act(TranslateInputByte(static_cast<uint8_t>(mapped)));
}

void LineEntry::FinishLine(ReplyEnd end) {
  HideCursor();
  if (run_.output_redirected) console_.WriteDirect(Line());
  if (end == ReplyEnd::kEndLine) console_.EndInputLine();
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
      Enter();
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

inline void LineEntry::Enter() {
  insert_ = false;
  MoveCursor(length_);
  done_ = true;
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
  if (!PutGroupIfItFits(bytes, count)) Beep();
}

[[gnu::always_inline]] inline bool LineEntry::PutGroupIfItFits(const uint8_t* bytes,
                                                               size_t count, size_t readable) {
  const size_t new_length =
      insert_ ? length_ + count : std::max(length_, cursor_ + count);
  if (new_length > kLineCapacity) return false;
  const size_t old_length = length_;
  const size_t first = cursor_;
  if (insert_) {
    std::memmove(line_ + cursor_ + count, line_ + cursor_, length_ - cursor_);
  }
  // Most groups are a reply of a few bytes, put at the end of the line:
  // where sixteen bytes may be read at `bytes` and written at the cursor,
  // one block of sixteen, else words (not the library's call). The one
  // store of a block serves the reads in words of the echo and the scan
  // soon after; the two overlapping words of a short copy would each have
  // to be waited for.
  if (readable >= 16 && count <= 16 && cursor_ == old_length && cursor_ + 16 <= sizeof line_) {
    std::memcpy(line_ + cursor_, bytes, 16);
  } else {
    CopyBytes(line_ + cursor_, bytes, count);
  }
  length_ = new_length;
  line_[length_] = 0;
  cursor_ += count;
  if (echo_) Refresh(first, old_length);
  return true;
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
