#include "ledger/ordering.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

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
int16_t OrderingPass(float* slots, int pass_limit, SingleIsLess single_is_less) {
  float carried = slots[1];
  int last_swap = 0;
  int slot = 1;
  for (; slot <= pass_limit; ++slot) {
    const float next = slots[slot + 1];
    const bool exchange = single_is_less(carried, next);
    slots[slot] = exchange ? next : carried;
    carried = exchange ? carried : next;
    last_swap = exchange ? slot : last_swap;
  }
  slots[slot] = carried;
  return static_cast<int16_t>(last_swap);
}

// The passes, each ending at the slot of the previous pass's last exchange,
// until a pass exchanges nothing; `pass` runs one over `slots`.
template <typename Pass>
OrderingStats OrderingPasses(const LedgerVariables& v, float* slots, Pass pass) {
  OrderingStats stats;
  int sort_bound = v.entry_count;
  int last_swap = 0;
  do {
    ++stats.passes;
    last_swap = 0;
    const int pass_limit = sort_bound - 1;
    if (pass_limit >= 1) {
      last_swap = pass(slots, pass_limit);
      stats.comparisons += pass_limit;
    }
    // Slots above the last exchange are final.
    if (last_swap != 0) sort_bound = last_swap;
  } while (last_swap != 0);
  return stats;
}

#if defined(__SSE2__)
// The same pass four slots at a time, for the hardware path, where a
// comparison of two Singles is the comparison of the two floats: widening is
// exact and no slot can hold a NaN. With c[i] the amount carried out of
// slot i (c[0] is slot 1) and n[i] the amount in slot i + 1, the pass is
//
//   exchange at slot i  exactly when  c[i - 1] < n[i]
//   slot i  = c[i - 1] < n[i] ? n[i] : c[i - 1]  = maxps(n[i], c[i - 1])
//   c[i]    = c[i - 1] < n[i] ? c[i - 1] : n[i]  = minps(c[i - 1], n[i])
//
// SSE's maxps(a, b) is a > b ? a : b and minps(a, b) is a < b ? a : b, both
// the second operand on a tie, +0 beside -0 included: the same bytes stay
// or move as in the exchanges one by one. The c[i] are a running minimum
// that on a tie takes the later amount, a choice that is associative, so a
// block's four come from two shifted minimums within the block and one with
// the amount carried in, always the earlier operand first.
//
// The last block of a pass may run on past slot pass_limit + 1. The slots
// there are final: in order, and none larger than any amount before them;
// so none is exchanged and each keeps its bytes, a tie included (the second
// operand again). Past the cycle's last amount stand minus infinities,
// smaller than any amount.
int16_t OrderingPassFourWide(float* slots, int pass_limit) {
  __m128 carried = _mm_set1_ps(slots[1]);
  __m128i last_swap = _mm_setzero_si128();
  __m128i slot_numbers = _mm_setr_epi32(1, 2, 3, 4);
  int slot = 1;
  for (; slot <= pass_limit; slot += 4) {
    const __m128 next = _mm_loadu_ps(slots + slot + 1);
    // Lane j of `within` is the running minimum of next[0..j].
    __m128 within = _mm_min_ps(_mm_shuffle_ps(next, next, _MM_SHUFFLE(2, 1, 0, 0)), next);
    within = _mm_min_ps(_mm_shuffle_ps(within, within, _MM_SHUFFLE(1, 0, 1, 0)), within);
    // c[i] for the block's four slots, and c[i - 1] beside each.
    const __m128 carried_out = _mm_min_ps(carried, within);
    const __m128 carried_in = _mm_move_ss(
        _mm_castsi128_ps(_mm_slli_si128(_mm_castps_si128(carried_out), 4)), carried);
    _mm_store_ps(slots + slot, _mm_max_ps(next, carried_in));
    // Each lane keeps the slot of its last exchange (slot numbers fit in 16
    // bits, so SSE2's 16-bit maximum serves); the pass's is the largest.
    const __m128i exchanged = _mm_castps_si128(_mm_cmplt_ps(carried_in, next));
    last_swap = _mm_max_epi16(last_swap, _mm_and_si128(exchanged, slot_numbers));
    slot_numbers = _mm_add_epi32(slot_numbers, _mm_set1_epi32(4));
    carried = _mm_min_ps(carried, _mm_shuffle_ps(within, within, _MM_SHUFFLE(3, 3, 3, 3)));
  }
  // Blocks that ended right at slot pass_limit leave the last carried amount.
  if (slot == pass_limit + 1) _mm_store_ss(slots + slot, carried);
  alignas(16) int32_t lanes[4];
  _mm_store_si128(reinterpret_cast<__m128i*>(lanes), last_swap);
  return static_cast<int16_t>(std::max(std::max(lanes[0], lanes[1]), std::max(lanes[2], lanes[3])));
}

// The amounts of a cycle copied out for the four-wide passes: slot 1 on a
// 16-byte boundary, and minus infinities after the last amount for the last
// block of a pass to read.
class WideSlots {
 public:
  static constexpr int kPast = 4;

  explicit WideSlots(const LedgerVariables& v) : count_(v.entry_count) {
    std::copy(v.amount_table + 1, v.amount_table + 1 + count_, slots() + 1);
    std::fill(slots() + 1 + count_, slots() + 1 + count_ + kPast,
              -std::numeric_limits<float>::infinity());
  }
  float* slots() { return storage_ + 3; }
  void CopyBack(LedgerVariables& v) {
    std::copy(slots() + 1, slots() + 1 + count_, v.amount_table + 1);
  }

 private:
  int count_;
  // Slots 0 to 100 from storage_[3], so that slot 1 is aligned, and four
  // past them.
  alignas(16) float storage_[3 + 1 + 100 + kPast];
};
#endif

}  // namespace

OrderingStats OrderAmounts(const Arithmetic& arithmetic, LedgerVariables& v, PassWidth width) {
#if defined(__SSE2__)
  if (arithmetic.Path() == ArithmeticPath::kHardware && width != PassWidth::kOne) {
    WideSlots wide(v);
    const OrderingStats stats = OrderingPasses(v, wide.slots(), OrderingPassFourWide);
    wide.CopyBack(v);
    return stats;
  }
#endif
  (void)width;
  return arithmetic.WithSingleIsLess([&](auto single_is_less) {
    return OrderingPasses(v, v.amount_table, [&](float* slots, int pass_limit) {
      return OrderingPass(slots, pass_limit, single_is_less);
    });
  });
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
