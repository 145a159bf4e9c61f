// Prompted input: one request for a reply line, parsed into typed items.
//
// A request is InputBegin (shows the prompt, reads the line, converts every
// item, and repeats with "Redo from start" until a line is valid), then one
// item call per item in list order, then InputEnd. Values reach the caller's
// variables only through the item calls, after the whole line was accepted.
//
// The InputTypeList is a constant byte table: a count of the entries after
// it (16 bits, low byte first), the flags, and one ItemType code per item.
//   02 00 01 04   count 2 (flags + one item), flags 1 (no "? "), one Single
//   02 00 00 03   one Text item, "? " after the prompt
// MakeInputTypeList builds one from the flags and the item types.
#ifndef VARNHOLD_CONSOLE_PROMPTED_INPUT_H_
#define VARNHOLD_CONSOLE_PROMPTED_INPUT_H_

#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <span>

#include "numbers/arithmetic.h"
#include "console/console.h"
#include "numbers/numeric_value.h"
#include "console/line_entry.h"
#include "text/text_value.h"

namespace varnhold {

using InputTypeList = std::span<const uint8_t>;

namespace input_flags {
constexpr uint8_t kNoQuestionMark = 0x01;
constexpr uint8_t kKeepLine = 0x02;
}  // namespace input_flags

// The type list of `flags` and `items`, in the byte form above:
//   MakeInputTypeList(input_flags::kNoQuestionMark, ItemType::kSingle) -> 02 00 01 04
template <std::same_as<ItemType>... Items>
constexpr std::array<uint8_t, 3 + sizeof...(Items)> MakeInputTypeList(uint8_t flags,
                                                                      Items... items) {
  constexpr size_t kCount = 1 + sizeof...(Items);
  static_assert(kCount <= 0xFFFF);
  return {static_cast<uint8_t>(kCount & 0xFF), static_cast<uint8_t>(kCount >> 8), flags,
          static_cast<uint8_t>(items)...};
}

class PromptedInput {
 public:
  PromptedInput(Console& console, LineEntry& line_entry, TextSpace& space,
                const Arithmetic& arithmetic);
  PromptedInput(const PromptedInput&) = delete;
  PromptedInput& operator=(const PromptedInput&) = delete;

  void InputBegin(TextOperand prompt, InputTypeList list);
  void InputItemInt16(int16_t& target);
  void InputItemInt32(int32_t& target);
  void InputItemSingle(float& target);
  void InputItemDouble(double& target);
  // length 0: a variable-length target; otherwise a fixed-length one.
  void InputItemText(TextVariable& target, uint16_t length);
  void InputEnd();

 private:
  // A line of 255 bytes holds at most 256 items (all empty, between commas).
  static constexpr size_t kMaxPending = LineEntry::kLineCapacity + 1;

  // A type list as read: its flags and its item type codes.
  struct TypeList {
    uint8_t flags = 0;
    std::span<const uint8_t> items;
  };
  static TypeList ReadTypeList(InputTypeList list);

  enum class Outcome { kAccepted, kRefused };
  void AskUntilAccepted(const TextOperand& prompt, TypeList list);
  template <bool kOneSingle>
  Outcome ConvertLine(TypeList list);
  void ConvertItem(ItemType type, size_t& position);
  void ScanTextItem(size_t& position);
  void RedoFromStart();
  void DropPending();
  template <typename Number>
  const Number* NextNumber(ItemType type);

  Console& console_;
  LineEntry& line_entry_;
  TextSpace& space_;
  const Arithmetic& arithmetic_;

  // PendingValues: numbers and texts in list order, each with the item type
  // the list gave it; next_ walks them.
  std::array<ItemType, kMaxPending> types_;
  std::array<NumericValue, kMaxPending> numbers_;
  std::array<TextTemp, kMaxPending> texts_;
  size_t pending_ = 0;
  size_t next_ = 0;
  bool texts_pending_ = false;  // some of the pending values are texts
};

}  // namespace varnhold

#endif  // VARNHOLD_CONSOLE_PROMPTED_INPUT_H_
