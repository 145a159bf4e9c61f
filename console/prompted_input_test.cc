/*
 * Drives prompted input through a fake machine: queue replies, run InputBegin, the item calls and
 * InputEnd, then compare the stored values with what the machine wrote. With redirected handles
 * the expected output contains the reply as well as the prompt, so one string shows the whole
 * exchange, refusals included. Replies must be queued before InputBegin, which reads until a line
 * is valid. Further tests read screen rows instead, compare two ways of asking for an amount, and
 * fix the bytes of the type lists.
 */
#include "console/prompted_input.h"

#include <gtest/gtest.h>

#include <bit>
#include <string>
#include <vector>

#include "runtime/error.h"
#include "tests/dialogue.h"
#include "tests/machine_rig.h"

namespace varnhold {
namespace {

constexpr uint8_t kSingleAmountList[] = {0x02, 0x00, 0x01, 0x04};
constexpr uint8_t kTextReplyList[] = {0x02, 0x00, 0x00, 0x03};
const TextConstant kPrompt = "Amount: ";

using testing::kRedirected;
using testing::MachineRig;

// Prompted input over a fake machine. By default both standard handles are
// redirected, so the dialogue is the exact bytes of standard output.
class PromptedInputTest : public ::testing::Test {
 protected:
  // The base class decides the handles here because the rig is built with its setup before a
  // derived constructor's body could change it.
  explicit PromptedInputTest(bool on_screen = false)
      : rig_(on_screen ? testing::MachineSetup{} : kRedirected) {}

  // Feeds `replies` as standard input (or as typed keys on the screen).
  void Reply(const std::string& replies) {
    if (rig_.run().input_redirected) {
      fake_.input += replies;
    } else {
      fake_.TypeText(replies);
    }
  }

  // The default target of -1 makes a missing store visible: a test that expects 0 cannot pass on
  // the untouched value.
  float AskSingle(float target = -1.0f) {
    input_.InputBegin(kPrompt, kSingleAmountList);
    input_.InputItemSingle(target);
    input_.InputEnd();
    return target;
  }

  std::string AskText(const TextConstant& prompt = "Go on ") {
    input_.InputBegin(prompt, kTextReplyList);
    // Length 0 asks for a variable-length target, so the result has exactly the item's bytes, with
    // no padding to hide a blank that was kept or lost.
    input_.InputItemText(answer_, 0);
    input_.InputEnd();
    TextBytes bytes = answer_.Bytes();
    return std::string(bytes.begin(), bytes.end());
  }

