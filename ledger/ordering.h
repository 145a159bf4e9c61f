// Ordering and posting of one cycle's amounts.
//
// OrderAmounts sorts slots 1 to EntryCount of the AmountTable largest first
// with an exchange sort whose passes shrink to the slot of the last exchange;
// equal amounts keep their typed order. PostAmounts prints a CREDIT or DEBIT
// line per amount and adds each to the Balance with one Single rounding.
//
//   5, 100, -20, -3  ->  100, 5, -3, -20
#ifndef VARNHOLD_LEDGER_ORDERING_H_
#define VARNHOLD_LEDGER_ORDERING_H_

#include <cstdint>

#include "numbers/arithmetic.h"
#include "templates/templates.h"
#include "text/text_value.h"
#include "runtime/run_state.h"

namespace varnhold {

// The ledger's variables (Balance, AmountTable, EntryCount, Answer); all
// start at zero, the answer empty.
struct LedgerVariables {
  explicit LedgerVariables(TextSpace& space) : answer(space) {}

  float balance = 0;
  float amount_table[101] = {};  // slot 0 is never used
  int16_t entry_count = 0;
  TextVariable answer;
};

// What an ordering did: how many comparisons, in how many passes. Each pass
// ends at the slot of the previous pass's last exchange, and the ordering
// ends with a pass that exchanged nothing: 100 ascending amounts take 4,950
// comparisons in 100 passes (the last compares nothing), amounts already in
// descending order one pass.
struct OrderingStats {
  int comparisons = 0;
  int passes = 0;
};

// How the hardware path orders: by default it counts where each amount ends
// and how many passes the exchanges take, without making them, eight
// amounts at a time where the processor has AVX2, else four (SSE2, every
// x86-64 one); for tests and benchmarks, four at a time, or the exchanges
// one by one as the software path always makes them. All leave the same
// bytes in the same slots and report the same passes.
enum class OrderingMethod { kWidest, kFourWide, kExchanges };

OrderingStats OrderAmounts(const Arithmetic& arithmetic, LedgerVariables& v,
                           OrderingMethod method = OrderingMethod::kWidest);

// Failure places of the posting statements (see ledger.h).
namespace place {
constexpr uint16_t kCreditLine = 0x02A6;
constexpr uint16_t kDebitLine = 0x02C9;
constexpr uint16_t kPostingAddition = 0x02EC;
}  // namespace place

void PostAmounts(const Arithmetic& arithmetic, TemplatePrinter& templates,
                 RunState& run, LedgerVariables& v);

}  // namespace varnhold

#endif  // VARNHOLD_LEDGER_ORDERING_H_
