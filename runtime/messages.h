// MessageTable: every text the run-time layer shows, keyed by a 16-bit
// message number. Numbered error n has the message 0x1000 + n; the break and
// the fatal codes (runtime/error.h) are their own message numbers, so they
// have no names here; the fatal start-up frame error n has 0x9A00 + n,
// written after 0x9AFF.
//
//   MessageText(0x1006) -> "Overflow"
//   MessageText(0x8000) -> "Redo from start"
//   MessageText(0x1001) -> nothing (no record)
#ifndef VARNHOLD_RUNTIME_MESSAGES_H_
#define VARNHOLD_RUNTIME_MESSAGES_H_

#include <cstdint>
#include <optional>
#include <string_view>

namespace varnhold {

struct MessageRecord {
  uint16_t number;
  std::string_view text;
};

namespace message {
constexpr uint16_t kNumberedErrorBase = 0x1000;
constexpr uint16_t kUnprintableError = 0x10FF;
constexpr uint16_t kRedoFromStart = 0x8000;
constexpr uint16_t kHitAnyKey = 0x8007;
constexpr uint16_t kIn = 0x8008;
constexpr uint16_t kModule = 0x800B;
constexpr uint16_t kAtAddress = 0x800C;
constexpr uint16_t kFrameErrorBase = 0x9A00;
constexpr uint16_t kRunTimeErrorPrefix = 0x9AFF;
}  // namespace message

// The text of the first record with this number, or nothing.
std::optional<std::string_view> MessageText(uint16_t number);

}  // namespace varnhold

#endif  // VARNHOLD_RUNTIME_MESSAGES_H_
