#include "numbers/powers_of_ten.h"

#include <type_traits>

namespace varnhold {

namespace powers_of_ten_internal {

namespace {

// Written by scripts/powers_of_ten.py.
constexpr PowerOfTenEntry kTable[] = {
    {1, 0xA000000000000000u, 0x4002},  // 10^1
    {2, 0xC800000000000000u, 0x4005},  // 10^2
    {3, 0xFA00000000000000u, 0x4008},  // 10^3
    {4, 0x9C40000000000000u, 0x400C},  // 10^4
    {5, 0xC350000000000000u, 0x400F},  // 10^5
    {6, 0xF424000000000000u, 0x4012},  // 10^6
    {7, 0x9896800000000000u, 0x4016},  // 10^7
    {8, 0xBEBC200000000000u, 0x4019},  // 10^8
    {16, 0x8E1BC9BF04000000u, 0x4034},  // 10^16
    {24, 0xD3C21BCECCEDA100u, 0x404E},  // 10^24
    {32, 0x9DC5ADA82B70B59Eu, 0x4069},  // 10^32
    {40, 0xEB194F8E1AE525FDu, 0x4083},  // 10^40
    {48, 0xAF298D050E4395D7u, 0x409E},  // 10^48
    {56, 0x82818F1281ED44A0u, 0x40B9},  // 10^56
    {64, 0xC2781F49FFCFA6D5u, 0x40D3},  // 10^64
    {128, 0x93BA47C980E98CE0u, 0x41A8},  // 10^128
    {192, 0xE070F78D3927556Bu, 0x427C},  // 10^192
    {256, 0xAA7EEBFB9DF9DE8Eu, 0x4351},  // 10^256
    {-1, 0xCCCCCCCCCCCCCCCDu, 0x3FFB},  // 10^-1
    {-2, 0xA3D70A3D70A3D70Au, 0x3FF8},  // 10^-2
    {-3, 0x83126E978D4FDF3Bu, 0x3FF5},  // 10^-3
    {-4, 0xD1B71758E219652Cu, 0x3FF1},  // 10^-4
    {-5, 0xA7C5AC471B478423u, 0x3FEE},  // 10^-5
    {-6, 0x8637BD05AF6C69B6u, 0x3FEB},  // 10^-6
    {-7, 0xD6BF94D5E57A42BCu, 0x3FE7},  // 10^-7
    {-8, 0xABCC77118461CEFDu, 0x3FE4},  // 10^-8
    {-16, 0xE69594BEC44DE15Bu, 0x3FC9},  // 10^-16
    {-24, 0x9ABE14CD44753B53u, 0x3FAF},  // 10^-24
    {-32, 0xCFB11EAD453994BAu, 0x3F94},  // 10^-32
    {-40, 0x8B61313BBABCE2C6u, 0x3F7A},  // 10^-40
    {-48, 0xBB127C53B17EC159u, 0x3F5F},  // 10^-48
    {-56, 0xFB158592BE068D2Fu, 0x3F44},  // 10^-56
    {-64, 0xA87FEA27A539E9A5u, 0x3F2A},  // 10^-64
    {-128, 0xDDD0467C64BCE4A1u, 0x3E55},  // 10^-128
    {-192, 0x91FF83775423CC06u, 0x3D81},  // 10^-192
    {-256, 0xC0314325637A193Au, 0x3CAC},  // 10^-256
    {-320, 0xFD00B897478238D1u, 0x3BD7},  // 10^-320
};

// Index of 10^(d x 8^k) for digit d (1-7) and place k (0-2), positive and
// negative; -1 where the table has no entry.
constexpr int8_t kPositiveIndex[3][8] = {
    {-1, 0, 1, 2, 3, 4, 5, 6}, {-1, 7, 8, 9, 10, 11, 12, 13}, {-1, 14, 15, 16, 17, -1, -1, -1}};
constexpr int8_t kNegativeIndex[3][8] = {{-1, 18, 19, 20, 21, 22, 23, 24},
                                         {-1, 25, 26, 27, 28, 29, 30, 31},
                                         {-1, 32, 33, 34, 35, 36, -1, -1}};

// An entry in a path's own value type, as that path's Load makes it, but
// at compile time, so that the factors are constants in the program and not
// computed at every start. The entries are positive normal numbers, or the
// NaN of a missing one (sign set, quiet, no payload).
template <class Value>
constexpr Value ConstantLoad(Extended x) {
  if constexpr (std::is_same_v<Value, Extended>) {
    return x;
  } else if constexpr (std::is_same_v<Value, software_extended::NormalValue>) {
    return {x.significand, int32_t{static_cast<uint16_t>(x.sign_exponent & 0x7FFF)} - kExtendedBias};
  } else {
    static_assert(std::is_same_v<Value, long double>);
    if (x.sign_exponent == 0xFFFF) return -__builtin_nanl("");
    // The significand as an integer (exact: it has 64 bits), scaled by a
    // power of two (exact: the result is normal).
    long double value = static_cast<long double>(x.significand);
    int power = int{x.sign_exponent} - kExtendedBias - 63;
    const long double step = power < 0 ? 0.5L : 2.0L;
    for (; power != 0; power += power < 0 ? 1 : -1) value *= step;
    return value;
  }
}

template <class Ops>
constexpr PowerOfTenFactors<typename Ops::Value> MakeFactors() {
  using Value = typename Ops::Value;
  constexpr Extended kNaN{0xC000000000000000u, 0xFFFF};
  constexpr Extended kOne{0x8000000000000000u, kExtendedBias};
  PowerOfTenFactors<Value> factors{};
  for (int sign = 0; sign < 2; ++sign) {
    for (int place = 0; place < 3; ++place) {
      for (int digit = 0; digit < 8; ++digit) {
        const int index = sign != 0 ? kNegativeIndex[place][digit] : kPositiveIndex[place][digit];
        factors.factor[sign][place][digit] = digit == 0   ? ConstantLoad<Value>(kOne)
                                             : index >= 0 ? ConstantLoad<Value>(kTable[index].Value())
                                                          : ConstantLoad<Value>(kNaN);
      }
    }
  }
  return factors;
}

}  // namespace

constinit const PowerOfTenFactors<software_extended::Ops::Value> kSoftwareFactors =
    MakeFactors<software_extended::Ops>();
constinit const PowerOfTenFactors<hardware_extended::Ops::Value> kHardwareFactors =
    MakeFactors<hardware_extended::Ops>();
constinit const PowerOfTenFactors<software_extended::NormalValue> kNormalFactors =
    MakeFactors<software_extended::NormalOps>();

}  // namespace powers_of_ten_internal


std::span<const PowerOfTenEntry> PowerOfTenTable() { return powers_of_ten_internal::kTable; }

Extended PowerOfTen(int power) {
  for (const PowerOfTenEntry& entry : PowerOfTenTable()) {
    if (entry.power == power) return entry.Value();
  }
  return {};
}

Extended MultiplyByPowerOfTen(ArithmeticPath path, Extended value, int power) {
  if (OnHardware(path)) {
    using Ops = hardware_extended::Ops;
    return Ops::Store(ScaleByPowerOfTen<Ops>(Ops::Load(value), power));
  }
  return ScaleByPowerOfTen<software_extended::Ops>(value, power);
}

}  // namespace varnhold
