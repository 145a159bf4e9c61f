// Start-up, failures and the end of the program through the real binary,
// standard input and output redirected: exact bytes and exit codes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/dialogue.h"
#include "tests/run_binary.h"

namespace varnhold {
namespace {

using testing::kBreak;
using testing::Lines;
using testing::RunOptions;
using testing::RunRedirected;
using testing::RunResult;

const std::string kBannerStart = std::string(testing::kRuleLine) + "\r\n";

// Exactly four upper-case hexadecimal digits.
bool IsHexWord(std::string_view text) {
  return text.size() == 4 &&
         text.find_first_not_of("0123456789ABCDEF") == std::string_view::npos;
}

TEST(LifecycleRedirectedTest,
     PostingOverflowEndsWithTheCreditLineAnEmptyLineAndTheReport) {
  RunResult run = RunRedirected("3E+38\r\n3E+38\r\n0\r\n");
  EXPECT_EQ(run.exit_code, 1);
  std::vector<std::string> lines = Lines(run.output);
  ASSERT_GE(lines.size(), 4u);
  const size_t n = lines.size();
  EXPECT_EQ(lines[n - 1], "");  // the report's line break is the last output
  const std::string kReport = testing::ReportLine(testing::kOverflow, "");
  EXPECT_TRUE(lines[n - 2].starts_with(kReport) &&
              IsHexWord(std::string_view(lines[n - 2]).substr(kReport.size())))
      << lines[n - 2];
  EXPECT_EQ(lines[n - 3], "");
  EXPECT_TRUE(lines[n - 4].starts_with(testing::Label(testing::kCreditTemplate))) << lines[n - 4];
}

// The report of error 62 at the statement of `offset`, with its line end.
std::string EndOfInput(std::string_view offset) {
  return testing::ReportLine(testing::kInputPastEndOfFile, offset) + "\r\n";
}

TEST(LifecycleRedirectedTest, EndOfInputAtEachPromptIsError62WithItsPlace) {
  struct Case {
    std::string input;
    std::string end;
  };
  const Case cases[] = {
      {"", std::string(testing::kStartingBalancePrompt) + "\r\n" + EndOfInput("0112")},
      {"100\r\n", "\r\n" + testing::EntryPrompt(1) + "\r\n" + EndOfInput("019A")},
      {"100\r\n25\n", "\r\n" + testing::EntryPrompt(2) + "\r\n" + EndOfInput("019A")},
      {"100\r\n0\r\n",
       "\r\n" + std::string(testing::kContinuePrompt) + "\r\n" + EndOfInput("0357")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    RunResult run = RunRedirected(c.input);
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_TRUE(run.output.ends_with(c.end)) << run.output;
  }
}

// Standard input that cannot be read at all: the failure is reported at
// the first prompt by the device-failure table, and the run fails.
TEST(LifecycleRedirectedTest, AnUnreadableStandardInputIsADeviceFailure) {
  struct Case {
    const char* name;
    std::string path;  // empty: standard input closed
    std::string report;
  };
  const Case cases[] = {
      {"a directory (EISDIR)", "/", "Device I/O error"},
      {"closed (EBADF)", "", "Device unavailable"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RunOptions options;
    options.input_path = c.path;
    options.close_input = c.path.empty();
    RunResult run = RunRedirected("", options);
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_TRUE(run.output.ends_with(
        testing::kStartingBalancePrompt + std::string("\r\n") +
        testing::ReportLine(c.report, "0112") + "\r\n"))
        << run.output;
  }
}

TEST(LifecycleRedirectedTest, ABreakByteEndsTheOutputWithBreakAndNoLineBreak) {
  struct Case {
    std::string input;
    std::string end;
  };
  const Case cases[] = {
      {"12\x03", testing::kStartingBalancePrompt + std::string(kBreak)},
      {"12\x03"
       "100\r\n0\r\nN\r\n",
       testing::kStartingBalancePrompt + std::string(kBreak)},
      {"100\r\n7\x03", testing::EntryPrompt(1) + kBreak},
      {"100\r\n0\r\n\x03", testing::kContinuePrompt + std::string(kBreak)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.end);
    RunResult run = RunRedirected(c.input);
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.signal, 0);
    EXPECT_TRUE(run.output.ends_with(c.end)) << run.output;
  }
}

TEST(LifecycleRedirectedTest,
     No87WritesItsTextFirstAndTheRunIsOtherwiseTheSame) {
  const std::string input = "1234.5\r\n-0.25\r\n99.99\r\n0\r\nN\r\n";
  RunResult plain = RunRedirected(input);
  ASSERT_EQ(plain.exit_code, 0);
  ASSERT_TRUE(plain.output.starts_with(kBannerStart));

  struct Case {
    std::string entry;
    std::string notice;
  };
  const Case cases[] = {
      {"NO87=  software arithmetic", "software arithmetic\r\n"},
      {"NO87=x", "x\r\n"},
      {"NO87=", ""},
      {"NO87=    ", ""},
      {"no87=lower case", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    RunOptions options;
    options.environment = {c.entry};
    RunResult run = RunRedirected(input, options);
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.output, c.notice + plain.output);
  }
  // Among other entries, and twice: the first NO87 entry is the one. (Not
  // under an emulator: qemu's user mode keeps one entry of each name, the
  // last, in the environment it gives the program.)
  if (const char* launcher = std::getenv("VARNHOLD_LAUNCHER");
      launcher != nullptr && *launcher != '\0') {
    return;
  }
  RunOptions options;
  options.environment = {"HOME=/", "NO87=  first", "LANG=C", "NO87=second", "PATH=/bin"};
  RunResult run = RunRedirected(input, options);
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.output, "first\r\n" + plain.output);
}

}  // namespace
}  // namespace varnhold
