#include "console/console.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstring>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

#include "runtime/error.h"
#include "runtime/messages.h"

namespace varnhold {

namespace {

constexpr uint8_t kCrLf[] = {13, 10};

// The ten bytes below 32 that PutChar acts on; all others are glyphs.
bool IsControlAction(uint8_t c) {
  switch (c) {
    case 7: case 9: case 10: case 11: case 12: case 13:
    case 28: case 29: case 30: case 31:
      return true;
    default:
      return false;
  }
}

// Standard output acts on byte 0 and bytes 9 to 13; every other byte goes
// out as it is.
bool IsOutputAction(uint8_t c) { return c == 0 || (c >= 9 && c <= 13); }

#if defined(__SSE2__)
// Bit i set when byte i of `block` is one that standard output acts on: 0,
// or 9 to 13 (those less 9 are at most 4).
uint32_t OutputActions(__m128i block) {
  const __m128i less_nine = _mm_sub_epi8(block, _mm_set1_epi8(9));
  const __m128i acted_on =
      _mm_or_si128(_mm_cmpeq_epi8(block, _mm_setzero_si128()),
                   _mm_cmpeq_epi8(_mm_min_epu8(less_nine, _mm_set1_epi8(4)), less_nine));
  return static_cast<uint32_t>(_mm_movemask_epi8(acted_on));
}

// The action bits of the W bytes at p (W is 16, 8 or 4).
template <int W>
uint32_t OutputActionsAt(const uint8_t* p) {
  if constexpr (W == 16) {
    return OutputActions(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
  } else if constexpr (W == 8) {
    return OutputActions(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p))) & 0xFF;
  } else {
    int32_t word;
    std::memcpy(&word, p, 4);
    return OutputActions(_mm_cvtsi32_si128(word)) & 0xF;
  }
}

// NextOutputAction W bytes at a time: forward while whole words are left,
// then the word that ends at the end, which reaches back over bytes already
// looked at (the text holds at least W bytes).
template <int W>
size_t NextOutputActionBy(std::span<const uint8_t> bytes, size_t from) {
  const uint8_t* const data = bytes.data();
  size_t i = from;
  for (; i + W <= bytes.size(); i += W) {
    if (const uint32_t actions = OutputActionsAt<W>(data + i)) {
      return i + static_cast<size_t>(std::countr_zero(actions));
    }
  }
  if (i == bytes.size()) return i;
  const size_t window = bytes.size() - W;
  const uint32_t actions = OutputActionsAt<W>(data + window) >> (i - window);
  return actions != 0 ? i + static_cast<size_t>(std::countr_zero(actions)) : bytes.size();
}
#endif

// The first byte from `from` on that standard output acts on, or the end.
// Output is mostly printable text, so whole words of it are ruled out at
// once.
size_t NextOutputAction(std::span<const uint8_t> bytes, size_t from) {
#if defined(__SSE2__)
  if (bytes.size() >= 16) return NextOutputActionBy<16>(bytes, from);
  if (bytes.size() >= 8) return NextOutputActionBy<8>(bytes, from);
  if (bytes.size() >= 4) return NextOutputActionBy<4>(bytes, from);
#endif
  size_t i = from;
  while (i < bytes.size() && !IsOutputAction(bytes[i])) ++i;
  return i;
}

// Decimal text of a print item at `text`, which has room for
// kIntegerItemRoom bytes: sign position, digits, one blank.
//   1 -> " 1 ",  -32768 -> "-32768 ",  -2147483648 -> "-2147483648 "
constexpr size_t kIntegerItemRoom = 12;
[[gnu::always_inline]] inline size_t IntegerItemText(int32_t value, char* text) {
  text[0] = value < 0 ? '-' : ' ';
  const int64_t magnitude = value < 0 ? -int64_t{value} : int64_t{value};
  // One or two digits, as the ledger's entry numbers mostly are, without
  // the general conversion's length count and table: about half the
  // instructions of the whole item.
  if (magnitude < 100) {
    // m / 10 as (m * 205) >> 11, exact for every m below 1029: the ledger's
    // loop is compiled as code run once, where a division by a constant
    // stays a division.
    const int tens = static_cast<int>(magnitude) * 205 >> 11;
    const int ones = static_cast<int>(magnitude) - tens * 10;
    const bool two = tens != 0;
    text[1] = static_cast<char>('0' + (two ? tens : ones));
    text[2] = two ? static_cast<char>('0' + ones) : ' ';
    text[3] = ' ';
    return two ? 4 : 3;
  }
  char* const end = std::to_chars(text + 1, text + kIntegerItemRoom - 1, magnitude).ptr;
  *end = ' ';
  return static_cast<size_t>(end + 1 - text);
}

}  // namespace

