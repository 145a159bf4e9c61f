// Text values: every text of the program, with its owner.
//
// A TextValue is a length (0 to 32,767) and bytes, with no terminator and no
// character-set conversion. Three kinds, told apart by who owns the bytes:
//
//   TextConstant  bytes fixed in the program; never moved, changed or freed.
//   TextVariable  owns its bytes in the text space; a new value frees the old.
//   TextTemp      the result of a text operation; lives until an operation
//                 consumes it. Move-only, so it can be consumed only once.
//
// Operations take their operands as TextOperand, which binds to any of the
// three; a temporary must be moved in and is released when the operation
// is done with it (TextAssign takes over its bytes instead).
//
//   TextAssign(space, TextUpperCase(space, answer), answer);   // "n" -> "N"
//   TextCompare(space, answer, kStop) == 0                      // "N" == "N"
#ifndef VARNHOLD_CONSOLE_TEXT_VALUE_H_
#define VARNHOLD_CONSOLE_TEXT_VALUE_H_

#include <compare>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace varnhold {

using TextBytes = std::span<const uint8_t>;

class TextVariable;
class TextOperand;

class TextSpace {
 public:
  explicit TextSpace(size_t size) : size_(size) {}
  TextSpace(const TextSpace&) = delete;
  TextSpace& operator=(const TextSpace&) = delete;

  size_t Size() const { return size_; }

 private:
  size_t size_;
};

class TextConstant {
 public:
  constexpr TextConstant(std::string_view text) : text_(text) {}  // NOLINT
  template <size_t N>
  constexpr TextConstant(const char (&text)[N])  // NOLINT
      : text_(text, N - 1) {}
  TextBytes Bytes() const {
    return {reinterpret_cast<const uint8_t*>(text_.data()), text_.size()};
  }
  uint16_t Length() const { return static_cast<uint16_t>(text_.size()); }

 private:
  std::string_view text_;
};

class TextTemp {
 public:
  TextTemp() = default;
  TextTemp(TextTemp&&) = default;
  TextTemp& operator=(TextTemp&&) = default;
  TextTemp(const TextTemp&) = delete;
  TextTemp& operator=(const TextTemp&) = delete;

  TextBytes Bytes() const {
    return {reinterpret_cast<const uint8_t*>(bytes_.data()), bytes_.size()};
  }
  uint16_t Length() const { return static_cast<uint16_t>(bytes_.size()); }

 private:
  friend class TextVariable;
  friend void TextAssign(TextSpace&, TextOperand, TextVariable&);
  friend TextTemp MakeTemporary(TextSpace& space, TextBytes bytes);
  std::string bytes_;
};

class TextVariable {
 public:
  explicit TextVariable(TextSpace& space) : space_(&space) {}
  TextVariable(const TextVariable&) = delete;
  TextVariable& operator=(const TextVariable&) = delete;

  TextBytes Bytes() const {
    return {reinterpret_cast<const uint8_t*>(bytes_.data()), bytes_.size()};
  }
  uint16_t Length() const { return static_cast<uint16_t>(bytes_.size()); }

 private:
  friend void TextAssign(TextSpace&, TextOperand, TextVariable&);
  friend void TextAssignFixed(TextSpace&, TextOperand, TextVariable&,
                              uint16_t);
  TextSpace* space_;
  std::string bytes_;
};

class TextOperand {
 public:
  TextOperand(const TextConstant& text) : bytes_(text.Bytes()) {}  // NOLINT
  TextOperand(const TextVariable& text) : bytes_(text.Bytes()) {}  // NOLINT
  TextOperand(TextTemp&& text)  // NOLINT
      : temporary_(std::move(text)), is_temporary_(true) {}
  TextOperand(TextOperand&&) = default;
  TextOperand(const TextOperand&) = delete;

  TextBytes Bytes() const {
    return is_temporary_ ? temporary_.Bytes() : bytes_;
  }
  uint16_t Length() const { return static_cast<uint16_t>(Bytes().size()); }
  bool IsTemporary() const { return is_temporary_; }

 private:
  friend void TextAssign(TextSpace&, TextOperand, TextVariable&);
  TextTemp temporary_;
  TextBytes bytes_;
  bool is_temporary_ = false;
};

// A new temporary holding a copy of `bytes`.
TextTemp MakeTemporary(TextSpace& space, TextBytes bytes);

// A temporary copy with a to z raised to A to Z; every other byte unchanged.
TextTemp TextUpperCase(TextSpace& space, TextOperand text);

// The target takes the source's bytes (a temporary's without copying).
void TextAssign(TextSpace& space, TextOperand source, TextVariable& target);

// Assignment to a fixed-length text of `length` bytes: the source is cut or
// padded with blanks to that length.
void TextAssignFixed(TextSpace& space, TextOperand source,
                     TextVariable& target, uint16_t length);

// Byte-wise unsigned comparison, then the lengths.
std::strong_ordering TextCompare(TextSpace& space, TextOperand a,
                                 TextOperand b);

}  // namespace varnhold

#endif  // VARNHOLD_CONSOLE_TEXT_VALUE_H_
