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
//   - hardware: `long double`, where it is this format (x86-64); the x87 unit
//     runs at 64-bit precision, rounding to nearest with ties to even;
//   - software: the same operations on 64- and 128-bit integers.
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

#include <compare>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "numbers/arithmetic.h"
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

// The 128-bit integers of the software implementation (a GCC and Clang type).
__extension__ typedef unsigned __int128 Uint128;

// The one rounding of the software implementation, to nearest, ties to
// even, of magnitude = bits x 2^(exponent - 127), bit 127 of bits set, to a
// format with `precision` significand bits whose normal numbers have
// exponents emin..emax. Below emin the precision shrinks (a subnormal
// result), which still takes one rounding only. Every software operation
// and store of a number module rounds through it.
struct Rounded {
  bool overflow;
  bool normal;           // the result has the full precision (leading bit set)
  int32_t exponent;      // of the leading bit, when normal
  uint64_t significand;  // precision bits when normal; fewer when subnormal
};

[[gnu::always_inline]] inline Rounded RoundToNearestEven(Uint128 bits, int32_t exponent,
                                                         int precision, int32_t emin,
                                                         int32_t emax) {
  int64_t shift = 128 - precision;
  const bool tiny = exponent < emin;
  if (tiny) shift += int64_t{emin} - exponent;
  Uint128 kept;
  bool round_bit;
  bool sticky;
  if (shift > 128) {
    kept = 0;
    round_bit = false;
    sticky = true;
  } else if (shift == 128) {
    kept = 0;
    round_bit = (bits >> 127) != 0;
    sticky = (bits << 1) != 0;
  } else {
    kept = bits >> shift;
    round_bit = ((bits >> (shift - 1)) & 1) != 0;
    const Uint128 below = (Uint128{1} << (shift - 1)) - 1;
    sticky = (bits & below) != 0;
  }
  if (round_bit && (sticky || (kept & 1) != 0)) ++kept;
  const Uint128 full = Uint128{1} << precision;
  if (!tiny) {
    if (kept == full) {
      kept >>= 1;
      ++exponent;
    }
    if (exponent > emax) return {true, true, exponent, 0};
    return {false, true, exponent, static_cast<uint64_t>(kept)};
  }
  // Subnormal: magnitude = kept x 2^(emin - precision + 1). Rounding up may
  // reach the smallest normal.
  const bool normal = kept >= (full >> 1);
  return {false, normal, emin, static_cast<uint64_t>(kept)};
}

// The software implementation, on integers only.
namespace software_extended {
Extended FromInt64(int64_t value);
Extended FromUint64(uint64_t value);
Extended FromSingle(float value);
Extended FromDouble(double value);
Extended Multiply(Extended a, Extended b);
Extended Add(Extended a, Extended b);
std::partial_ordering Compare(Extended a, Extended b);
double ToDouble(Extended value);  // infinity when beyond the Double range
float ToSingle(Extended value);   // infinity when beyond the Single range
// A Double stored as a Single: ToSingle(FromDouble(value)) in one step.
float DoubleToSingle(double value);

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
