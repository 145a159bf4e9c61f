// Fuzz target for the number scan and the numeric item conversion: any
// reply of up to 255 bytes, on both arithmetic paths, must neither crash nor
// read outside the line, and both paths must give the same result.
//
// Build with a libFuzzer-capable compiler, for example:
//   clang++ -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -I. \
//     fuzz/number_scan_fuzzer.cc numbers/item_conversion.cc numbers/number_scan.cc \
//     numbers/decimal_scaling.cc numbers/extended.cc numbers/powers_of_ten.cc \
//     runtime/error.cc -o number_scan_fuzzer
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <variant>

#include "numbers/item_conversion.h"
#include "runtime/error.h"

namespace {

struct Result {
  bool raised = false;
  varnhold::RuntimeErrorCode code = 0;
  uint64_t bits = 0;
  size_t position = 0;
};

Result Convert(varnhold::ArithmeticPath path, varnhold::ItemType type, const uint8_t* line,
               size_t length) {
  const varnhold::Arithmetic arithmetic(path);
  Result result;
  try {
    varnhold::NumericValue value;
    varnhold::ConvertNumericItem(arithmetic, type, line, length, result.position, value);
    result.bits = type == varnhold::ItemType::kDouble
                      ? std::bit_cast<uint64_t>(std::get<double>(value))
                  : type == varnhold::ItemType::kSingle
                      ? std::bit_cast<uint32_t>(std::get<float>(value))
                  : type == varnhold::ItemType::kInt16
                      ? static_cast<uint64_t>(std::get<int16_t>(value))
                      : static_cast<uint64_t>(std::get<int32_t>(value));
  } catch (const varnhold::RuntimeError& error) {
    result.raised = true;
    result.code = error.code;
  }
  return result;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const varnhold::ItemType kTypes[] = {varnhold::ItemType::kSingle, varnhold::ItemType::kDouble,
                                       varnhold::ItemType::kInt16, varnhold::ItemType::kInt32};
  const varnhold::ItemType type = kTypes[data[0] % 4];
  const size_t length = std::min<size_t>(size - 1, 255);
  // The line in a buffer of exactly its size plus the zero byte.
  std::unique_ptr<uint8_t[]> line(new uint8_t[length + 1]);
  std::memcpy(line.get(), data + 1, length);
  line[length] = 0;
  const Result hardware = Convert(varnhold::ArithmeticPath::kHardware, type, line.get(), length);
  const Result software = Convert(varnhold::ArithmeticPath::kSoftware, type, line.get(), length);
  if (hardware.raised != software.raised || hardware.code != software.code ||
      (!hardware.raised && (hardware.bits != software.bits || hardware.position != software.position))) {
    std::abort();
  }
  if (!hardware.raised && hardware.position > length) std::abort();
  return 0;
}