Console::Console(Platform& platform, const RunState& run)
    : platform_(platform),
      run_(run),
      screen_(platform.Screen()),
      width_(platform.Screen().Width()),
      rows_(platform.Screen().Rows()) {
  // The print position starts at the cursor found on the screen; a cursor on
  // the last row, outside the window, counts as the window's bottom row.
  row_ = std::min(std::max(screen_.CursorRow(), 1), WindowBottom());
  column_ = std::min(std::max(screen_.CursorColumn(), 1), width_);
  screen_.SetCursorVisible(false);
}

// --- output statements -----------------------------------------------------

inline void Console::FitRule(size_t length) {
  const int column = OutputColumn();
  const long left = static_cast<long>(width_) - (column - 1);
  const bool fits = length == 0 || (length < 256 && static_cast<long>(length) <= left);
  if (!fits && column != 1) NewLine();
}

// Any item the room did not take: FitRule, the bytes, the item's ending.
// Apart from the output statements, whose common case then calls nothing
// and saves no registers.
void Console::PrintItem(std::span<const uint8_t> bytes, bool plain, ItemEnd end) {
  FitRule(bytes.size());
  if (plain) {
    PutPlainBytes(bytes, end);
  } else {
    PutBytes(bytes, end);
  }
}

// Redirected, a number item that fits the line is written where it goes,
// straight into the room: copied from a buffer just written, its bytes
// would wait for those writes to land. Anywhere else it is any item. One
// place makes the text either way, so its digits are inlined once.
[[gnu::always_inline]] inline void Console::PrintIntegerItem(int32_t value, ItemEnd end) {
  Platform& platform = platform_;
  const int column = counted_column_;
  const int width = width_;
  const std::span<uint8_t> room = platform.StandardOutputRoom();
  const bool into_room = run_.output_redirected && end != ItemEnd::kNextZone &&
                         room.size() >= kIntegerItemRoom + 2;
  char text[kIntegerItemRoom];
  char* const out = into_room ? reinterpret_cast<char*>(room.data()) : text;
  const size_t n = IntegerItemText(value, out);
  if (into_room) {
    if (static_cast<long>(n) + column <= width + 1) [[likely]] {
      const bool end_line = end == ItemEnd::kEndLine;
      out[n] = 13;
      out[n + 1] = 10;
      counted_column_ = end_line ? 1 : column + static_cast<int>(n);
      platform.CommitStandardOutput(end_line ? n + 2 : n);
      return;
    }
    std::memcpy(text, out, n);  // FitRule's line end would go where it is
  }
  PrintItem({reinterpret_cast<const uint8_t*>(text), n}, true, end);
}

void Console::PrintIntItem(int16_t value, ItemEnd end) { PrintIntegerItem(value, end); }

void Console::PrintLongItem(int32_t value, ItemEnd end) { PrintIntegerItem(value, end); }

void Console::EndStatement(ItemEnd end) {
  if (end == ItemEnd::kEndLine) {
    PutChar(13);
  } else if (end == ItemEnd::kNextZone) {
    // Print zones start at columns 1, 15, 29, ...; past the last zone that
    // starts on the line, the next zone is column 1 of the next line.
    int column = OutputColumn();
    int next_zone = ((column - 1) / kZoneWidth + 1) * kZoneWidth + 1;
    if (next_zone > width_) {
      NewLine();
    } else {
      while (OutputColumn() < next_zone) PutChar(' ');
    }
  }
}

void Console::ClearScreen(int16_t mode) {
  switch (mode) {
    case -1:
    case 0:
      screen_.Fill(1, rows_, 1, width_, kTextAttribute);
      break;
    case 2:
      screen_.Fill(WindowTop(), WindowBottom(), 1, width_, kTextAttribute);
      break;
    case 1:
      return;
    default:
      RaiseError(error::kIllegalFunctionCall);
  }
  screen_used_ = true;
  row_ = WindowTop();
  column_ = 1;
}

// --- character services ----------------------------------------------------

void Console::PutChar(uint8_t c) {
  if (run_.output_redirected) {
    OutputPutChar(c);
  } else {
    ScreenPutChar(c);
  }
}

