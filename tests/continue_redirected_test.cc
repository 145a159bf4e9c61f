// The ledger's continue question through the real binary, redirected: the
// reply is upper-cased into Answer and compared with "N"; only N, in either
// case, ends the run.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <string_view>

#include "tests/dialogue.h"
#include "tests/run_binary.h"

namespace varnhold {
namespace {

using testing::RunRedirected;
using testing::RunResult;

constexpr std::string_view kContinuePrompt = testing::kContinuePrompt;
const std::string_view kBalanceLine = testing::Label(testing::kBalanceTemplate);

// A starting balance, an empty cycle, the reply under test; then, should the
// run go on, a second empty cycle stopped with N.
RunResult RunWithReply(const std::string& reply) {
  return RunRedirected("100\n0\n" + reply + "\n0\nN\n");
}

size_t Count(std::string_view text, std::string_view part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string_view::npos;
       at = text.find(part, at + 1)) {
    ++count;
  }
  return count;
}

struct ContinueCase {
  const char* name;
  std::string reply;
  bool stops;  // else a second cycle follows, which N stops
  friend void PrintTo(const ContinueCase& c, std::ostream* os) {
    *os << "reply '" << c.reply << "'";
  }
};

class ContinueTest : public ::testing::TestWithParam<ContinueCase> {};

TEST_P(ContinueTest, TheReplyLineThenTheEndOrAnotherCycle) {
  const ContinueCase& c = GetParam();
  const RunResult run = RunWithReply(c.reply);
  EXPECT_EQ(run.exit_code, 0);
  const size_t prompt = run.output.find(kContinuePrompt);
  ASSERT_NE(prompt, std::string::npos);
  const size_t start = prompt + kContinuePrompt.size();
  // After the question only the reply's line, up to the end of the run or
  // to the next cycle's balance line.
  const size_t balance = run.output.find(kBalanceLine, start);
  EXPECT_EQ(balance == std::string::npos, c.stops);
  EXPECT_EQ(run.output.substr(start, balance - start), c.reply + "\r\n");
  EXPECT_EQ(Count(run.output, kContinuePrompt), c.stops ? 1u : 2u);
  const std::string ending =
      std::string(kContinuePrompt) + (c.stops ? c.reply : "N") + "\r\n";
  EXPECT_TRUE(run.output.ends_with(ending));
}

INSTANTIATE_TEST_SUITE_P(
    Replies, ContinueTest,
    ::testing::Values(ContinueCase{"LowerN", "n", true},
                      ContinueCase{"BlankedN", " n ", true},
                      ContinueCase{"UpperN", "N", true},
                      ContinueCase{"QuotedN", "\"N\"", true},
                      ContinueCase{"QuotedLowerN", " \"n\" ", true},
                      ContinueCase{"No", "no", false},
                      ContinueCase{"Yes", "Y", false},
                      ContinueCase{"Empty", "", false},
                      ContinueCase{"QuotedNo", "\"no\"", false},
                      ContinueCase{"Blank", " ", false}),
    [](const ::testing::TestParamInfo<ContinueCase>& param) {
      return std::string(param.param.name);
    });

// Two items for the one-item list: refused, asked again; the next reply (a
// 0 here) is the one upper-cased and compared.
TEST(ContinueRedirectedTest, ATwoItemReplyIsAskedAgain) {
  const RunResult run = RunRedirected("100\n0\nN, yes\n0\n0\nN\n");
  EXPECT_EQ(run.exit_code, 0);
  const size_t prompt = run.output.find(kContinuePrompt);
  ASSERT_NE(prompt, std::string::npos);
  const size_t start = prompt + kContinuePrompt.size();
  const size_t balance = run.output.find(kBalanceLine, start);
  ASSERT_NE(balance, std::string::npos);
  EXPECT_EQ(run.output.substr(start, balance - start),
            "N, yes\r\n" + testing::Refusal() + std::string(kContinuePrompt) +
                "0\r\n");
}

}  // namespace
}  // namespace varnhold
