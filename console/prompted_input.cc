#include "console/prompted_input.h"

#include <algorithm>

#include "numbers/item_conversion.h"
#include "runtime/error.h"
#include "runtime/messages.h"

namespace varnhold {

namespace {

// Blanks between items: space, tab and line feed.
bool IsBlank(uint8_t c) { return c == ' ' || c == '\t' || c == '\n'; }

}  // namespace

inline void PromptedInput::DropPending() {
  if (texts_pending_) {
    for (size_t i = 0; i < pending_; ++i) {
      if (types_[i] == ItemType::kText) texts_[i] = TextTemp();
    }
    texts_pending_ = false;
  }
  pending_ = 0;
  next_ = 0;
}

PromptedInput::PromptedInput(Console& console, LineEntry& line_entry,
                             TextSpace& space, const Arithmetic& arithmetic)
    : console_(console),
      line_entry_(line_entry),
      space_(space),
      arithmetic_(arithmetic) {}

// The count covers the flags and the items; a list shorter than its count
// has only the items it holds.
PromptedInput::TypeList PromptedInput::ReadTypeList(InputTypeList list) {
  if (list.size() < 3) return {};
  const size_t count = list[0] | list[1] << 8;
  const size_t items = std::min(count > 0 ? count - 1 : 0, list.size() - 3);
  return {list[2], list.subspan(3, items)};
}

void PromptedInput::InputBegin(TextOperand prompt, InputTypeList list) {
  const TypeList types = ReadTypeList(list);
  // Most requests of a long redirected run are for an amount, one Single
  // with an empty prompt and no "? ", which shows nothing, and the reply is
  // a plain number: that goes straight to the conversion, the loop below
  // only after a refusal, the way it goes on then.
  const bool amount = types.flags == input_flags::kNoQuestionMark && types.items.size() == 1 &&
                      types.items[0] == static_cast<uint8_t>(ItemType::kSingle);
  if (amount && prompt.Bytes().empty()) [[likely]] {
    line_entry_.ReadReply(LineEntry::ReplyEnd::kEndLine);
    if (ConvertLine<true>(types) == Outcome::kAccepted) {
      next_ = 0;
      return;
    }
    RedoFromStart();
  }
  AskUntilAccepted(prompt, types);
}

// Out of line, so that the way of the common amount above stays short.
[[gnu::noinline]] void PromptedInput::AskUntilAccepted(const TextOperand& prompt, TypeList list) {
  for (;;) {
    console_.PutText(prompt);
    if ((list.flags & input_flags::kNoQuestionMark) == 0) {
      console_.PutChar('?');
      console_.PutChar(' ');
    }
    line_entry_.ReadReply((list.flags & input_flags::kKeepLine) != 0
                              ? LineEntry::ReplyEnd::kKeepLine
                              : LineEntry::ReplyEnd::kEndLine);
    if (ConvertLine<false>(list) == Outcome::kAccepted) break;
    RedoFromStart();
  }
  next_ = 0;
  // The prompt, if it is a temporary, is released as `prompt` goes.
}

// For a list of one Single item (kOneSingle) the loop folds away and the
// item's conversion is that of its known type, which the compiler folds in.
template <bool kOneSingle>
PromptedInput::Outcome PromptedInput::ConvertLine(TypeList list) {
  DropPending();
  const size_t items = kOneSingle ? 1 : list.items.size();
  const uint8_t* line = line_entry_.LineBuffer();
  const size_t length = line_entry_.Length();
  size_t position = 0;
  for (size_t item = 0; item < items; ++item) {
    if (pending_ == kMaxPending) return Outcome::kRefused;
    if (std::optional<RuntimeErrorCode> caught = WithInputErrorHook([&] {
          if constexpr (kOneSingle) {
            ConvertSingleItem(arithmetic_, line, length, position, numbers_[pending_]);
            types_[pending_++] = ItemType::kSingle;
          } else {
            ConvertItem(static_cast<ItemType>(list.items[item]), position);
          }
        })) {
      // The error's message, then the redo sequence.
      console_.NewLine();
      console_.PrintMessage(*caught);
      return Outcome::kRefused;
    }
    const uint8_t reported = position < length ? line[position] : 0;
    if (item + 1 == items) {
      if (reported != 0) return Outcome::kRefused;
    } else {
      if (reported != ',') return Outcome::kRefused;
      ++position;
    }
  }
  return Outcome::kAccepted;
}

inline void PromptedInput::ConvertItem(ItemType type, size_t& position) {
  if (type == ItemType::kText) {
    ScanTextItem(position);
    return;
  }
  ConvertNumericItem(arithmetic_, type, line_entry_.LineBuffer(), line_entry_.Length(), position,
                     numbers_[pending_]);
  types_[pending_++] = type;
}

void PromptedInput::ScanTextItem(size_t& position) {
  const uint8_t* line = line_entry_.LineBuffer();
  const size_t length = line_entry_.Length();
  while (position < length && IsBlank(line[position])) ++position;
  size_t start = position;
  size_t end;
  if (position < length && line[position] == '"') {
    start = ++position;
    while (position < length && line[position] != '"') ++position;
    end = position;
    if (position < length) ++position;  // the closing quote
  } else {
    while (position < length && line[position] != ',') ++position;
    end = position;
    while (end > start && line[end - 1] == ' ') --end;
  }
  types_[pending_] = ItemType::kText;
  texts_[pending_] = MakeTemporary(space_, {line + start, end - start});
  texts_pending_ = true;
  ++pending_;
  while (position < length && IsBlank(line[position])) ++position;
}

void PromptedInput::RedoFromStart() {
  console_.NewLine();
  console_.PrintMessage(message::kRedoFromStart);
  console_.NewLine();
  DropPending();
}

// The next pending value if it has the caller's type (the caller issues one
// item call per list entry with matching types; anything else is ignored).
template <typename Number>
const Number* PromptedInput::NextNumber(ItemType type) {
  if (next_ >= pending_ || types_[next_] != type) return nullptr;
  return std::get_if<Number>(&numbers_[next_++]);
}

void PromptedInput::InputItemInt16(int16_t& target) {
  if (const int16_t* value = NextNumber<int16_t>(ItemType::kInt16)) target = *value;
}

void PromptedInput::InputItemInt32(int32_t& target) {
  if (const int32_t* value = NextNumber<int32_t>(ItemType::kInt32)) target = *value;
}

void PromptedInput::InputItemSingle(float& target) {
  if (const float* value = NextNumber<float>(ItemType::kSingle)) target = *value;
}

void PromptedInput::InputItemDouble(double& target) {
  if (const double* value = NextNumber<double>(ItemType::kDouble)) target = *value;
}

void PromptedInput::InputItemText(TextVariable& target, uint16_t length) {
  if (next_ >= pending_ || types_[next_] != ItemType::kText) return;
  TextTemp& text = texts_[next_++];
  if (length == 0) {
    TextAssign(space_, std::move(text), target);
  } else {
    TextAssignFixed(space_, std::move(text), target, length);
  }
}

void PromptedInput::InputEnd() { DropPending(); }

}  // namespace varnhold
