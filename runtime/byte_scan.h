// Byte scans: where in a run of bytes the first one of a small set stands,
// and short copies, both in whole words.
//
// A set is a range of bytes and one byte more, which is what the services
// above look for: the bytes standard output acts on (0, and 9 to 13), the
// bytes that are no plain character of a typed line (0 to 31, and 253).
//
//   FindByteIn("12.5\r\n", 0, {9, 13, 0}) -> 4
//   FindByteIn("abc", 1, {9, 13, 0})      -> 3 (none: the end)
//   CopyBytesOutside(out, "12.5", 4, {9, 13, 0}) -> true, "12.5" at out
//
// Output and replies are mostly plain text, so a scan rules out sixteen
// bytes at a time with the machine's vector instructions where it has them
// (SSE2), and a byte at a time elsewhere; both give the same index. This is
// the one file that holds such instructions.
#ifndef VARNHOLD_RUNTIME_BYTE_SCAN_H_
#define VARNHOLD_RUNTIME_BYTE_SCAN_H_

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace varnhold {

// The bytes from `low` to `high`, and `also`.
struct ByteSet {
  uint8_t low;
  uint8_t high;
  uint8_t also;

  constexpr bool Has(uint8_t c) const {
    return static_cast<uint8_t>(c - low) <= static_cast<uint8_t>(high - low) || c == also;
  }
};

namespace byte_scan_detail {

#if defined(__SSE2__)
// Bit i set when byte i of `block` is in `set`.
[[gnu::always_inline]] inline uint32_t Members(__m128i block, ByteSet set) {
  const __m128i span = _mm_set1_epi8(static_cast<char>(set.high - set.low));
  const __m128i offset = _mm_sub_epi8(block, _mm_set1_epi8(static_cast<char>(set.low)));
  const __m128i in_range = _mm_cmpeq_epi8(_mm_min_epu8(offset, span), offset);
  const __m128i also = _mm_cmpeq_epi8(block, _mm_set1_epi8(static_cast<char>(set.also)));
  return static_cast<uint32_t>(_mm_movemask_epi8(_mm_or_si128(in_range, also)));
}

// The member bits of the W bytes at p (W is 16, 8 or 4).
template <int W>
[[gnu::always_inline]] inline uint32_t MembersAt(const uint8_t* p, ByteSet set) {
  if constexpr (W == 16) {
    return Members(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), set);
  } else if constexpr (W == 8) {
    // A 64-bit load into the register (movq), which 32-bit x86 has as well.
    return Members(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)), set) & 0xFF;
  } else {
    int32_t word;
    std::memcpy(&word, p, 4);
    return Members(_mm_cvtsi32_si128(word), set) & 0xF;
  }
}

// W bytes at a time: forward while whole words are left, then the word that
// ends at the end, which reaches back over bytes already looked at.
// REQUIRES: bytes.size() >= W.
template <int W>
[[gnu::always_inline]] inline size_t FindBy(std::span<const uint8_t> bytes, size_t from,
                                            ByteSet set) {
  const uint8_t* const data = bytes.data();
  size_t i = from;
  for (; i + W <= bytes.size(); i += W) {
    if (const uint32_t members = MembersAt<W>(data + i, set)) {
      return i + static_cast<size_t>(std::countr_zero(members));
    }
  }
  if (i == bytes.size()) return i;
  const size_t window = bytes.size() - W;
  const uint32_t members = MembersAt<W>(data + window, set) >> (i - window);
  return members != 0 ? i + static_cast<size_t>(std::countr_zero(members)) : bytes.size();
}
#endif

}  // namespace byte_scan_detail

// The index of the first byte of `bytes` from `from` on that is in `set`,
// or bytes.size() when there is none. REQUIRES: from <= bytes.size().
[[gnu::always_inline]] inline size_t FindByteIn(std::span<const uint8_t> bytes, size_t from,
                                                ByteSet set) {
#if defined(__SSE2__)
  if (bytes.size() >= 16) return byte_scan_detail::FindBy<16>(bytes, from, set);
  if (bytes.size() >= 8) return byte_scan_detail::FindBy<8>(bytes, from, set);
  if (bytes.size() >= 4) return byte_scan_detail::FindBy<4>(bytes, from, set);
#endif
  size_t i = from;
  while (i < bytes.size() && !set.Has(bytes[i])) ++i;
  return i;
}

// Copies n bytes in words of 16, 8 or 4, the last word of a copy
// overlapping the one before it: most copies are a few bytes, the longest
// a line, and a call of the library's copy costs more than they do.
[[gnu::always_inline]] inline void CopyBytes(uint8_t* out, const uint8_t* in, size_t n) {
  if (n >= 16) {
    for (size_t i = 0; i + 16 < n; i += 16) std::memcpy(out + i, in + i, 16);
    std::memcpy(out + n - 16, in + n - 16, 16);
  } else if (n >= 8) {
    std::memcpy(out, in, 8);
    std::memcpy(out + n - 8, in + n - 8, 8);
  } else if (n >= 4) {
    std::memcpy(out, in, 4);
    std::memcpy(out + n - 4, in + n - 4, 4);
  } else {
    for (size_t i = 0; i < n; ++i) out[i] = in[i];
  }
}

// CopyBytes, looking at each word as it goes by: true when none of the n
// bytes is in `set`. The bytes are copied either way. One load per word
// serves both, so bytes only just stored where they come from are waited
// for once.
[[gnu::always_inline]] inline bool CopyBytesOutside(uint8_t* out, const uint8_t* in, size_t n,
                                                    ByteSet set) {
#if defined(__SSE2__)
  using byte_scan_detail::Members;
  if (n >= 16) {
    uint32_t members = 0;
    for (size_t i = 0; i + 16 < n; i += 16) {
      const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), block);
      members |= Members(block, set);
    }
    const __m128i last = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + n - 16));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + n - 16), last);
    return (members | Members(last, set)) == 0;
  }
  if (n >= 8) {
    int64_t first;
    int64_t second;
    std::memcpy(&first, in, 8);
    std::memcpy(&second, in + n - 8, 8);
    std::memcpy(out, &first, 8);
    std::memcpy(out + n - 8, &second, 8);
    const __m128i both = _mm_set_epi64x(second, first);
    return (Members(both, set) & 0xFFFF) == 0;
  }
  if (n >= 4) {
    int32_t first;
    int32_t second;
    std::memcpy(&first, in, 4);
    std::memcpy(&second, in + n - 4, 4);
    std::memcpy(out, &first, 4);
    std::memcpy(out + n - 4, &second, 4);
    const __m128i both = _mm_set_epi32(0, 0, second, first);
    return (Members(both, set) & 0xFF) == 0;
  }
#endif
  bool outside = true;
  for (size_t i = 0; i < n; ++i) {
    out[i] = in[i];
    outside &= !set.Has(in[i]);
  }
  return outside;
}

}  // namespace varnhold

#endif  // VARNHOLD_RUNTIME_BYTE_SCAN_H_
