// The whole ledger on the in-memory platform, redirected: time per amount
// and heap allocations per amount (global operator new is counted).
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <random>
#include <string>

#include "platform/fake_platform.h"
#include "program/startup.h"

namespace {
std::atomic<long> allocations{0};
}  // namespace

// Counting replacements of the global allocation functions. (GCC cannot see
// that these pair up and warns about free() on new'd memory.)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(size_t size) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }

namespace varnhold {
namespace {

// A starting balance, then cycles of 99 amounts, a 0 and a 'y'; 'N' last.
std::string LedgerInput(int amounts) {
  std::mt19937 random(7);
  std::string input = "1000\n";
  for (int left = amounts; left > 0;) {
    int cycle = left < 99 ? left : 99;
    left -= cycle;
    for (int i = 0; i < cycle; ++i) {
      input += std::to_string(static_cast<int>(random() % 200000) - 100000);
      input += ".25\n";
    }
    input += left > 0 ? "0\ny\n" : "0\nN\n";
  }
  return input;
}

void BM_LedgerRedirected(benchmark::State& state) {
  const int amounts = static_cast<int>(state.range(0));
  const std::string input = LedgerInput(amounts);
  long allocations_in_runs = 0;
  for (auto _ : state) {
    FakePlatform fake;
    fake.input_is_console = false;
    fake.output_is_console = false;
    fake.input = input;
    long before = allocations.load();
    benchmark::DoNotOptimize(RunProgram(fake));
    allocations_in_runs += allocations.load() - before;
  }
  const double runs = static_cast<double>(state.iterations());
  state.counters["ns_per_amount"] = benchmark::Counter(
      runs * amounts, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["allocations_per_run"] = allocations_in_runs / runs;
}
// Two sizes: allocations that do not grow with the number of amounts are
// start-up's, not the per-amount path's.
BENCHMARK(BM_LedgerRedirected)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace varnhold
