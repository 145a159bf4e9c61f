#include "console/console.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "runtime/error.h"
#include "runtime/messages.h"

namespace varnhold {

namespace {

constexpr uint8_t kCrLf[] = {13, 10};

// The ten bytes below 32 that PutChar acts on on the screen; all others are
// glyphs.
bool IsControlAction(uint8_t c) {
  switch (c) {
    case 7: case 9: case 10: case 11: case 12: case 13:
    case 28: case 29: case 30: case 31:
      return true;
    default:
      return false;
  }
}

// The text of an integer print item: sign position, digits, one blank.
//   1 -> " 1 ",  -32768 -> "-32768 ",  -2147483648 -> "-2147483648 "
// (Twelve bytes at most.) It is put together in two words, each byte put
// in front of those after it, and stored whole: the item is read back in
// words at once on its way out, and a read of a word over several stores of
// single bytes would have to wait for all of them.
constexpr size_t kIntegerItemRoom = 16;

// The two digits of 0 to 99, the tens first.
constexpr auto kDigitPairs = [] {
  std::array<uint8_t, 200> pairs{};
  for (int i = 0; i < 100; ++i) {
    pairs[2 * i] = static_cast<uint8_t>('0' + i / 10);
    pairs[2 * i + 1] = static_cast<uint8_t>('0' + i % 10);
  }
  return pairs;
}();

size_t IntegerItemText(int32_t value, uint8_t (&text)[kIntegerItemRoom]) {
  uint64_t first = ' ';  // bytes 0 to 7, byte 0 lowest
  uint64_t second = 0;   // bytes 8 to 15
  size_t length = 1;
  const auto put_in_front = [&](const uint8_t* bytes, size_t count) {
    const unsigned bits = 8 * static_cast<unsigned>(count);
    second = second << bits | first >> (64 - bits);
    for (size_t i = count; i-- > 0;) first = first << 8 | bytes[i];
    length += count;
  };
  uint32_t magnitude = value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
  while (magnitude >= 100) {
    put_in_front(&kDigitPairs[2 * (magnitude % 100)], 2);
    magnitude /= 100;
  }
  if (magnitude >= 10) {
    put_in_front(&kDigitPairs[2 * magnitude], 2);
  } else {
    const uint8_t digit = static_cast<uint8_t>('0' + magnitude);
    put_in_front(&digit, 1);
  }
  const uint8_t sign = value < 0 ? '-' : ' ';
  put_in_front(&sign, 1);
  if constexpr (std::endian::native == std::endian::big) {
    first = __builtin_bswap64(first);
    second = __builtin_bswap64(second);
  }
  std::memcpy(text, &first, 8);
  std::memcpy(text + 8, &second, 8);
  return length;
}

}  // namespace

Console::Console(Platform& platform, const RunState& run)
    : platform_(platform),
      output_(platform.StandardOutput()),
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

void Console::PrintIntItem(int16_t value, ItemEnd end) { PrintLongItem(value, end); }

void Console::PrintLongItem(int32_t value, ItemEnd end) {
  uint8_t text[kIntegerItemRoom];
  const size_t length = IntegerItemText(value, text);
  PrintItem({text, length}, end);
}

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

void Console::PutScreenBytes(std::span<const uint8_t> bytes, bool end_line) {
  for (uint8_t c : bytes) ScreenPutChar(c);
  if (end_line) ScreenPutChar(13);
}

// Standard output's rules, one byte that it acts on at a time; the runs
// between them go out as they are.
void Console::PutOutputBytesByRules(std::span<const uint8_t> bytes, bool end_line) {
  size_t start = 0;
  for (;;) {
    const size_t i = FindByteIn(bytes, start, kOutputActions);
    output_.Write(bytes.subspan(start, i - start));
    counted_column_ += static_cast<int>(i - start);
    if (i == bytes.size()) break;
    const uint8_t c = bytes[i];
    switch (c) {
      case 0:
        break;
      case 10:
      case 13:
        output_.Write(kCrLf);
        counted_column_ = 1;
        break;
      case 9:
        output_.Write({&c, 1});
        counted_column_ = (counted_column_ + 7) / 8 * 8 + 1;
        break;
      default:  // 11 and 12
        output_.Write({&c, 1});
        counted_column_ = 1;
        break;
    }
    start = i + 1;
  }
  if (end_line) {
    output_.Write(kCrLf);
    counted_column_ = 1;
  }
}

void Console::PrintMessage(uint16_t number) {
  if (number < 0x100) number = static_cast<uint16_t>(number + message::kNumberedErrorBase);
  if (std::optional<std::string_view> text = MessageText(number)) {
    PutBytes({reinterpret_cast<const uint8_t*>(text->data()), text->size()});
  }
}

void Console::EndInputLine() {
  if (!run_.output_redirected) {
    ScreenNewLine();
    return;
  }
  PutOutputBytes({}, true);
  if (!run_.input_redirected) ScreenNewLine();
}

void Console::ScreenPutChar(uint8_t c) {
  if (!IsControlAction(c)) {
    PutGlyph(c);
    return;
  }
  switch (c) {
    case 7:
      platform_.Bell();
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

void Console::WriteDirectOtherwise(std::span<const uint8_t> bytes) {
  if (run_.output_redirected) {
    output_.Write(bytes);
    return;
  }
  for (uint8_t c : bytes) {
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
}

}  // namespace varnhold
