// Numbers typed as replies to the real binary, standard input and output
// redirected: which replies are accepted, which end the entries, and the
// exact bytes of a refusal.
#include <gtest/gtest.h>

#include <string>

#include "tests/dialogue.h"
#include "tests/run_binary.h"

namespace varnhold {
namespace {

using testing::kOverflow;
using testing::kTypeMismatch;
using testing::RunRedirected;

const std::string kBalancePrompt = testing::kStartingBalancePrompt;
const std::string kFirstEntry = testing::EntryPrompt(1);
const std::string kSecondEntry = testing::EntryPrompt(2);

// The output from the first balance prompt on.
std::string Dialogue(const std::string& input, const testing::RunOptions& options = {}) {
  const testing::RunResult run = RunRedirected(input, options);
  EXPECT_EQ(run.exit_code, 0);
  const size_t start = run.output.find(kBalancePrompt);
  return start == std::string::npos ? std::string() : run.output.substr(start);
}

bool StartsWith(const std::string& text, const std::string& prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

TEST(NumbersRedirectedTest, StartingBalanceRepliesThatAreRefused) {
  const struct {
    const char* reply;
    const char* message;  // the error's line, or none for a plain refusal
  } cases[] = {
      {"1e39", kOverflow},
      {"-1e39", kOverflow},
      {"1e400", kOverflow},
      {"1e99999", kOverflow},
      {"3.4028236e38", kOverflow},
      {"12.5%", kTypeMismatch},
      {"1E3&", kTypeMismatch},
      {"70000%", kTypeMismatch},
      {"32768%", kTypeMismatch},
      {"-32769%", kTypeMismatch},
      {"1.2.3", nullptr},
      {"12abc", nullptr},
      {"0x10", nullptr},
      {"abc", nullptr},
      {"1 2x", nullptr},
      {"$5", nullptr},
      {"1,2", nullptr},
      {"1,", nullptr},
      {"&HFF %", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("reply '") + c.reply + "'");
    const std::string reply = c.reply;
    const std::string dialogue = Dialogue(reply + "\r\n0\r\n0\r\nN\r\n");
    const std::string expected = kBalancePrompt + reply + "\r\n" +
                                 testing::Refusal(c.message == nullptr ? "" : c.message) +
                                 kBalancePrompt + "0\r\n";
    EXPECT_TRUE(StartsWith(dialogue, expected)) << dialogue.substr(0, expected.size() + 20);
  }
}

TEST(NumbersRedirectedTest, StartingBalanceRepliesThatAreAccepted) {
  const char* const replies[] = {
      "67.09",  "-786.09", "0.1",  "1234567.89", "16777217", "3.4028235e38", "1e-45",
      "1e-46",  "1 000",   "- 5",  ".5",         "-.5",      "5.",           "1.5D2",
      "1E+2",   "1e",      "",     "-",          ".",        "e",            "E5",
      "&HFF",   "&hff",    "&HFFFF", "&HFFFF&",  "&O17",     "&17",          "12%",
      "32767%", "-32768%",
      "70000&", "2.5!",    "2.5#", "  -786.09  ", "0.00",    "-0",
  };
  for (const char* reply : replies) {
    SCOPED_TRACE(std::string("reply '") + reply + "'");
    const std::string dialogue = Dialogue(std::string(reply) + "\r\n0\r\nN\r\n");
    const std::string expected =
        kBalancePrompt + reply + "\r\n" + std::string(testing::Label(testing::kBalanceTemplate));
    EXPECT_TRUE(StartsWith(dialogue, expected)) << dialogue.substr(0, expected.size() + 20);
  }
}

// A transaction amount that converts to zero ends the entries; any other
// value asks for the next one. The refusal repeats nothing of the request.
TEST(NumbersRedirectedTest, AmountsThatEndTheEntriesAndAmountsThatDoNot) {
  const struct {
    const char* reply;
    bool ends;
  } cases[] = {
      {"0", true},    {"", true},      {"-", true},   {".", true},   {"e", true},
      {"E5", true},   {"0.00", true},  {"-0", true},  {"&H", true},  {"&", true},
      {"1e-46", true}, {"  ", true},   {"1e-45", false}, {"&HFFFF", false}, {"-.5", false},
      {"1 0 0 0", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("reply '") + c.reply + "'");
    // An amount that ends the entries is followed by the continue reply.
    const std::string rest = c.ends ? "\r\nN\r\n" : "\r\n0\r\nN\r\n";
    const std::string dialogue = Dialogue(std::string("0\r\n") + c.reply + rest);
    const size_t entry = dialogue.find(kFirstEntry);
    ASSERT_NE(entry, std::string::npos);
    const std::string after = dialogue.substr(entry + kFirstEntry.size());
    const std::string next = c.ends ? "\r\n" + std::string(testing::kDashLine) : kSecondEntry;
    EXPECT_TRUE(StartsWith(after, std::string(c.reply) + "\r\n" + next)) << after.substr(0, 60);
  }
}

TEST(NumbersRedirectedTest, RefusedAmountIsAskedForAgainOnABareLine) {
  const std::string dialogue = Dialogue("0\r\n1e39\r\n12.5%\r\n12abc\r\n5\r\n0\r\nN\r\n");
  const size_t entry = dialogue.find(kFirstEntry);
  ASSERT_NE(entry, std::string::npos);
  EXPECT_TRUE(StartsWith(dialogue.substr(entry),
                         kFirstEntry + "1e39\r\n" + testing::Refusal(kOverflow) +
                             "12.5%\r\n" + testing::Refusal(kTypeMismatch) + "12abc\r\n" +
                             testing::Refusal() + "5\r\n" + kSecondEntry + "0\r\n"));
}

// With NO87 set the software path does the arithmetic; the dialogue is the
// same byte for byte.
TEST(NumbersRedirectedTest, SoftwareArithmeticGivesTheSameDialogue) {
  const std::string input = "67.09\r\n1e39\r\n-786.09\r\n16777217\r\n0.1\r\n0\r\nN\r\n";
  testing::RunOptions software;
  software.environment = {"NO87="};
  EXPECT_EQ(Dialogue(input, software), Dialogue(input));
}

}  // namespace
}  // namespace varnhold
