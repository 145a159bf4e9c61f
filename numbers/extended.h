// The extended format: the working format of all arithmetic and of the
// number scan. A 64-bit significand with an explicit leading bit and a 15-bit
// exponent with bias 16383, laid out as the 80-bit registers of the numeric
// coprocessor store it (significand first, then sign and exponent).
//
//   1.0   -> significand 0x8000000000000000, sign_exponent 0x3FFF
//   -10.0 -> significand 0xA000000000000000, sign_exponent 0xC002
//   +inf  -> significand 0x8000000000000000, sign_exponent 0x7FFF
//
// Every operation exists twice with bit-identical results:
//   - hardware: `long double`, where it is this format (x86-64, 32-bit x86); the x87 unit
//     runs at 64-bit precision, rounding to nearest with ties to even;
//   - software: the same operations on 64- and 128-bit integers (Uint128).
// The ArithmeticPath chosen at start-up picks one; a machine without the
// hardware format always runs the software one, whatever the path says.
//
// Results are those of the x87 unit with invalid operation, division by zero
// and overflow unmasked and underflow, denormal and inexact masked: an
// operation that overflows yields an infinity and an invalid one the default
// NaN, which the caller turns into error 6 "Overflow" (no hardware trap is
// enabled; the result is tested instead). Underflow gives the subnormal or
// zero that one rounding of the exact result gives. NaN operands, which no
// path of the system produces, give a quiet NaN.
#ifndef VARNHOLD_NUMBERS_EXTENDED_H_
#define VARNHOLD_NUMBERS_EXTENDED_H_

#include <bit>
#include <compare>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "numbers/arithmetic.h"
#include "numbers/uint128.h"
#include "platform/long_double_format.h"

namespace varnhold {

struct Extended {
  uint64_t significand = 0;
  uint16_t sign_exponent = 0;  // bit 15: sign; bits 0-14: biased exponent

  bool operator==(const Extended&) const = default;

