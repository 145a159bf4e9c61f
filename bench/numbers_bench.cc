// The conversion of typical amounts to a Single (the item conversion, and
// the number scan under it), beside the standard library's float parsers on
// the same texts.
#include <benchmark/benchmark.h>

#include <charconv>
#include <cstdlib>
#include <cstring>

#include "numbers/item_conversion.h"
#include "numbers/number_scan.h"

namespace varnhold {
namespace {

// The benchmarks pick an entry by index through state.range(0), so a new amount is timed only once
// the ranges at the end reach it.
const char* const kAmounts[] = {"1234.56", "-786.09", "67.09", "1E5"};

void ConvertItemSingle(benchmark::State& state, ArithmeticPath path) {
  const Arithmetic arithmetic(path);
  const char* text = kAmounts[state.range(0)];
  // Measured before the loop, so finding the end of the text is not part of the time.
  const size_t length = std::strlen(text);
  for (auto _ : state) {
    size_t position = 0;
    NumericValue value;
    ConvertNumericItem(arithmetic, ItemType::kSingle, reinterpret_cast<const uint8_t*>(text),
                       length, position, value);
    // The conversion must have left a float in value, which is what asking for kSingle relies on.
    benchmark::DoNotOptimize(std::get<float>(value));
  }
  state.SetLabel(text);
}

void BM_ConvertItemSingleHardware(benchmark::State& state) {
  ConvertItemSingle(state, ArithmeticPath::kHardware);
}
void BM_ConvertItemSingleSoftware(benchmark::State& state) {
  ConvertItemSingle(state, ArithmeticPath::kSoftware);
}

// The scan alone, from a line buffer as the line editor keeps it.
void BM_ScanNumber(benchmark::State& state) {
  const char* text = kAmounts[state.range(0)];
  const size_t length = std::strlen(text);
  // Zeros follow the copied text, which comes without its terminator: "1E5" fills 3 bytes and
  // leaves 253 zero.
  uint8_t line[256] = {};
  std::memcpy(line, text, length);
  for (auto _ : state) {
    // Makes the compiler assume the buffer may have changed, so the scan cannot be moved out of
    // the loop.
    benchmark::DoNotOptimize(line);
    const NumberScan scan = ScanNumber(line, length);
    benchmark::DoNotOptimize(scan.digits);
    benchmark::DoNotOptimize(scan.exponent);
  }
  state.SetLabel(text);
}

void BM_FromCharsFloat(benchmark::State& state) {
  const char* text = kAmounts[state.range(0)];
  const size_t length = std::strlen(text);
  for (auto _ : state) {
    float value = 0;
    // The result code is ignored: a text that from_chars rejects, such as one with a leading '+',
    // would leave value at 0.
    std::from_chars(text, text + length, value);
    benchmark::DoNotOptimize(value);
  }
  state.SetLabel(text);
}

void BM_Strtof(benchmark::State& state) {
  const char* text = kAmounts[state.range(0)];
  for (auto _ : state) {
    // Unlike the others, strtof gets no length and stops by itself at the terminating zero.
    float value = std::strtof(text, nullptr);
    benchmark::DoNotOptimize(value);
  }
  state.SetLabel(text);
}

// DenseRange includes both ends, so 0 to 3 covers the four amounts.
BENCHMARK(BM_ConvertItemSingleHardware)->DenseRange(0, 3);
BENCHMARK(BM_ConvertItemSingleSoftware)->DenseRange(0, 3);
BENCHMARK(BM_ScanNumber)->DenseRange(0, 3);
BENCHMARK(BM_FromCharsFloat)->DenseRange(0, 3);
BENCHMARK(BM_Strtof)->DenseRange(0, 3);

}  // namespace
}  // namespace varnhold
