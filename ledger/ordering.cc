#include "ledger/ordering.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <utility>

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
// there is the comparison of the two floats (widening is exact, no slot can
// hold a NaN, and nothing here sets the vector unit to take tiny amounts for
// zeros), which the vector unit makes four or eight at a time. With a[j] the
// amount typed j-th (from 0) in slot p[j] = j + 1:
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
//
// The counts take a block of kLanes amounts against each amount at a time,
// in the compiler's vector types: four lanes are SSE's, eight AVX2's.
template <int kLanes>
struct LanesOf;
template <>
struct LanesOf<4> {
  typedef float Floats __attribute__((vector_size(16)));
  typedef int32_t Counts __attribute__((vector_size(16)));
  static constexpr Counts kLane = {0, 1, 2, 3};
};
template <>
struct LanesOf<8> {
  typedef float Floats __attribute__((vector_size(32)));
  typedef int32_t Counts __attribute__((vector_size(32)));
  static constexpr Counts kLane = {0, 1, 2, 3, 4, 5, 6, 7};
};

template <int kLanes>
class RankedAmounts {
 public:
  explicit RankedAmounts(const LedgerVariables& v) : count_(v.entry_count) {
    const int count = count_;
    std::copy(v.amount_table + 1, v.amount_table + 1 + count, amounts_);
    // The lanes of the last block past the last amount are counted but not
    // used; zeros there raise no floating-point flag.
    std::fill(amounts_ + count, amounts_ + kSlots, 0.0f);
    for (int i = 0; i < count; ++i) Splat(amounts_[i], each_[i]);
    for (int block = 0; block < count; block += kLanes) CountBlock(block);
    const int last_block = (count + kLanes - 1) / kLanes * kLanes - kLanes;
    for (int block = last_block; block >= 0; block -= kLanes) Reach(block);
  }

  void Place(LedgerVariables& v) const {
    const int count = count_;
    float* const slots = v.amount_table + 1;
    for (int j = 0; j < count; ++j) slots[rank_[j]] = amounts_[j];
  }

  // The first pass's comparisons, then the sum of last[k] - 1 over k = 1 to
  // max smaller[j], with the sum of the max{p[j] : smaller[j] >= k} in it
  // from Reach.
  OrderingStats Passes() const {
    int reach = 0;
    for (int l = 0; l < kLanes; ++l) reach += reach_[l];
    const int most = most_[0];
    const int comparisons = std::max(count_ - 1, 0) + reach - most * (most + 1) / 2 - most;
    return {comparisons, most + 1};
  }

 private:
  using Floats = typename LanesOf<kLanes>::Floats;
  using Counts = typename LanesOf<kLanes>::Counts;
  // Whole blocks over slots 1 to 100.
  static constexpr int kSlots = (100 + kLanes - 1) / kLanes * kLanes;

  // A true comparison is a lane of all ones, -1, so the sums below count
  // downwards.
  void CountBlock(int block) {
    Floats these;
    std::memcpy(&these, amounts_ + block, sizeof these);
    const int end = std::min(block + kLanes, count_);
    // Earlier blocks: a[i] >= a[j]; later blocks: a[i] > a[j].
    Counts earlier, later;
    Sum<kOrEqual>(these, 0, block, earlier);
    Sum<kGreater>(these, end, count_, later);
    // Within the block, lane l against amount block + m: earlier when
    // m < l, later when m > l, itself when m == l.
    for (int m = 0; m < end - block; ++m) {
      const Floats& other = each_[block + m];
      Counts after_m, before_m;
      std::memcpy(&after_m, kLanesAfter[m].data(), sizeof after_m);
      std::memcpy(&before_m, kLanesBefore[m].data(), sizeof before_m);
      earlier += (other >= these) & after_m;
      later += (other > these) & before_m;
    }
    const Counts ranks = -(earlier + later);
    std::memcpy(rank_ + block, &ranks, sizeof ranks);

    // smaller[j] = j - #{i < j : a[i] >= a[j]}, 0 in the lanes past the
    // last amount.
    const Counts slot = kLane + block;
    smaller_[block / kLanes] = (slot + earlier) & (slot < count_);
  }

  // Blocks from the last down. Going down the slots, max{p[j] : smaller[j]
  // >= k} is the slot of the first amount met with smaller[j] >= k; so an
  // amount whose smaller[j] exceeds every one above it, `above`, is that
  // slot for the counts above + 1 to smaller[j]. reach_ sums the slots over
  // the counts, most_ is the largest smaller[] so far (in every lane).
  void Reach(int block) {
    const Counts slot = kLane + block;
    const Counts& smaller = smaller_[block / kLanes];
    // The largest in this lane and the ones above it, in 1, 2, 4 steps.
    Counts at_or_above = smaller, shifted;
    for (int shift = 1; shift < kLanes; shift *= 2) {
      ShiftDown(at_or_above, shift, shifted);
      Max(at_or_above, shifted, at_or_above);
    }
    Counts above;
    ShiftDown(at_or_above, 1, above);
    Max(above, most_, above);
    Counts rise;
    Max(smaller - above, Counts{}, rise);
    reach_ += rise * (slot + 1);
    Counts lowest;
    Broadcast(at_or_above, lowest);
    Max(most_, lowest, most_);
  }

