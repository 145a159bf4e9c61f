// Test-only access to the text space: damage a back reference, fail an
// allocation by countdown, and check the arena's invariants; and the small
// helpers the text tests share. Nothing outside tests includes this header.
#ifndef VARNHOLD_TEXT_TEXT_SPACE_PROBE_H_
#define VARNHOLD_TEXT_TEXT_SPACE_PROBE_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "text/text_space.h"
#include "text/text_value.h"
#include "runtime/error.h"

namespace varnhold {

struct TextSpaceProbe {
  // Makes the block of a non-empty text name a descriptor that owns nothing.
  static void DamageBackReference(TextSpace& space, const TextVariable& text) {
    Damage(space, text.descriptor_.text);
  }
  static void DamageBackReference(TextSpace& space, const TextTemp& text) {
    Damage(space, *text.slot_);
  }

  // The n-th allocation from now (n >= 1) fails as if the space were full;
  // 0 disarms.
  static void FailAllocation(TextSpace& space, size_t n) {
    space.failure_countdown_ = n;
  }
  // The armed failure has not happened yet.
  static bool FailurePending(const TextSpace& space) {
    return space.failure_countdown_ != 0;
  }

  // The blocks tile the used part exactly, every live block and its owner
  // name each other, and the live total agrees.
  static bool Consistent(const TextSpace& space) {
    size_t block = 0;
    size_t live = 0;
    while (block < space.top_) {
      if (space.top_ - block < TextSpace::kBlockOverhead) return false;
      const TextSpace::BlockHeader header = space.ReadHeader(block);
      const size_t extent = TextSpace::kBlockOverhead + header.length;
      if (extent > space.top_ - block) return false;
      if (header.owner != nullptr) {
        if (!space.IsKnownOwner(header.owner) ||
            header.owner->offset != block + TextSpace::kBlockOverhead ||
            header.owner->length != header.length) {
          return false;
        }
        live += extent;
      }
      block += extent;
    }
    return live == space.live_;
  }

 private:
  static void Damage(TextSpace& space, const TextDescriptor& owner) {
    static TextDescriptor stranger;
    space.WriteHeader(owner.offset - TextSpace::kBlockOverhead, &stranger,
                      owner.length);
  }
};

// Small conversions and checks the text tests share.
namespace text_testing {

inline std::string AsString(TextBytes bytes) {
  return std::string(bytes.begin(), bytes.end());
}

inline TextBytes BytesOf(std::string_view text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

// The code an action raises, or -1 when it returns.
inline int RaisedCode(const std::function<void()>& action) {
  try {
    action();
  } catch (const RuntimeError& raised) {
    return raised.code;
  }
  return -1;
}

}  // namespace text_testing

}  // namespace varnhold

#endif  // VARNHOLD_TEXT_TEXT_SPACE_PROBE_H_
