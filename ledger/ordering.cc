#include "ledger/ordering.h"

#include <utility>

namespace varnhold {

namespace {

constexpr TextConstant kCreditTemplate = "CREDIT: $$###,###.##";
constexpr TextConstant kDebitTemplate = "DEBIT:  $$###,###.##";
constexpr float kZero = 0.0f;

}  // namespace

OrderingStats OrderAmounts(const Arithmetic& arithmetic, LedgerVariables& v) {
  OrderingStats stats;
  v.SortBound = v.EntryCount;
  do {
    ++stats.passes;
    v.LastSwap = 0;
    v.PassLimit = static_cast<int16_t>(v.SortBound - 1);
    for (v.SlotIndex = 1; v.SlotIndex <= v.PassLimit; ++v.SlotIndex) {
      ++stats.comparisons;
      float& left = v.AmountTable[v.SlotIndex];
      float& right = v.AmountTable[v.SlotIndex + 1];
      if (arithmetic.CompareSingles(left, right) < 0) {
        std::swap(left, right);  // the four bytes as they are
        v.LastSwap = v.SlotIndex;
      }
    }
    if (v.LastSwap != 0) v.SortBound = v.LastSwap;
  } while (v.LastSwap != 0);
  return stats;
}

void PostAmounts(const Arithmetic& arithmetic, TemplatePrinter& templates,
                 RunState& run, LedgerVariables& v) {
  v.PostCount = v.EntryCount;
  for (v.SlotIndex = 1; v.SlotIndex <= v.PostCount; ++v.SlotIndex) {
    const float amount = v.AmountTable[v.SlotIndex];
    const std::partial_ordering sign = arithmetic.CompareSingles(amount, kZero);
    if (sign > 0) {
      run.StatementOffset = place::kCreditLine;
      templates.BeginTemplate(kCreditTemplate);
      templates.PrintTemplatedItem(amount, ItemEnd::kEndLine);
    } else if (sign < 0) {
      run.StatementOffset = place::kDebitLine;
      templates.BeginTemplate(kDebitTemplate);
      templates.PrintTemplatedItem(amount, ItemEnd::kEndLine);
    }
    run.StatementOffset = place::kPostingAddition;
    v.Balance = arithmetic.AddSingles(amount, v.Balance);
  }
}

}  // namespace varnhold
