// Ordering and posting of a cycle's amounts, on the in-memory machine.
#include "ledger/ordering.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <string>
#include <functional>
#include <vector>

#include "ledger/statements.h"
#include "runtime/error.h"
#include "tests/machine_rig.h"

namespace varnhold {
namespace {

// The slots as the ordering leaves them.
class OrderingTest : public ::testing::Test {
 protected:
  void Enter(const std::vector<float>& amounts) {
    v_.entry_count = static_cast<int16_t>(amounts.size());
    for (size_t i = 0; i < amounts.size(); ++i) v_.amount_table[i + 1] = amounts[i];
  }
  std::vector<float> Slots() const {
    return {v_.amount_table + 1, v_.amount_table + 1 + v_.entry_count};
  }
  std::vector<uint32_t> SlotBits() const {
    std::vector<uint32_t> bits;
    for (float f : Slots()) bits.push_back(std::bit_cast<uint32_t>(f));
    return bits;
  }

  TextSpace space_{1024};
  LedgerVariables v_{space_};
};

std::vector<float> Ascending(int count) {
  std::vector<float> amounts;
  for (int i = 1; i <= count; ++i) amounts.push_back(static_cast<float>(i));
  return amounts;
}

std::vector<float> Descending(int count) {
  std::vector<float> amounts;
  for (int i = count; i >= 1; --i) amounts.push_back(static_cast<float>(i));
  return amounts;
}

// The exchange sort as its rules read, exchange by exchange, with
// CompareSingles' "less" on either path, counting the comparisons and the
// passes: the result every ordering must give.
struct ExchangeResult {
  std::vector<uint32_t> bits;
  int comparisons = 0;
  int passes = 0;
};
ExchangeResult ExchangeSort(std::vector<float> slots,
                            const Arithmetic& arithmetic = Arithmetic(ArithmeticPath::kSoftware)) {
  ExchangeResult result;
  int sort_bound = static_cast<int>(slots.size());
  int last_swap;
  do {
    ++result.passes;
    last_swap = 0;
    for (int slot = 1; slot <= sort_bound - 1; ++slot) {
      ++result.comparisons;
      if (arithmetic.CompareSingles(slots[slot - 1], slots[slot]) < 0) {
        std::swap(slots[slot - 1], slots[slot]);
        last_swap = slot;
      }
    }
    if (last_swap != 0) sort_bound = last_swap;
  } while (last_swap != 0);
  for (float f : slots) result.bits.push_back(std::bit_cast<uint32_t>(f));
  return result;
}

// The rules' own passes, as the exchange sort above makes them, beside the
// ordering's result.
TEST_F(OrderingTest, LargestFirstInTheExchangeSortsPasses) {
  struct Case {
    const char* name;
    std::vector<float> amounts;
    int comparisons;
    int passes;
  };
  const Case cases[] = {
      {"no amount", {}, 0, 1},
      {"one amount", {5}, 0, 1},
      {"100 ascending", Ascending(100), 4950, 100},
      {"100 descending", Descending(100), 99, 1},
      // The second pass stops before the slot of the first pass's last
      // exchange: 1 comparison, not 2.
      {"1 3 2", {1, 3, 2}, 3, 2},
      // One exchange at slot 1 ends the work: the next pass compares nothing.
      {"2 3 1", {2, 3, 1}, 2, 2},
      {"all equal", {7, 7, 7, 7}, 3, 1},
  };
  for (const Case& c : cases) {
    const ExchangeResult exchanges = ExchangeSort(c.amounts);
    EXPECT_EQ(exchanges.comparisons, c.comparisons) << c.name;
    EXPECT_EQ(exchanges.passes, c.passes) << c.name;
    Enter(c.amounts);
    OrderAmounts(v_);
    std::vector<float> sorted = c.amounts;
    std::sort(sorted.begin(), sorted.end(), std::greater<float>());
    EXPECT_EQ(Slots(), sorted) << c.name;
    EXPECT_EQ(SlotBits(), exchanges.bits) << c.name;
    EXPECT_EQ(v_.entry_count, static_cast<int16_t>(c.amounts.size())) << c.name;
  }
}

TEST_F(OrderingTest, LargestFirstThenDebitsNearestZeroFirst) {
  Enter({5, 100, -20, -3});
  OrderAmounts(v_);
  EXPECT_EQ(Slots(), (std::vector<float>{100, 5, -3, -20}));
}

TEST_F(OrderingTest, EqualAmountsKeepTheirTypedOrder) {
  // +0 and -0 compare equal, so their bytes show whether they were exchanged.
  Enter({-0.0f, 1.0f, 0.0f, -0.0f, -1.0f, 0.0f});
  OrderAmounts(v_);
  const uint32_t plus = std::bit_cast<uint32_t>(0.0f);
  const uint32_t minus = std::bit_cast<uint32_t>(-0.0f);
  EXPECT_EQ(SlotBits(), (std::vector<uint32_t>{std::bit_cast<uint32_t>(1.0f),
                                                minus, plus, minus, plus,
                                                std::bit_cast<uint32_t>(-1.0f)}));
}

TEST_F(OrderingTest, OnlySlotsOneToEntryCountAreTouched) {
  Enter({1, 2, 3});
  v_.amount_table[4] = 99;
  OrderAmounts(v_);
  EXPECT_EQ(Slots(), (std::vector<float>{3, 2, 1}));
  EXPECT_EQ(v_.amount_table[4], 99);
  EXPECT_EQ(v_.amount_table[0], 0);
}

// Tables of every length up to 100, drawn from few values so that equal
// amounts (and +0 beside -0) meet often, and from the ends of the Single
// range: the same bytes in the same slots as the exchange sort on both
// arithmetic paths.
TEST_F(OrderingTest, RandomTablesMatchTheExchangeSort) {
  const float pool[] = {0.0f,   -0.0f,  1.0f,     -1.0f,   0.01f,
                        -0.01f, 67.09f, -786.09f, 1e-45f,  -1e-45f,
                        3e38f,  -3e38f, 16777216.0f, 16777217.0f, 2.5f,
                        0x1p-126f, -0x1p-126f, 3.4028235e38f, -3.4028235e38f};
  const Arithmetic paths[] = {Arithmetic(ArithmeticPath::kSoftware),
                              Arithmetic(ArithmeticPath::kHardware)};
  uint32_t state = 12345;
  auto random = [&state](uint32_t bound) {
    state = state * 1664525u + 1013904223u;
    return (state >> 8) % bound;
  };
  for (int round = 0; round < 4000; ++round) {
    const int count = round < 202 ? round / 2 : static_cast<int>(random(101));
    // Sometimes only a few distinct values, sometimes the whole pool, and
    // sometimes a table that is nearly in order already.
    const uint32_t spread = 1 + random(std::size(pool));
    std::vector<float> amounts;
    for (int i = 0; i < count; ++i) amounts.push_back(pool[random(spread)]);
    if (round % 5 == 1) {
      // Any finite Single, either sign.
      for (float& amount : amounts) {
        do {
          amount = std::bit_cast<float>(random(1u << 24) << 8 | random(256));
        } while (!std::isfinite(amount));
      }
    }
    if (round % 7 == 0) {
      std::sort(amounts.begin(), amounts.end(), std::greater<float>());
      if (count > 1) std::swap(amounts[random(count)], amounts[random(count)]);
    }
    Enter(amounts);
    OrderAmounts(v_);
    ASSERT_EQ(SlotBits(), ExchangeSort(amounts, paths[round % 2]).bits)
        << "round " << round << ", count " << count;
  }
}

// Shapes at every count around a multiple of four (the ranks are counted
// four amounts at a time, the last block partly empty) and at the largest
// cycles: the same bytes as the exchange sort.
TEST_F(OrderingTest, ShapedTablesMatchTheExchangeSort) {
  struct Shape {
    const char* name;
    float (*amount)(int index, int count);
  };
  const Shape shapes[] = {
      {"ascending", [](int i, int) { return static_cast<float>(i); }},
      {"descending", [](int i, int n) { return static_cast<float>(n - i); }},
      {"all equal", [](int, int) { return 2.5f; }},
      {"+0 and -0 alternating", [](int i, int) { return i % 2 ? -0.0f : 0.0f; }},
      {"+0 and -0 in runs of three", [](int i, int) { return i / 3 % 2 ? 0.0f : -0.0f; }},
      {"ascending in equal threes", [](int i, int) { return static_cast<float>(i / 3); }},
      {"smallest last", [](int i, int n) { return i == n - 1 ? -1.0f : static_cast<float>(n - i); }},
      {"largest last", [](int i, int n) { return static_cast<float>(i == n - 1 ? n : i % 4); }},
      {"zeros among ascending", [](int i, int) { return i % 5 ? static_cast<float>(i) : -0.0f; }},
      {"debits and credits alternating",
       [](int i, int) { return static_cast<float>(i % 2 ? -i : i) / 100; }},
  };
  const int counts[] = {2, 3, 4, 5, 7, 8, 9, 12, 13, 96, 97, 99, 100};
  for (const Shape& shape : shapes) {
    for (int count : counts) {
      std::vector<float> amounts;
      for (int i = 0; i < count; ++i) amounts.push_back(shape.amount(i, count));
      Enter(amounts);
      OrderAmounts(v_);
      EXPECT_EQ(SlotBits(), ExchangeSort(amounts).bits)
          << shape.name << ", count " << count;
    }
  }
}

// Posting, on both arithmetic paths: the additions have a hardware and a
// software form.
class PostingTest : public ::testing::TestWithParam<ArithmeticPath> {
 protected:
  void Enter(const std::vector<float>& amounts) {
    v_.entry_count = static_cast<int16_t>(amounts.size());
    for (size_t i = 0; i < amounts.size(); ++i) v_.amount_table[i + 1] = amounts[i];
  }

