#include "ledger/ordering.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#include "ledger/statements.h"

namespace varnhold {

namespace {

constexpr TextConstant kCreditTemplate = "CREDIT: $$###,###.##";
constexpr TextConstant kDebitTemplate = "DEBIT:  $$###,###.##";
constexpr float kZero = 0.0f;

// A Single's place in the order of Singles, as a 32-bit integer: the bits of
// a positive Single already rise with its magnitude, and a negative one's
// magnitude is negated, so +0 and -0 both give 0. Keys compare as
// CompareSingles compares the Singles (widened exactly, +0 equal to -0; no
// slot holds a NaN) but without the floating-point unit, so the ordering is
// the same code on both arithmetic paths and on every machine. Without a
// branch: typed amounts are as often negative as not.
int32_t OrderKey(float amount) {
  const int32_t bits = std::bit_cast<int32_t>(amount);
  const int32_t magnitude = bits & 0x7FFFFFFF;
  const int32_t negative = bits >> 31;  // all ones or none
  return (magnitude ^ negative) - negative;
}

// Where the exchanges leave each amount. An exchange moves an amount past
// its neighbour only when the left one is strictly smaller, so two equal
// amounts (+0 and -0 among them) never pass each other, and the exchanges
// end with the slots non-increasing. Only one arrangement is both: with a[j]
// the amount typed j-th (from 0), it takes slot rank[j] + 1, behind every
// larger amount and every equal one typed before it:
//
//   rank[j] = #{i < j : a[i] >= a[j]} + #{i > j : a[i] > a[j]}
//           = j - #{i < j : a[j] > a[i]} + #{i > j : a[i] > a[j]}
//
// The ranks are distinct, so each slot gets one amount, its four bytes
// copied as they are. Counting them takes EntryCount^2 comparisons, four
// amounts against one at a time in the compiler's vector type (SSE2 on
// x86-64, NEON on arm64), none waiting on another and none a branch; the
// exchanges take up to half as many, but one after the other, each a branch
// that typed amounts make guess wrong half the time.
class Ranking {
 public:
  explicit Ranking(const LedgerVariables& v) : count_(v.entry_count) {
    for (int j = 0; j < count_; ++j) {
      keys_[j] = OrderKey(v.amount_table[j + 1]);
      each_[j] = Lanes{} + keys_[j];
    }
    // The lanes of the last block past the last amount are counted but
    // not used.
    std::fill(keys_ + count_, keys_ + kSlots, 0);
    for (int block = 0; block < count_; block += kLanes) RankBlock(block);
  }

  void Place(LedgerVariables& v) const {
    float typed[100];
    std::copy(v.amount_table + 1, v.amount_table + 1 + count_, typed);
    for (int j = 0; j < count_; ++j) v.amount_table[1 + rank_[j]] = typed[j];
  }

 private:
  static constexpr int kLanes = 4;
  typedef int32_t Lanes __attribute__((vector_size(kLanes * sizeof(int32_t))));
  static constexpr int kSlots = 100;  // whole blocks over slots 1 to 100

  // A true comparison is a lane of all ones, -1, so the sums count
  // downwards.
  void RankBlock(int block) {
    Lanes these;
    std::memcpy(&these, keys_ + block, sizeof these);
    const int end = std::min(block + kLanes, count_);
    Lanes earlier_smaller = SumGreater<kTheseGreater>(these, 0, block);
    Lanes later_greater = SumGreater<kEachGreater>(these, end, count_);
    // Within the block, lane l against amount block + m: earlier when
    // m < l, later when m > l, itself when m == l.
    for (int m = 0; m < end - block; ++m) {
      const Lanes& other = each_[block + m];
      earlier_smaller += (these > other) & kLanesAfter[m];
      later_greater += (other > these) & kLanesBefore[m];
    }
    const Lanes ranks = kLane + block + earlier_smaller - later_greater;
    std::memcpy(rank_ + block, &ranks, sizeof ranks);
  }

  // The sum over the amounts from..to-1 of these > a[i], or of a[i] >
  // these, lane by lane; four sums, so that the additions need not wait on
  // each other.
  static constexpr bool kTheseGreater = true;
  static constexpr bool kEachGreater = false;
  template <bool these_greater>
  Lanes SumGreater(Lanes these, int from, int to) const {
    Lanes sum0{}, sum1{}, sum2{}, sum3{};
    const Lanes* other = each_ + from;
    for (int fours = (to - from) / 4; fours > 0; --fours, other += 4) {
      sum0 += these_greater ? these > other[0] : other[0] > these;
      sum1 += these_greater ? these > other[1] : other[1] > these;
      sum2 += these_greater ? these > other[2] : other[2] > these;
      sum3 += these_greater ? these > other[3] : other[3] > these;
    }
    for (int rest = (to - from) % 4; rest > 0; --rest, ++other) {
      sum0 += these_greater ? these > *other : *other > these;
    }
    return (sum0 + sum1) + (sum2 + sum3);
  }

  // Each lane's index; the lanes above m, and below m, as masks.
  static constexpr Lanes kLane = {0, 1, 2, 3};
  static constexpr Lanes kLanesAfter[kLanes] = {
      {0, -1, -1, -1}, {0, 0, -1, -1}, {0, 0, 0, -1}, {0, 0, 0, 0}};
  static constexpr Lanes kLanesBefore[kLanes] = {
      {0, 0, 0, 0}, {-1, 0, 0, 0}, {-1, -1, 0, 0}, {-1, -1, -1, 0}};

  int count_;
  int32_t keys_[kSlots];  // the amounts' keys in typed order
  int32_t rank_[kSlots];
  Lanes each_[100];  // each amount's key in every lane
};

}  // namespace

void OrderAmounts(LedgerVariables& v) { Ranking(v).Place(v); }

void PostAmounts(const Arithmetic& arithmetic, TemplatePrinter& templates, RunState& run,
                 LedgerVariables& v) {
  for (int16_t slot = 1; slot <= v.entry_count; ++slot) {
    const float amount = v.amount_table[slot];
    const std::partial_ordering sign = arithmetic.CompareSingles(amount, kZero);
    if (sign > 0) {
      run.statement_offset = statement::kCreditLine;
      templates.BeginTemplate(kCreditTemplate);
      templates.PrintTemplatedItem(amount, ItemEnd::kEndLine);
    } else if (sign < 0) {
      run.statement_offset = statement::kDebitLine;
      templates.BeginTemplate(kDebitTemplate);
      templates.PrintTemplatedItem(amount, ItemEnd::kEndLine);
    }
    run.statement_offset = statement::kPostingAddition;
    v.balance = arithmetic.AddSingles(amount, v.balance);
  }
}

}  // namespace varnhold
