#include "ledger/ordering.h"

#include <algorithm>
#include <cstdint>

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
// The hardware path finds where each amount ends, and the passes the
// exchanges take, without making the exchanges; a comparison of two Singles
// there is the comparison of the two floats (widening is exact and no slot
// can hold a NaN), which SSE makes four at a time. With a[j] the amount typed
// j-th (from 0) in slot p[j] = j + 1:
//
// Where the amounts end. An exchange moves an amount past its neighbour only
// when the left one is strictly smaller, so two equal amounts (+0 and -0
// among them) never pass each other, and the exchanges end with the slots
// non-increasing. Only one arrangement is both: amount j takes slot
// rank[j] + 1, behind every larger amount and every equal one typed before it:
//
//   rank[j] = #{i < j : a[i] >= a[j]} + #{i > j : a[i] > a[j]}
//
// The ranks are distinct, so each slot gets one amount, its four bytes
// copied as they are.
//
// The passes. In a pass the amount carried to a slot is the smallest of
// those before it (on a tie the later one), so an amount with a strictly
// smaller one somewhere before it moves one slot left, exchanged with the
// carried amount, which passes it rightwards; an amount without is carried
// on rightwards past larger amounts only. Nothing else passes an amount:
// the amounts that are not carried all move one slot left together. So the
// count of strictly smaller amounts before amount j,
//
//   smaller[j] = #{i < j : a[i] < a[j]} = j - #{i < j : a[i] >= a[j]},
//
// falls by exactly one in each pass until it is 0, and amount j moves left
// in passes 1 to smaller[j] and in no other. Every exchange puts an amount
// that moves left into the lower of the two slots: in pass k these are the
// amounts with smaller[j] >= k, going from slot p[j] - k + 1 to p[j] - k.
// Hence the pass count is max smaller[j] + 1 (the last pass exchanges
// nothing), and the last exchange of pass k is at
//
//   last[k] = max{p[j] : smaller[j] >= k} - k   (never below 1: such an
//                                               amount has k before it)
//
// which is the bound of pass k + 1, so that pass makes last[k] - 1
// comparisons, after the first pass's EntryCount - 1. A pass that stops at
// the previous last exchange makes the same exchanges as a full one (the
// slots above it are final), so these are the counts of the bounded passes.
class RankedAmounts {
 public:
  explicit RankedAmounts(const LedgerVariables& v) : count_(v.entry_count) {
    std::copy(v.amount_table + 1, v.amount_table + 1 + count_, amounts_);
    // The lanes of the last block past the last amount are counted but not
    // used; zeros there raise no floating-point flag.
    std::fill(amounts_ + count_, amounts_ + kSlots, 0.0f);
    for (int i = 0; i < count_; ++i) each_[i] = _mm_set1_ps(amounts_[i]);
    for (int block = 0; block < count_; block += 4) CountBlock(block);
  }

  void Place(LedgerVariables& v) const {
    for (int j = 0; j < count_; ++j) v.amount_table[1 + rank_[j]] = amounts_[j];
  }

  OrderingStats Passes() const {
    OrderingStats stats{std::max(count_ - 1, 0), 1};
    // top[s]: the highest slot of an amount with s smaller ones before it.
    int top[100] = {};
    int most = 0;
    for (int j = 0; j < count_; ++j) {
      const int smaller = j - earlier_not_smaller_[j];
      top[smaller] = j + 1;
      most = std::max(most, smaller);
    }
    int highest = 0;
    for (int k = most; k >= 1; --k) {
      highest = std::max(highest, top[k]);
      stats.comparisons += highest - k - 1;
    }
    stats.passes += most;
    return stats;
  }

 private:
  static constexpr int kSlots = 100;

