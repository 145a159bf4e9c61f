/*
 * Builds texts in blocks of a TextSpace and manages the handles that own those blocks. An
 * operation that builds a text checks its arguments, allocates the result as a new temporary,
 * copies or fills the bytes, and then releases an operand that was a temporary; constants and
 * variables are just read. Allocation may move blocks, so operand bytes are fetched after it.
 * Storing a temporary in a variable hands the block over instead of copying it. When a step
 * raises, the destructors of operands and unfinished results give their slots back.
 */
#include "text/text_value.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "runtime/error.h"

namespace varnhold {

namespace internal {

// The operations' access to the space's block services and to the private
// parts of the three kinds.
class TextKernel {
 public:
  // A new temporary of `length` bytes whose bytes the caller fills at once
  // through `bytes` (valid until the next allocation). Takes a slot first
  // (error 16), then the bytes (error 14); on failure nothing is kept.
  static TextTemp NewTemporary(TextSpace& space, size_t length,
                               uint8_t*& bytes) {
    // Checked before a slot is taken, so an oversized request raises error 5 even when slots or
    // space have run out.
    if (length > TextSpace::kMaxTextLength) {
      RaiseError(error::kIllegalFunctionCall);
    }
    // The handle owns the slot before Allocate runs; if that raises, the handle's destructor frees
    // the slot.
    TextTemp temp(space, space.AcquireSlot());
    bytes = space.Allocate(*temp.slot_, length);
    return temp;
  }

  // Releases the operand if it is a temporary: the operation is done with it.
  static void Consume(TextOperand& operand) {
    // Operands made from a constant or variable carry an empty handle and pass through untouched.
    if (operand.temporary_.HoldsSlot()) operand.temporary_.Release();
  }

  // The target's old bytes go, then it takes over the temporary's block.
  static void TakeOver(TextSpace& space, TextTemp& temp,
                       TextVariable& target) {
    space.Release(target.descriptor_.text);
    space.HandOver(*temp.slot_, target.descriptor_.text);
    space.FreeSlot(temp.slot_);
    // The handle is cleared by hand because its slot is already freed; otherwise ~TextTemp would
    // free it a second time.
    temp.space_ = nullptr;
    temp.slot_ = nullptr;
  }

  static TextTemp& TemporaryOf(TextOperand& operand) {
    return operand.temporary_;
  }

  static void Empty(TextSpace& space, TextVariable& target) {
    space.Release(target.descriptor_.text);
  }

  static uint8_t* MutableBytes(TextSpace& space, TextTemp& temp) {
    return temp.slot_ == nullptr ? nullptr : space.MutableBytesOf(*temp.slot_);
  }