// The n bytes put at the front of the room, and with end_line a CR LF
// after them (the room holds n + 2), handed over; the counted column moves
// on over them, or starts again after the line end.
inline void Console::CommitRun(std::span<uint8_t> room, size_t n, bool end_line) {
  if (end_line) {
    std::memcpy(room.data() + n, kCrLf, 2);
    counted_column_ = 1;
    platform_.CommitStandardOutput(n + 2);
  } else {
    counted_column_ += static_cast<int>(n);
    platform_.CommitStandardOutput(n);
  }
}

#if defined(__SSE2__)
// Most texts hold no byte that standard output acts on. Such a text goes
// into the room in whole words of sixteen, each stored before it is looked
// at, the last one overlapping the one before it (a text of fewer than
// sixteen bytes is one word, padded with zeros that are not looked at);
// false, with nothing committed, when some byte is acted on after all.
// The line end, if asked for, follows the text. Inline: it is most of every
// output statement.
[[gnu::always_inline]] inline bool Console::PutPlainBytesIntoRoom(std::span<const uint8_t> bytes,
                                                                 std::span<uint8_t> room,
                                                                 bool end_line) {
  const size_t n = bytes.size();
  const uint8_t* const in = bytes.data();
  uint8_t* const out = room.data();
  uint32_t actions = 0;
  if (n < 16) {
    alignas(16) uint8_t word[16] = {};
    CopyRun(word, in, n);
    const __m128i block = _mm_load_si128(reinterpret_cast<const __m128i*>(word));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), block);
    actions = OutputActions(block) & ((1u << n) - 1);
  } else {
    size_t i = 0;
    for (; i + 16 <= n; i += 16) {
      const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), block);
      actions |= OutputActions(block);
    }
    if (i < n) {
      const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + n - 16));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + n - 16), block);
      actions |= OutputActions(block);
    }
  }
  if (actions != 0) return false;
  CommitRun(room, n, end_line);
  return true;
}
#endif

void Console::PutBytes(std::span<const uint8_t> bytes, ItemEnd end) {
  PutStatementBytes(bytes, end == ItemEnd::kEndLine);
  if (end == ItemEnd::kNextZone) EndStatement(end);
}

// The bytes at the print position and, with end_line, the line end that
// EndStatement(kEndLine) gives.
inline void Console::PutStatementBytes(std::span<const uint8_t> bytes, bool end_line) {
  if (!run_.output_redirected) {
    for (uint8_t c : bytes) ScreenPutChar(c);
    if (end_line) ScreenPutChar(13);
    return;
  }
  // Each byte takes at most two places in the output (a line end is CR LF),
  // and the line end two more.
  const std::span<uint8_t> room = platform_.StandardOutputRoom();
  if (room.size() >= std::max<size_t>(2 * bytes.size() + 2, 16)) {
#if defined(__SSE2__)
    if (PutPlainBytesIntoRoom(bytes, room, end_line)) return;
#endif
    PutBytesIntoRoom(bytes, room, end_line);
  } else {
    PutBytesByRuns(bytes);
    if (end_line) OutputLineEnd();
  }
}

// Straight into the lent room: each run of ordinary bytes is copied, and
// each byte that standard output acts on gives what OutputPutChar gives.
void Console::PutBytesIntoRoom(std::span<const uint8_t> bytes, std::span<uint8_t> room,
                               bool end_line) {
  uint8_t* out = room.data();
  size_t start = 0;
  for (;;) {
    const size_t i = NextOutputAction(bytes, start);
    CopyRun(out, bytes.data() + start, i - start);
    out += i - start;
    counted_column_ += static_cast<int>(i - start);
    if (i == bytes.size()) break;
    const uint8_t c = bytes[i];
    switch (c) {
      case 0:
        break;
      case 10:
      case 13:
        *out++ = 13;
        *out++ = 10;
        counted_column_ = 1;
        break;
      case 9:
        *out++ = c;
        counted_column_ = (counted_column_ + 7) / 8 * 8 + 1;
        break;
      default:  // 11 and 12
        *out++ = c;
        counted_column_ = 1;
        break;
    }
    start = i + 1;
  }
  if (end_line) {
    *out++ = 13;
    *out++ = 10;
    counted_column_ = 1;
  }
  platform_.CommitStandardOutput(static_cast<size_t>(out - room.data()));
}


// Runs of ordinary bytes go to standard output in one write each.
void Console::PutBytesByRuns(std::span<const uint8_t> bytes) {
  size_t start = 0;
  for (;;) {
    const size_t i = NextOutputAction(bytes, start);
    if (i > start) {
      WriteOutput(bytes.subspan(start, i - start));
      counted_column_ += static_cast<int>(i - start);
    }
    if (i == bytes.size()) return;
    OutputPutChar(bytes[i]);
    start = i + 1;
  }
}