  testing::MachineRig rig_{{.output_redirected = true, .path = GetParam()}};
  FakePlatform& platform = rig_.platform;
  RunState& run = rig_.run();
  const Arithmetic& arithmetic_ = rig_.arithmetic();
  TemplatePrinter& templates_ = rig_.templates();
  LedgerVariables v_{rig_.texts()};
};

TEST_P(PostingTest, PostingPrintsCreditAndDebitLinesInSlotOrder) {
  Enter({5, 100, -20, -3});
  OrderAmounts(v_);
  PostAmounts(arithmetic_, templates_, run, v_);
  EXPECT_EQ(platform.Output(),
            "CREDIT:      $100.00\r\n"
            "CREDIT:        $5.00\r\n"
            "DEBIT:        -$3.00\r\n"
            "DEBIT:       -$20.00\r\n");
  EXPECT_EQ(v_.balance, 82.0f);
}

TEST_P(PostingTest, NoAmountsPrintNothingAndKeepTheBalance) {
  v_.balance = 12.5f;
  Enter({});
  OrderAmounts(v_);
  PostAmounts(arithmetic_, templates_, run, v_);
  EXPECT_EQ(platform.Output(), "");
  EXPECT_EQ(v_.balance, 12.5f);
}

TEST_P(PostingTest, AZeroAmountPrintsNoLineButIsAdded) {
  v_.balance = -0.0f;
  Enter({0.0f});
  PostAmounts(arithmetic_, templates_, run, v_);
  EXPECT_EQ(platform.Output(), "");
  EXPECT_FALSE(std::signbit(v_.balance));  // -0 + +0 is +0
}

TEST_P(PostingTest, EachAdditionRoundsToASingle) {
  struct Case {
    const char* name;
    float balance;
    std::vector<float> amounts;
    float result;
  };
  const Case cases[] = {
      {"a cent lost on a million", 1000000.0f, {0.01f}, 1000000.0f},
      {"largest first, each 1 lost", 0.0f, {1, 16777216.0f, 1}, 16777216.0f},
      {"ties to even upward", 16777218.0f, {1}, 16777220.0f},
      {"cents add up in the ordered sequence", 0.0f, {0.1f, 0.2f, 0.3f},
       (0.3f + 0.2f) + 0.1f},
  };
  for (const Case& c : cases) {
    v_.balance = c.balance;
    Enter(c.amounts);
    OrderAmounts(v_);
    PostAmounts(arithmetic_, templates_, run, v_);
    EXPECT_EQ(v_.balance, c.result) << c.name;
  }
}

TEST_P(PostingTest, TwoEqualAmountsGiveTwoIdenticalLines) {
  Enter({-7.5f, 20, -7.5f});
  OrderAmounts(v_);
  PostAmounts(arithmetic_, templates_, run, v_);
  EXPECT_EQ(platform.Output(),
            "CREDIT:       $20.00\r\n"
            "DEBIT:        -$7.50\r\n"
            "DEBIT:        -$7.50\r\n");
}

TEST_P(PostingTest, SumBeyondTheSingleRangeIsOverflowAfterItsLine) {
  v_.balance = 3.0e38f;
  Enter({3.0e38f, 1.0f});
  RuntimeErrorCode code = 0;
  try {
    PostAmounts(arithmetic_, templates_, run, v_);
  } catch (const RuntimeError& e) {
    code = e.code;
  }
  EXPECT_EQ(code, error::kOverflow);
  EXPECT_EQ(run.statement_offset, statement::kPostingAddition);
  EXPECT_EQ(platform.Output(), "CREDIT: % $3000000.01E+32\r\n");  // no line for 1
  EXPECT_EQ(v_.balance, 3.0e38f);
}

TEST_P(PostingTest, LargeDebitsPostWithTheOverflowMark) {
  Enter({-1e15f});
  PostAmounts(arithmetic_, templates_, run, v_);
  EXPECT_EQ(platform.Output(), "DEBIT:  %-$9999999.87E+08\r\n");
  EXPECT_EQ(v_.balance, -1e15f);
}

std::string PathName(const ::testing::TestParamInfo<ArithmeticPath>& path) {
  return path.param == ArithmeticPath::kHardware ? "Hardware" : "Software";
}

INSTANTIATE_TEST_SUITE_P(BothPaths, PostingTest,
                         ::testing::Values(ArithmeticPath::kHardware, ArithmeticPath::kSoftware),
                         PathName);

}  // namespace
}  // namespace varnhold
