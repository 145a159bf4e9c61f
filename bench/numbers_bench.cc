// The conversion of typical amounts to a Single (the item conversion, and
// the whole-line way an amount's reply takes), beside the standard
// library's float parsers on the same texts.
#include <benchmark/benchmark.h>

#include <charconv>
#include <cstdlib>
#include <cstring>

#include "numbers/item_conversion.h"

namespace varnhold {
namespace {

const char* const kAmounts[] = {"1234.56", "-786.09", "67.09", "1E5"};

void ConvertItemSingle(benchmark::State& state, ArithmeticPath path) {
  const Arithmetic arithmetic(path);
  const char* text = kAmounts[state.range(0)];
  const size_t length = std::strlen(text);
  for (auto _ : state) {
    size_t position = 0;
    NumericValue value;
    ConvertNumericItem(arithmetic, ItemType::kSingle, reinterpret_cast<const uint8_t*>(text),
                       length, position, value);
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

// The whole line as one Single, from a line buffer as the line editor
// keeps it: the short form, or the plain scan for "1E5".
void LineToSingle(benchmark::State& state, ArithmeticPath path) {
  const Arithmetic arithmetic(path);
  const char* text = kAmounts[state.range(0)];
  const size_t length = std::strlen(text);
  uint8_t line[256] = {};
  std::memcpy(line, text, length);
  for (auto _ : state) {
    float single = 0;
    benchmark::DoNotOptimize(ConvertLineToSingle(arithmetic, line, length, single));
    benchmark::DoNotOptimize(single);
  }
  state.SetLabel(text);
}

void BM_LineToSingleHardware(benchmark::State& state) {
  LineToSingle(state, ArithmeticPath::kHardware);
}
void BM_LineToSingleSoftware(benchmark::State& state) {
  LineToSingle(state, ArithmeticPath::kSoftware);
}

void BM_FromCharsFloat(benchmark::State& state) {
  const char* text = kAmounts[state.range(0)];
  const size_t length = std::strlen(text);
  for (auto _ : state) {
    float value = 0;
    std::from_chars(text, text + length, value);
    benchmark::DoNotOptimize(value);
  }
  state.SetLabel(text);
}

void BM_Strtof(benchmark::State& state) {
  const char* text = kAmounts[state.range(0)];
  for (auto _ : state) {
    float value = std::strtof(text, nullptr);
    benchmark::DoNotOptimize(value);
  }
  state.SetLabel(text);
}

BENCHMARK(BM_ConvertItemSingleHardware)->DenseRange(0, 3);
BENCHMARK(BM_ConvertItemSingleSoftware)->DenseRange(0, 3);
BENCHMARK(BM_LineToSingleHardware)->DenseRange(0, 3);
BENCHMARK(BM_LineToSingleSoftware)->DenseRange(0, 3);
BENCHMARK(BM_FromCharsFloat)->DenseRange(0, 3);
BENCHMARK(BM_Strtof)->DenseRange(0, 3);

}  // namespace
}  // namespace varnhold