void Console::PrintMessage(uint16_t number) {
  if (number < 0x100) number = static_cast<uint16_t>(number + message::kNumberedErrorBase);
  if (std::optional<std::string_view> text = MessageText(number)) {
    PutBytes({reinterpret_cast<const uint8_t*>(text->data()), text->size()});
  }
}

// EndInputLine where the reply was typed on the screen, or where the room
// cannot take the line end.
void Console::EndTypedInputLine() {
  if (!run_.output_redirected) {
    ScreenNewLine();
    return;
  }
  OutputLineEnd();
  if (!run_.input_redirected) ScreenNewLine();
}

// CR LF, for a line end on standard output.
inline void Console::OutputLineEnd() {
  const std::span<uint8_t> room = platform_.StandardOutputRoom();
  if (room.size() >= 2) {
    std::memcpy(room.data(), kCrLf, 2);
    platform_.CommitStandardOutput(2);
  } else {
    platform_.WriteStandardOutput(kCrLf);
  }
  counted_column_ = 1;
}

void Console::OutputPutChar(uint8_t c) {
  switch (c) {
    case 0:
      return;
    case 10:
    case 13:
      OutputLineEnd();
      return;
    case 11:
    case 12:
      counted_column_ = 1;
      break;
    case 9:
      counted_column_ = (counted_column_ + 7) / 8 * 8 + 1;
      break;
    default:
      ++counted_column_;
      break;
  }
  WriteOutput({&c, 1});
}

void Console::ScreenPutChar(uint8_t c) {
  if (!IsControlAction(c)) {
    PutGlyph(c);
    return;
  }
  switch (c) {
    case 7:
      WriteDirect(7);
      break;
    case 9:
      do {
        PutGlyph(' ');
      } while ((column_ - 1) % 8 != 0);
      break;
    case 10:
    case 13:
      ScreenNewLine();
      break;
    case 11:
      row_ = WindowTop();
      column_ = 1;
      break;
    case 12:
      screen_.Fill(1, rows_, 1, width_, kTextAttribute);
      screen_used_ = true;
      row_ = WindowTop();
      column_ = 1;
      break;
    case 28:
      if (column_ < width_) {
        ++column_;
      } else if (row_ < WindowBottom()) {
        ++row_;
        column_ = 1;
      }
      break;
    case 29:
      if (column_ > width_) {
        column_ = width_;
      } else if (column_ > 1) {
        --column_;
      } else if (row_ > WindowTop()) {
        --row_;
        column_ = width_;
      }
      break;
    case 30:
      row_ = std::max(row_ - 1, WindowTop());
      break;
    case 31:
      row_ = std::min(row_ + 1, WindowBottom());
      break;
  }
}

void Console::PutGlyph(uint8_t c) {
  if (column_ > width_) ScreenNewLine();
  screen_.Put(row_, column_, c, kTextAttribute);
  screen_used_ = true;
  ++column_;
}

void Console::ScreenNewLine() {
  column_ = 1;
  LineFeed();
}

// The next row; on the window's bottom row (or below it) the window scrolls
// and the row stays.
void Console::LineFeed() {
  if (row_ >= WindowBottom()) {
    row_ = WindowBottom();
    screen_.ScrollUp(WindowTop(), WindowBottom(), kTextAttribute);
    screen_used_ = true;
  } else {
    ++row_;
  }
}


// --- direct console output -------------------------------------------------

void Console::WriteDirect(uint8_t c) {
  if (run_.output_redirected) {
    WriteOutput({&c, 1});
    return;
  }
  switch (c) {
    case 7:
      platform_.Bell();
      break;
    case 13:
      column_ = 1;
      break;
    case 10:
      LineFeed();
      break;
    default:
      PutGlyph(c);
      break;
  }
  // The firmware's teletype output moves the hardware cursor as it writes
  // (the bell alone leaves it): a terminal smaller than the screen shows
  // the rows around the cursor, and a report or the key wait must be among
  // them even while the cursor stays hidden.
  if (c != 7) screen_.SetCursor(row_, std::min(column_, width_));
}

void Console::WriteDirect(std::span<const uint8_t> bytes) {
  if (run_.output_redirected) {
    WriteOutput(bytes);
    return;
  }
  for (uint8_t c : bytes) WriteDirect(c);
}

}  // namespace varnhold
