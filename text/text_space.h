// The text space: one arena, sized once at start-up, that holds the bytes of
// every text variable and every temporary text.
//
// A block is a header and the text's bytes, laid end to end from the bottom
// of the arena:
//
//   | owner (back reference) | length (16 bits) | bytes ... |
//
// The owner is the address of the TextDescriptor whose bytes the block is.
// A new block goes on top; a released block keeps its place, with no owner,
// until compaction slides the live blocks down over the released ones and
// rewrites their owners' offsets. Compaction runs only when a new block does
// not fit on top, so "Out of string space" (error 14) means that the live
// blocks and the new one truly exceed the arena.
//
// Descriptors never move while they own a block: a variable's descriptor
// lives in the (non-movable) variable, a temporary's in one of the 20 slots
// of the space itself. Releasing a block and compacting both check that the
// back reference names its owner and that the owner points back at the
// block; a mismatch is the fatal "String space corrupt" (0x9000).
//
// The text kinds and operations in text_value.h are the only users of the
// block services; they are private to this class and its friends.
//
// REQUIRES: a space outlives every variable and temporary made in it. The
// arena is taken from the heap once, here; no text operation allocates.
#ifndef VARNHOLD_TEXT_TEXT_SPACE_H_
#define VARNHOLD_TEXT_TEXT_SPACE_H_

#include <array>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

namespace varnhold {

using TextBytes = std::span<const uint8_t>;

namespace internal {
class TextKernel;
}  // namespace internal
struct TextSpaceProbe;
class TextTemp;
class TextVariable;

// A text's length and where its bytes are. Length 0 owns no block.
struct TextDescriptor {
  uint16_t length = 0;
  uint32_t offset = 0;  // of the first byte, within the arena
};

// A variable's descriptor, linked into its space's list of variables so that
// a back reference can be checked without following an unknown address.
struct VariableDescriptor {
  TextDescriptor text;
  VariableDescriptor* previous = nullptr;
  VariableDescriptor* next = nullptr;
};

class TextSpace {
 public:
  static constexpr size_t kMaxTextLength = 32767;
  static constexpr size_t kMaxTemporaries = 20;
  // Header bytes in front of every block: the back reference and the length.
  static constexpr size_t kBlockOverhead = sizeof(uintptr_t) + sizeof(uint16_t);

  explicit TextSpace(size_t size);
  TextSpace(const TextSpace&) = delete;
  TextSpace& operator=(const TextSpace&) = delete;
  ~TextSpace();

  size_t Size() const { return size_; }
  // Bytes of the arena in use from the bottom, released blocks included.
  size_t UsedBytes() const { return top_; }
  // Bytes that the live blocks take, headers included.
  size_t LiveBytes() const { return live_; }
  size_t TemporaryCount() const { return slot_taken_.count(); }

 private:
  friend class internal::TextKernel;
  friend class TextTemp;
  friend class TextVariable;
  friend struct TextSpaceProbe;

  // A block of `length` bytes for the empty descriptor `owner`, compacting
  // first if it does not fit on top. Length 0 takes no block. Raises 14.
  uint8_t* Allocate(TextDescriptor& owner, size_t length);
  // Gives back the owner's block and empties it. Raises 0x9000 when the
  // block does not name `owner`.
  void Release(TextDescriptor& owner);
  // The same for destructors, which cannot raise: a block that does not name
  // its owner is left in place (the next compaction reports it).
  void ReleaseQuietly(TextDescriptor& owner) noexcept;
  // The block of `from` becomes the block of the empty descriptor `to`;
  // no byte is copied.
  void HandOver(TextDescriptor& from, TextDescriptor& to);
  // Two owners trade blocks.
  void Exchange(TextDescriptor& a, TextDescriptor& b);

  TextBytes BytesOf(const TextDescriptor& text) const;
  uint8_t* MutableBytesOf(const TextDescriptor& text);

  // A free temporary slot (raises 16 when all 20 are taken) and its return.
  TextDescriptor* AcquireSlot();
  void FreeSlot(TextDescriptor* slot) noexcept;

  void Register(VariableDescriptor& variable) noexcept;
  void Unregister(VariableDescriptor& variable) noexcept;

  // Slides every live block down over the released ones. Checks every back
  // reference before moving anything, so a damaged space is left as found.
  void Compact();

  struct BlockHeader {
    TextDescriptor* owner;
    uint16_t length;
  };
  BlockHeader ReadHeader(size_t block) const;
  void WriteHeader(size_t block, TextDescriptor* owner, uint16_t length);
  // Finds the block of a non-empty descriptor; false when the descriptor
  // and the block's back reference do not name each other.
  bool FindBlock(const TextDescriptor& owner, size_t& block) const noexcept;
  // Marks a found block free and lowers the top where it can.
  void MarkReleased(size_t block, uint16_t length) noexcept;
  // The same, raising 0x9000 on a mismatch.
  size_t CheckedBlockOf(const TextDescriptor& owner) const;
  bool IsKnownOwner(const TextDescriptor* owner) const;

  size_t size_;
  std::unique_ptr<uint8_t[]> arena_;
  size_t top_ = 0;
  size_t live_ = 0;
  std::array<TextDescriptor, kMaxTemporaries> slots_{};
  std::bitset<kMaxTemporaries> slot_taken_;
  VariableDescriptor* variables_ = nullptr;
  // Test hook: when non-zero, the allocation that counts it down to zero
  // fails as if the space were full.
  size_t failure_countdown_ = 0;
};

}  // namespace varnhold

#endif  // VARNHOLD_TEXT_TEXT_SPACE_H_
