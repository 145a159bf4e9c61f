// Money lines of the ledger through the real binary, redirected: the balance
// and total lines, the CREDIT and DEBIT lines in their order, and posting.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/dialogue.h"
#include "tests/run_binary.h"

namespace varnhold {
namespace {

using testing::kDashLine;
using testing::Label;
using testing::Lines;
using testing::RunRedirected;

bool StartsWith(const std::string& line, std::string_view prefix) {
  return line.starts_with(prefix);
}

// Each money line starts with its template's label.
const std::string_view kBalanceLabel = Label(testing::kBalanceTemplate);
// The labels are views into the templates' constant arrays, which last for the whole run.
const std::string_view kTotalLabel = Label(testing::kTotalTemplate);
const std::string_view kCreditLabel = Label(testing::kCreditTemplate);
// Keeps both blanks after the colon, which makes it as long as the credit label, so the two kinds
// of line have their fields in the same columns.
const std::string_view kDebitLabel = Label(testing::kDebitTemplate);

// The lines of each cycle from its first posting line (or the empty line
// before the dashes) to its "Final Total" line.
std::vector<std::vector<std::string>> Cycles(const std::string& output) {
  std::vector<std::vector<std::string>> cycles;
  std::vector<std::string> current;
  bool in_cycle = false;
  for (const std::string& line : Lines(output)) {
    // A balance line opens a cycle and discards whatever was gathered before it; the line itself
    // is not part of the result.
    if (StartsWith(line, kBalanceLabel)) {
      in_cycle = true;
      current.clear();
      continue;
    }
    if (!in_cycle) continue;
    // Requests with their echoed replies match none of these and are skipped. Every empty line is
    // kept, and a refusal writes one too, so a refused reply would add a line to its cycle.
    if (StartsWith(line, kCreditLabel) || StartsWith(line, kDebitLabel) ||
        line.empty() || line == kDashLine || StartsWith(line, kTotalLabel)) {
      current.push_back(line);
    }
    // Only the total line stores a cycle, so a run that fails while posting leaves no entry for
    // its unfinished one.
    if (StartsWith(line, kTotalLabel)) {
      cycles.push_back(current);
      in_cycle = false;
    }
  }
  return cycles;
}

std::vector<std::string> BalanceLines(const std::string& output) {
  std::vector<std::string> found;
  for (const std::string& line : Lines(output)) {
    if (StartsWith(line, kBalanceLabel)) found.push_back(line);
  }
  return found;
}

using Block = std::vector<std::string>;

// The order is by signed value, not by size: 100, 5, -3, -20, which puts the smaller debit first.
// The total is 0 + 100 + 5 - 3 - 20 = 82.
TEST(MoneyRedirectedTest, AmountsPostLargestFirst) {
  testing::RunResult run = RunRedirected("0\n5\n100\n-20\n-3\n0\nN\n");
  EXPECT_EQ(BalanceLines(run.output), Block{"Your Balance is           $0.00"});
  EXPECT_EQ(Cycles(run.output), (std::vector<Block>{{
                                    "CREDIT:      $100.00",
                                    "CREDIT:        $5.00",
                                    "DEBIT:        -$3.00",
                                    "DEBIT:       -$20.00",
                                    "",
                                    kDashLine,
                                    "Final Total:          $82.00",
                                }}));
  EXPECT_EQ(run.exit_code, 0);
}

TEST(MoneyRedirectedTest, PostingRoundsEachSumToASingle) {
  struct Case {
    const char* name;
    const char* input;
    Block cycle;
  };
  // Near 1000000 singles lie 0.0625 apart, so adding 0.01 rounds back to the same value. From
  // 16777216 upwards they lie 2 apart: 16777216 + 1 rounds back to 16777216, twice, while adding
  // the ones first would have reached 16777218.
  const Case cases[] = {
      {"a cent on a million is lost", "1000000\n0.01\n0\nN\n",
       {"CREDIT:        $0.01", "", kDashLine,
        "Final Total:   $1,000,000.00"}},
      {"the largest amount is added first", "0\n1\n16777216\n1\n\nN\n",
       {"CREDIT: %$16,777,216.00", "CREDIT:        $1.00",
        "CREDIT:        $1.00", "", kDashLine,
        "Final Total:  $16,777,216.00"}},
      {"two equal amounts, two identical lines", "0\n-2.5\n7.5\n7.5\n0\nN\n",
       {"CREDIT:        $7.50", "CREDIT:        $7.50",
        "DEBIT:        -$2.50", "", kDashLine,
        "Final Total:          $12.50"}},
      {"no amounts: no lines, the balance unchanged", "12.5\n0\nN\n",
       {"", kDashLine, "Final Total:          $12.50"}},
  };
  for (const Case& c : cases) {
    testing::RunResult run = RunRedirected(c.input);
    EXPECT_EQ(Cycles(run.output), std::vector<Block>{c.cycle}) << c.name;
    EXPECT_EQ(run.exit_code, 0) << c.name;
  }
}

TEST(MoneyRedirectedTest, BalanceCarriesOverToTheNextCycle) {
  testing::RunResult run =
      RunRedirected("0\n67.09\n0\ny\n-786.09\n0\nn\n");
  EXPECT_EQ(BalanceLines(run.output),
            (Block{"Your Balance is           $0.00",
                   "Your Balance is          $67.09"}));
  std::vector<Block> cycles = Cycles(run.output);
  // Stops the test here if a cycle is absent, since the lines below index both.
  ASSERT_EQ(cycles.size(), 2u);
  EXPECT_EQ(cycles[0].front(), "CREDIT:       $67.09");
  EXPECT_EQ(cycles[1].front(), "DEBIT:      -$786.09");
  // 67.09 carried over, less 786.09, gives -719.00.
  EXPECT_EQ(cycles[1].back(), "Final Total:        -$719.00");
}

TEST(MoneyRedirectedTest, BalanceAndTotalLinesOfTheWorkedExamples) {
  struct Case {
    const char* reply;
    const char* field;  // the field text of both lines
  };
  // The fields show the stored single, not the typed digits: 1234567.89 is held as 1234567.875 and
  // prints as .88, and 123456789 is held as 123456792. A negative amount that rounds to zero keeps
  // its sign. "$123,456,792.00" just fills the field of 15; a minus makes it 16 characters, and
  // "%" marks the overflow.
  const Case cases[] = {
      {"0", "          $0.00"},
      {"67.09", "         $67.09"},
      {"-786.09", "       -$786.09"},
      {"0.125", "          $0.13"},
      {"-0.004", "         -$0.00"},
      {"1234567.89", "  $1,234,567.88"},
      {"-12345678", "-$12,345,678.00"},
      {"123456789", "$123,456,792.00"},
      {"-123456789", "%-$123,456,792.00"},
      {"10000000000", "%$10,000,000,000.00"},
      {"999999995904", "%$999,999,995,904.00"},
      {"10000000000000", "% $9999999827.97E+03"},
      {"-1000000000000000", "%-$9999999869.91E+05"},
  };
  for (const Case& c : cases) {
    // The 0 ends the entries at once, so the total equals the starting balance and one expected
    // field serves both lines.
    testing::RunResult run = RunRedirected(std::string(c.reply) + "\n0\nN\n");
    EXPECT_EQ(BalanceLines(run.output),
              Block{std::string(kBalanceLabel) + c.field})
        << c.reply;
    EXPECT_EQ(Cycles(run.output),
              (std::vector<Block>{{"", kDashLine,
                                   std::string(kTotalLabel) + c.field}}))
        << c.reply;
  }
}

TEST(MoneyRedirectedTest, CreditAndDebitLinesOfTheWorkedExamples) {
  testing::RunResult run = RunRedirected(
      "0\n67.09\n-786.09\n0.5\n-0.004\n999999\n-999999\n1234567.89\n"
      "-9999999\n123456789\n-1000000000000000\n10000000000\n0\nN\n");
  std::vector<Block> cycles = Cycles(run.output);
  ASSERT_EQ(cycles.size(), 1u);
  // Leaves out the empty line, the dashes and the total, which close the cycle.
  Block posting(cycles[0].begin(), cycles[0].end() - 3);
  // The field is 12 wide here: "-$999,999.00" just fits, and "$1,234,567.88" needs 13 and gets the
  // "%". The sign of the amount picks the label, so -0.004 is a debit though it shows as zero.
  EXPECT_EQ(posting, (Block{
                         "CREDIT: % $1000000.00E+04",
                         "CREDIT: %$123,456,792.00",
                         "CREDIT: %$1,234,567.88",
                         "CREDIT:  $999,999.00",
                         "CREDIT:       $67.09",
                         "CREDIT:        $0.50",
                         "DEBIT:        -$0.00",
                         "DEBIT:      -$786.09",
                         "DEBIT:  -$999,999.00",
                         "DEBIT:  %-$9,999,999.00",
                         "DEBIT:  %-$9999999.87E+08",
                     }));
}

TEST(MoneyRedirectedTest, SumBeyondTheSingleRangeIsOverflow) {
  testing::RunResult run = RunRedirected(
      "300000000000000000000000000000000000000\n"
      "300000000000000000000000000000000000000\n0\nN\n");
  // 3E+38 fits a single but twice that does not. The credit line must appear whole, as it is
  // written before the sum fails.
  size_t line = run.output.find("\r\nCREDIT: % $3000000.01E+32\r\n");
  ASSERT_NE(line, std::string::npos) << run.output;
  // Searching from the credit line onwards also checks that the report comes after it.
  size_t report = run.output.find(testing::kOverflow, line);
  EXPECT_NE(report, std::string::npos) << run.output;
  EXPECT_EQ(run.output.find(kTotalLabel), std::string::npos);
  EXPECT_EQ(run.exit_code, 1);
}

}  // namespace
}  // namespace varnhold
