// Fuzz target for the line editor fed PC key words (or, redirected, bytes)
// directly. After every key:
//   - the line holds at most 255 bytes and the cursor index lies within it;
//   - the reply's cells, from where the line started (followed up the screen
//     as the window scrolls), show exactly the line's bytes, every other cell
//     of the rows it can reach is blank (of the whole window every 32nd key
//     and at Enter), and the print position is on the cell of the cursor
//     index;
//   - the bottom row shows the function-key numbers while the label line is
//     on and is blank while it is off.
// After Enter or the break, the cursor index is at the end of the line; at
// Enter with standard output redirected, the line is what was written.
//
// Input: byte 0 chooses the geometry (bits 0-1) and the handles (bits 2-3:
// keyboard and screen, redirected input shown on the screen, keyboard with
// standard output redirected, both redirected); bytes 1 and 2 the start
// row and column (column ScreenWidth + 1: the prompt filled its row). Then
// the keys, three bytes each: flags (bit 0: another key is already
// waiting; bit 1: a character key, the next byte, typed as many times as
// the third byte says, at least once, so that short inputs reach a full
// line), and the key word or byte.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz/fuzz_input.h"
#include "runtime/error.h"
#include "tests/machine_rig.h"

// The checks are ORACLE code: they run over the whole window after every
// key and would otherwise slow each run many times over.

namespace varnhold {
namespace {

[[noreturn]] void Fail(const char* what, size_t key) {
  std::fprintf(stderr, "line entry fuzzer, key %zu: %s\n", key, what);
  std::abort();
}

struct Geometry {
  int rows;
  int width;
};
constexpr Geometry kGeometries[4] = {{25, 80}, {25, 40}, {43, 80}, {50, 80}};

class Session {
 public:
  Session(Geometry geometry, bool input_redirected, bool output_redirected)
      : rig_({.input_redirected = input_redirected,
              .output_redirected = output_redirected,
              .rows = geometry.rows,
              .width = geometry.width}),
        rows_(geometry.rows),
        width_(geometry.width),
        echo_(!(input_redirected && output_redirected)) {}

  void Start(int row, int column) {
    console_.SetPosition(row, column);
    entry_.StartLine();
    if (!echo_) return;
    // The prompt filled its row: the reply starts on the next one.
    start_row_ = column > width_ ? row + 1 : row;
    start_column_ = column > width_ ? 1 : column;
    FollowScrolls();
    Check();
  }

  // One key; false when the line is done or the break ended it.
  bool Key(uint8_t flags, uint8_t low, uint8_t high) {
    ++keys_;
    try {
      if (rig_.run().input_redirected) {
        size_t used = 0;
        entry_.Feed({&low, 1}, used);
      } else {
        if (!(flags & 1)) entry_.NoKeyWaiting();
        entry_.FeedKey((flags & 2) ? CharacterKey(low) : static_cast<PcKey>(low | high << 8));
      }
    } catch (const BreakRequest&) {
      FollowScrolls();
      if (entry_.CursorIndex() != entry_.Length()) Fail("the break left the cursor inside the line", keys_);
      Check();
      return false;
    }
    FollowScrolls();
    Check();
    if (!entry_.LineDone()) return true;
    if (entry_.CursorIndex() != entry_.Length()) Fail("Enter left the cursor inside the line", keys_);
    entry_.FinishLine(LineEntry::ReplyEnd::kKeepLine);
    if (rig_.run().output_redirected) {
      const std::string line(reinterpret_cast<const char*>(entry_.LineBuffer()), entry_.Length());
      // Beeps go to standard output too, before the line.
      const std::string& out = platform_.Output();
      if (out.size() < line.size() || out.compare(out.size() - line.size(), line.size(), line) != 0 ||
          out.find_first_not_of('\a') < out.size() - line.size()) {
        Fail("the line written is not the line", keys_);
      }
    }
    if (entry_.LineBuffer()[entry_.Length()] != 0) Fail("no zero byte after the line", keys_);
    return false;
  }

