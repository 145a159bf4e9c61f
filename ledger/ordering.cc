#include "ledger/ordering.h"

#include <bit>
#include <cstdint>

namespace varnhold {

namespace {

constexpr TextConstant kCreditTemplate = "CREDIT: $$###,###.##";
constexpr TextConstant kDebitTemplate = "DEBIT:  $$###,###.##";
constexpr float kZero = 0.0f;

// Exchanges two slots as their four bytes, with no conversion on the way.
void ExchangeSlots(float& a, float& b) {
  const uint32_t bits = std::bit_cast<uint32_t>(a);
  a = std::bit_cast<float>(std::bit_cast<uint32_t>(b));
  b = std::bit_cast<float>(bits);
}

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
      // Only a strictly smaller left neighbour moves, so equal amounts keep
      // the order in which they were typed.
      if (arithmetic.CompareSingles(left, right) < 0) {
        ExchangeSlots(left, right);
        v.LastSwap = v.SlotIndex;
      }
    }
    // Slots above the last exchange are final.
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