  // The counts of one block of four amounts against every other amount;
  // a true comparison is a lane of all ones, -1, so subtracting counts it.
  void CountBlock(int block) {
    const __m128 these = _mm_load_ps(amounts_ + block);
    const int end = std::min(block + 4, count_);
    // Earlier blocks: a[i] >= a[j], that is not a[i] < a[j]; later blocks:
    // a[i] > a[j], not a[i] <= a[j] (no NaN). The negated forms put the
    // result where a[i] was loaded, so `these` needs no copy.
    __m128i earlier =
        Count(these, 0, block, [](__m128 i, __m128 j) { return _mm_cmpnlt_ps(i, j); });
    __m128i rank =
        Count(these, end, count_, [](__m128 i, __m128 j) { return _mm_cmpnle_ps(i, j); });
    // Within the block, lane l against amount block + m: earlier when
    // m < l, later when m > l, itself when m == l.
    for (int m = 0; m < end - block; ++m) {
      const __m128 other = each_[block + m];
      const __m128i after_m = _mm_load_si128(reinterpret_cast<const __m128i*>(kLanesAfter[m]));
      const __m128i before_m = _mm_load_si128(reinterpret_cast<const __m128i*>(kLanesBefore[m]));
      earlier = _mm_sub_epi32(earlier,
                              _mm_and_si128(after_m, _mm_castps_si128(_mm_cmple_ps(these, other))));
      rank = _mm_sub_epi32(rank,
                           _mm_and_si128(before_m, _mm_castps_si128(_mm_cmplt_ps(these, other))));
    }
    _mm_store_si128(reinterpret_cast<__m128i*>(earlier_not_smaller_ + block), earlier);
    _mm_store_si128(reinterpret_cast<__m128i*>(rank_ + block), _mm_add_epi32(rank, earlier));
  }

  // How many of the amounts from..to-1 `holds` for, per lane of `these`.
  // A true comparison is a lane of all ones, -1, so the sums count down;
  // four of them, so that the additions need not wait on each other.
  template <typename Holds>
  __m128i Count(__m128 these, int from, int to, Holds holds) const {
    __m128i sum0 = _mm_setzero_si128();
    __m128i sum1 = _mm_setzero_si128();
    __m128i sum2 = _mm_setzero_si128();
    __m128i sum3 = _mm_setzero_si128();
    const __m128* other = each_ + from;
    const __m128* const end = each_ + to;
    for (; end - other >= 4; other += 4) {
      sum0 = _mm_add_epi32(_mm_castps_si128(holds(other[0], these)), sum0);
      sum1 = _mm_add_epi32(_mm_castps_si128(holds(other[1], these)), sum1);
      sum2 = _mm_add_epi32(_mm_castps_si128(holds(other[2], these)), sum2);
      sum3 = _mm_add_epi32(_mm_castps_si128(holds(other[3], these)), sum3);
    }
    __m128i rest = _mm_setzero_si128();
    for (; other != end; ++other)
      rest = _mm_add_epi32(_mm_castps_si128(holds(*other, these)), rest);
    return _mm_sub_epi32(_mm_sub_epi32(_mm_setzero_si128(), rest),
                         _mm_add_epi32(_mm_add_epi32(sum0, sum1), _mm_add_epi32(sum2, sum3)));
  }

  // Lanes above m, and below m, as masks.
  alignas(16) static constexpr int32_t kLanesAfter[4][4] = {
      {0, -1, -1, -1}, {0, 0, -1, -1}, {0, 0, 0, -1}, {0, 0, 0, 0}};
  alignas(16) static constexpr int32_t kLanesBefore[4][4] = {
      {0, 0, 0, 0}, {-1, 0, 0, 0}, {-1, -1, 0, 0}, {-1, -1, -1, 0}};

  int count_;
  alignas(16) float amounts_[kSlots];
  alignas(16) int32_t rank_[kSlots];
  alignas(16) int32_t earlier_not_smaller_[kSlots];
  __m128 each_[kSlots];
};
#endif

}  // namespace

OrderingStats OrderAmounts(const Arithmetic& arithmetic, LedgerVariables& v,
                           OrderingMethod method) {
#if defined(__SSE2__)
  if (arithmetic.Path() == ArithmeticPath::kHardware && method == OrderingMethod::kFastest) {
    const RankedAmounts ranked(v);
    ranked.Place(v);
    return ranked.Passes();
  }
#endif
  (void)method;
  return arithmetic.WithSingleIsLess([&](auto single_is_less) {
    return OrderingPasses(v, v.amount_table, [&](float* slots, int pass_limit) {
      return OrderingPass(slots, pass_limit, single_is_less);
    });
  });
}

void PostAmounts(const Arithmetic& arithmetic, TemplatePrinter& templates, RunState& run,
                 LedgerVariables& v) {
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