 private:
  // The window's scrolls move the reply's first cell up.
  void FollowScrolls() {
    const ScrollRecord scrolls = platform_.Screen().TakeScrolls();
    if (scrolls.count == 0) return;
    if (scrolls.lost || scrolls.top != 1 || scrolls.bottom != rows_ - 1) Fail("a scroll of other rows", keys_);
    start_row_ -= scrolls.count;
    if (start_row_ < 1) Fail("the reply's start scrolled off the screen", keys_);
  }

  ORACLE void Check() const {
    const size_t length = entry_.Length();
    if (length > LineEntry::kLineCapacity) Fail("line longer than 255 bytes", keys_);
    if (entry_.CursorIndex() > length) Fail("cursor outside the line", keys_);
    if (!echo_) return;
    const TextScreen& screen = platform_.Screen();
    const int first = (start_row_ - 1) * width_ + (start_column_ - 1);
    // The rows the reply can reach after every key, the whole window now
    // and then and at the end.
    const bool whole = keys_ % 32 == 0 || entry_.LineDone();
    const int from = whole ? 1 : start_row_;
    const int to = whole ? rows_ - 1 : std::min(rows_ - 1, start_row_ + (start_column_ + 256) / width_ + 1);
    for (int row = from; row <= to; ++row) {
      for (int column = 1; column <= width_; ++column) {
        const int offset = (row - 1) * width_ + (column - 1) - first;
        const uint8_t expected =
            offset >= 0 && static_cast<size_t>(offset) < length ? entry_.LineBuffer()[offset] : ' ';
        const ScreenCell& cell = screen.At(row, column);
        if (cell.character != expected || cell.attribute != Console::kTextAttribute) {
          std::fprintf(stderr, "row %d column %d: %02x, expected %02x\n", row, column, cell.character, expected);
          Fail("a cell differs from the line", keys_);
        }
      }
    }
    const int cursor = first + static_cast<int>(entry_.CursorIndex());
    if (console_.Row() != cursor / width_ + 1 || console_.Column() != cursor % width_ + 1) {
      std::fprintf(stderr, "position %d,%d, cursor index %zu\n", console_.Row(), console_.Column(),
                   entry_.CursorIndex());
      Fail("the print position is not on the cursor's cell", keys_);
    }
    // The label line: "1       2       3 ..." while on, blanks while off.
    std::string bottom;
    for (int column = 1; column <= width_; ++column) bottom.push_back(static_cast<char>(screen.At(rows_, column).character));
    std::string expected(static_cast<size_t>(width_), ' ');
    if (entry_.LabelLineShown()) {
      for (int key = 1; key <= width_ / 8 && key <= 12; ++key) {
        const std::string number = std::to_string(key);
        expected.replace(static_cast<size_t>((key - 1) * 8), number.size(), number);
      }
    }
    if (bottom != expected) Fail("the bottom row is not the label line", keys_);
  }

  testing::MachineRig rig_;
  FakePlatform& platform_ = rig_.platform;
  Console& console_ = rig_.console();
  LineEntry& entry_ = rig_.line_entry();
  int rows_;
  int width_;
  bool echo_;
  int start_row_ = 1;
  int start_column_ = 1;
  size_t keys_ = 0;
};

}  // namespace
}  // namespace varnhold

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace varnhold;
  if (size < 3) return 0;
  const Geometry geometry = kGeometries[data[0] & 3];
  const int handles = (data[0] >> 2) & 3;
  Session session(geometry, handles == 1 || handles == 3, handles >= 2);
  const int row = 1 + data[1] % (geometry.rows - 1);
  const int column = 1 + data[2] % (geometry.width + 1);
  session.Start(row, column);
  // At most 600 keys a run, however many the repeats ask for.
  int budget = 600;
  for (size_t i = 3; i + 2 < size && budget > 0; i += 3) {
    const int times = std::min(budget, (data[i] & 2) ? std::max(1, int{data[i + 2]}) : 1);
    budget -= times;
    bool more = true;
    for (int n = 0; n < times && more; ++n) more = session.Key(data[i], data[i + 1], data[i + 2]);
    if (!more) break;
  }
  return 0;
}
