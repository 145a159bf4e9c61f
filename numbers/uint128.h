// The 128-bit unsigned integers of the software arithmetic: a product of two
// 64-bit significands, a sum aligned with 63 guard bits, the bits that one
// rounding looks at.
//
//   Uint128{0xFFFFFFFFFFFFFFFF} * 0xFFFFFFFFFFFFFFFF
//     -> high 0xFFFFFFFFFFFFFFFE, low 0x0000000000000001
//   (Uint128{1} << 127) >> 127 -> 1
//
// Where the compiler has a 128-bit integer type (the 64-bit targets) Uint128
// is that type. Elsewhere (32-bit Arm, 32-bit x86) it is PortableUint128: the
// same arithmetic modulo 2^128 on two 64-bit halves, with the operators the
// number modules use, so that the code above is written once and gives the
// same bits on every processor. PortableUint128 is compiled everywhere, so
// that its tests compare it with the native type where there is one.
#ifndef VARNHOLD_NUMBERS_UINT128_H_
#define VARNHOLD_NUMBERS_UINT128_H_

#include <compare>
#include <concepts>
#include <cstdint>

namespace varnhold {

class PortableUint128 {
 public:
  constexpr PortableUint128() = default;
  // Implicit, as the native type widens: `x * 10`, `x == 0`.
  constexpr PortableUint128(uint64_t low) : low_(low) {}  // NOLINT(google-explicit-constructor)
  static constexpr PortableUint128 FromHalves(uint64_t high, uint64_t low) {
    PortableUint128 x;
    x.high_ = high;
    x.low_ = low;
    return x;
  }

  constexpr uint64_t High() const { return high_; }
  constexpr uint64_t Low() const { return low_; }
  // Narrowing keeps the low bits, as a cast of the native type does.
  template <std::unsigned_integral T>
  explicit constexpr operator T() const {
    return static_cast<T>(low_);
  }
  explicit constexpr operator bool() const { return (high_ | low_) != 0; }

  // Ordered as numbers: the high half first (the member order).
  constexpr bool operator==(const PortableUint128&) const = default;
  constexpr std::strong_ordering operator<=>(const PortableUint128&) const = default;

  friend constexpr PortableUint128 operator+(PortableUint128 a, PortableUint128 b) {
    const uint64_t low = a.low_ + b.low_;
    return FromHalves(a.high_ + b.high_ + (low < a.low_ ? 1 : 0), low);
  }
  friend constexpr PortableUint128 operator-(PortableUint128 a, PortableUint128 b) {
    return FromHalves(a.high_ - b.high_ - (a.low_ < b.low_ ? 1 : 0), a.low_ - b.low_);
  }
  // The low 128 bits of the product.
  friend constexpr PortableUint128 operator*(PortableUint128 a, PortableUint128 b) {
    const PortableUint128 low = Product64(a.low_, b.low_);
    return FromHalves(low.high_ + a.high_ * b.low_ + a.low_ * b.high_, low.low_);
  }
  // REQUIRES: 0 <= shift < 128, as for the native type.
  friend constexpr PortableUint128 operator<<(PortableUint128 a, int shift) {
    if (shift == 0) return a;
    if (shift >= 64) return FromHalves(a.low_ << (shift - 64), 0);
    return FromHalves((a.high_ << shift) | (a.low_ >> (64 - shift)), a.low_ << shift);
  }
  friend constexpr PortableUint128 operator>>(PortableUint128 a, int shift) {
    if (shift == 0) return a;
    if (shift >= 64) return FromHalves(0, a.high_ >> (shift - 64));
    return FromHalves(a.high_ >> shift, (a.low_ >> shift) | (a.high_ << (64 - shift)));
  }
  friend constexpr PortableUint128 operator&(PortableUint128 a, PortableUint128 b) {
    return FromHalves(a.high_ & b.high_, a.low_ & b.low_);
  }
  friend constexpr PortableUint128 operator|(PortableUint128 a, PortableUint128 b) {
    return FromHalves(a.high_ | b.high_, a.low_ | b.low_);
  }
  constexpr PortableUint128& operator<<=(int shift) { return *this = *this << shift; }
  constexpr PortableUint128& operator>>=(int shift) { return *this = *this >> shift; }
  constexpr PortableUint128& operator++() { return *this = *this + 1; }

 private:
  // The full product of two 64-bit numbers from four 32-bit ones, the
  // middle sums split so that no carry is lost.
  static constexpr PortableUint128 Product64(uint64_t a, uint64_t b) {
    const uint64_t a_low = a & 0xFFFFFFFF, a_high = a >> 32;
    const uint64_t b_low = b & 0xFFFFFFFF, b_high = b >> 32;
    const uint64_t low_low = a_low * b_low;
    const uint64_t high_low = a_high * b_low;
    const uint64_t low_high = a_low * b_high;
    const uint64_t high_high = a_high * b_high;
    const uint64_t middle = (low_low >> 32) + (high_low & 0xFFFFFFFF) + (low_high & 0xFFFFFFFF);
    return FromHalves(high_high + (high_low >> 32) + (low_high >> 32) + (middle >> 32),
                      (middle << 32) | (low_low & 0xFFFFFFFF));
  }

  uint64_t high_ = 0;
  uint64_t low_ = 0;
};

#ifdef __SIZEOF_INT128__
__extension__ typedef unsigned __int128 Uint128;
#else
using Uint128 = PortableUint128;
#endif

}  // namespace varnhold

#endif  // VARNHOLD_NUMBERS_UINT128_H_
