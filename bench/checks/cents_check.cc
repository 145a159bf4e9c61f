// Checks the money fields' short way against the general one: for every
// Single that ends in exactly a half-cent below 2^23, its neighbours on
// either side, and every `stride`-th Single below 2^23 (both signs), the
// characters laid out from its SingleInCents must equal those laid out from
// its SingleDecimalDigits, in the ledger's two money fields, alone
// (LayoutCents) and as the money line with the literal before them. Too slow
// for the test run; run it after a change to either way of rounding:
//
//   build/cents_check [stride]        (default 3: about 840 million values)
//
// Prints the number of values compared and exits 1 at the first difference.
#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <thread>
#include <vector>

#include "numbers/arithmetic.h"
#include "numbers/decimal_digits.h"
#include "templates/template_field.h"

namespace varnhold {
namespace {

TemplateField FieldOf(std::string_view picture) {
  std::vector<TemplateToken> tokens;
  ParseTemplate({reinterpret_cast<const uint8_t*>(picture.data()), picture.size()}, tokens);
  for (const TemplateToken& token : tokens) {
    if (token.kind == TemplateToken::Kind::kField) return token.field;
  }
  std::abort();
}

std::atomic<bool> g_failed{false};

// A ledger template's money field, and its line from the hundredths.
struct LedgerLine {
  std::string_view before;
  TemplateField field;
  MoneyLine line;
};

LedgerLine LineOf(std::string_view before, std::string_view field_picture) {
  LedgerLine ledger_line{before, FieldOf(field_picture), {}};
  if (!ledger_line.line.Plan(ledger_line.field,
                             {reinterpret_cast<const uint8_t*>(before.data()), before.size()},
                             {})) {
    std::abort();
  }
  return ledger_line;
}

// Compares one value in both fields, the field alone (LayoutCents) and in
// its line; false (after a report) on a difference.
bool Same(const Arithmetic& arithmetic, const LedgerLine (&lines)[2], float value) {
  const std::optional<Cents> cents = SingleInCents(value);
  if (!cents) return true;
  const DecimalDigits digits = SingleDecimalDigits(arithmetic, value);
  for (const LedgerLine& ledger_line : lines) {
    char general[kLayoutBufferSize];
    char rounded[kLayoutBufferSize];
    const size_t general_length = LayoutNumber(ledger_line.field, digits, 'E', general);
    const size_t rounded_length = LayoutCents(ledger_line.field, *cents, rounded);
    char room[MoneyLine::kRoom];
    const std::string_view line = ledger_line.line.LayOut(*cents, room);
    if (rounded_length == 0 && line.empty()) continue;  // the general way is taken then
    const std::string_view expected(general, general_length);
    const bool line_same = line.size() == ledger_line.before.size() + general_length &&
                           line.substr(0, ledger_line.before.size()) == ledger_line.before &&
                           line.substr(ledger_line.before.size()) == expected;
    if (std::string_view(rounded, rounded_length) != expected || !line_same) {
      std::printf("differs at %.9g (bits %08X): '%.*s' and '%.*s' against '%.*s'\n", value,
                  std::bit_cast<uint32_t>(value), static_cast<int>(rounded_length), rounded,
                  static_cast<int>(line.size()), line.data(), static_cast<int>(general_length),
                  general);
      g_failed = true;
      return false;
    }
  }
  return true;
}

}  // namespace
}  // namespace varnhold

int main(int argc, char** argv) {
  using namespace varnhold;
  const uint32_t stride = argc > 1 ? static_cast<uint32_t>(std::atoi(argv[1])) : 3;
  if (stride == 0) return 2;
  const Arithmetic arithmetic(ArithmeticPath::kHardware);
  const LedgerLine fields[2] = {LineOf("Your Balance is ", "$$##,###,###.##"),
                                LineOf("CREDIT: ", "$$###,###.##")};
  const unsigned workers = std::max(1u, std::thread::hardware_concurrency());
  std::atomic<uint64_t> compared{0};
  std::vector<std::thread> threads;
  for (unsigned w = 0; w < workers; ++w) {
    threads.emplace_back([&, w] {
      uint64_t count = 0;
      // Every half-cent: m / 8 with m odd, below 2^23; and its neighbours.
      for (uint32_t m = 1 + 2 * w; m < (uint32_t{1} << 26) && !g_failed; m += 2 * workers) {
        const float tie = static_cast<float>(m) / 8;
        const uint32_t bits = std::bit_cast<uint32_t>(tie);
        for (uint32_t b : {bits - 1, bits, bits + 1}) {
          for (uint32_t sign : {0u, 0x80000000u}) {
            if (!Same(arithmetic, fields, std::bit_cast<float>(b | sign))) return;
            ++count;
          }
        }
      }
      // Every stride-th Single from the smallest up to 2^23 (bits 4B000000).
      for (uint64_t b = uint64_t{w} * stride; b < 0x4B000000u && !g_failed;
           b += uint64_t{stride} * workers) {
        for (uint32_t sign : {0u, 0x80000000u}) {
          if (!Same(arithmetic, fields, std::bit_cast<float>(static_cast<uint32_t>(b) | sign))) {
            return;
          }
          ++count;
        }
      }
      compared += count;
    });
  }
  for (std::thread& thread : threads) thread.join();
  std::printf("%s: %llu values compared in both money fields\n",
              g_failed ? "FAILED" : "same", static_cast<unsigned long long>(compared.load()));
  return g_failed ? 1 : 0;
}
