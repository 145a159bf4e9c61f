#include "text/text_space.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <string_view>

#include "tests/dialogue.h"
#include "text/text_space_probe.h"
#include "text/text_value.h"
#include "runtime/error.h"
#include "runtime/messages.h"

namespace varnhold {
namespace {

using text_testing::AsString;
using text_testing::BytesOf;
using text_testing::RaisedCode;

constexpr size_t kOverhead = TextSpace::kBlockOverhead;

void Set(TextSpace& space, TextVariable& target, std::string_view text) {
  TextAssign(space, MakeTemporary(space, BytesOf(text)), target);
}

TEST(TextSpaceLimitsTest, TwentyTemporariesAtOnceAndNoTwentyFirst) {
  TextSpace space(4096);
  std::array<TextTemp, 20> held;
  for (TextTemp& temp : held) temp = MakeTemporary(space, BytesOf("t"));
  EXPECT_EQ(space.TemporaryCount(), 20u);
  const size_t live = space.LiveBytes();
  EXPECT_EQ(RaisedCode([&] { MakeTemporary(space, BytesOf("one more")); }),
            error::kStringFormulaTooComplex);
  // An empty text needs a temporary too; nothing leaked from the failures.
  EXPECT_EQ(RaisedCode([&] { MakeTemporary(space, {}); }),
            error::kStringFormulaTooComplex);
  EXPECT_EQ(space.LiveBytes(), live);
  // Assigning a constant goes through a temporary copy.
  TextVariable target(space);
  EXPECT_EQ(RaisedCode([&] { TextAssign(space, TextConstant("x"), target); }),
            error::kStringFormulaTooComplex);
  // Consuming one frees its slot for the next.
  TextAssign(space, std::move(held[0]), target);
  EXPECT_EQ(space.TemporaryCount(), 19u);
  TextTemp last = MakeTemporary(space, BytesOf("ok"));
  EXPECT_EQ(space.TemporaryCount(), 20u);
  EXPECT_TRUE(TextSpaceProbe::Consistent(space));
}

// What a user sees of that failure: the number 16 and its words, whatever
// the constant is called.
TEST(TextSpaceLimitsTest, TheTwentyFirstTemporaryIsError16StringFormulaTooComplex) {
  TextSpace space(4096);
  std::array<TextTemp, 20> held;
  for (TextTemp& temp : held) temp = MakeTemporary(space, BytesOf("t"));
  const int code = RaisedCode([&] { MakeTemporary(space, BytesOf("one more")); });
  EXPECT_EQ(code, 16);
  EXPECT_EQ(MessageText(static_cast<uint16_t>(message::kNumberedErrorBase + code)),
            "String formula too complex");
}

TEST(TextSpaceLimitsTest, UnconsumedTemporariesAreReleasedAsTheyGo) {
  TextSpace space(4096);
  {
    TextTemp dropped = MakeTemporary(space, BytesOf("dropped"));
    TextTemp replaced = MakeTemporary(space, BytesOf("first"));
    replaced = MakeTemporary(space, BytesOf("second"));
    EXPECT_EQ(space.TemporaryCount(), 2u);
    EXPECT_EQ(AsString(replaced.Bytes()), "second");
  }
  EXPECT_EQ(space.TemporaryCount(), 0u);
  EXPECT_EQ(space.LiveBytes(), 0u);
  EXPECT_EQ(space.UsedBytes(), 0u);
}

TEST(TextSpaceLimitsTest, ConcatenationUpTo32767Bytes) {
  TextSpace space(3 * 32768 + 4 * kOverhead);
  TextVariable half(space);
  TextAssign(space, MakeBlankRun(space, 16384), half);
  TextTemp longest = ConcatenateTexts(space, half, MakeCharacterRun(space, 16383, 'x'));
  EXPECT_EQ(longest.Length(), 32767);
  EXPECT_EQ(longest.Bytes()[32766], 'x');
  EXPECT_EQ(RaisedCode([&] { ConcatenateTexts(space, half, half); }),
            error::kIllegalFunctionCall);
  EXPECT_EQ(RaisedCode([&] {
              ConcatenateTexts(space, std::move(longest), TextConstant("y"));
            }),
            error::kIllegalFunctionCall);
  EXPECT_EQ(space.TemporaryCount(), 0u);  // both operands went with the error
  EXPECT_EQ(MakeBlankRun(space, 32767).Length(), 32767);
}

// Three variables fill the space; the middle one is released, leaving a hole
// at the bottom half that only compaction can join to the free top.
class CompactionTest : public ::testing::Test {
 protected:
  static constexpr size_t kText = 100;
  TextSpace space{4 * (kOverhead + kText)};
  TextVariable first{space}, middle{space}, last{space};