  static void Exchange(TextSpace& space, TextVariable& a, TextVariable& b) {
    space.Exchange(a.descriptor_.text, b.descriptor_.text);
  }
};

}  // namespace internal

using internal::TextKernel;

namespace {

[[noreturn]] void RaiseIllegalFunctionCall() {
  RaiseError(error::kIllegalFunctionCall);
}

// A new temporary holding bytes [first, first + count) of the operand, which
// is read only after the new block is placed (placing it may move it).
TextTemp CopyPart(TextSpace& space, const TextOperand& text, size_t first,
                  size_t count) {
  uint8_t* bytes = nullptr;
  TextTemp temp = TextKernel::NewTemporary(space, count, bytes);
  // `first + count` must lie within the operand, which the callers ensure by clamping. A count of
  // 0 skips memcpy, which must not be given a null pointer even for zero bytes.
  if (count != 0) std::memcpy(bytes, text.Bytes().data() + first, count);
  return temp;
}

// A part of the operand as a new temporary; the operand is consumed.
TextTemp TakePart(TextSpace& space, TextOperand& text, size_t first,
                  size_t count) {
  // The copy comes first because a consumed operand reads as empty. Until Consume runs, a
  // temporary operand and its part each hold a slot, so one more slot must be free.
  TextTemp part = CopyPart(space, text, first, count);
  TextKernel::Consume(text);
  return part;
}

TextTemp MakeRun(TextSpace& space, int32_t count, uint8_t byte) {
  // The sign is tested first, so the cast sees no negative count; 32,767 passes and 32,768 raises.
  if (count < 0 || static_cast<size_t>(count) > TextSpace::kMaxTextLength) {
    RaiseIllegalFunctionCall();
  }
  uint8_t* bytes = nullptr;
  TextTemp run =
      TextKernel::NewTemporary(space, static_cast<size_t>(count), bytes);
  if (count != 0) std::memset(bytes, byte, static_cast<size_t>(count));
  return run;
}

// Case change of every byte in [low, low + 25] by `shift`; an empty operand
// is given back unchanged.
TextOperand ChangeCase(TextSpace& space, TextOperand text, uint8_t low,
                       int shift) {
  // Moves the operand out, so an empty temporary keeps its slot and an empty variable is still
  // referred to, not copied.
  if (text.Length() == 0) return text;
  const size_t length = text.Length();
  TextTemp copy = CopyPart(space, text, 0, length);
  TextKernel::Consume(text);
  uint8_t* bytes = TextKernel::MutableBytes(space, copy);
  for (size_t i = 0; i < length; ++i) {
    // With low 'a' (0x61) the range ends at 0x7A: 'n' (0x6E) becomes 0x4E, 'N', while '{' (0x7B)
    // stays. The sum low + 25 is an int and cannot wrap.
    if (bytes[i] >= low && bytes[i] <= low + 25) {
      bytes[i] = static_cast<uint8_t>(bytes[i] + shift);
    }
  }
  return TextOperand(std::move(copy));
}

}  // namespace

TextTemp& TextTemp::operator=(TextTemp&& other) {
  if (this != &other) {
    // If this raises, the handle is already empty and `other` still holds its temporary.
    if (slot_ != nullptr) Release();
    space_ = std::exchange(other.space_, nullptr);
    slot_ = std::exchange(other.slot_, nullptr);
  }
  return *this;
}

// Needs a held slot, which the destructor checks. The pointers stay set afterwards, so this suits
// only a handle that is about to vanish.
void TextTemp::ReleaseQuietly() noexcept {
  space_->ReleaseQuietly(*slot_);
  space_->FreeSlot(slot_);
}

TextBytes TextTemp::Bytes() const {
  return slot_ == nullptr ? TextBytes() : space_->BytesOf(*slot_);
}

void TextTemp::Release() {
  // The handle is emptied before anything can raise, so its destructor cannot release the same
  // slot again.
  TextDescriptor* slot = std::exchange(slot_, nullptr);
  TextSpace* space = std::exchange(space_, nullptr);
  // The slot is given back even when the bytes are found damaged.
  try {
    space->Release(*slot);
  } catch (const RuntimeError&) {
    space->FreeSlot(slot);
    throw;
  }
  space->FreeSlot(slot);
}

TextVariable::TextVariable(TextSpace& space) : space_(&space) {
  space_->Register(descriptor_);
}

// The space must outlive the variable, since both calls go through it. The quiet release is used
// because a destructor must not raise.
TextVariable::~TextVariable() {
  space_->ReleaseQuietly(descriptor_.text);
  space_->Unregister(descriptor_);
}

TextTemp MakeTemporary(TextSpace& space, TextBytes bytes) {
  uint8_t* target = nullptr;
  // The source is read after this allocation, so `bytes` must not point into the same space, where
  // compaction could move them.
  TextTemp temp = TextKernel::NewTemporary(space, bytes.size(), target);
  if (!bytes.empty()) std::memcpy(target, bytes.data(), bytes.size());
  return temp;
}

TextOperand TextUpperCase(TextSpace& space, TextOperand text) {
  return ChangeCase(space, std::move(text), 'a', -0x20);
}

TextOperand TextLowerCase(TextSpace& space, TextOperand text) {
  return ChangeCase(space, std::move(text), 'A', 0x20);
}

void TextAssign(TextSpace& space, TextOperand source, TextVariable& target) {
  if (!source.IsTemporary()) {
    // An empty constant or variable needs neither a slot nor an allocation.
    if (source.Length() == 0) {
      TextKernel::Empty(space, target);
      return;
    }
    // Recurses once, because the copy is a temporary and takes the path below. The target's old
    // bytes go only after the copy exists, so a variable can be assigned to itself.
    TextAssign(space, CopyPart(space, source, 0, source.Length()), target);
    return;
  }
  TextKernel::TakeOver(space, TextKernel::TemporaryOf(source), target);
}

void TextAssignFixed(TextSpace& space, TextOperand source,
                     TextVariable& target, uint16_t length) {
  // The parameter can hold values up to 65,535, so the limit has to be tested here.
  if (length > TextSpace::kMaxTextLength) RaiseIllegalFunctionCall();
  // A temporary that already has the right length is handed over without a second block.
  if (source.IsTemporary() && source.Length() == length) {
    TextAssign(space, std::move(source), target);
    return;
  }
  uint8_t* bytes = nullptr;
  TextTemp fixed = TextKernel::NewTemporary(space, length, bytes);
  // "ab" at length 5 keeps 2 bytes and gets 3 blanks; "abcdef" at length 3 keeps 3 and gets none.
  const size_t kept = std::min<size_t>(source.Length(), length);
  if (kept != 0) std::memcpy(bytes, source.Bytes().data(), kept);
  if (length > kept) std::memset(bytes + kept, ' ', length - kept);
  TextKernel::Consume(source);
  TextAssign(space, std::move(fixed), target);
}

std::strong_ordering TextCompare(TextSpace&, TextOperand a, TextOperand b) {
  // Nothing allocates while these views are in use, and the operands are released only after the
  // order is known.
  const TextBytes x = a.Bytes();
  const TextBytes y = b.Bytes();
  const std::strong_ordering order = std::lexicographical_compare_three_way(
      x.begin(), x.end(), y.begin(), y.end());
  TextKernel::Consume(a);
  TextKernel::Consume(b);
  return order;
}

TextTemp ConcatenateTexts(TextSpace& space, TextOperand a, TextOperand b) {
  const size_t first = a.Length();
  // Added as size_t, not in 16 bits, so the limit is tested against the full sum.
  const size_t length = first + b.Length();
  if (length > TextSpace::kMaxTextLength) RaiseIllegalFunctionCall();
  uint8_t* bytes = nullptr;
  TextTemp joined = TextKernel::NewTemporary(space, length, bytes);
  if (first != 0) std::memcpy(bytes, a.Bytes().data(), first);
  if (length > first) {
    std::memcpy(bytes + first, b.Bytes().data(), length - first);
  }
  TextKernel::Consume(a);
  TextKernel::Consume(b);
  return joined;
}

TextTemp MakeCharacterText(TextSpace& space, int32_t code) {
  if (code < 0 || code > 255) RaiseIllegalFunctionCall();
  return MakeRun(space, 1, static_cast<uint8_t>(code));
}

int16_t GetCharacterCode(TextSpace&, TextOperand text) {
  if (text.Length() == 0) RaiseIllegalFunctionCall();
  // Read before the operand is consumed; the unsigned byte gives 0 to 255, so 0xE9 yields 233, not
  // a negative code.
  const int16_t code = text.Bytes()[0];
  TextKernel::Consume(text);
  return code;
}

int16_t FindText(TextSpace&, int32_t start, TextOperand text,
                 TextOperand sought) {
  if (start < 1) RaiseIllegalFunctionCall();
  const TextBytes haystack = text.Bytes();
  const TextBytes needle = sought.Bytes();
  int16_t found = 0;
  const size_t from = static_cast<size_t>(start) - 1;
  // For "abcabc" and start 4, `from` is 3, the "c" at index 5 matches and the result is 6. Start 7
  // gives `from` 6, which fails this test, so even an empty needle yields 0 and the iterator stays
  // in range.
  if (from < haystack.size()) {
    const auto hit = std::search(haystack.begin() + static_cast<ptrdiff_t>(from),
                                 haystack.end(), needle.begin(), needle.end());
    if (hit != haystack.end()) {
      found = static_cast<int16_t>(hit - haystack.begin() + 1);
    }
  }
  TextKernel::Consume(text);
  TextKernel::Consume(sought);
  return found;
}

TextTemp TakeLeftPart(TextSpace& space, TextOperand text, int32_t count) {
  if (count < 0) RaiseIllegalFunctionCall();
  const size_t kept = std::min<size_t>(static_cast<size_t>(count), text.Length());
  return TakePart(space, text, 0, kept);
}

TextTemp TakeRightPart(TextSpace& space, TextOperand text, int32_t count) {
  if (count < 0) RaiseIllegalFunctionCall();
  const size_t length = text.Length();
  // Clamping to the length keeps `length - kept` from wrapping below zero.
  const size_t kept = std::min<size_t>(static_cast<size_t>(count), length);
  return TakePart(space, text, length - kept, kept);
}

TextTemp TakeMiddlePart(TextSpace& space, TextOperand text, int32_t start) {
  // The largest text length serves as "to the end", because the other overload clamps the count to
  // what remains.
  return TakeMiddlePart(space, std::move(text), start,
                        static_cast<int32_t>(TextSpace::kMaxTextLength));
}

TextTemp TakeMiddlePart(TextSpace& space, TextOperand text, int32_t start,
                        int32_t count) {
  if (start < 1 || count < 0) RaiseIllegalFunctionCall();
  const size_t length = text.Length();
  // Start 17 in a 16-byte text gives first 16 and kept 0, an empty result; without the clamp
  // `length - first` would wrap.
  const size_t first = std::min<size_t>(static_cast<size_t>(start) - 1, length);
  const size_t kept =
      std::min<size_t>(static_cast<size_t>(count), length - first);
  return TakePart(space, text, first, kept);
}

int16_t GetTextLength(TextSpace&, TextOperand text) {
  const int16_t length = static_cast<int16_t>(text.Length());
  TextKernel::Consume(text);
  return length;
}

TextTemp MakeBlankRun(TextSpace& space, int32_t count) {
  return MakeRun(space, count, ' ');
}

TextTemp MakeCharacterRun(TextSpace& space, int32_t count, int32_t code) {
  if (code < 0 || code > 255) RaiseIllegalFunctionCall();
  return MakeRun(space, count, static_cast<uint8_t>(code));
}

TextTemp MakeCharacterRun(TextSpace& space, int32_t count,
                          TextOperand character) {
  if (character.Length() == 0) RaiseIllegalFunctionCall();
  // The byte is saved in a local because MakeRun allocates, which may move the bytes of
  // `character`.
  const uint8_t byte = character.Bytes()[0];
  TextTemp run = MakeRun(space, count, byte);
  TextKernel::Consume(character);
  return run;
}

TextTemp TrimLeadingBlanks(TextSpace& space, TextOperand text) {
  const TextBytes bytes = text.Bytes();
  size_t first = 0;
  while (first < bytes.size() && bytes[first] == ' ') ++first;
  // Only the two numbers outlast the allocation inside TakePart; the view `bytes` is not used
  // after it. All blanks give a count of 0 and so an empty text.
  return TakePart(space, text, first, bytes.size() - first);
}

TextTemp TrimTrailingBlanks(TextSpace& space, TextOperand text) {
  const TextBytes bytes = text.Bytes();
  size_t end = bytes.size();
  while (end > 0 && bytes[end - 1] == ' ') --end;
  return TakePart(space, text, 0, end);
}

void ExchangeTexts(TextSpace& space, TextVariable& a, TextVariable& b) {
  TextKernel::Exchange(space, a, b);
}

}  // namespace varnhold
