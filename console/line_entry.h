// Line entry: the keyboard line editor that collects one reply.
//
// ReadLine starts at the print position, echoes what is typed and returns
// when Enter is pressed, with LineBuffer holding the reply (up to 255 bytes,
// followed by a zero byte). It does not return on the break key (BreakEnd)
// or at the end of redirected standard input (error 62).
//
// Keys come from the platform keyboard, or byte by byte from standard input
// when that is redirected.
#ifndef VARNHOLD_CONSOLE_LINE_ENTRY_H_
#define VARNHOLD_CONSOLE_LINE_ENTRY_H_

#include <cstddef>
#include <cstdint>
#include <span>

#include "console/console.h"
#include "platform/platform.h"
#include "runtime/run_state.h"

namespace varnhold {

class LineEntry {
 public:
  static constexpr size_t kLineCapacity = 255;

  LineEntry(Console& console, Platform& platform, const RunState& run);
  LineEntry(const LineEntry&) = delete;
  LineEntry& operator=(const LineEntry&) = delete;

  void ReadLine();

  // The reply, followed by a zero byte at LineBuffer()[Length()].
  const uint8_t* LineBuffer() const { return line_; }
  size_t Length() const { return length_; }
  std::span<const uint8_t> Line() const { return {line_, length_}; }

 private:
  void Beep();
  void Echo(uint8_t c);

  Console& console_;
  Platform& platform_;
  const RunState& run_;
  uint8_t line_[kLineCapacity + 1] = {};
  size_t length_ = 0;
  bool after_carriage_return_ = false;
};

}  // namespace varnhold

#endif  // VARNHOLD_CONSOLE_LINE_ENTRY_H_
