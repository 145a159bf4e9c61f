/*
 * Checks the text operations through their results and through the space's own accounting. The
 * fixture owns a small space and one variable, Set stores a value in a variable by way of a
 * temporary, and Take reads a result and consumes it. Table-driven cases cover empty, boundary and
 * failing arguments, and many of them then require a temporary count of zero, which shows that
 * operands and results gave their slots back. Pointer and byte-count comparisons tell a block that
 * was handed over from one that was copied.
 */
#include "text/text_value.h"

#include <gtest/gtest.h>

#include <compare>
#include <functional>
#include <string>
#include <string_view>

#include "text/text_space_probe.h"
#include "runtime/error.h"

namespace varnhold {
namespace {

using text_testing::AsString;
using text_testing::BytesOf;
using text_testing::RaisedCode;

class TextValueTest : public ::testing::Test {
 protected:
  // Must be declared before `answer`: members are destroyed in reverse order, and the variable's
  // destructor still calls into the space.
  TextSpace space{4096};
  TextVariable answer{space};

  void Set(TextVariable& target, std::string_view text) {
    // The temporary's block becomes the target's, so no slot remains in use after a Set.
    TextAssign(space, MakeTemporary(space, BytesOf(text)), target);
  }
  std::string Take(TextOperand text) {
    // Copied into a std::string first, because consuming a temporary gives its bytes back to the
    // space.
    std::string bytes = AsString(text.Bytes());
    GetTextLength(space, std::move(text));  // consumes it
    return bytes;
  }
};

constexpr TextConstant kStop = "N";

// The ledger's continue test: upper-case the reply into itself, compare.
// Output copies a constant without looking at it only when it has no
// control byte; any byte below 32 anywhere must be seen.
TEST(TextConstantTest, KnowsWhetherItHoldsAControlByte) {
  // The static_assert compiles only if the flag can be computed at compile time.
  static_assert(TextConstant("Enter N for No").WithoutControls());
  const struct {
    std::string_view text;
    bool without_controls;
  } cases[] = {
      {"", true},
      {"plain text", true},
      {"\x7f\x80\xff", true},
      {"\x1f", false},
      {"tab\there", false},
      {"ends in a line feed\n", false},
      {std::string_view("\0after", 6), false},
  };
  // Bytes from 0x7F up count as harmless because the test is unsigned; a signed char would put
  // 0x80 below 32. The case with a leading zero byte passes its length explicitly, since a plain
  // literal would end at that byte.
  for (const auto& c : cases) {
    const TextConstant constant(c.text);
    EXPECT_EQ(constant.WithoutControls(), c.without_controls) << c.text;
    EXPECT_EQ(TextOperand(constant).KnownWithoutControls(), c.without_controls) << c.text;
  }
  TextSpace space(1024);
  TextVariable variable(space);
  // The variable is empty and so holds no control byte, yet the answer is false: the flag is
  // copied from constants and stays false for the other kinds.
  EXPECT_FALSE(TextOperand(variable).KnownWithoutControls());  // only constants are known
}

TEST_F(TextValueTest, ContinueTestStopsOnlyOnNInEitherCase) {
  struct Case {
    std::string_view reply;
    bool stops;
  } cases[] = {{"n", true}, {"N", true}, {"no", false}, {"Y", false},
               {"", false}, {" n", false}, {"nN", false}};
  // " n" becomes " N" and differs at the first byte; "nN" becomes "NN" and is longer than "N".
  // Neither stops.
  for (const Case& c : cases) {
    Set(answer, c.reply);
    // The variable is both source and target. The upper-case copy is complete before the old bytes
    // are released; for the empty reply the operand comes back unchanged and the target is simply
    // emptied.
    TextAssign(space, TextUpperCase(space, answer), answer);
    EXPECT_EQ(TextCompare(space, answer, kStop) == 0, c.stops) << c.reply;
    EXPECT_EQ(space.TemporaryCount(), 0u) << c.reply;
  }
  EXPECT_TRUE(TextSpaceProbe::Consistent(space));
}

TEST_F(TextValueTest, UpperCaseRaisesOnlyLowerCaseLetters) {
  // Holds each byte value once at its own index, so position i of a result shows what became of
  // byte i.
  std::string all(256, '\0');
  for (int i = 0; i < 256; ++i) all[i] = static_cast<char>(i);
  Set(answer, all);
  // The variable is only read by the operation, so the same operand serves both calls.
  std::string upper = Take(TextUpperCase(space, answer));
  std::string lower = Take(TextLowerCase(space, answer));
  for (int i = 0; i < 256; ++i) {
    const uint8_t u = static_cast<uint8_t>(upper[i]);
    const uint8_t l = static_cast<uint8_t>(lower[i]);
    // Expected values are written as numbers: 0x61 to 0x7A drop by 0x20, while the neighbours 0x60
    // and 0x7B must stay.
    EXPECT_EQ(u, i >= 0x61 && i <= 0x7A ? i - 0x20 : i) << i;
    EXPECT_EQ(l, i >= 0x41 && i <= 0x5A ? i + 0x20 : i) << i;
  }
  EXPECT_EQ(AsString(answer.Bytes()), all);  // the operand is unchanged
}

TEST_F(TextValueTest, UpperCaseOfNGivesAnEqualNewTemporary) {
  Set(answer, "N");
  TextOperand upper = TextUpperCase(space, answer);
  EXPECT_TRUE(upper.IsTemporary());
  // "N" needs no change but is copied all the same, since only an empty operand is given back.
  // Both pointers are read after the allocation, so they can be compared.
  EXPECT_NE(upper.Bytes().data(), answer.Bytes().data());
  EXPECT_TRUE(TextCompare(space, std::move(upper), answer) == 0);
}

TEST_F(TextValueTest, UpperCaseOfEmptyGivesTheOperandItselfAllocatingNothing) {
  // Taken before the call, so any block allocated for the empty result would show up below.
  const size_t used = space.UsedBytes();
  TextOperand upper = TextUpperCase(space, answer);
  EXPECT_FALSE(upper.IsTemporary());
  EXPECT_EQ(upper.Length(), 0);
  EXPECT_EQ(space.TemporaryCount(), 0u);
  EXPECT_EQ(space.UsedBytes(), used);
  // An empty temporary is likewise given back as it is.
  TextOperand again = TextUpperCase(space, MakeTemporary(space, {}));
  EXPECT_TRUE(again.IsTemporary());
  // The one slot belongs to `again`: the empty temporary moved through the call and was neither
  // released nor copied.
  EXPECT_EQ(space.TemporaryCount(), 1u);
}

TEST_F(TextValueTest, UpperCaseReleasesATemporaryOperandOnceCopied) {
  TextOperand upper = TextUpperCase(space, MakeTemporary(space, BytesOf("ab")));
  // Two slots were in use during the copy; the operand's has been released and the result's
  // remains.
  EXPECT_EQ(space.TemporaryCount(), 1u);
  EXPECT_EQ(Take(std::move(upper)), "AB");
  EXPECT_EQ(space.TemporaryCount(), 0u);
}

TEST_F(TextValueTest, CompareIsUnsignedBytewiseThenByLength) {
  struct Case {
    std::string_view a, b;
    std::strong_ordering expected;
  } cases[] = {
      {"NO", "N", std::strong_ordering::greater},
      {" ", "N", std::strong_ordering::less},
      {"N", "N", std::strong_ordering::equal},
      {"", "N", std::strong_ordering::less},
      {"", "", std::strong_ordering::equal},
      {"n", "N", std::strong_ordering::greater},  // no case folding
      {"\x80", "\x7F", std::strong_ordering::greater},
      {std::string_view("a\0b", 3), std::string_view("a\0c", 3),
       std::strong_ordering::less},
      {"abd", "abcz", std::strong_ordering::greater},
  };
  TextVariable other(space);
  // Each pair runs twice, once with borrowed operands and once with temporaries. "abd" against
  // "abcz" shows that the first differing byte decides before length does, and the pair with an
  // embedded zero byte shows that the comparison goes on past it.
  for (const Case& c : cases) {
    Set(answer, c.a);
    EXPECT_EQ(TextCompare(space, answer, TextConstant(c.b)), c.expected)
        << c.a << " : " << c.b;
    // Temporaries on either side are released by the comparison.
    EXPECT_EQ(TextCompare(space, MakeTemporary(space, BytesOf(c.a)),
                          MakeTemporary(space, BytesOf(c.b))),
              c.expected);
    EXPECT_EQ(space.TemporaryCount(), 0u);
  }
}

TEST_F(TextValueTest, AssigningATemporaryTakesOverItsBytesWithoutCopying) {
  TextTemp temp = MakeTemporary(space, BytesOf("reply"));
  // The pointer may be kept across the assignment because handing a block over allocates nothing.
  const uint8_t* bytes = temp.Bytes().data();
  const size_t used = space.UsedBytes();
  TextAssign(space, std::move(temp), answer);
  EXPECT_EQ(answer.Bytes().data(), bytes);
  EXPECT_EQ(space.UsedBytes(), used);
  EXPECT_EQ(space.TemporaryCount(), 0u);
  // Moving the temporary into the operand cleared this handle, so its destructor has nothing to
  // release.
  EXPECT_FALSE(temp.HoldsSlot());  // NOLINT(bugprone-use-after-move)
}

TEST_F(TextValueTest, AssigningAConstantOrVariableMakesAnIndependentCopy) {
  static const char kBanner[] = "banner";
  TextAssign(space, TextConstant(kBanner), answer);
  // A different address shows that the variable has its own block and does not refer to the
  // constant's storage.
  EXPECT_NE(answer.Bytes().data(), reinterpret_cast<const uint8_t*>(kBanner));
  TextVariable copy(space);
  TextAssign(space, answer, copy);
  EXPECT_NE(copy.Bytes().data(), answer.Bytes().data());
  // Changes one of the two variables; the checks that follow show that the other and the constant
  // kept their bytes.
  TextAssign(space, TextUpperCase(space, answer), answer);
  EXPECT_EQ(AsString(answer.Bytes()), "BANNER");
  EXPECT_EQ(AsString(copy.Bytes()), "banner");
  EXPECT_STREQ(kBanner, "banner");
}

TEST_F(TextValueTest, AssigningReleasesTheOldBytesAndEmptyLeavesTargetEmpty) {
  Set(answer, "first");
  Set(answer, "second");
  // Only "second" is left: one block overhead plus 6 bytes. Had "first" not been released, its 5
  // bytes and another overhead would be counted too.
  EXPECT_EQ(space.LiveBytes(), TextSpace::kBlockOverhead + 6);
  TextAssign(space, TextConstant(""), answer);
  EXPECT_EQ(answer.Length(), 0);
  // Zero, not one overhead: an emptied variable keeps no block at all.
  EXPECT_EQ(space.LiveBytes(), 0u);
  Set(answer, "self");
  // Self-assignment works because the copy is made before the old bytes are released.
  TextAssign(space, answer, answer);
  EXPECT_EQ(AsString(answer.Bytes()), "self");
  EXPECT_TRUE(TextSpaceProbe::Consistent(space));
}

TEST_F(TextValueTest, FixedAssignmentCutsOrPadsWithBlanks) {
  struct Case {
    std::string_view source;
    uint16_t length;
    std::string_view expected;
  } cases[] = {{"abcdef", 3, "abc"}, {"ab", 5, "ab   "}, {"abc", 3, "abc"},
               {"", 2, "  "},        {"abc", 0, ""}};
  // Each case runs with a constant and then with a temporary. The temporary "abc" at length 3
  // takes the hand-over path; the other cases build a new block that is cut or padded.
  for (const Case& c : cases) {
    TextAssignFixed(space, TextConstant(c.source), answer, c.length);
    EXPECT_EQ(AsString(answer.Bytes()), c.expected);
    TextAssignFixed(space, MakeTemporary(space, BytesOf(c.source)), answer,
                    c.length);
    EXPECT_EQ(AsString(answer.Bytes()), c.expected);
    EXPECT_EQ(space.TemporaryCount(), 0u);
  }
}

TEST_F(TextValueTest, FurtherOperationsGiveTheirResults) {
  Set(answer, "  Hello, World  ");
  TextSpace& s = space;
  struct Case {
    const char* name;
    std::function<TextTemp()> make;
    std::string_view expected;
  } cases[] = {
      {"concatenate", [&] { return ConcatenateTexts(s, answer, TextConstant("!")); }, "  Hello, World  !"},
      {"concatenate empties", [&] { return ConcatenateTexts(s, TextConstant(""), TextConstant("")); }, ""},
      {"character 65", [&] { return MakeCharacterText(s, 65); }, "A"},
      {"character 0", [&] { return MakeCharacterText(s, 0); }, std::string_view("\0", 1)},
      {"character 255", [&] { return MakeCharacterText(s, 255); }, "\xFF"},
      {"left 4", [&] { return TakeLeftPart(s, answer, 4); }, "  He"},
      {"left 0", [&] { return TakeLeftPart(s, answer, 0); }, ""},
      {"left beyond", [&] { return TakeLeftPart(s, TextConstant("ab"), 9); }, "ab"},
      {"right 3", [&] { return TakeRightPart(s, answer, 3); }, "d  "},
      {"right beyond", [&] { return TakeRightPart(s, TextConstant("ab"), 9); }, "ab"},
      {"middle 3 to end", [&] { return TakeMiddlePart(s, answer, 3); }, "Hello, World  "},
      {"middle 3, 5", [&] { return TakeMiddlePart(s, answer, 3, 5); }, "Hello"},
      {"middle past end", [&] { return TakeMiddlePart(s, answer, 17, 2); }, ""},
      {"middle count 0", [&] { return TakeMiddlePart(s, answer, 1, 0); }, ""},
      {"blanks", [&] { return MakeBlankRun(s, 3); }, "   "},
      {"no blanks", [&] { return MakeBlankRun(s, 0); }, ""},
      {"run of code", [&] { return MakeCharacterRun(s, 4, 42); }, "****"},
      {"run of text", [&] { return MakeCharacterRun(s, 2, TextConstant("xyz")); }, "xx"},
      {"trim leading", [&] { return TrimLeadingBlanks(s, answer); }, "Hello, World  "},
      {"trim trailing", [&] { return TrimTrailingBlanks(s, answer); }, "  Hello, World"},
      {"trim only 0x20", [&] { return TrimTrailingBlanks(s, TextConstant("a\t ")); }, "a\t"},
      {"trim all blanks", [&] { return TrimLeadingBlanks(s, TextConstant("   ")); }, ""},
  };
  // Each operation is run here, not when the table is built, so its temporary is consumed before
  // the next begins and the count can be checked per case. "middle past end" starts at 17 in a
  // 16-byte text, one past the last byte.
  for (const Case& c : cases) {
    EXPECT_EQ(Take(c.make()), c.expected) << c.name;
    EXPECT_EQ(space.TemporaryCount(), 0u) << c.name;
  }
  // None of the operations that borrowed the variable changed it.
  EXPECT_EQ(AsString(answer.Bytes()), "  Hello, World  ");
}

TEST_F(TextValueTest, NumericResultsOfTexts) {
  Set(answer, "abcabc");
  // The first byte is above 0x7F, so a signed reading would give a negative code.
  EXPECT_EQ(GetCharacterCode(space, TextConstant("\xE9z")), 0xE9);
  EXPECT_EQ(GetTextLength(space, answer), 6);
  EXPECT_EQ(GetTextLength(space, TextConstant("")), 0);
  struct Case {
    int32_t start;
    std::string_view sought;
    int16_t expected;
  } cases[] = {{1, "c", 3}, {4, "c", 6}, {7, "c", 0}, {1, "ca", 3},
               {1, "x", 0}, {1, "", 1},  {6, "", 6},  {7, "", 0},
               {1, "abcabcd", 0}, {99, "a", 0}};
  // Start 6 is the last position inside "abcabc", where an empty text is still found; start 7 lies
  // outside and gives 0, as does 99.
  for (const Case& c : cases) {
    EXPECT_EQ(FindText(space, c.start, answer, TextConstant(c.sought)),
              c.expected)
        << c.start << " " << c.sought;
  }
  // Position 1 lies outside an empty text, so even the empty text is not found there.
  EXPECT_EQ(FindText(space, 1, TextConstant(""), TextConstant("")), 0);
  // The search begins at the "X", skips the first "a" and reports the last one as 3, counted from
  // the start of the text and not from the search start. Both temporaries are consumed.
  EXPECT_EQ(FindText(space, 2, MakeTemporary(space, BytesOf("aXa")),
                     MakeTemporary(space, BytesOf("a"))),
            3);
  EXPECT_EQ(space.TemporaryCount(), 0u);
}

TEST_F(TextValueTest, ExchangeTradesValuesWithoutCopying) {
  TextVariable other(space);
  Set(answer, "one");
  Set(other, "second");
  const uint8_t* one = answer.Bytes().data();
  const size_t used = space.UsedBytes();
  ExchangeTexts(space, answer, other);
  EXPECT_EQ(AsString(answer.Bytes()), "second");
  EXPECT_EQ(AsString(other.Bytes()), "one");
  // The block kept its address and only its owner changed.
  EXPECT_EQ(other.Bytes().data(), one);
  EXPECT_EQ(space.UsedBytes(), used);
  TextVariable empty(space);
  // An empty variable has no block to give, so the trade must leave `answer` empty.
  ExchangeTexts(space, empty, answer);
  EXPECT_EQ(AsString(empty.Bytes()), "second");
  EXPECT_EQ(answer.Length(), 0);
  // Exchanging a variable with itself must neither lose nor release its block.
  ExchangeTexts(space, empty, empty);
  EXPECT_EQ(AsString(empty.Bytes()), "second");
  EXPECT_TRUE(TextSpaceProbe::Consistent(space));
}

TEST_F(TextValueTest, BadArgumentsAreIllegalFunctionCalls) {
  TextSpace& s = space;
  struct Case {
    const char* name;
    std::function<void()> action;
  } cases[] = {
      {"character -1", [&] { MakeCharacterText(s, -1); }},
      {"character 256", [&] { MakeCharacterText(s, 256); }},
      {"code of empty", [&] { GetCharacterCode(s, TextConstant("")); }},
      {"find from 0", [&] { FindText(s, 0, TextConstant("a"), TextConstant("a")); }},
      {"left -1", [&] { TakeLeftPart(s, TextConstant("a"), -1); }},
      {"right -1", [&] { TakeRightPart(s, TextConstant("a"), -1); }},
      {"middle from 0", [&] { TakeMiddlePart(s, TextConstant("a"), 0); }},
      {"middle count -1", [&] { TakeMiddlePart(s, TextConstant("a"), 1, -1); }},
      {"blanks -1", [&] { MakeBlankRun(s, -1); }},
      {"blanks 32768", [&] { MakeBlankRun(s, 32768); }},
      {"run -1", [&] { MakeCharacterRun(s, -1, 65); }},
      {"run of code 256", [&] { MakeCharacterRun(s, 1, 256); }},
      {"run of code -1", [&] { MakeCharacterRun(s, 1, -1); }},
      {"run of empty", [&] { MakeCharacterRun(s, 1, TextConstant("")); }},
      {"fixed 32768", [&] { TextAssignFixed(s, TextConstant("a"), answer, 32768); }},
      {"temporary of 32768", [&] { MakeTemporary(s, BytesOf(std::string(32768, 'x'))); }},
  };
  // A known value in the variable reveals any failing call that touches its target before raising.
  Set(answer, "kept");
  for (const Case& c : cases) {
    // The 32,768-byte cases also exceed the 4,096-byte space. Expecting the illegal-call code
    // there shows that the length is tested before any allocation, which would otherwise fail for
    // lack of space.
    EXPECT_EQ(RaisedCode(c.action), error::kIllegalFunctionCall) << c.name;
    EXPECT_EQ(space.TemporaryCount(), 0u) << c.name;
  }
  EXPECT_EQ(AsString(answer.Bytes()), "kept");
  EXPECT_TRUE(TextSpaceProbe::Consistent(space));
}

TEST_F(TextValueTest, ATemporaryOperandOfAFailingOperationIsReleased) {
  EXPECT_EQ(RaisedCode([&] {
              // The operand owns the temporary by the time the count is refused, so unwinding runs
              // its destructor and frees slot and bytes without an explicit Consume.
              TakeLeftPart(space, MakeTemporary(space, BytesOf("abc")), -1);
            }),
            error::kIllegalFunctionCall);
  EXPECT_EQ(space.TemporaryCount(), 0u);
  // The fixture's variable is still empty, so any live byte would have to come from the abandoned
  // temporary.
  EXPECT_EQ(space.LiveBytes(), 0u);
}

}  // namespace
}  // namespace varnhold
