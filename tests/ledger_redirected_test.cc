// The ledger dialogue through the real binary, standard input and output
// redirected: exact bytes and exit codes.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "tests/dialogue.h"
#include "tests/run_binary.h"

namespace varnhold {
namespace {

using testing::RunRedirected;
using testing::RunResult;

const std::string kBanner = testing::Banner();
const std::string kStartPrompt = testing::kStartingBalancePrompt;
const std::string kContinue = testing::kContinuePrompt;
// The leading CR LF makes the empty line above the dashes. The text before it has ended its own
// line, be it the last posting line or, in a cycle without amounts, the last entry's echo.
const std::string kTotals = std::string("\r\n") + testing::kDashLine + "\r\n";

// The request, the reply as echoed and its line end: Entry(1, "5") gives " 1 ) Enter transaction
// amount (0 to end): 5" and CR LF.
std::string Entry(int number, const std::string& reply) {
  return testing::EntryPrompt(number) + reply + "\r\n";
}

// Lines end in LF only, as a Unix text file has them.
std::string Unix(std::string text) {
  // Drops every CR, not just those before an LF, so a text whose lines end in a bare CR would run
  // together.
  std::string out;
  for (char c : text) {
    if (c != '\r') out += c;
  }
  return out;
}

TEST(LedgerRedirectedTest, OneCycleExactBytes) {
  const std::string input = "100\r\n5\r\n-3\r\n0\r\nN\r\n";
  // 100 + 5 - 3 gives the total of 102. The echo ends each reply with CR LF whatever ended it in
  // the input, so this one text serves all three runs below.
  const std::string expected =
      kBanner + kStartPrompt + "100\r\n" +
      "Your Balance is         $100.00\r\n" + Entry(1, "5") + Entry(2, "-3") +
      Entry(3, "0") +
      "CREDIT:        $5.00\r\n"
      "DEBIT:        -$3.00\r\n" +
      kTotals + "Final Total:         $102.00\r\n" + kContinue + "N\r\n";
  RunResult dos = RunRedirected(input);
  EXPECT_EQ(dos.output, expected);
  EXPECT_EQ(dos.exit_code, 0);

  RunResult unix_file = RunRedirected(Unix(input));
  EXPECT_EQ(unix_file.output, expected);
  EXPECT_EQ(unix_file.exit_code, 0);

  // Here a CR with no LF after it has to end each reply.
  RunResult bare_cr = RunRedirected("100\r5\r-3\r0\rN\r");
  EXPECT_EQ(bare_cr.output, expected);
}

TEST(LedgerRedirectedTest, EmptyCycleThenCarriedBalance) {
  // An empty reply ends the entries; 'no' goes on; entries restart at 1.
  RunResult run = RunRedirected("-7\n\nno\n0.00\nn\n");
  EXPECT_EQ(run.output,
            kBanner + kStartPrompt + "-7\r\n" +
                "Your Balance is          -$7.00\r\n" + Entry(1, "") +
                kTotals + "Final Total:          -$7.00\r\n" + kContinue +
                "no\r\n" + "Your Balance is          -$7.00\r\n" +
                Entry(1, "0.00") + kTotals +
                "Final Total:          -$7.00\r\n" + kContinue + "n\r\n");
  EXPECT_EQ(run.exit_code, 0);
}

// The empty starting balance counts as 0. After the refusal "2" follows with no request before it,
// and it still fills entry 1, so the next request is number 2.
TEST(LedgerRedirectedTest, RefusedAmountIsAskedAgainWithoutTheRequest) {
  RunResult run = RunRedirected("\nword\n2\n\nN\n");
  EXPECT_EQ(run.output, kBanner + kStartPrompt + "\r\n" +
                            "Your Balance is           $0.00\r\n" +
                            Entry(1, "word") + testing::Refusal() +
                            "2\r\n" + Entry(2, "") +
                            "CREDIT:        $2.00\r\n" + kTotals +
                            "Final Total:           $2.00\r\n" + kContinue +
                            "N\r\n");
}

TEST(LedgerRedirectedTest, RefusedStartingBalanceShowsThePromptAgain) {
  RunResult run = RunRedirected("12abc\n3\n\nN\n");
  // Unlike a refused amount, a refused starting balance brings its prompt back. "12abc" is refused
  // whole, not read as 12.
  EXPECT_EQ(run.output.substr(kBanner.size()),
            kStartPrompt + "12abc\r\n" + testing::Refusal() + kStartPrompt +
                "3\r\n" + "Your Balance is           $3.00\r\n" + Entry(1, "") +
                kTotals + "Final Total:           $3.00\r\n" + kContinue +
                "N\r\n");
}

TEST(LedgerRedirectedTest, HundredAmountsAndNoHundredAndFirstRequest) {
  std::string input = "0\n";
  std::string entries;
  std::string postings;
  for (int i = 1; i <= 100; ++i) {
    input += "1\n";
    entries += Entry(i, "1");
    // Kept apart from the entries because the posting lines come only after the last entry has
    // been read.
    postings += "CREDIT:        $1.00\r\n";
  }
  input += "N\n";  // answers the continue question, not a 101st entry
  RunResult run = RunRedirected(input);
  EXPECT_EQ(run.output, kBanner + kStartPrompt + "0\r\n" +
                            "Your Balance is           $0.00\r\n" + entries +
                            postings + kTotals +
                            "Final Total:         $100.00\r\n" + kContinue +
                            "N\r\n");
  EXPECT_EQ(run.exit_code, 0);
}

// A dollar amount as the money templates show it: a field of 15, the
// thousands separated.
std::string Money(long dollars) {
  // Takes 0 to 999999999 dollars: a longer text would make 15 - text.size() wrap around. For 4000
  // the comma goes in at index 1, and "$4,000.00" gets six blanks in front.
  std::string digits = std::to_string(dollars);
  for (int i = static_cast<int>(digits.size()) - 3; i > 0; i -= 3) digits.insert(i, ",");
  const std::string text = "$" + digits + ".00";
  return std::string(15 - text.size(), ' ') + text;
}

TEST(LedgerRedirectedTest, OutputWellBeyondOneBufferKeepsEveryByteInOrder) {
  // Many cycles of a hundred amounts: the output fills the output buffer
  // several times over, at every offset of the short writes of a line.
  constexpr int kCycles = 40;
  std::string input = "0\n";
  std::string expected = kBanner + kStartPrompt + "0\r\n";
  for (int cycle = 0; cycle < kCycles; ++cycle) {
    // Each cycle adds a hundred ones to the carried balance, so cycle 0 opens at $0.00 and closes
    // at $100.00, and the last closes at $4,000.00.
    expected += "Your Balance is " + Money(100L * cycle) + "\r\n";
    std::string postings;
    for (int i = 1; i <= 100; ++i) {
      input += "1\n";
      expected += Entry(i, "1");
      postings += "CREDIT:        $1.00\r\n";
    }
    const char* answer = cycle + 1 < kCycles ? "y" : "N";
    input += std::string(answer) + "\n";
    expected += postings + kTotals + "Final Total: " + Money(100L * (cycle + 1)) + "\r\n" +
                kContinue + answer + "\r\n";
  }
  // Checks the premise of the test before the run: with fewer cycles or shorter texts the
  // comparison could pass without the output being long enough to matter.
  ASSERT_GT(expected.size(), 4u * 65536u);
  RunResult run = RunRedirected(input);
  EXPECT_EQ(run.output, expected);
  EXPECT_EQ(run.exit_code, 0);
}

TEST(LedgerRedirectedTest, EndOfInputEndsWithTheReport) {
  RunResult run = RunRedirected("5\n");
  // The starting balance is accepted and the input ends at the first request. Cutting two
  // characters from Entry(1, "") removes its CR LF and leaves the bare request; the CR LF after it
  // belongs to the report.
  EXPECT_EQ(run.output.substr(kBanner.size()),
            kStartPrompt + "5\r\n" + "Your Balance is           $5.00\r\n" +
                Entry(1, "").substr(0, Entry(1, "").size() - 2) +
                "\r\n" + testing::ReportLine(testing::kInputPastEndOfFile, "019A") + "\r\n");
  EXPECT_EQ(run.exit_code, 1);
}

TEST(LedgerRedirectedTest, NoInputAtAllEndsWithTheReport) {
  RunResult run = RunRedirected("");
  // The same failure at the starting balance's prompt, told from the one at an entry by its
  // offset, 0112 instead of 019A.
  EXPECT_EQ(run.output, kBanner + kStartPrompt + "\r\n" +
                            testing::ReportLine(testing::kInputPastEndOfFile, "0112") + "\r\n");
  EXPECT_EQ(run.exit_code, 1);
}

// Any bytes at all: the run ends normally (0) or with a report (1), never by
// a signal.
TEST(LedgerRedirectedTest, ArbitraryBytesNeverCrash) {
  // The fixed seed gives the same bytes on every run, so a failing round can be repeated. All
  // rounds draw from one generator, so changing the draws of one round changes the input of those
  // after it.
  std::mt19937 random(20261231);
  for (int round = 0; round < 40; ++round) {
    std::string input;
    size_t length = random() % 2000;
    for (size_t i = 0; i < length; ++i) {
      // Zero bytes and control characters are among the values, and the string's length carries
      // them through.
      input += static_cast<char>(random() % 256);
    }
    RunResult run = RunRedirected(input);
    EXPECT_EQ(run.signal, 0) << round;
    EXPECT_TRUE(run.exit_code == 0 || run.exit_code == 1) << round;
  }
}

}  // namespace
}  // namespace varnhold