  // Vector helpers. Vectors go by reference: a 32-byte one passed by value
  // would follow a calling convention that differs with and without AVX.
  //
  // x in every lane.
  static void Splat(float x, Floats& splat) {
    Splat(x, splat, std::make_integer_sequence<int, kLanes>());
  }
  template <int... kLane>
  static void Splat(float x, Floats& splat, std::integer_sequence<int, kLane...>) {
    splat = Floats{(static_cast<void>(kLane), x)...};
  }
  static void Max(const Counts& a, const Counts& b, Counts& max) { max = a > b ? a : b; }
  // Lane l + shift into lane l, zeros into the top lanes.
  static void ShiftDown(const Counts& x, int shift, Counts& shifted) {
    switch (shift) {
      case 1:
        return ShiftDown<1>(x, shifted, std::make_integer_sequence<int, kLanes>());
      case 2:
        return ShiftDown<2>(x, shifted, std::make_integer_sequence<int, kLanes>());
      default:
        return ShiftDown<4>(x, shifted, std::make_integer_sequence<int, kLanes>());
    }
  }
  template <int kShift, int... kLane>
  static void ShiftDown(const Counts& x, Counts& shifted, std::integer_sequence<int, kLane...>) {
    shifted = __builtin_shufflevector(x, Counts{}, (kLane + kShift)...);
  }
  // Lane 0 in every lane.
  static void Broadcast(const Counts& x, Counts& broadcast) {
    Broadcast(x, broadcast, std::make_integer_sequence<int, kLanes>());
  }
  template <int... kLane>
  static void Broadcast(const Counts& x, Counts& broadcast, std::integer_sequence<int, kLane...>) {
    broadcast = __builtin_shufflevector(x, x, (kLane * 0)...);
  }

  // Lanes above m, and below m, as masks.
  using LaneMasks = std::array<std::array<int32_t, kLanes>, kLanes>;
  static constexpr LaneMasks kLanesAfter = [] {
    LaneMasks masks{};
    for (int m = 0; m < kLanes; ++m) {
      for (int l = m + 1; l < kLanes; ++l) masks[m][l] = -1;
    }
    return masks;
  }();
  static constexpr LaneMasks kLanesBefore = [] {
    LaneMasks masks{};
    for (int m = 0; m < kLanes; ++m) {
      for (int l = 0; l < m; ++l) masks[m][l] = -1;
    }
    return masks;
  }();

  // The sum over the amounts from..to-1 of a[i] >= a[j] or of a[i] > a[j],
  // per lane j of `these`; four sums, so that the additions need not wait
  // on each other.
  static constexpr bool kOrEqual = true;
  static constexpr bool kGreater = false;
  template <bool or_equal>
  void Sum(const Floats& these, int from, int to, Counts& sum) const {
    Counts sum0{}, sum1{}, sum2{}, sum3{};
    const Floats* other = each_ + from;
    for (int fours = (to - from) / 4; fours > 0; --fours, other += 4) {
      if constexpr (or_equal) {
        sum0 += other[0] >= these;
        sum1 += other[1] >= these;
        sum2 += other[2] >= these;
        sum3 += other[3] >= these;
      } else {
        sum0 += other[0] > these;
        sum1 += other[1] > these;
        sum2 += other[2] > these;
        sum3 += other[3] > these;
      }
    }
    for (int rest = (to - from) % 4; rest > 0; --rest, ++other) {
      if constexpr (or_equal) {
        sum0 += *other >= these;
      } else {
        sum0 += *other > these;
      }
    }
    sum = (sum0 + sum1) + (sum2 + sum3);
  }

  static constexpr Counts kLane = LanesOf<kLanes>::kLane;

  int count_;
  float amounts_[kSlots];  // the amounts in typed order, a[]
  int32_t rank_[kSlots];
  Counts smaller_[kSlots / kLanes];  // per block
  Counts most_{};
  Counts reach_{};
  Floats each_[100];  // each amount in every lane
};

OrderingStats OrderFourWide(LedgerVariables& v) {
  const RankedAmounts<4> ranked(v);
  ranked.Place(v);
  return ranked.Passes();
}

// The same, compiled for AVX2 (everything inlined into it, so that the
// vector code is AVX2's), for processors that report it.
__attribute__((target("avx2"), flatten)) OrderingStats OrderEightWide(LedgerVariables& v) {
  const RankedAmounts<8> ranked(v);
  ranked.Place(v);
  return ranked.Passes();
}
#endif

}  // namespace

OrderingStats OrderAmounts(const Arithmetic& arithmetic, LedgerVariables& v,
                           OrderingMethod method) {
#if defined(__SSE2__)
  if (arithmetic.Path() == ArithmeticPath::kHardware && method != OrderingMethod::kExchanges) {
    if (method == OrderingMethod::kWidest && __builtin_cpu_supports("avx2")) {
      return OrderEightWide(v);
    }
    return OrderFourWide(v);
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