  bool IsNegative() const { return (sign_exponent & 0x8000) != 0; }
  uint16_t BiasedExponent() const { return sign_exponent & 0x7FFF; }
  bool IsZero() const { return significand == 0 && BiasedExponent() == 0; }
  bool IsFinite() const { return BiasedExponent() != 0x7FFF; }
  Extended Negated() const { return {significand, uint16_t(sign_exponent ^ 0x8000)}; }
  Extended Magnitude() const { return {significand, BiasedExponent()}; }
};

inline constexpr uint16_t kExtendedBias = 16383;
// The exponents of the normal numbers: of the smallest, and of the largest.
inline constexpr int32_t kExtendedMinExponent = 1 - kExtendedBias;
inline constexpr int32_t kExtendedMaxExponent = 0x7FFE - kExtendedBias;

// The one rounding of the software implementation, to nearest, ties to
// even, of magnitude = bits x 2^(exponent - (width - 1)), the top bit of
// bits set, to a format with `precision` significand bits whose normal
// numbers have exponents emin..emax. Below emin the precision shrinks (a
// subnormal result), which still takes one rounding only. Every software
// operation and store of a number module rounds through it: a product with
// its 128 bits, a store into a narrower format with the 64 bits of a
// significand.
struct Rounded {
  // One field for what the result is, not two flags: the compiler then keeps
  // it in a register of its own.
  enum class Kind : uint8_t {
    kNormal,     // the full precision, leading bit set
    kSubnormal,  // fewer bits, the exponent emin
    kOverflow,   // beyond emax
  };
  Kind kind;
  int32_t exponent;      // of the leading bit, when normal
  uint64_t significand;  // precision bits when normal; fewer when subnormal
};

template <typename Bits>  // Uint128 or uint64_t
[[gnu::always_inline]] inline Rounded RoundToNearestEven(Bits bits, int32_t exponent,
                                                         int precision, int32_t emin,
                                                         int32_t emax) {
  constexpr int kWidth = sizeof(Bits) * 8;
  const Bits full = Bits{1} << precision;
  if (exponent >= emin) [[likely]] {
    // A normal result: the bits below the precision decide, a fixed shift
    // for a given format.
    const int shift = kWidth - precision;
    Bits kept = bits >> shift;
    const Bits rest = bits & ((Bits{1} << shift) - 1);
    const Bits half = Bits{1} << (shift - 1);
    if (rest > half || (rest == half && (kept & 1) != 0)) ++kept;
    if (kept == full) {
      kept >>= 1;
      ++exponent;
    }
    if (exponent > emax) return {Rounded::Kind::kOverflow, exponent, 0};
    return {Rounded::Kind::kNormal, exponent, static_cast<uint64_t>(kept)};
  }
  // Subnormal: magnitude = kept x 2^(emin - precision + 1), the precision
  // shrunk by how far the exponent lies below emin.
  const int64_t shift = int64_t{kWidth - precision} + (int64_t{emin} - exponent);
  Bits kept;
  bool round_bit;
  bool sticky;
  if (shift > kWidth) {
    kept = 0;
    round_bit = false;
    sticky = true;
  } else if (shift == kWidth) {
    kept = 0;
    round_bit = (bits >> (kWidth - 1)) != 0;
    sticky = (bits << 1) != 0;
  } else {
    kept = bits >> shift;
    round_bit = ((bits >> (shift - 1)) & 1) != 0;
    const Bits below = (Bits{1} << (shift - 1)) - 1;
    sticky = (bits & below) != 0;
  }
  if (round_bit && (sticky || (kept & 1) != 0)) ++kept;
  // Rounding up may reach the smallest normal.
  return {kept >= (full >> 1) ? Rounded::Kind::kNormal : Rounded::Kind::kSubnormal, emin,
          static_cast<uint64_t>(kept)};
}

// A finite non-zero number, significand x 2^(exponent - 63) with bit 63 of
// the significand set, rounded once into the IEEE interchange format of
// kPrecision significand bits (Double 53, 11; Single 24, 8): its bits, an
// infinity when it overflows.
template <int kPrecision, int kExponentBits>
[[gnu::always_inline]] inline uint64_t PackFinite(bool negative, int32_t exponent,
                                                  uint64_t significand) {
  constexpr int kFractionBits = kPrecision - 1;
  constexpr int32_t kBias = (1 << (kExponentBits - 1)) - 1;
  constexpr uint64_t kInfinity = uint64_t{(1u << kExponentBits) - 1} << kFractionBits;
  const uint64_t sign = uint64_t{negative} << (kFractionBits + kExponentBits);
  const Rounded r = RoundToNearestEven(significand, exponent, kPrecision, 1 - kBias, kBias);
  if (r.kind == Rounded::Kind::kOverflow) return sign | kInfinity;
  if (r.kind == Rounded::Kind::kSubnormal) return sign | r.significand;
  const uint64_t fraction_mask = (uint64_t{1} << kFractionBits) - 1;
  return sign | (uint64_t(r.exponent + kBias) << kFractionBits) | (r.significand & fraction_mask);
}

// The software implementation, on integers only.
namespace software_extended {
Extended FromInt64(int64_t value);
inline Extended FromUint64(uint64_t value) {
  if (value == 0) return {};
  const int shift = std::countl_zero(value);
  return {value << shift, static_cast<uint16_t>(63 - shift + kExtendedBias)};
}
Extended FromSingle(float value);
Extended FromDouble(double value);
Extended Multiply(Extended a, Extended b);
Extended Add(Extended a, Extended b);
std::partial_ordering Compare(Extended a, Extended b);
double ToDouble(Extended value);  // infinity when beyond the Double range
float ToSingle(Extended value);   // infinity when beyond the Single range
// A Double stored as a Single: ToSingle(FromDouble(value)) in one step, a
// normal Double taken apart straight from its bits.
inline float DoubleToSingle(double value) {
  const uint64_t bits = std::bit_cast<uint64_t>(value);
  const uint64_t field = (bits >> 52) & 0x7FF;
  if (field == 0 || field == 0x7FF) [[unlikely]] return ToSingle(FromDouble(value));
  return std::bit_cast<float>(static_cast<uint32_t>(PackFinite<24, 8>(
      (bits >> 63) != 0, static_cast<int32_t>(field) - 1023, (bits << 11) | (uint64_t{1} << 63))));
}

// The operations as a policy, for code written once for both paths.
struct Ops {
  using Value = Extended;
  static Value Load(Extended x) { return x; }
  static Extended Store(Value v) { return v; }
  static Value FromUint64(uint64_t v) { return software_extended::FromUint64(v); }
  static Value FromSingle(float v) { return software_extended::FromSingle(v); }
  static Value FromDouble(double v) { return software_extended::FromDouble(v); }
  static Value Multiply(Value a, Value b) { return software_extended::Multiply(a, b); }
  static Value Add(Value a, Value b) { return software_extended::Add(a, b); }
  static std::partial_ordering Compare(Value a, Value b) {
    return software_extended::Compare(a, b);
  }
  static bool AtLeast(Value a, Value b) { return software_extended::Compare(a, b) >= 0; }
  static double ToDouble(Value v) { return software_extended::ToDouble(v); }
  static float ToSingle(Value v) { return software_extended::ToSingle(v); }
  static float DoubleToSingle(double v) { return software_extended::DoubleToSingle(v); }
};

// The operations for a chain whose every value is a positive normal number
// far from the limits of the format, as in the scaling of the number scan:
// a value is its significand (bit 63 set) and the exponent of that bit, and
// a product is the 128-bit product of the significands rounded once, with
// none of the tests for signs, zeros, infinities, NaNs and subnormals that
// Multiply makes. The results are those of Multiply.
struct NormalValue {
  uint64_t significand;
  int32_t exponent;
};

struct NormalOps {
  using Value = NormalValue;
  static Value Load(Extended x) {
    return {x.significand, int32_t{x.BiasedExponent()} - kExtendedBias};
  }
  static Extended Store(Value v) {
    return {v.significand, static_cast<uint16_t>(v.exponent + kExtendedBias)};
  }
  static Value FromUint64(uint64_t v) { return Load(software_extended::FromUint64(v)); }
  static Value FromDouble(double v) { return Load(software_extended::FromDouble(v)); }
  static Value Multiply(Value a, Value b) {
    Uint128 product = Uint128{a.significand} * b.significand;  // in [2^126, 2^128)
    int32_t exponent = a.exponent + b.exponent + 1;  // of bit 127 of the product
    if ((product >> 127) == 0) {
      product <<= 1;
      --exponent;
    }
    const Rounded r =
        RoundToNearestEven(product, exponent, 64, kExtendedMinExponent, kExtendedMaxExponent);
    return {r.significand, r.exponent};
  }
  static bool AtLeast(Value a, Value b) {
    return a.exponent > b.exponent || (a.exponent == b.exponent && a.significand >= b.significand);
  }
  static double ToDouble(Value v) {
    return std::bit_cast<double>(PackFinite<53, 11>(false, v.exponent, v.significand));
  }
};
}  // namespace software_extended

// The hardware implementation: `long double` where it is this format,
// otherwise the software one under another name.
namespace hardware_extended {

// The bytes of a register as `long double` and back. Where the build has no
// such format nothing calls them, and they go through a Double instead.
inline long double ToLongDouble(Extended x) {
  if constexpr (kHasHardwareExtended) {
    long double value = 0;
    std::memcpy(&value, &x.significand, 8);
    std::memcpy(reinterpret_cast<unsigned char*>(&value) + 8, &x.sign_exponent, 2);
    return value;
  } else {
    return software_extended::ToDouble(x);
  }
}
inline Extended FromLongDouble(long double value) {
  if constexpr (kHasHardwareExtended) {
    Extended x;
    std::memcpy(&x.significand, &value, 8);
    std::memcpy(&x.sign_exponent, reinterpret_cast<const unsigned char*>(&value) + 8, 2);
    return x;
  } else {
    return software_extended::FromDouble(static_cast<double>(value));
  }
}

// The operations as a policy on `long double` itself, so that a chain of
// operations stays in the unit's registers.
struct LongDoubleOps {
  using Value = long double;
  static Value Load(Extended x) { return ToLongDouble(x); }
  static Extended Store(Value v) { return FromLongDouble(v); }
  // Values below 2^63 load as signed integers, which is one instruction.
  static Value FromUint64(uint64_t v) {
    return v < (uint64_t{1} << 63) ? static_cast<long double>(static_cast<int64_t>(v))
                                   : static_cast<long double>(v);
  }
  static Value FromSingle(float v) { return v; }
  static Value FromDouble(double v) { return v; }
  static Value Multiply(Value a, Value b) { return a * b; }
  static Value Add(Value a, Value b) { return a + b; }
  static std::partial_ordering Compare(Value a, Value b) { return a <=> b; }
  // One comparison instruction, where (a <=> b) >= 0 takes several.
  static bool AtLeast(Value a, Value b) { return a >= b; }
  static double ToDouble(Value v) { return static_cast<double>(v); }
  static float ToSingle(Value v) { return static_cast<float>(v); }
  // Widening is exact, so this is the one rounding of the Double itself.
  static float DoubleToSingle(double v) { return static_cast<float>(v); }
};

using Ops = std::conditional_t<kHasHardwareExtended, LongDoubleOps, software_extended::Ops>;

inline Extended FromUint64(uint64_t value) { return Ops::Store(Ops::FromUint64(value)); }
inline Extended FromSingle(float value) { return Ops::Store(Ops::FromSingle(value)); }
inline Extended FromDouble(double value) { return Ops::Store(Ops::FromDouble(value)); }
inline Extended Multiply(Extended a, Extended b) {
  return Ops::Store(Ops::Multiply(Ops::Load(a), Ops::Load(b)));
}
inline Extended Add(Extended a, Extended b) {
  return Ops::Store(Ops::Add(Ops::Load(a), Ops::Load(b)));
}
inline std::partial_ordering Compare(Extended a, Extended b) {
  return Ops::Compare(Ops::Load(a), Ops::Load(b));
}
inline double ToDouble(Extended value) { return Ops::ToDouble(Ops::Load(value)); }
inline float ToSingle(Extended value) { return Ops::ToSingle(Ops::Load(value)); }
inline float DoubleToSingle(double value) { return Ops::DoubleToSingle(value); }
}  // namespace hardware_extended

// Whether `path` runs on the hardware format: never where the build lacks it.
inline bool OnHardware(ArithmeticPath path) {
  return kHasHardwareExtended && path == ArithmeticPath::kHardware;
}

// The operations on the path chosen at start-up.
#define VARNHOLD_EXTENDED_DISPATCH(call) \
  return OnHardware(path) ? hardware_extended::call : software_extended::call

inline Extended ExtendedFromUint64(ArithmeticPath path, uint64_t value) {
  VARNHOLD_EXTENDED_DISPATCH(FromUint64(value));
}
inline Extended ExtendedFromSingle(ArithmeticPath path, float value) {
  VARNHOLD_EXTENDED_DISPATCH(FromSingle(value));
}
inline Extended ExtendedFromDouble(ArithmeticPath path, double value) {
  VARNHOLD_EXTENDED_DISPATCH(FromDouble(value));
}
// a x b, rounded once to 64 bits.
inline Extended ExtendedMultiply(ArithmeticPath path, Extended a, Extended b) {
  VARNHOLD_EXTENDED_DISPATCH(Multiply(a, b));
}
// a + b, rounded once to 64 bits.
inline Extended ExtendedAdd(ArithmeticPath path, Extended a, Extended b) {
  VARNHOLD_EXTENDED_DISPATCH(Add(a, b));
}
// Exact; +0 equals -0; a NaN is unordered.
inline std::partial_ordering ExtendedCompare(ArithmeticPath path, Extended a, Extended b) {
  VARNHOLD_EXTENDED_DISPATCH(Compare(a, b));
}
// Rounded to nearest, ties to even, subnormal or zero when that small.
inline double ExtendedToDouble(ArithmeticPath path, Extended value) {
  VARNHOLD_EXTENDED_DISPATCH(ToDouble(value));
}
inline float ExtendedToSingle(ArithmeticPath path, Extended value) {
  VARNHOLD_EXTENDED_DISPATCH(ToSingle(value));
}
// A Double widened and stored as a Single: one rounding.
[[gnu::always_inline]] inline float ExtendedDoubleToSingle(ArithmeticPath path, double value) {
  VARNHOLD_EXTENDED_DISPATCH(DoubleToSingle(value));
}

#undef VARNHOLD_EXTENDED_DISPATCH

// The largest finite Double, exactly.
inline constexpr Extended kExtendedLargestDouble{0xFFFFFFFFFFFFF800u, 0x43FE};

// floor(x x 2^64) for 0 <= x < 1: the value as a 64-bit binary fraction, the
// bits below 2^-64 dropped. Pure bit work, the same on both paths.
uint64_t ExtendedToFraction64(Extended x);

}  // namespace varnhold

#endif  // VARNHOLD_NUMBERS_EXTENDED_H_
