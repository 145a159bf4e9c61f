// Text values: every text of the program, with its owner.
//
// A text is a length (0 to 32,767) and bytes, with no terminator and no
// character-set conversion; any byte, 0 included, may stand in it. Three
// kinds, told apart by who owns the bytes:
//
//   TextConstant  bytes fixed in the program; never moved, changed or freed.
//   TextVariable  owns its bytes in the text space; a new value releases the
//                 old bytes. Starts empty. Neither copied nor moved, because
//                 its bytes point back at it.
//   TextTemp      the result of a text operation, held in one of the 20
//                 temporary slots of the space. A move-only handle: it lives
//                 until an operation consumes it, which can happen once.
//
// Operations take their operands as TextOperand, which binds to any of the
// three; a temporary must be moved in and is consumed by the operation:
// TextAssign takes over its bytes, every other operation releases it after
// use. A temporary that is dropped unconsumed is released as it goes.
//
//   TextAssign(space, TextUpperCase(space, answer), answer);   // "n" -> "N"
//   TextCompare(space, answer, kStop) == 0                      // "N" == "N"
//   TextAssign(space, ConcatenateTexts(space, a, TakeLeftPart(space, b, 3)), c);
//
// Failures raise and do not return: 5 "Illegal function call" for a bad
// argument or a text longer than 32,767 bytes, 14 "Out of string space",
// 16 "String formula too complex" for a 21st temporary, and the fatal
// 0x9000 "String space corrupt" when the space is found damaged.
//
// The bytes that Bytes() gives stay valid until the next allocation in the
// space: compaction may move every variable's and temporary's bytes.
#ifndef VARNHOLD_TEXT_TEXT_VALUE_H_
#define VARNHOLD_TEXT_TEXT_VALUE_H_

#include <compare>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "text/text_space.h"

namespace varnhold {

class TextOperand;

// No byte below 32 in `text`: such a text can go to output without a look
// for the control bytes it acts on.
constexpr bool WithoutControls(std::string_view text) {
  for (const char c : text) {
    if (static_cast<unsigned char>(c) < 32) return false;
  }
  return true;
}

class TextConstant {
 public:
  constexpr TextConstant(std::string_view text)  // NOLINT
      : text_(text), without_controls_(varnhold::WithoutControls(text)) {}
  template <size_t N>
  constexpr TextConstant(const char (&text)[N])  // NOLINT
      : TextConstant(std::string_view(text, N - 1)) {}
  TextBytes Bytes() const {
    return {reinterpret_cast<const uint8_t*>(text_.data()), text_.size()};
  }
  uint16_t Length() const { return static_cast<uint16_t>(text_.size()); }
  // varnhold::WithoutControls of its bytes, found when the constant is made
  // (at compile time for the program's own texts).
  constexpr bool WithoutControls() const { return without_controls_; }

 private:
  std::string_view text_;
  bool without_controls_;
};

class TextTemp {
 public:
  // No temporary at all; reads as the empty text and takes no slot.
  TextTemp() = default;
  TextTemp(TextTemp&& other) noexcept
      : space_(other.space_), slot_(other.slot_) {
    other.space_ = nullptr;
    other.slot_ = nullptr;
  }
  // Releases what this handle held, then takes the other's temporary.
  TextTemp& operator=(TextTemp&& other);
  TextTemp(const TextTemp&) = delete;
  TextTemp& operator=(const TextTemp&) = delete;
  // Inline: most handles hold nothing (every constant operand has one).
  ~TextTemp() {
    if (slot_ != nullptr) ReleaseQuietly();
  }

  TextBytes Bytes() const;
  uint16_t Length() const { return slot_ == nullptr ? 0 : slot_->length; }
  // Holds a temporary slot (a moved-from or default handle holds none).
  bool HoldsSlot() const { return slot_ != nullptr; }

 private:
  friend class internal::TextKernel;
  friend struct TextSpaceProbe;
  TextTemp(TextSpace& space, TextDescriptor* slot)
      : space_(&space), slot_(slot) {}
  // Gives the bytes and the slot back; raises 0x9000 on damage.
  void Release();
  // The same without raising, for the destructor.
  void ReleaseQuietly() noexcept;

  TextSpace* space_ = nullptr;
  TextDescriptor* slot_ = nullptr;
};

class TextVariable {
 public:
  explicit TextVariable(TextSpace& space);
  TextVariable(const TextVariable&) = delete;
  TextVariable& operator=(const TextVariable&) = delete;
  ~TextVariable();

  TextBytes Bytes() const { return space_->BytesOf(descriptor_.text); }
  uint16_t Length() const { return descriptor_.text.length; }