  void SetUp() override {
    Set(space, first, std::string(kText, 'a'));
    Set(space, middle, std::string(kText, 'b'));
    Set(space, last, std::string(kText, 'c'));
    TextAssign(space, TextConstant(""), middle);
  }
};

TEST_F(CompactionTest, AFullSpaceIsRescuedByCompaction) {
  ASSERT_EQ(space.Size() - space.UsedBytes(), kOverhead + kText);
  const uint8_t* old_last = last.Bytes().data();
  // Fits only once the hole of the middle text is joined to the free top.
  TextTemp big = MakeBlankRun(space, 2 * kText + kOverhead);
  EXPECT_EQ(space.UsedBytes(), space.Size());
  EXPECT_NE(last.Bytes().data(), old_last);
  EXPECT_EQ(AsString(first.Bytes()), std::string(kText, 'a'));
  EXPECT_EQ(AsString(last.Bytes()), std::string(kText, 'c'));
  EXPECT_TRUE(TextSpaceProbe::Consistent(space));
}

TEST_F(CompactionTest, OutOfStringSpaceOnlyWhenLiveTextsTrulyDoNotFit) {
  // One byte more than the room that compaction can make.
  EXPECT_EQ(RaisedCode([&] { MakeBlankRun(space, 2 * kText + kOverhead + 1); }),
            error::kOutOfStringSpace);
  EXPECT_EQ(space.TemporaryCount(), 0u);
  EXPECT_EQ(AsString(first.Bytes()), std::string(kText, 'a'));
  EXPECT_EQ(AsString(last.Bytes()), std::string(kText, 'c'));
  EXPECT_TRUE(TextSpaceProbe::Consistent(space));
  // A failed assignment leaves its target as it was.
  EXPECT_EQ(RaisedCode([&] {
              TextAssign(space, MakeBlankRun(space, 3 * kText), first);
            }),
            error::kOutOfStringSpace);
  EXPECT_EQ(AsString(first.Bytes()), std::string(kText, 'a'));
}

TEST_F(CompactionTest, OperandsMovedByCompactionAreReadWhereTheyNowAre) {
  TextVariable filler(space);
  Set(space, filler, std::string(kText, 'f'));
  TextAssign(space, TextConstant(""), first);
  // Upper-casing `last` needs room that only compaction makes, and the
  // compaction moves `last` itself.
  TextAssign(space, TextUpperCase(space, last), filler);
  EXPECT_EQ(AsString(filler.Bytes()), std::string(kText, 'C'));
  TextAssign(space, TextConstant(""), filler);
  TextAssign(space, ConcatenateTexts(space, last, TakeLeftPart(space, last, 1)),
             first);
  EXPECT_EQ(AsString(first.Bytes()), std::string(kText + 1, 'c'));
  EXPECT_TRUE(TextSpaceProbe::Consistent(space));
}

TEST(TextSpaceLimitsTest, TinyAndEmptySpacesHoldOnlyEmptyTexts) {
  TextSpace space(0);
  TextVariable text(space);
  TextAssign(space, TextConstant(""), text);
  EXPECT_TRUE(TextCompare(space, TextUpperCase(space, text), TextConstant("")) == 0);
  EXPECT_EQ(RaisedCode([&] { TextAssign(space, TextConstant("n"), text); }),
            error::kOutOfStringSpace);
  // Room for exactly one byte: the reply fits, its upper-cased copy not.
  TextSpace exact(kOverhead + 1);
  TextVariable one(exact);
  TextAssign(exact, TextConstant("n"), one);
  EXPECT_EQ(AsString(one.Bytes()), "n");
  EXPECT_EQ(RaisedCode([&] {
              TextAssign(exact, TextUpperCase(exact, one), one);
            }),
            error::kOutOfStringSpace);
  EXPECT_EQ(AsString(one.Bytes()), "n");
}

TEST(TextSpaceDamageTest, ReleasingADamagedBlockIsStringSpaceCorrupt) {
  TextSpace space(4096);
  TextVariable answer(space);
  Set(space, answer, "reply");
  TextSpaceProbe::DamageBackReference(space, answer);
  EXPECT_EQ(RaisedCode([&] { Set(space, answer, "new"); }),
            error::kStringSpaceCorrupt);
  EXPECT_EQ(RaisedCode([&] { TextAssign(space, TextConstant(""), answer); }),
            error::kStringSpaceCorrupt);
  EXPECT_EQ(space.TemporaryCount(), 0u);
}

TEST(TextSpaceDamageTest, ConsumingADamagedTemporaryIsStringSpaceCorrupt) {
  TextSpace space(4096);
  TextTemp temp = MakeTemporary(space, BytesOf("n"));
  TextSpaceProbe::DamageBackReference(space, temp);
  EXPECT_EQ(RaisedCode([&] {
              TextCompare(space, std::move(temp), TextConstant("N"));
            }),
            error::kStringSpaceCorrupt);
  EXPECT_EQ(space.TemporaryCount(), 0u);  // the slot itself is given back
}

TEST(TextSpaceDamageTest, CompactingADamagedSpaceIsStringSpaceCorrupt) {
  TextSpace space(3 * (kOverhead + 10));
  TextVariable hole(space), damaged(space), kept(space);
  Set(space, hole, "0123456789");
  Set(space, damaged, "0123456789");
  Set(space, kept, "kept text.");
  TextAssign(space, TextConstant(""), hole);
  TextSpaceProbe::DamageBackReference(space, damaged);
  // Needs the compaction, which checks every block before moving any.
  EXPECT_EQ(RaisedCode([&] { MakeBlankRun(space, 5); }),
            error::kStringSpaceCorrupt);
  EXPECT_EQ(AsString(kept.Bytes()), "kept text.");
  EXPECT_EQ(RaisedCode([&] { ExchangeTexts(space, damaged, kept); }),
            error::kStringSpaceCorrupt);
}

// Fault injection by countdown: the n-th allocation fails, for n = 1, 2, ...
// until the sequence runs through. Every outcome must be an allowed one: the
// sequence completes, or it stops with "Out of string space" leaving every
// variable with its old or its new value and the space consistent.
TEST(TextSpaceFaultTest, EveryFailedAllocationLeavesAnAllowedState) {
  bool completed = false;
  size_t failed_runs = 0;
  for (size_t n = 1; !completed && n < 100; ++n) {
    TextSpace space(512);
    TextVariable answer(space), picture(space), joined(space);
    std::string expected_answer;
    Set(space, picture, testing::kBalanceTemplate);
    TextSpaceProbe::FailAllocation(space, n);
    int raised = -1;
    try {
      Set(space, answer, "n");
      expected_answer = "n";
      TextAssign(space, TextUpperCase(space, answer), answer);
      expected_answer = "N";
      EXPECT_TRUE(TextCompare(space, answer, TextConstant("N")) == 0);
      TextAssign(space, picture, picture);
      TextAssign(space,
                 ConcatenateTexts(space, TakeLeftPart(space, picture, 4),
                                  TrimLeadingBlanks(space, TextConstant("  x"))),
                 joined);
      TextAssignFixed(space, TakeMiddlePart(space, picture, 6, 7), answer, 10);
      expected_answer = "Balance   ";
      ExchangeTexts(space, answer, joined);
      // Through to the end: the armed failure never came.
      completed = true;
      EXPECT_TRUE(TextSpaceProbe::FailurePending(space)) << n;
      EXPECT_EQ(AsString(answer.Bytes()), "Yourx");
      EXPECT_EQ(AsString(joined.Bytes()), "Balance   ");
    } catch (const RuntimeError& caught) {
      raised = caught.code;
    }
    if (!completed) {
      ++failed_runs;
      EXPECT_EQ(raised, error::kOutOfStringSpace) << n;
      EXPECT_EQ(AsString(answer.Bytes()), expected_answer) << n;
    }
    EXPECT_EQ(AsString(picture.Bytes()), testing::kBalanceTemplate);
    EXPECT_EQ(space.TemporaryCount(), 0u) << n;
    EXPECT_TRUE(TextSpaceProbe::Consistent(space)) << n;
  }
  EXPECT_TRUE(completed);
  EXPECT_GE(failed_runs, 8u);  // every allocation of the sequence was failed once
}

}  // namespace
}  // namespace varnhold
