// Fuzz target for the software extended format: every operation on random
// operands must give the bits the x87 unit gives for the same operation.
// The unit itself, through `long double`, is the reference here; the
// program's own hardware path is not used.
//
// The input is a run of 21-byte records, each one operation:
//   byte 0       the operation (low 4 bits); bit 7: the first operand is the
//                previous result instead of the record's own
//   bytes 1-10   operand a: 8 significand bytes, 2 sign/exponent bytes
//   bytes 11-20  operand b, the same
// The sign/exponent bytes choose where the exponent lies (bits 13-14), so
// that most operands are near each other, near 1, or near the edges of the
// Single and Double ranges, where the rounding is hardest:
//   0  near the bottom (subnormals) or the top (infinities, NaNs) of the range
//   1  within 127 binades of 1
//   2  within 127 binades of an edge of the Single or Double range
//   3  within 127 binades of the other operand (b only; a as 1)
// Only encodings the unit produces itself are used: the explicit leading bit
// is set exactly when the biased exponent is not 0.
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "numbers/extended.h"

namespace {

using varnhold::Extended;
namespace soft = varnhold::software_extended;

static_assert(LDBL_MANT_DIG == 64, "the reference is the x87 unit's format");

long double ToUnit(Extended x) {
  long double value = 0;
  std::memcpy(&value, &x.significand, 8);
  std::memcpy(reinterpret_cast<unsigned char*>(&value) + 8, &x.sign_exponent, 2);
  return value;
}

Extended FromUnit(long double value) {
  Extended x;
  std::memcpy(&x.significand, &value, 8);
  std::memcpy(&x.sign_exponent, reinterpret_cast<const unsigned char*>(&value) + 8, 2);
  return x;
}

bool IsNaN(Extended x) {
  return x.BiasedExponent() == 0x7FFF && (x.significand << 1) != 0;
}

uint64_t Load64(const uint8_t* p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
  return v;
}

int Clamp(int exponent) { return exponent < 0 ? 0 : exponent > 0x7FFF ? 0x7FFF : exponent; }

Extended Operand(const uint8_t* p, const Extended* near) {
  uint64_t significand = Load64(p);
  const uint16_t field = static_cast<uint16_t>(p[8] | p[9] << 8);
  const bool negative = (field & 0x8000) != 0;
  const int mode = (field >> 13) & 3;
  const int offset = static_cast<int8_t>(field & 0xFF);
  int exponent;
  switch (mode) {
    case 0:
      exponent = (field & 0x1000) ? 0x7FFF - (field & 0x3F) : (field & 0x3F);
      break;
    case 2: {
      // The smallest normal and the largest finite binade of each format.
      static constexpr int kEdges[4] = {16383 - 126, 16383 + 127, 16383 - 1022, 16383 + 1023};
      exponent = kEdges[(field >> 8) & 3] + offset;
      break;
    }
    case 3:
      if (near != nullptr) {
        exponent = near->BiasedExponent() + offset;
        break;
      }
      [[fallthrough]];
    default:
      exponent = 16383 + offset;
      break;
  }
  exponent = Clamp(exponent);
  if (exponent == 0) {
    significand &= ~(uint64_t{1} << 63);
  } else {
    significand |= uint64_t{1} << 63;
  }
  return Extended{significand, static_cast<uint16_t>((negative ? 0x8000 : 0) | exponent)};
}

[[noreturn]] void Differ(const char* what, Extended a, Extended b, uint64_t unit, uint64_t soft_bits) {
  std::fprintf(stderr,
               "%s: a = %04x:%016llx b = %04x:%016llx unit %016llx software %016llx\n",
               what, a.sign_exponent, static_cast<unsigned long long>(a.significand),
               b.sign_exponent, static_cast<unsigned long long>(b.significand),
               static_cast<unsigned long long>(unit), static_cast<unsigned long long>(soft_bits));
  std::abort();
}

// Extended results: the same bits, except that a NaN operand may give any
// quiet NaN (no path of the program has one).
void CheckExtended(const char* what, Extended a, Extended b, Extended unit, Extended software,
                   bool nan_operand) {
  if (nan_operand ? !(IsNaN(unit) && IsNaN(software)) : !(unit == software)) {
    std::fprintf(stderr, "unit %04x software %04x\n", unit.sign_exponent, software.sign_exponent);
    Differ(what, a, b, unit.significand, software.significand);
  }
}

template <typename Float, typename Bits>
void CheckNarrow(const char* what, Extended a, Float unit, Float software) {
  if (std::isnan(unit) ? !std::isnan(software)
                       : std::bit_cast<Bits>(unit) != std::bit_cast<Bits>(software)) {
    Differ(what, a, a, std::bit_cast<Bits>(unit), std::bit_cast<Bits>(software));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  constexpr size_t kRecord = 21;
  Extended previous{uint64_t{1} << 63, 16383};
  for (size_t at = 0; at + kRecord <= size; at += kRecord) {
    const uint8_t* record = data + at;
    const Extended a = (record[0] & 0x80) ? previous : Operand(record + 1, nullptr);
    const Extended b = Operand(record + 11, &a);
    const long double ua = ToUnit(a);
    const long double ub = ToUnit(b);
    Extended result = a;
    switch (record[0] & 0x0F) {
      case 0:
      case 1: {
        result = FromUnit(ua + ub);
        CheckExtended("add", a, b, result, soft::Add(a, b), IsNaN(a) || IsNaN(b));
        break;
      }
      case 2:
      case 3: {
        result = FromUnit(ua * ub);
        CheckExtended("multiply", a, b, result, soft::Multiply(a, b), IsNaN(a) || IsNaN(b));
        break;
      }
      case 4: {
        const auto unit = ua <=> ub;
        const auto software = soft::Compare(a, b);
        if (unit != software) Differ("compare", a, b, 0, 0);
        break;
      }
      case 5:
      case 6:
        CheckNarrow<float, uint32_t>("to single", a, static_cast<float>(ua), soft::ToSingle(a));
        break;
      case 7:
      case 8:
        CheckNarrow<double, uint64_t>("to double", a, static_cast<double>(ua), soft::ToDouble(a));
        break;
      case 9: {
        // The significand bytes as a Single, then as a Double: widening is exact.
        const float single = std::bit_cast<float>(static_cast<uint32_t>(a.significand));
        result = FromUnit(single);
        CheckExtended("from single", a, a, result, soft::FromSingle(single), std::isnan(single));
        break;
      }
      case 10: {
        const double dbl = std::bit_cast<double>(b.significand);
        result = FromUnit(dbl);
        CheckExtended("from double", b, b, result, soft::FromDouble(dbl), std::isnan(dbl));
        break;
      }
      case 11: {
        const int64_t value = static_cast<int64_t>(b.significand >> (a.significand & 63));
        result = FromUnit(static_cast<long double>(value));
        CheckExtended("from int64", b, b, result, soft::FromInt64(value), false);
        break;
      }
      case 12: {
        const uint64_t value = b.significand >> (a.significand & 63);
        result = FromUnit(static_cast<long double>(value));
        CheckExtended("from uint64", b, b, result, soft::FromUint64(value), false);
        break;
      }
      case 13: {
        // A Single sum as the posting makes it: both widened, added, rounded.
        const float x = std::bit_cast<float>(static_cast<uint32_t>(a.significand));
        const float y = std::bit_cast<float>(static_cast<uint32_t>(b.significand));
        const float unit = static_cast<float>(static_cast<long double>(x) + static_cast<long double>(y));
        const float software = soft::ToSingle(soft::Add(soft::FromSingle(x), soft::FromSingle(y)));
        CheckNarrow<float, uint32_t>("single sum", a, unit, software);
        break;
      }
      default: {
        // a x b + a: two roundings in a row, as a scaling step makes them.
        const long double product = ua * ub;
        result = FromUnit(product + ua);
        CheckExtended("multiply add", a, b, result, soft::Add(soft::Multiply(a, b), a),
                      IsNaN(a) || IsNaN(b) || std::isnan(product));
        break;
      }
    }
    if (!IsNaN(result)) previous = result;
  }
  return 0;
}
