// Money layout against snprintf, and the ordering of a full cycle.
//
// The layout benchmarks lay out the same 1,024 amounts in the ledger's
// balance and credit fields: LayOutNumber alone (digits made beforehand, as
// the layout step of PrintTemplatedItem sees them), the digits and the layout
// together, the same writer from the hundredths (LayOutCents), and the whole
// PrintTemplatedItem through a Console writing to the in-memory machine (one
// template, and the ledger's templates taking turns). snprintf("%'15.2f") on
// the same values is the yardstick.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <random>
#include <vector>

#include "numbers/decimal_digits.h"
#include "templates/template_field.h"
#include "templates/templates.h"
#include "ledger/ordering.h"
#include "tests/dialogue.h"
#include "tests/machine_rig.h"

namespace varnhold {
namespace {

constexpr int kValues = 1024;

const std::vector<float>& Amounts() {
  static const std::vector<float> amounts = [] {
    std::mt19937 random(7);
    std::uniform_int_distribution<int> cents(-99999999, 99999999);
    std::vector<float> values;
    for (int i = 0; i < kValues; ++i) values.push_back(static_cast<float>(cents(random)) / 100.0f);
    return values;
  }();
  return amounts;
}

const Arithmetic& Hardware() {
  static const Arithmetic arithmetic(ArithmeticPath::kHardware);
  return arithmetic;
}

TemplateField FieldOf(const char* picture) {
  std::string_view text(picture);
  std::vector<TemplateToken> tokens;
  ParseTemplate({reinterpret_cast<const uint8_t*>(text.data()), text.size()}, tokens);
  for (const TemplateToken& token : tokens) {
    if (token.kind == TemplateToken::Kind::kField) return token.field;
  }
  return {};
}

const char* const kBalanceField = "$$##,###,###.##";
const char* const kCreditField = "$$###,###.##";

void BM_Layout(benchmark::State& state, const char* picture) {
  const TemplateField field = FieldOf(picture);
  std::vector<DecimalDigits> digits;
  for (float value : Amounts()) digits.push_back(SingleDecimalDigits(Hardware(), value));
  char room[kNumberRoom];
  size_t i = 0;
  for (auto _ : state) {
    const std::string_view laid_out = LayOutNumber(field, digits[i++ % kValues], 'E', room);
    benchmark::DoNotOptimize(laid_out);
    benchmark::DoNotOptimize(room);
  }
}
BENCHMARK_CAPTURE(BM_Layout, balance, kBalanceField);
BENCHMARK_CAPTURE(BM_Layout, credit, kCreditField);

void BM_DigitsAndLayout(benchmark::State& state, const char* picture) {
  const TemplateField field = FieldOf(picture);
  char room[kNumberRoom];
  size_t i = 0;
  for (auto _ : state) {
    DecimalDigits digits = SingleDecimalDigits(Hardware(), Amounts()[i++ % kValues]);
    const std::string_view laid_out = LayOutNumber(field, digits, 'E', room);
    benchmark::DoNotOptimize(laid_out);
    benchmark::DoNotOptimize(room);
  }
}
BENCHMARK_CAPTURE(BM_DigitsAndLayout, balance, kBalanceField);
BENCHMARK_CAPTURE(BM_DigitsAndLayout, credit, kCreditField);

void BM_Snprintf(benchmark::State& state) {
  std::setlocale(LC_NUMERIC, "");
  char out[64];
  size_t i = 0;
  for (auto _ : state) {
    // The grouping flag is POSIX, not ISO C++.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat"
    int length = std::snprintf(out, sizeof out, "%'15.2f",
                               static_cast<double>(Amounts()[i++ % kValues]));
#pragma GCC diagnostic pop
    benchmark::DoNotOptimize(length);
    benchmark::DoNotOptimize(out);
  }
}
BENCHMARK(BM_Snprintf);

// A template printer on the in-memory machine with standard output
// redirected, as in a redirected run.
struct RedirectedPrinter {
  // Keeps the recorded output from growing without bound, now and then: a
  // look at its size would copy all of it.
  void DropOutput() {
    if (++printed % 4096 == 0) rig.platform.ClearOutput();
  }
  int printed = 0;
  testing::MachineRig rig{testing::kOutputRedirected};
  TemplatePrinter& templates = rig.templates();
};

void BM_PrintTemplatedItem(benchmark::State& state, const char* picture) {
  RedirectedPrinter printer;
  TemplatePrinter& templates = printer.templates;
  size_t i = 0;
  for (auto _ : state) {
    templates.BeginTemplate(TextConstant(std::string_view(picture)));
    templates.PrintTemplatedItem(Amounts()[i++ % kValues], ItemEnd::kEndLine);
    printer.DropOutput();
  }
}
BENCHMARK_CAPTURE(BM_PrintTemplatedItem, credit_line, testing::kCreditTemplate);

// The ledger's posting lines: the debit and the credit template taking
// turns (each change copies the template, as every statement of another
// template does), then the balance template, each given as its constant.
void BM_PostingLines(benchmark::State& state) {
  static constexpr TextConstant kTemplates[] = {testing::kDebitTemplate, testing::kCreditTemplate,
                                                testing::kBalanceTemplate};
  RedirectedPrinter printer;
  TemplatePrinter& templates = printer.templates;
  size_t i = 0;
  for (auto _ : state) {
    const float amount = Amounts()[i++ % kValues];
    templates.BeginTemplate(kTemplates[(i >> 5) % 3]);  // 32 lines of each in turn
    templates.PrintTemplatedItem(amount, ItemEnd::kEndLine);
    printer.DropOutput();
  }
}
BENCHMARK(BM_PostingLines);

// The hundredths from the Single and the writer from them, as a money
// field's amount takes them (the exponential form, which the sixteen
// digits give, never comes here).
void BM_Cents(benchmark::State& state, const char* picture) {
  const TemplateField field = FieldOf(picture);
  char room[kNumberRoom];
  size_t i = 0;
  for (auto _ : state) {
    const std::string_view laid_out =
        LayOutCents(field, *SingleInCents(Amounts()[i++ % kValues]), room);
    benchmark::DoNotOptimize(laid_out);
    benchmark::DoNotOptimize(room);
  }
}
BENCHMARK_CAPTURE(BM_Cents, balance, kBalanceField);
BENCHMARK_CAPTURE(BM_Cents, credit, kCreditField);

// The worst cycle for the exchanges: 100 amounts typed in ascending order.
void BM_Order100Ascending(benchmark::State& state) {
  TextSpace space(1024);
  LedgerVariables v(space);
  for (auto _ : state) {
    v.entry_count = 100;
    for (int i = 1; i <= 100; ++i) v.amount_table[i] = static_cast<float>(i);
    OrderAmounts(v);
    benchmark::DoNotOptimize(v.amount_table);
  }
}
BENCHMARK(BM_Order100Ascending);

// A cycle as the million-amount session types it: 99 two-decimal amounts in
// either direction, in random order; per amount ordered.
void BM_Order99Typed(benchmark::State& state) {
  TextSpace space(1024);
  LedgerVariables v(space);
  float typed[100];
  uint32_t seed = 7;
  for (float& amount : typed) {
    seed = seed * 1664525u + 1013904223u;
    amount = static_cast<float>(static_cast<int>(seed >> 8) % 199999 - 99999) / 100;
  }
  for (auto _ : state) {
    v.entry_count = 99;
    std::copy(typed, typed + 99, v.amount_table + 1);
    OrderAmounts(v);
    benchmark::DoNotOptimize(v.amount_table);
  }
  state.counters["per_amount"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * 99,
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Order99Typed);

}  // namespace
}  // namespace varnhold
