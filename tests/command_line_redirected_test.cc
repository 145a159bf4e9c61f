// The command line through the real binary: --help and --version answer
// on standard output and end, any other argument is refused on standard
// error with status 2, and no argument (or only "--") runs the dialogue.
// Exact bytes and exit codes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/dialogue.h"
#include "tests/run_binary.h"

namespace varnhold {
namespace {

using testing::Lines;
using testing::RunOptions;
using testing::RunRedirected;
using testing::RunResult;

const std::string kUsage =
    "Usage: varnhold\n"
    "  or:  varnhold OPTION\n"
    "Balance a bank-account register at the terminal: a starting balance, then\n"
    "cycles of up to 100 amounts (credits positive, debits negative), each cycle\n"
    "listed largest first, posted and totalled, until the reply N.\n"
    "\n"
    "The program takes no arguments but these options:\n"
    "      --help     display this help and exit\n"
    "      --version  output version information and exit\n"
    "\n"
    "With standard input redirected every line of it is a reply; with standard\n"
    "output redirected the dialogue is written as text with CR LF line ends:\n"
    "  varnhold < replies.txt > transcript.txt\n"
    "\n"
    "Environment:\n"
    "  NO87      when set, the arithmetic runs in software, with the same results\n"
    "  ESCDELAY  milliseconds to wait after Esc for the rest of a key (50)\n"
    "\n"
    "The manual: man varnhold\n";

// The licence line is the banner's rights line without its outer blanks.
const std::string kLicenceLine =
    std::string(testing::kRightsLine).substr(1, sizeof testing::kRightsLine - 3);
const std::string kVersion =
    std::string("varnhold ") + VARNHOLD_VERSION + "\n" + kLicenceLine + "\n";

const std::string kReplies = "100\n25.50\n0\nN\n";

RunResult RunWith(std::vector<std::string> arguments, RunOptions options = {}) {
  options.arguments = std::move(arguments);
  return RunRedirected(kReplies, options);
}

TEST(CommandLineRedirectedTest, HelpAndVersionAnswerOnStandardOutput) {
  struct Case {
    std::vector<std::string> arguments;
    const std::string& expected;
  };
  const Case cases[] = {
      {{"--help"}, kUsage},
      {{"--version"}, kVersion},
      // The options are read first, in their order, wherever they stand.
      {{"--help", "--version"}, kUsage},
      {{"--version", "--bogus"}, kVersion},
      {{"extra", "--help"}, kUsage},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.arguments));
    const RunResult run = RunWith(c.arguments);
    EXPECT_EQ(run.output, c.expected);
    EXPECT_EQ(run.errors, "");
    EXPECT_EQ(run.exit_code, 0);
  }
}

// The version's licence line is what the banner shows as its rights line.
TEST(CommandLineRedirectedTest, TheLicenceLineIsTheBannersRightsLine) {
  EXPECT_EQ(kLicenceLine, "(C) Varnhold developers. MIT License applies.");
  const std::vector<std::string> banner = Lines(RunRedirected(kReplies).output);
  ASSERT_GT(banner.size(), 2u);
  EXPECT_EQ(banner[2], " " + kLicenceLine + " ");
}

TEST(CommandLineRedirectedTest, AnyOtherArgumentIsRefusedWithStatus2) {
  const std::string kTry = "Try 'varnhold --help' for more information.\n";
  struct Case {
    std::vector<std::string> arguments;
    std::string first_line;
  };
  const Case cases[] = {
      {{"--bogus"}, "varnhold: unrecognized option '--bogus'"},
      {{"-h"}, "varnhold: unrecognized option '-h'"},
      {{"--help=all"}, "varnhold: unrecognized option '--help=all'"},
      {{"--hel"}, "varnhold: unrecognized option '--hel'"},
      {{"x"}, "varnhold: unexpected argument 'x'"},
      {{"-"}, "varnhold: unexpected argument '-'"},
      {{""}, "varnhold: unexpected argument ''"},
      {{"replies.txt", "more"}, "varnhold: unexpected argument 'replies.txt'"},
      // An option is refused before an argument, and the first unknown
      // option before a later --help.
      {{"x", "--bogus"}, "varnhold: unrecognized option '--bogus'"},
      {{"--bogus", "--help"}, "varnhold: unrecognized option '--bogus'"},
      // After "--" every argument is an argument, --help too.
      {{"--", "--help"}, "varnhold: unexpected argument '--help'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.arguments));
    const RunResult run = RunWith(c.arguments);
    EXPECT_EQ(run.output, "");
    EXPECT_EQ(run.errors, c.first_line + "\n" + kTry);
    EXPECT_EQ(run.exit_code, 2);
  }
}

// "--" alone ends the options and leaves nothing: the dialogue runs as it
// does with no argument at all.
TEST(CommandLineRedirectedTest, OnlyTheEndOfOptionsRunsTheDialogue) {
  const RunResult plain = RunRedirected(kReplies);
  ASSERT_EQ(plain.exit_code, 0);
  ASSERT_NE(plain.output.find("Final Total:         $125.50\r\n"), std::string::npos)
      << plain.output;
  const RunResult ended = RunWith({"--"});
  EXPECT_EQ(ended.output, plain.output);
  EXPECT_EQ(ended.errors, "");
  EXPECT_EQ(ended.exit_code, 0);
}

// An answer that standard output cannot take ends with status 1 and the
// reason, as the dialogue's output does.
TEST(CommandLineRedirectedTest, AnAnswerThatCannotBeWrittenEndsWithStatus1) {
  for (const char* option : {"--help", "--version"}) {
    SCOPED_TRACE(option);
    RunOptions options;
    options.full_output = true;
    const RunResult run = RunWith({option}, options);
    EXPECT_EQ(run.errors, "varnhold: standard output: No space left on device\n");
    EXPECT_EQ(run.exit_code, 1);
  }
}

}  // namespace
}  // namespace varnhold
