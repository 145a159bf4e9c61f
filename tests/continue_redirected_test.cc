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
constexpr std::string_view kBalanceLine = "Your Balance is";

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

struct StopCase {
  const char* name;
  std::string reply;
  friend void PrintTo(const StopCase& c, std::ostream* os) {
    *os << "reply '" << c.reply << "'";
  }
};

class ContinueStopsTest : public ::testing::TestWithParam<StopCase> {};

TEST_P(ContinueStopsTest, TheRunEndsRightAfterTheReplyLine) {
  const RunResult run = RunWithReply(GetParam().reply);
  EXPECT_EQ(run.exit_code, 0);
  const std::string ending =
      std::string(kContinuePrompt) + GetParam().reply + "\r\n";
  ASSERT_GE(run.output.size(), ending.size());
  EXPECT_EQ(run.output.substr(run.output.size() - ending.size()), ending);
  EXPECT_EQ(Count(run.output, kContinuePrompt), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Replies, ContinueStopsTest,
    ::testing::Values(StopCase{"LowerN", "n"}, StopCase{"BlankedN", " n "},
                      StopCase{"UpperN", "N"}, StopCase{"QuotedN", "\"N\""},
                      StopCase{"QuotedLowerN", " \"n\" "}),
    [](const ::testing::TestParamInfo<StopCase>& param) {
      return std::string(param.param.name);
    });

struct GoOnCase {
  const char* name;
  std::string reply;
  std::string after_prompt;  // up to the next balance line
  friend void PrintTo(const GoOnCase& c, std::ostream* os) {
    *os << "reply '" << c.reply << "'";
  }
};

class ContinueGoesOnTest : public ::testing::TestWithParam<GoOnCase> {};

TEST_P(ContinueGoesOnTest, AnotherCycleFollowsTheReplyLine) {
  const RunResult run = RunWithReply(GetParam().reply);
  EXPECT_EQ(run.exit_code, 0);
  const size_t prompt = run.output.find(kContinuePrompt);
  ASSERT_NE(prompt, std::string::npos);
  const size_t start = prompt + kContinuePrompt.size();
  const size_t balance = run.output.find(kBalanceLine, start);
  ASSERT_NE(balance, std::string::npos);
  EXPECT_EQ(run.output.substr(start, balance - start), GetParam().after_prompt);
  // The second cycle's question is answered N and ends the run.
  EXPECT_EQ(Count(run.output, kContinuePrompt), 2u);
  const std::string ending = std::string(kContinuePrompt) + "N\r\n";
  EXPECT_EQ(run.output.substr(run.output.size() - ending.size()), ending);
}

INSTANTIATE_TEST_SUITE_P(
    Replies, ContinueGoesOnTest,
    ::testing::Values(GoOnCase{"No", "no", "no\r\n"},
                      GoOnCase{"Yes", "Y", "Y\r\n"},
                      GoOnCase{"Empty", "", "\r\n"},
                      GoOnCase{"QuotedNo", "\"no\"", "\"no\"\r\n"},
                      GoOnCase{"Blank", " ", " \r\n"}),
    [](const ::testing::TestParamInfo<GoOnCase>& param) {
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
            "N, yes\r\n\r\nRedo from start\r\n" + std::string(kContinuePrompt) +
                "0\r\n");
}

}  // namespace
}  // namespace varnhold
