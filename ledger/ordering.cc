#include "ledger/ordering.h"

#include <cstdint>

namespace varnhold {

namespace {

constexpr TextConstant kCreditTemplate = "CREDIT: $$###,###.##";
constexpr TextConstant kDebitTemplate = "DEBIT:  $$###,###.##";
constexpr float kZero = 0.0f;

// One pass over slots 1 to pass_limit + 1; gives the slot of the last
// exchange, 0 if none. The smaller of each compared pair is carried on to the
// right in a register and the slot behind it gets the larger. Only a
// strictly smaller left neighbour moves, so equal amounts keep the order in
// which they were typed. Amounts are only copied, never converted, so each
// slot keeps its four bytes as they are (-0 stays -0). Each choice compiles
// to a selection (minimum and maximum), not a branch: on typed amounts a
// branch would guess wrong half the time.
template <typename SingleIsLess>
int16_t OrderingPass(float* const slots, const int16_t pass_limit,
                     SingleIsLess single_is_less) {
  float carried = slots[1];
  int16_t last_swap = 0;
  int16_t slot = 1;
  for (; slot <= pass_limit; ++slot) {
    const float next = slots[slot + 1];
    const bool exchange = single_is_less(carried, next);
    slots[slot] = exchange ? next : carried;
    carried = exchange ? carried : next;
    last_swap = exchange ? slot : last_swap;
  }
  slots[slot] = carried;
  return last_swap;
}

}  // namespace

OrderingStats OrderAmounts(const Arithmetic& arithmetic, LedgerVariables& v) {
  OrderingStats stats;
  int16_t sort_bound = v.entry_count;
  int16_t last_swap = 0;
  do {
    ++stats.passes;
    last_swap = 0;
    const int16_t pass_limit = static_cast<int16_t>(sort_bound - 1);
    if (pass_limit >= 1) {
      last_swap = arithmetic.WithSingleIsLess([&](auto single_is_less) {
        return OrderingPass(v.amount_table, pass_limit, single_is_less);
      });
      stats.comparisons += pass_limit;
    }
    // Slots above the last exchange are final.
    if (last_swap != 0) sort_bound = last_swap;
  } while (last_swap != 0);
  return stats;
}

void PostAmounts(const Arithmetic& arithmetic, TemplatePrinter& templates,
                 RunState& run, LedgerVariables& v) {
  for (int16_t slot = 1; slot <= v.entry_count; ++slot) {
    const float amount = v.amount_table[slot];
    const std::partial_ordering sign = arithmetic.CompareSingles(amount, kZero);
    if (sign > 0) {
      run.statement_offset = place::kCreditLine;
      templates.BeginTemplate(kCreditTemplate);
      templates.PrintTemplatedItem(amount, ItemEnd::kEndLine);
    } else if (sign < 0) {
      run.statement_offset = place::kDebitLine;
      templates.BeginTemplate(kDebitTemplate);
      templates.PrintTemplatedItem(amount, ItemEnd::kEndLine);
    }
    run.statement_offset = place::kPostingAddition;
    v.balance = arithmetic.AddSingles(amount, v.balance);
  }
}

}  // namespace varnhold
