/*
 * Gives out, checks, moves and takes back the blocks of one byte arena. Allocate puts a block on
 * top and falls back on Compact when the room there is too small; release, hand-over and exchange
 * first find the block through its header, then rewrite that header together with the descriptors.
 * top_ and live_ follow each change, and compaction relies on the slot bits and the variable list
 * to recognise owners, so a descriptor has to be in one of them while it owns a block.
 */
#include "text/text_space.h"

#include <cstring>
#include <limits>

#include "runtime/error.h"

namespace varnhold {

namespace {

// Offsets are 32-bit; an arena is never larger than they can address.
size_t ArenaSize(size_t size) {
  return size < std::numeric_limits<uint32_t>::max()
             ? size
             : std::numeric_limits<uint32_t>::max();
}

}  // namespace

// size_ is declared before arena_, so it is already set when the array length is computed. A zero
// size still allocates one byte, but size_ stays 0 and no block ever fits.
TextSpace::TextSpace(size_t size)
    : size_(ArenaSize(size)), arena_(new uint8_t[size_ == 0 ? 1 : size_]) {}

TextSpace::~TextSpace() = default;

TextSpace::BlockHeader TextSpace::ReadHeader(size_t block) const {
  uintptr_t owner;
  uint16_t length;
  // Blocks follow each other without padding, so a header can start at any address; memcpy reads
  // it without needing alignment.
  std::memcpy(&owner, &arena_[block], sizeof owner);
  std::memcpy(&length, &arena_[block + sizeof owner], sizeof length);
  return {reinterpret_cast<TextDescriptor*>(owner), length};
}

void TextSpace::WriteHeader(size_t block, TextDescriptor* owner,
                            uint16_t length) {
  const uintptr_t address = reinterpret_cast<uintptr_t>(owner);
  std::memcpy(&arena_[block], &address, sizeof address);
  std::memcpy(&arena_[block + sizeof address], &length, sizeof length);
}

uint8_t* TextSpace::Allocate(TextDescriptor& owner, size_t length) {
  // This forgets any earlier block without releasing it, so the caller must pass a descriptor that
  // owns none.
  owner = {};
  if (length == 0) return nullptr;
  const size_t needed = kBlockOverhead + length;
  // An armed count of 1 fails this very call. Empty texts have returned above and do not count.
  if (failure_countdown_ != 0 && --failure_countdown_ == 0) {
    RaiseError(error::kOutOfStringSpace);
  }
  // top_ never exceeds size_, so the subtraction cannot wrap.
  if (needed > size_ - top_) {
    Compact();
    if (needed > size_ - top_) RaiseError(error::kOutOfStringSpace);
  }
  const size_t block = top_;
  WriteHeader(block, &owner, static_cast<uint16_t>(length));
  top_ += needed;
  live_ += needed;
  owner.length = static_cast<uint16_t>(length);
  owner.offset = static_cast<uint32_t>(block + kBlockOverhead);
  return &arena_[owner.offset];
}

bool TextSpace::FindBlock(const TextDescriptor& owner,
                          size_t& block) const noexcept {
  // These range checks come before the header is read, and their order keeps both subtractions
  // from wrapping.
  if (owner.offset < kBlockOverhead || owner.offset > top_ ||
      owner.length > top_ - owner.offset) {
    return false;
  }
  block = owner.offset - kBlockOverhead;
  const BlockHeader header = ReadHeader(block);
  return header.owner == &owner && header.length == owner.length;
}

size_t TextSpace::CheckedBlockOf(const TextDescriptor& owner) const {
  size_t block = 0;
  if (!FindBlock(owner, block)) RaiseError(error::kStringSpaceCorrupt);
  return block;
}

void TextSpace::MarkReleased(size_t block, uint16_t length) noexcept {
  // The length stays in the ownerless header because compaction needs it to step to the next
  // block.
  WriteHeader(block, nullptr, length);
  live_ -= kBlockOverhead + length;
  // A released block on top, or the last live one, gives its room back at
  // once; other released blocks wait for the next compaction.
  if (live_ == 0) {
    top_ = 0;
  } else if (block + kBlockOverhead + length == top_) {
    // Only this block is given back, not released ones beneath it. With 15-byte blocks at 0, 15
    // and 30, releasing the middle and then the last lowers the top from 45 to 30, not to 15.
    top_ = block;
  }
}

void TextSpace::Release(TextDescriptor& owner) {
  if (owner.length == 0) return;
  const size_t block = CheckedBlockOf(owner);
  MarkReleased(block, owner.length);
  owner = {};
}

void TextSpace::ReleaseQuietly(TextDescriptor& owner) noexcept {
  size_t block = 0;
  if (owner.length != 0 && FindBlock(owner, block)) {
    MarkReleased(block, owner.length);
  }
  // The descriptor is emptied even when its block was not found.
  owner = {};
}

void TextSpace::HandOver(TextDescriptor& from, TextDescriptor& to) {
  // Cleared before `from` is read, so the two must be different descriptors.
  to = {};
  if (from.length == 0) return;
  const size_t block = CheckedBlockOf(from);
  WriteHeader(block, &to, from.length);
  to = from;
  from = {};
}

void TextSpace::Exchange(TextDescriptor& a, TextDescriptor& b) {
  if (&a == &b) return;
  // Both blocks are checked before either header is written, so an error leaves both texts
  // unchanged.
  const size_t block_a = a.length != 0 ? CheckedBlockOf(a) : 0;
  const size_t block_b = b.length != 0 ? CheckedBlockOf(b) : 0;
  if (a.length != 0) WriteHeader(block_a, &b, a.length);
  if (b.length != 0) WriteHeader(block_b, &a, b.length);
  std::swap(a, b);
}

// The view holds only until the block is released or a later Allocate compacts the arena.
TextBytes TextSpace::BytesOf(const TextDescriptor& text) const {
  if (text.length == 0) return {};
  return {&arena_[text.offset], text.length};
}

uint8_t* TextSpace::MutableBytesOf(const TextDescriptor& text) {
  return text.length == 0 ? nullptr : &arena_[text.offset];
}

TextDescriptor* TextSpace::AcquireSlot() {
  for (size_t i = 0; i < kMaxTemporaries; ++i) {
    if (!slot_taken_.test(i)) {
      slot_taken_.set(i);
      slots_[i] = {};
      return &slots_[i];
    }
  }
  RaiseError(error::kStringFormulaTooComplex);
}

void TextSpace::FreeSlot(TextDescriptor* slot) noexcept {
  // The slot's block must already be released or handed over, since compaction rejects a block
  // naming a free slot.
  const size_t i = static_cast<size_t>(slot - slots_.data());
  slot_taken_.reset(i);
}

void TextSpace::Register(VariableDescriptor& variable) noexcept {
  variable.previous = nullptr;
  variable.next = variables_;
  if (variables_ != nullptr) variables_->previous = &variable;
  variables_ = &variable;
}

void TextSpace::Unregister(VariableDescriptor& variable) noexcept {
  // No previous entry means the variable is the list's head, so it must be registered when this is
  // called.
  if (variable.previous != nullptr) {
    variable.previous->next = variable.next;
  } else {
    variables_ = variable.next;
  }
  if (variable.next != nullptr) variable.next->previous = variable.previous;
  variable.previous = variable.next = nullptr;
}

// An owner is one of the taken temporary slots or a registered variable;
// anything else is damage, and is never followed.
bool TextSpace::IsKnownOwner(const TextDescriptor* owner) const {
  for (size_t i = 0; i < kMaxTemporaries; ++i) {
    if (owner == &slots_[i]) return slot_taken_.test(i);
  }
  for (const VariableDescriptor* v = variables_; v != nullptr; v = v->next) {
    if (owner == &v->text) return true;
  }
  return false;
}

void TextSpace::Compact() {
  // First pass: every block names a known owner that points back at it, and
  // the blocks tile the used part of the arena exactly.
  size_t block = 0;
  while (block < top_) {
    if (top_ - block < kBlockOverhead) RaiseError(error::kStringSpaceCorrupt);
    const BlockHeader header = ReadHeader(block);
    // IsKnownOwner goes first, so the owner is dereferenced only once its address is recognised.
    if (header.owner != nullptr &&
        (!IsKnownOwner(header.owner) || header.owner->length != header.length ||
         header.owner->offset != block + kBlockOverhead)) {
      RaiseError(error::kStringSpaceCorrupt);
    }
    if (header.length > top_ - block - kBlockOverhead) {
      RaiseError(error::kStringSpaceCorrupt);
    }
    block += kBlockOverhead + header.length;
  }
  // Second pass: slide the live blocks down and tell their owners.
  size_t to = 0;
  for (block = 0; block < top_;) {
    const BlockHeader header = ReadHeader(block);
    const size_t extent = kBlockOverhead + header.length;
    if (header.owner != nullptr) {
      // Source and target may overlap, hence memmove. With a 10-byte overhead and 5-byte texts at
      // 0, 15 and 30, the first released, the others move to 0 and 15 and the top drops to 30.
      if (to != block) std::memmove(&arena_[to], &arena_[block], extent);
      header.owner->offset = static_cast<uint32_t>(to + kBlockOverhead);
      to += extent;
    }
    block += extent;
  }
  top_ = to;
}

}  // namespace varnhold