  // Must stay first: members are initialized in declaration order, and the references and answer_
  // below are bound to parts of this rig.
  MachineRig rig_;
  FakePlatform& fake_ = rig_.platform;
  TextSpace& space_ = rig_.texts();
  Console& console_ = rig_.console();
  PromptedInput& input_ = rig_.input();
  TextVariable answer_{space_};
};

class PromptedInputScreenTest : public PromptedInputTest {
 protected:
  PromptedInputScreenTest() : PromptedInputTest(true) {}
  std::string Row(int row) const { return rig_.Row(row); }
};

TEST_F(PromptedInputTest, AcceptedSingleReply) {
  Reply("67.09\r\n");
  float value = AskSingle();
  // The bits are compared so that an error in the last place fails. 0x42862E14 is 8793620 /
  // 131072, about 67.089996, the Single nearest to 67.09.
  EXPECT_EQ(std::bit_cast<uint32_t>(value), 0x42862E14u);
  EXPECT_EQ(fake_.Output(), "Amount: 67.09\r\n");
}

TEST_F(PromptedInputTest, NoNumberAtAllIsZero) {
  for (const char* reply : {"\r", "   \r", "\t\r"}) {
    Reply(reply);
    fake_.ClearOutput();
    EXPECT_EQ(AskSingle(), 0.0f) << reply;
  }
}

TEST_F(PromptedInputTest, BlanksAroundANumberAreSkipped) {
  Reply("  -786.09  \r");
  EXPECT_EQ(std::bit_cast<uint32_t>(AskSingle()), 0xC44485C3u);
}

TEST_F(PromptedInputTest, RefusedRepliesRedoFromStartAndStoreNothing) {
  // Besides bad characters, the list has wrong item counts: "1,2" gives two items where one is
  // asked for, and "1," does too, since the empty place after a comma counts as an item.
  for (const char* bad : {"abc", "12abc", "1 2x", "$5", "1,2", "1,"}) {
    fake_.ClearOutput();
    Reply(std::string(bad) + "\r5\r");
    float value = -1.0f;
    input_.InputBegin(kPrompt, kSingleAmountList);
    // The refused line changed nothing: only the accepted 5 reaches here.
    input_.InputItemSingle(value);
    input_.InputEnd();
    EXPECT_EQ(value, 5.0f) << bad;
    EXPECT_EQ(fake_.Output(),
              "Amount: " + std::string(bad) + "\r\n" + testing::Refusal() + "Amount: 5\r\n")
        << bad;
  }
}

TEST_F(PromptedInputTest, ConversionErrorShowsItsMessageThenRedo) {
  // The largest Single is about 3.4e38, so 1e39 overflows with either sign. Each refusal shows the
  // overflow message and asks again, until 2 is accepted.
  Reply("1e39\r-1e39\r2\r");
  EXPECT_EQ(AskSingle(), 2.0f);
  EXPECT_EQ(fake_.Output(),
            "Amount: 1e39\r\n" + testing::Refusal(testing::kOverflow) +
                "Amount: -1e39\r\n" + testing::Refusal(testing::kOverflow) + "Amount: 2\r\n");
}

TEST_F(PromptedInputTest, EmptyPromptShowsNothingAgainOnRedo) {
  Reply("x\r7\r");
  float value = 0;
  input_.InputBegin(TextConstant(""), kSingleAmountList);
  input_.InputItemSingle(value);
  input_.InputEnd();
  EXPECT_EQ(value, 7.0f);
  EXPECT_EQ(fake_.Output(), "x\r\n" + testing::Refusal() + "7\r\n");
}

// Blanks outside the quotes are dropped and those inside are kept, as is a comma inside them: the
// reply with "a, b " yields five bytes, the last a blank. A missing closing quote is accepted, and
// the item then runs to the end of the line.
TEST_F(PromptedInputTest, TextItems) {
  struct Case {
    const char* reply;
    const char* item;
  } cases[] = {
      {"n", "n"},
      {" n ", "n"},
      {"N", "N"},
      {"no", "no"},
      {"", ""},
      {"\"N\"", "N"},
      {"  \"a, b \"  ", "a, b "},
      {"\"unclosed, still", "unclosed, still"},
      {"ab\"c", "ab\"c"},          // a quote after the first byte is plain
  };
  for (const Case& c : cases) {
    fake_.ClearOutput();
    Reply(std::string(c.reply) + "\r");
    EXPECT_EQ(AskText(), c.item) << c.reply;
    EXPECT_EQ(fake_.Output(), "Go on ? " + std::string(c.reply) + "\r\n")
        << c.reply;
  }
}

TEST_F(PromptedInputTest, ATabIsTypedAsBlanksAndOnlyTrailingBlanksGo) {
  Reply("a\tb  \r");
  // The tab fills up to the next multiple of 8: a stands in place 1, seven blanks take places 2 to
  // 8, and b lands in place 9. The two blanks after b appear in the output but not in the value.
  EXPECT_EQ(AskText(), "a       b");
  EXPECT_EQ(fake_.Output(), "Go on ? a       b  \r\n");
}

TEST_F(PromptedInputTest, TextRepliesThatAreRefused) {
  // An unquoted comma starts a second item even if nothing follows it, and only blanks may stand
  // between a closing quote and the end of the item.
  for (const char* bad : {"N, yes", "\"N\" x", "N,"}) {
    fake_.ClearOutput();
    Reply(std::string(bad) + "\rY\r");
    EXPECT_EQ(AskText(), "Y") << bad;
    EXPECT_EQ(fake_.Output(),
              "Go on ? " + std::string(bad) + "\r\n" + testing::Refusal() + "Go on ? Y\r\n")
        << bad;
  }
}

TEST_F(PromptedInputTest, SeveralItemsOfDifferentTypes) {
  // count 5: flags + four items; flag bit 1: the line is not ended.
  constexpr uint8_t kList[] = {0x05, 0x00, 0x02, 0x02, 0x03, 0x08, 0x14};
  // 70000 is above 32,767, so the last item also shows that code 0x14 is converted as a 32-bit
  // integer and not as a 16-bit one.
  Reply("-12, hello there ,2.5,70000\r");
  int16_t small = 0;
  double dbl = 0;
  int32_t large = 0;
  TextVariable text(space_);
  input_.InputBegin(TextConstant("? "), kList);
  input_.InputItemInt16(small);
  input_.InputItemText(text, 0);
  input_.InputItemDouble(dbl);
  input_.InputItemInt32(large);
  input_.InputEnd();
  EXPECT_EQ(small, -12);
  EXPECT_EQ(std::string(text.Bytes().begin(), text.Bytes().end()), "hello there");
  EXPECT_EQ(dbl, 2.5);
  EXPECT_EQ(large, 70000);
  // The first "? " is the prompt; the second comes from the list, whose flag bit 0 is clear. No
  // line end follows the reply because bit 1 is set.
  EXPECT_EQ(fake_.Output(), "? ? -12, hello there ,2.5,70000");
}

TEST_F(PromptedInputTest, TooFewItemsAreRefused) {
  constexpr uint8_t kTwoSingles[] = {0x03, 0x00, 0x01, 0x04, 0x04};
  // The line "1" is refused as a whole although its one item is valid; the reply 1,2 then supplies
  // both values.
  Reply("1\r1,2\r");
  float a = 0, b = 0;
  input_.InputBegin(kPrompt, kTwoSingles);
  input_.InputItemSingle(a);
  input_.InputItemSingle(b);
  input_.InputEnd();
  EXPECT_EQ(a, 1.0f);
  EXPECT_EQ(b, 2.0f);
  EXPECT_EQ(fake_.Output(),
            "Amount: 1\r\n" + testing::Refusal() + "Amount: 1,2\r\n");
}

TEST_F(PromptedInputTest, FixedLengthTextTarget) {
  Reply("abc\r");
  input_.InputBegin(TextConstant(""), kTextReplyList);
  input_.InputItemText(answer_, 5);
  input_.InputEnd();
  EXPECT_EQ(std::string(answer_.Bytes().begin(), answer_.Bytes().end()),
            "abc  ");
}

// An amount with an empty prompt, whole replies at hand, takes its short way
// through InputBegin; with a prompt it takes the loop. Both must store the
// same values and write the same bytes but the prompt's, whatever the reply
// and however the input arrives (whole, or in reads that cut replies).
TEST(PromptedInputAmountTest, TheShortWayOfAnAmountIsTheLoopsWay) {
  // Thirty replies, ended by CR, LF or both, of which 25 are accepted. 8388608.5 and 16777217 lie
  // halfway between two neighbouring Singles and so test the rounding; the 300 nines are longer
  // than the 255-byte line.
  const std::string replies =
      "67.09\r-786.09\n1000\r\n\r\n-0\r.\r-\r+5\r8388608.5\r16777217\r"
      "12345678901\r1.23456\r1e5\r1 000\r  -3  \r12%\rabc\r5\r1e39\r6\r"
      "&HFF\r2.5!\r1,5\r7\r1..\r8\r" +
      std::string(300, '9') + "\r9\r" + std::string(20, '1') + "\r0\r";
  for (const std::vector<size_t>& reads : {std::vector<size_t>{}, std::vector<size_t>{3, 1, 5, 7, 2}}) {
    // The two ways are compared within one arithmetic path; results of the hardware and software
    // paths are not compared with each other.
    for (ArithmeticPath path : {ArithmeticPath::kHardware, ArithmeticPath::kSoftware}) {
      std::string outputs[2];
      std::vector<uint32_t> values[2];
      for (int prompted = 0; prompted < 2; ++prompted) {
        MachineRig machine({.input_redirected = true, .output_redirected = true, .path = path});
        FakePlatform& fake = machine.platform;
        fake.input = replies;
        fake.input_reads = reads;
        PromptedInput& input = machine.input();
        // P occurs in none of the replies, so erasing it from the output later removes prompts and
        // leaves the echoed replies whole.
        const TextConstant prompt(std::string_view(prompted ? "P" : ""));
        try {
          // The loop has no count: it ends when InputBegin finds the input used up and raises the
          // error checked below.
          for (;;) {
            float value = -1.0f;
            input.InputBegin(prompt, kSingleAmountList);
            input.InputItemSingle(value);
            input.InputEnd();
            // Bits are kept because -0.0f == 0.0f is true, and a sign lost by one of the ways
            // would pass unseen.
            values[prompted].push_back(std::bit_cast<uint32_t>(value));
          }
        } catch (const RuntimeError& raised) {
          EXPECT_EQ(raised.code, error::kInputPastEndOfFile);
        }
        outputs[prompted] = fake.Output();
      }
      std::string unprompted = outputs[1];
      for (size_t at; (at = unprompted.find('P')) != std::string::npos;) unprompted.erase(at, 1);
      EXPECT_EQ(outputs[0], unprompted);
      EXPECT_EQ(values[0], values[1]);
      EXPECT_EQ(values[0].size(), 25u);  // the replies accepted; the refused ones are asked again
    }
  }
}

// The lists keep the byte form of the interface.
TEST(InputTypeListTest, BuiltFromTheFlagsAndTheItemTypes) {
  static_assert(MakeInputTypeList(input_flags::kNoQuestionMark, ItemType::kSingle) ==
                std::array<uint8_t, 4>{0x02, 0x00, 0x01, 0x04});
  static_assert(MakeInputTypeList(0, ItemType::kText) ==
                std::array<uint8_t, 4>{0x02, 0x00, 0x00, 0x03});
  // Four items and the flags make the count 5, stored as 05 00, and the array has 3 + 4 = 7 bytes,
  // the same ones SeveralItemsOfDifferentTypes writes out by hand.
  static_assert(MakeInputTypeList(input_flags::kKeepLine, ItemType::kInt16, ItemType::kText,
                                  ItemType::kDouble, ItemType::kInt32) ==
                std::array<uint8_t, 7>{0x05, 0x00, 0x02, 0x02, 0x03, 0x08, 0x14});
}

// One Single item asking for "? ": the way of an amount is chosen from the
// flags as well as the items, and this list shows its question mark.
TEST_F(PromptedInputTest, ASingleWithAQuestionMarkShowsIt) {
  constexpr auto kAskedSingle = MakeInputTypeList(0, ItemType::kSingle);
  Reply("5\r");
  float value = 0;
  input_.InputBegin(TextConstant(""), kAskedSingle);
  input_.InputItemSingle(value);
  input_.InputEnd();
  EXPECT_EQ(value, 5.0f);
  EXPECT_EQ(fake_.Output(), "? 5\r\n");
}

TEST_F(PromptedInputScreenTest, RefusedAmountOnTheScreen) {
  // This text is printed by the console and is not the prompt, so the redo does not repeat it: row
  // 4 holds the bare second reply.
  console_.PrintTextItem(TextConstant(" 1 ) Enter: "), ItemEnd::kKeepPosition);
  Reply("abc\r5\r");
  float value = 0;
  input_.InputBegin(TextConstant(""), kSingleAmountList);
  input_.InputItemSingle(value);
  input_.InputEnd();
  EXPECT_EQ(value, 5.0f);
  EXPECT_EQ(Row(1), " 1 ) Enter: abc");
  EXPECT_EQ(Row(2), "");
  EXPECT_EQ(Row(3), testing::kRedoFromStart);
  EXPECT_EQ(Row(4), "5");
  // Accepting the reply on row 4 ended its line, which leaves the cursor at the start of row 5.
  EXPECT_EQ(console_.Row(), 5);
  EXPECT_EQ(console_.Column(), 1);
}

}  // namespace
}  // namespace varnhold
