#include "numbers/decimal_digits.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>

#include "numbers/extended.h"
#include "numbers/powers_of_ten.h"

namespace varnhold {

namespace {

constexpr int kDigitCount = 16;

// "00" to "99", the two characters of each pair in turn.
constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

DecimalDigits Text(char sign, const char* text) {
  DecimalDigits result;
  result.sign = sign;
  result.count = static_cast<uint8_t>(std::strlen(text));
  std::memcpy(result.digits, text, result.count);
  return result;
}

void DropTrailingZeros(DecimalDigits& result) {
  while (result.count > 1 && result.digits[result.count - 1] == '0') {
    --result.count;
    ++result.exponent;
  }
}

// The magnitude scaled by 10^-power into [0.1, 1) (or just below 0.1 for a
// power of ten, see below) as a 64-bit binary fraction, power put right on
// the way. Written once for both paths; on the hardware one the magnitude
// and each trial stay in the unit's registers, and only the final scaled
// value goes through memory.
template <class Ops>
uint64_t ScaledFraction(typename Ops::Value magnitude, int32_t& power) {
  uint64_t fraction = 0;
  bool raised = false;
  for (int attempt = 0; attempt < 8; ++attempt) {
    const typename Ops::Value scaled = ScaleByPowerOfTen<Ops>(magnitude, -power);
    if (Ops::AtLeast(scaled, Ops::FromUint64(1))) {
      ++power;
      raised = true;
      continue;
    }
    fraction = ExtendedToFraction64(Ops::Store(scaled));
    // Below 0.1 the first digit would be 0: one power lower, unless that
    // power was just found too high. That happens for a power of ten, whose
    // scaled value can round to just below 0.1 (100 x 10^-3) while one power
    // lower gives exactly 1; the leading zero is then dropped below.
    if (fraction < 0x199999999999999Au && !raised) {
      --power;
      continue;
    }
    break;
  }
  return fraction;
}

// The digits of a finite, non-zero Double, given also in the extended format.
DecimalDigits FiniteDigits(ArithmeticPath path, Extended value, double source) {
  DecimalDigits result;
  result.sign = value.IsNegative() ? '-' : ' ';
  const Extended magnitude = value.Magnitude();
  // A first guess of E from the binary exponent (78913 / 2^18 is just below
  // log10 2), put right by the tests in ScaledFraction.
  const int32_t binary_exponent = int32_t{magnitude.BiasedExponent()} - kExtendedBias;
  int32_t power = ((binary_exponent * 78913) >> 18) + 1;
  // On the hardware path the magnitude is loaded from the Double itself,
  // exactly and straight into the unit.
  uint64_t fraction =
      OnHardware(path)
          ? ScaledFraction<hardware_extended::Ops>(
                hardware_extended::Ops::FromDouble(std::fabs(source)), power)
          : ScaledFraction<software_extended::Ops>(magnitude, power);
  // Up to two leading zeros are not digits: 0.0d... x 10^p is
  // 0.d... x 10^(p-1).
  for (int leading_zeros = 0; leading_zeros < 2; ++leading_zeros) {
    const Uint128 product = Uint128{fraction} * 10;
    if ((product >> 64) != 0) break;
    fraction = static_cast<uint64_t>(product);
    --power;
  }
  // The sixteen digits in two groups of eight: the integer part of the
  // fraction times 10^8 is the next eight digits that eight steps of ten
  // would give one by one, and its fraction part the same rest. They go
  // straight into the result as characters.
  char* const digits = result.digits;
  for (int group = 0; group < kDigitCount; group += 8) {
    const Uint128 product = Uint128{fraction} * 100000000u;
    auto eight = static_cast<uint32_t>(product >> 64);
    fraction = static_cast<uint64_t>(product);
    // Two digits per division, from a table of the pairs.
    for (int i = group + 6; i >= group; i -= 2, eight /= 100) {
      std::memcpy(digits + i, kDigitPairs + 2 * (eight % 100), 2);
    }
  }
  if (fraction > (uint64_t{1} << 63)) {
    int i = kDigitCount - 1;
    while (i >= 0 && digits[i] == '9') digits[i--] = '0';
    if (i < 0) {
      digits[0] = '1';  // 0.999...95 and up: 1 x 10^power
      ++power;
    } else {
      ++digits[i];
    }
  }
  result.count = kDigitCount;
  result.exponent = static_cast<int16_t>(power - kDigitCount);
  DropTrailingZeros(result);
  return result;
}

// The digits of a Double; `value` is the same number in the extended format.
DecimalDigits ExtendedDigits(ArithmeticPath path, Extended value, double source) {
  const char sign = value.IsNegative() ? '-' : ' ';
  if (!value.IsFinite()) {
    if (value.significand == 0x8000000000000000u) return Text(sign, "1#INF");
    if (value.significand == 0xC000000000000000u && value.IsNegative()) {
      return Text(sign, "1#IND");
    }
    return Text(sign, "1#NAN");
  }
  if (value.significand == 0) return DecimalDigits();  // either zero
  return FiniteDigits(path, value, source);
}

// A Double in the extended format. The step is exact, and for every value
// but a NaN the integer unpacking gives the bits the unit's load gives (the
// extended tests check both against each other); it is taken on both paths,
// which spares the hardware one an 80-bit store read back through memory.
// A NaN keeps its path's own load.
Extended WidenedDouble(ArithmeticPath path, double value) {
  if (std::isnan(value)) return ExtendedFromDouble(path, value);
  return software_extended::FromDouble(value);
}

}  // namespace

DecimalDigits SingleDecimalDigits(const Arithmetic& arithmetic, float value) {
  // Widened to a Double first, which is exact, as is the step to extended.
  const double widened = value;
  return ExtendedDigits(arithmetic.Path(), WidenedDouble(arithmetic.Path(), widened), widened);
}

DecimalDigits DoubleDecimalDigits(const Arithmetic& arithmetic, double value) {
  return ExtendedDigits(arithmetic.Path(), WidenedDouble(arithmetic.Path(), value), value);
}

DecimalDigits IntegerDecimalDigits(int32_t value) {
  DecimalDigits result;
  result.sign = value < 0 ? '-' : ' ';
  const uint32_t magnitude =
      value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
  const char* const end =
      std::to_chars(result.digits, result.digits + sizeof result.digits, magnitude).ptr;
  result.count = static_cast<uint8_t>(end - result.digits);
  return result;
}

// Why the cents from the bits are the cents of the sixteen digits. A Single
// below 2^23 is m x 2^-s with m an integer below 2^24 and s >= 1, so 100
// times it is 100m / 2^s, and rounding that half up gives floor(100m / 2^s
// + 1/2).
//
// The sixteen digits are the value to within half a unit of the sixteenth
// digit plus the scaling's error, less than 10^-15 of the value. A value
// whose cents end in exactly a half is m/8 with m odd: at most seven integer
// digits and three decimals, which the sixteen digits hold exactly, so both
// round it up. Any other value is further from the nearest half-cent than
// that: 100m / 2^s lies at least 1 / 2^s from every odd multiple of 1/2
// (for s >= 2 the difference of the numerators is odd; s = 1 and below give
// whole cents), which is at least 1 / (100m) > 4 x 10^-10 of the value. So
// the digits and the value lie on the same side of every half-cent and
// round to the same cents. templates/templates_test.cc compares the money
// line from these cents with the layout of the sixteen digits on every
// half-cent, every amount of up to four decimals below a million and
// random Singles.
//
// Why a Double computes floor(x + 1/2) for x = 100m / 2^s exactly. The
// product x has at most 31 significant bits (100m < 2^31), so the multiply
// is exact. With 2^t <= x < 2^(t+1), 2^-s > 2^(t-31), so x's lowest bit is
// at 2^(t-30) or above: for x >= 1/2 the sum x + 1/2 lies below 2^(t+2) and
// spans at most 32 bits, and for 2^-23 <= x < 1/2 it lies below 1 and spans
// at most 30 - t <= 53 bits; either way it is exact, and truncating it is
// the floor. Below 2^-23 the rounded sum still lies in [1/2, 1) (1/2 and
// 1/2 + 2^-23 are Doubles and rounding keeps order), which truncates to 0,
// the cents of anything below half a cent. A fused multiply-add rounds the
// exact sum once, which changes none of this; and nothing in the program
// leaves round-to-nearest.
std::optional<Cents> SingleInCents(float value) {
  const auto bits = std::bit_cast<uint32_t>(value);
  const uint32_t magnitude_bits = bits & 0x7FFFFFFF;
  // 0x4B000000 is 2^23; an infinity and a NaN lie above it.
  if (magnitude_bits >= 0x4B000000) [[unlikely]] return std::nullopt;
  const double hundredths = double{std::bit_cast<float>(magnitude_bits)} * 100.0 + 0.5;
  Cents cents;
  cents.negative = bits > 0x80000000u;  // the sign bit, and not -0
  cents.hundredths = static_cast<uint32_t>(hundredths);
  return cents;
}

}  // namespace varnhold