 private:
  friend class internal::TextKernel;
  friend struct TextSpaceProbe;
  TextSpace* space_;
  VariableDescriptor descriptor_;
};

class TextOperand {
 public:
  TextOperand(const TextConstant& text)  // NOLINT
      : constant_(text.Bytes()), constant_without_controls_(text.WithoutControls()) {}
  TextOperand(const TextVariable& text) : variable_(&text) {}        // NOLINT
  TextOperand(TextVariable&&) = delete;
  TextOperand(TextTemp&& text) : temporary_(std::move(text)) {}  // NOLINT
  TextOperand(TextOperand&&) = default;
  TextOperand(const TextOperand&) = delete;
  TextOperand& operator=(const TextOperand&) = delete;
  TextOperand& operator=(TextOperand&&) = delete;

  // Read again after any allocation: a variable's or temporary's bytes move
  // when the space is compacted. Inline: every output statement asks.
  TextBytes Bytes() const {
    if (variable_ != nullptr) return variable_->Bytes();
    if (temporary_.HoldsSlot()) return temporary_.Bytes();
    return constant_;
  }
  uint16_t Length() const { return static_cast<uint16_t>(Bytes().size()); }
  bool IsTemporary() const { return temporary_.HoldsSlot(); }
  // A constant known to hold no byte below 32 (TextConstant::WithoutControls).
  bool KnownWithoutControls() const { return constant_without_controls_; }

 private:
  friend class internal::TextKernel;
  TextBytes constant_;
  bool constant_without_controls_ = false;
  const TextVariable* variable_ = nullptr;
  TextTemp temporary_;
};

// A new temporary holding a copy of `bytes` (at most 32,767 of them).
TextTemp MakeTemporary(TextSpace& space, TextBytes bytes);

// A copy with a to z raised to A to Z and every other byte unchanged; an
// empty operand is given back as it is, with nothing allocated.
TextOperand TextUpperCase(TextSpace& space, TextOperand text);
// The twin: A to Z lowered to a to z.
TextOperand TextLowerCase(TextSpace& space, TextOperand text);

// The target takes the source's bytes: a temporary's without copying, a
// constant's or variable's through a temporary copy. An empty source leaves
// the target empty.
void TextAssign(TextSpace& space, TextOperand source, TextVariable& target);

// Assignment to a fixed-length text of `length` bytes (at most 32,767): the
// source is cut or padded with blanks to that length.
void TextAssignFixed(TextSpace& space, TextOperand source,
                     TextVariable& target, uint16_t length);

// Byte-wise unsigned comparison, then the lengths: "N" < "NO", " " < "N",
// "" < "N", "N" == "N".
std::strong_ordering TextCompare(TextSpace& space, TextOperand a,
                                 TextOperand b);

// a followed by b; error 5 when that is longer than 32,767 bytes.
TextTemp ConcatenateTexts(TextSpace& space, TextOperand a, TextOperand b);

// The one-byte text of `code` (0 to 255).
TextTemp MakeCharacterText(TextSpace& space, int32_t code);

// The code of the first byte; error 5 for an empty text.
int16_t GetCharacterCode(TextSpace& space, TextOperand text);

// The position (from 1) of the first occurrence of `sought` in `text` at or
// after `start`, or 0. An empty `sought` is found at `start` when `start`
// lies within `text`.
//   FindText(s, 1, "abcabc", "c") -> 3;  FindText(s, 4, "abcabc", "c") -> 6
int16_t FindText(TextSpace& space, int32_t start, TextOperand text,
                 TextOperand sought);

// The first, the last `count` bytes (all of them when the text is shorter).
TextTemp TakeLeftPart(TextSpace& space, TextOperand text, int32_t count);
TextTemp TakeRightPart(TextSpace& space, TextOperand text, int32_t count);
// From position `start` (from 1) to the end, or `count` bytes of it; empty
// when `start` lies beyond the end.
//   TakeMiddlePart(s, "abcdef", 2, 3) -> "bcd"
TextTemp TakeMiddlePart(TextSpace& space, TextOperand text, int32_t start);
TextTemp TakeMiddlePart(TextSpace& space, TextOperand text, int32_t start,
                        int32_t count);

// The number of bytes.
int16_t GetTextLength(TextSpace& space, TextOperand text);

// `count` blanks; `count` copies of the byte `code`, or of the first byte of
// `character` (error 5 when it is empty). At most 32,767.
TextTemp MakeBlankRun(TextSpace& space, int32_t count);
TextTemp MakeCharacterRun(TextSpace& space, int32_t count, int32_t code);
TextTemp MakeCharacterRun(TextSpace& space, int32_t count,
                          TextOperand character);

// Without the leading, or the trailing, blanks (the byte 0x20 only).
TextTemp TrimLeadingBlanks(TextSpace& space, TextOperand text);
TextTemp TrimTrailingBlanks(TextSpace& space, TextOperand text);

// The two variables trade values; no byte is copied or allocated.
void ExchangeTexts(TextSpace& space, TextVariable& a, TextVariable& b);

}  // namespace varnhold

#endif  // VARNHOLD_TEXT_TEXT_VALUE_H_
