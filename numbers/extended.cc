#include "numbers/extended.h"

#include <bit>
#include <utility>

namespace varnhold {

namespace {

constexpr uint16_t kMaxBiased = 0x7FFF;
constexpr uint64_t kLeadingBit = uint64_t{1} << 63;
constexpr uint64_t kQuietBit = uint64_t{1} << 62;
// What an invalid operation delivers: negative, quiet, fraction zero.
constexpr Extended kDefaultNaN{kLeadingBit | kQuietBit, 0xFFFF};

enum class Kind { kZero, kFinite, kInfinity, kNaN };

// A value taken apart: magnitude = significand x 2^(exponent - 63), the
// significand normalised (bit 63 set) for finite non-zero values.
struct Unpacked {
  Kind kind;
  bool negative;
  int32_t exponent;
  uint64_t significand;
};

Unpacked Unpack(Extended x) {
  const bool negative = x.IsNegative();
  const uint16_t biased = x.BiasedExponent();
  if (biased == kMaxBiased) {
    // Infinity has the leading bit alone; everything else here is a NaN
    // (pseudo-infinities and pseudo-NaNs included).
    const bool infinity = x.significand == kLeadingBit;
    return {infinity ? Kind::kInfinity : Kind::kNaN, negative, 0, x.significand};
  }
  if (x.significand == 0) {
    // A zero significand with a non-zero exponent is an unnormal: invalid.
    return {biased == 0 ? Kind::kZero : Kind::kNaN, negative, 0, 0};
  }
  if (biased != 0 && (x.significand & kLeadingBit) == 0) {
    return {Kind::kNaN, negative, 0, 0};  // unnormal
  }
  // Denormals (and pseudo-denormals) have the exponent of the smallest normal.
  int32_t exponent = (biased == 0 ? 1 : biased) - int32_t{kExtendedBias};
  const int shift = std::countl_zero(x.significand);
  return {Kind::kFinite, negative, exponent - shift, x.significand << shift};
}

Extended Signed(Extended magnitude, bool negative) {
  if (negative) magnitude.sign_exponent |= 0x8000;
  return magnitude;
}

Extended Zero(bool negative) { return Signed({0, 0}, negative); }
Extended Infinity(bool negative) { return Signed({kLeadingBit, kMaxBiased}, negative); }

Extended QuietNaN(const Unpacked& nan, Extended original) {
  if (nan.significand == 0 || (original.significand & kLeadingBit) == 0) {
    return kDefaultNaN;  // unnormals and pseudo-NaNs are invalid operands
  }
  return {original.significand | kQuietBit, original.sign_exponent};
}

// The NaN result when at least one operand is a NaN: the quieted NaN, or of
// two NaNs the one with the larger significand.
Extended PropagateNaN(const Unpacked& ua, Extended a, const Unpacked& ub, Extended b) {
  if (ua.kind == Kind::kNaN && ub.kind == Kind::kNaN) {
    const Extended quiet_a = QuietNaN(ua, a);
    const Extended quiet_b = QuietNaN(ub, b);
    if (quiet_a.significand != quiet_b.significand) {
      return quiet_a.significand > quiet_b.significand ? quiet_a : quiet_b;
    }
    return (quiet_a.sign_exponent & 0x8000) == 0 ? quiet_a : quiet_b;
  }
  return ua.kind == Kind::kNaN ? QuietNaN(ua, a) : QuietNaN(ub, b);
}

Extended PackExtended(bool negative, Uint128 bits, int32_t exponent) {
  const Rounded r = RoundToNearestEven(bits, exponent, 64, kExtendedMinExponent, kExtendedMaxExponent);
  if (r.kind == Rounded::Kind::kOverflow) return Infinity(negative);
  if (r.kind == Rounded::Kind::kSubnormal) return Signed({r.significand, 0}, negative);
  return Signed({r.significand, static_cast<uint16_t>(r.exponent + kExtendedBias)}, negative);
}

// The IEEE interchange formats: Double (53, 11) and Single (24, 8).
template <int kPrecision, int kExponentBits>
uint64_t PackInterchange(const Unpacked& u) {
  constexpr int kFractionBits = kPrecision - 1;
  const uint64_t sign = uint64_t{u.negative} << (kFractionBits + kExponentBits);
  constexpr uint64_t kInfinity = uint64_t{(1u << kExponentBits) - 1} << kFractionBits;
  switch (u.kind) {
    case Kind::kZero:
      return sign;
    case Kind::kInfinity:
      return sign | kInfinity;
    case Kind::kNaN:
      // The upper fraction bits of the significand, quiet.
      return sign | kInfinity | (uint64_t{1} << (kFractionBits - 1)) |
             ((u.significand << 1) >> (64 - kFractionBits));
    case Kind::kFinite:
      break;
  }
  return PackFinite<kPrecision, kExponentBits>(u.negative, u.exponent, u.significand);
}

template <int kPrecision, int kExponentBits>
[[gnu::always_inline]] inline Extended UnpackInterchange(uint64_t bits) {
  constexpr int kFractionBits = kPrecision - 1;
  constexpr int32_t kBias = (1 << (kExponentBits - 1)) - 1;
  constexpr uint64_t kMaxField = (uint64_t{1} << kExponentBits) - 1;
  const bool negative = ((bits >> (kFractionBits + kExponentBits)) & 1) != 0;
  const uint64_t field = (bits >> kFractionBits) & kMaxField;
  const uint64_t fraction = bits & ((uint64_t{1} << kFractionBits) - 1);
  if (field == kMaxField) {
    if (fraction == 0) return Infinity(negative);
    // A signalling NaN is quietened by the load.
    return Signed({kLeadingBit | kQuietBit | (fraction << (63 - kFractionBits)), kMaxBiased},
                  negative);
  }
  if (field == 0) {
    if (fraction == 0) return Zero(negative);
    const int shift = std::countl_zero(fraction);
    const int32_t exponent = (1 - kBias) - (shift - (63 - kFractionBits));
    return Signed({fraction << shift, static_cast<uint16_t>(exponent + kExtendedBias)}, negative);
  }
  const int32_t exponent = static_cast<int32_t>(field) - kBias;
  return Signed({kLeadingBit | (fraction << (63 - kFractionBits)),
                 static_cast<uint16_t>(exponent + kExtendedBias)},
                negative);
}

}  // namespace

namespace software_extended {

Extended FromInt64(int64_t value) {
  const uint64_t magnitude =
      value < 0 ? uint64_t{0} - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  return Signed(FromUint64(magnitude), value < 0);
}

Extended FromSingle(float value) {
  return UnpackInterchange<24, 8>(std::bit_cast<uint32_t>(value));
}

Extended FromDouble(double value) {
  return UnpackInterchange<53, 11>(std::bit_cast<uint64_t>(value));
}

Extended Multiply(Extended a, Extended b) {
  const Unpacked ua = Unpack(a);
  const Unpacked ub = Unpack(b);
  if (ua.kind == Kind::kNaN || ub.kind == Kind::kNaN) return PropagateNaN(ua, a, ub, b);
  const bool negative = ua.negative != ub.negative;
  if (ua.kind == Kind::kInfinity || ub.kind == Kind::kInfinity) {
    if (ua.kind == Kind::kZero || ub.kind == Kind::kZero) return kDefaultNaN;
    return Infinity(negative);
  }
  if (ua.kind == Kind::kZero || ub.kind == Kind::kZero) return Zero(negative);
  Uint128 product = Uint128{ua.significand} * ub.significand;  // in [2^126, 2^128)
  int32_t exponent = ua.exponent + ub.exponent;
  if ((product >> 127) != 0) {
    ++exponent;
  } else {
    product <<= 1;
  }
  return PackExtended(negative, product, exponent);
}

Extended Add(Extended a, Extended b) {
  Unpacked ua = Unpack(a);
  Unpacked ub = Unpack(b);
  if (ua.kind == Kind::kNaN || ub.kind == Kind::kNaN) return PropagateNaN(ua, a, ub, b);
  if (ua.kind == Kind::kInfinity || ub.kind == Kind::kInfinity) {
    if (ua.kind == Kind::kInfinity && ub.kind == Kind::kInfinity && ua.negative != ub.negative) {
      return kDefaultNaN;
    }
    return Infinity(ua.kind == Kind::kInfinity ? ua.negative : ub.negative);
  }
  if (ua.kind == Kind::kZero && ub.kind == Kind::kZero) {
    return Zero(ua.negative && ub.negative);
  }
  // x + 0 is x, rounded (which only matters for a pseudo-denormal x).
  if (ub.kind == Kind::kZero) return PackExtended(ua.negative, Uint128{ua.significand} << 64, ua.exponent);
  if (ua.kind == Kind::kZero) return PackExtended(ub.negative, Uint128{ub.significand} << 64, ub.exponent);
  // Order by magnitude: |a| >= |b|.
  if (ub.exponent > ua.exponent ||
      (ub.exponent == ua.exponent && ub.significand > ua.significand)) {
    std::swap(ua, ub);
  }
  // Both as significand x 2^(exponent - 126), bit 126 set: bit 127 is room
  // for the carry, bits 0-62 are guard bits, and whatever the alignment
  // shifts out of b is kept as a sticky bit 0.
  const Uint128 big = Uint128{ua.significand} << 63;
  Uint128 small = Uint128{ub.significand} << 63;
  const int64_t distance = int64_t{ua.exponent} - ub.exponent;
  if (distance >= 127) {
    small = 1;
  } else if (distance > 0) {
    const bool lost = (small & ((Uint128{1} << distance) - 1)) != 0;
    small = (small >> distance) | Uint128{lost};
  }
  const Uint128 sum = ua.negative == ub.negative ? big + small : big - small;
  if (sum == 0) return Zero(false);  // an exact zero difference is +0
  const uint64_t high = static_cast<uint64_t>(sum >> 64);
  const int leading_zeros =
      high != 0 ? std::countl_zero(high) : 64 + std::countl_zero(static_cast<uint64_t>(sum));
  // The leading bit stood at 127 - leading_zeros; move it to bit 127.
  const int32_t exponent = ua.exponent + 1 - leading_zeros;
  return PackExtended(ua.negative, sum << leading_zeros, exponent);
}

std::partial_ordering Compare(Extended a, Extended b) {
  const Unpacked ua = Unpack(a);
  const Unpacked ub = Unpack(b);
  if (ua.kind == Kind::kNaN || ub.kind == Kind::kNaN) return std::partial_ordering::unordered;
  if (ua.kind == Kind::kZero && ub.kind == Kind::kZero) return std::partial_ordering::equivalent;
  // The ordering of magnitudes, then the sign flips it.
  auto rank = [](const Unpacked& u) {
    // zero < finite (by exponent, then significand) < infinity
    return u.kind == Kind::kZero ? 0 : u.kind == Kind::kFinite ? 1 : 2;
  };
  const int sign_a = ua.kind == Kind::kZero ? 0 : ua.negative ? -1 : 1;
  const int sign_b = ub.kind == Kind::kZero ? 0 : ub.negative ? -1 : 1;
  if (sign_a != sign_b) return sign_a <=> sign_b;
  std::strong_ordering magnitude = rank(ua) <=> rank(ub);
  if (magnitude == 0 && ua.kind == Kind::kFinite) {
    magnitude = ua.exponent <=> ub.exponent;
    if (magnitude == 0) magnitude = ua.significand <=> ub.significand;
  }
  if (sign_a < 0) return 0 <=> magnitude;
  return magnitude;
}

double ToDouble(Extended value) {
  return std::bit_cast<double>(PackInterchange<53, 11>(Unpack(value)));
}

float ToSingle(Extended value) {
  return std::bit_cast<float>(static_cast<uint32_t>(PackInterchange<24, 8>(Unpack(value))));
}

}  // namespace software_extended

uint64_t ExtendedToFraction64(Extended x) {
  const Unpacked u = Unpack(x.Magnitude());
  if (u.kind != Kind::kFinite) return 0;
  // x = significand x 2^(exponent - 63); x x 2^64 = significand x 2^(exponent + 1).
  const int32_t shift = -(u.exponent + 1);
  if (shift < 0) return ~uint64_t{0};  // x >= 1: not a fraction
  if (shift >= 64) return 0;
  return u.significand >> shift;
}

}  // namespace varnhold
