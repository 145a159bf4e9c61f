// Ordering and posting of one cycle's amounts.
//
// OrderAmounts puts slots 1 to EntryCount of the AmountTable in order,
// largest first, as an exchange sort whose passes shrink to the slot of the
// last exchange leaves them: equal amounts keep their typed order, and each
// slot keeps its four bytes as they are (-0 stays -0). PostAmounts prints a
// CREDIT or DEBIT line per amount and adds each to the Balance with one
// Single rounding.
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

void OrderAmounts(LedgerVariables& v);

void PostAmounts(const Arithmetic& arithmetic, TemplatePrinter& templates,
                 RunState& run, LedgerVariables& v);

}  // namespace varnhold

#endif  // VARNHOLD_LEDGER_ORDERING_H_
