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

#include <cfloat>
#include <compare>
#include <cstdint>
#include <cstring>

#include "numbers/arithmetic.h"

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

// Whether this build has the format in hardware as `long double`.
#if defined(__x86_64__) && LDBL_MANT_DIG == 64 && LDBL_MAX_EXP == 16384
inline constexpr bool kHasHardwareExtended = true;
#else
inline constexpr bool kHasHardwareExtended = false;
#endif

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

// The operations as a policy, for code written once for both paths.
struct Ops {
  using Value = Extended;
  static Value Load(Extended x) { return x; }
  static Value FromUint64(uint64_t v) { return software_extended::FromUint64(v); }
  static Value Multiply(Value a, Value b) { return software_extended::Multiply(a, b); }
  static bool AtLeastLargestDouble(Value v);
  static double ToDouble(Value v) { return software_extended::ToDouble(v); }
};
}  // namespace software_extended

// The hardware implementation: `long double` on x86-64, otherwise the
// software one under another name.
namespace hardware_extended {
#if defined(__x86_64__) && LDBL_MANT_DIG == 64 && LDBL_MAX_EXP == 16384
inline long double ToLongDouble(Extended x) {
  long double value = 0;
  std::memcpy(&value, &x.significand, 8);
  std::memcpy(reinterpret_cast<unsigned char*>(&value) + 8, &x.sign_exponent, 2);
  return value;
}
inline Extended FromLongDouble(long double value) {
  Extended x;
  std::memcpy(&x.significand, &value, 8);
  std::memcpy(&x.sign_exponent, reinterpret_cast<const unsigned char*>(&value) + 8, 2);
  return x;
}
inline Extended FromInt64(int64_t value) { return FromLongDouble(static_cast<long double>(value)); }
inline Extended FromUint64(uint64_t value) { return FromLongDouble(static_cast<long double>(value)); }
inline Extended FromSingle(float value) { return FromLongDouble(value); }
inline Extended FromDouble(double value) { return FromLongDouble(value); }
inline Extended Multiply(Extended a, Extended b) {
  return FromLongDouble(ToLongDouble(a) * ToLongDouble(b));
}
inline Extended Add(Extended a, Extended b) {
  return FromLongDouble(ToLongDouble(a) + ToLongDouble(b));
}
inline std::partial_ordering Compare(Extended a, Extended b) {
  return ToLongDouble(a) <=> ToLongDouble(b);
}
inline double ToDouble(Extended value) { return static_cast<double>(ToLongDouble(value)); }
inline float ToSingle(Extended value) { return static_cast<float>(ToLongDouble(value)); }

// The operations as a policy on `long double` itself, so that a chain of
// operations stays in the unit's registers.
struct Ops {
  using Value = long double;
  static Value Load(Extended x) { return ToLongDouble(x); }
  // Values below 2^63 load as signed integers, which is one instruction.
  static Value FromUint64(uint64_t v) {
    return v < (uint64_t{1} << 63) ? static_cast<long double>(static_cast<int64_t>(v))
                                   : static_cast<long double>(v);
  }
  static Value Multiply(Value a, Value b) { return a * b; }
  static bool AtLeastLargestDouble(Value v) { return v >= static_cast<long double>(DBL_MAX); }
  static double ToDouble(Value v) { return static_cast<double>(v); }
};
#else
using software_extended::Ops;
using software_extended::Add;
using software_extended::Compare;
using software_extended::FromDouble;
using software_extended::FromInt64;
using software_extended::FromSingle;
using software_extended::FromUint64;
using software_extended::Multiply;
using software_extended::ToDouble;
using software_extended::ToSingle;
#endif
}  // namespace hardware_extended

// The operations on the path chosen at start-up.
#define VARNHOLD_EXTENDED_DISPATCH(call)                                 \
  return path == ArithmeticPath::kHardware ? hardware_extended::call \
                                           : software_extended::call

inline Extended ExtendedFromInt64(ArithmeticPath path, int64_t value) {
  VARNHOLD_EXTENDED_DISPATCH(FromInt64(value));
}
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
inline float ExtendedDoubleToSingle(ArithmeticPath path, double value) {
#if defined(__x86_64__) && LDBL_MANT_DIG == 64 && LDBL_MAX_EXP == 16384
  if (path == ArithmeticPath::kHardware) {
    // Widening is exact, so this is the one rounding of the Double itself.
    return static_cast<float>(value);
  }
#else
  (void)path;
#endif
  return software_extended::ToSingle(software_extended::FromDouble(value));
}

#undef VARNHOLD_EXTENDED_DISPATCH

// The largest finite Double, exactly.
inline constexpr Extended kExtendedLargestDouble{0xFFFFFFFFFFFFF800u, 0x43FE};

// floor(x x 2^64) for 0 <= x < 1: the value as a 64-bit binary fraction, the
// bits below 2^-64 dropped. Pure bit work, the same on both paths.
uint64_t ExtendedToFraction64(Extended x);

}  // namespace varnhold

#endif  // VARNHOLD_NUMBERS_EXTENDED_H_
