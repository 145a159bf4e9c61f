#include "numbers/short_decimal.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>

#include "numbers/extended.h"
#include "numbers/item_conversion.h"
#include "numbers/number_scan.h"
#include "runtime/error.h"

namespace varnhold {
namespace {

constexpr ArithmeticPath kPaths[] = {ArithmeticPath::kHardware, ArithmeticPath::kSoftware};

// The reply in a line buffer as the line editor leaves it: a zero byte after
// it, and room to spare.
struct Line {
  explicit Line(const std::string& text) : length(text.size()) {
    std::memcpy(bytes, text.data(), text.size());
  }
  uint8_t bytes[256] = {};
  size_t length;
};

// The Single of the short way, or nullopt where it refuses the reply.
std::optional<uint32_t> ShortBits(const std::string& reply) {
  const Line line(reply);
  float single;
  if (!ShortDecimalToSingle(line.bytes, line.bytes + line.length, single)) return std::nullopt;
  return std::bit_cast<uint32_t>(single);
}

// The Single the general item conversion stores for the whole line, or
// nullopt where it raises or stops before the end.
std::optional<uint32_t> GeneralBits(ArithmeticPath path, const std::string& reply) {
  const Line line(reply);
  size_t position = 0;
  NumericValue value;
  try {
    ConvertNumericItem(Arithmetic(path), ItemType::kSingle, line.bytes, line.length, position,
                       value);
  } catch (const RuntimeError&) {
    return std::nullopt;
  }
  if (position != line.length) return std::nullopt;
  return std::bit_cast<uint32_t>(std::get<float>(value));
}

// The general way without the item conversion's own short ways: the scan,
// then the Double stored as a Single.
uint32_t ScanBits(ArithmeticPath path, const std::string& reply) {
  const Line line(reply);
  const ScanReport report = ScanDecimal(path, line.bytes, line.length);
  return std::bit_cast<uint32_t>(ExtendedDoubleToSingle(path, report.value));
}

TEST(ShortDecimalTest, ShortRepliesGiveTheSingleOfTheScan) {
  const struct {
    const char* reply;
    uint32_t bits;
  } cases[] = {
      {"67.09", 0x42862E14},
      {"-786.09", 0xC44485C3},
      {"0.1", 0x3DCCCCCD},
      {"1234567.89", 0x4996B43F},
      {"+5", 0x40A00000},
      {"-0", 0x00000000},  // +0, not -0
      {"-0.00", 0x00000000},
      {"0", 0x00000000},
      {"-", 0x00000000},  // no digit at all: zero, as the scan has it
      {".", 0x00000000},
      {"-.", 0x00000000},
      {".5", 0x3F000000},
      {"-.5", 0xBF000000},
      {"5.", 0x40A00000},
      {"0000000001.5", 0x3FC00000},  // leading zeros count as digits
      {"0.0001", 0x38D1B717},
      {"9999999999.9999", 0x501502F9},  // the largest of the form
      // Ties between two Singles go to the even one.
      {"16777217", 0x4B800000},
      {"16777219", 0x4B800002},
      {"8388608.5", 0x4B000000},
      {"8388609.5", 0x4B000002},
      {"-8388608.5", 0xCB000000},
      {"33554434", 0x4C000000},
      {"16777217.0000", 0x4B800000},
      // At and above 2^23, where a Single holds no fraction.
      {"8388608", 0x4B000000},
      {"8388607.75", 0x4B000000},  // a tie of halves, to the even 2^23
      {"8388608.25", 0x4B000000},
      {"2147483647", 0x4F000000},
      {"4294967296", 0x4F800000},
      // A hair off a tie goes the hair's way.
      {"16777217.0001", 0x4B800001},
      {"16777216.9999", 0x4B800000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("reply '") + c.reply + "'");
    ASSERT_EQ(ShortBits(c.reply), c.bits);
    for (ArithmeticPath path : kPaths) {
      EXPECT_EQ(ScanBits(path, c.reply), c.bits) << "the scan, path " << static_cast<int>(path);
      EXPECT_EQ(GeneralBits(path, c.reply), c.bits) << "path " << static_cast<int>(path);
    }
  }
}

TEST(ShortDecimalTest, OtherRepliesAreLeftToTheGeneralWay) {
  for (const char* reply : {
           "12345678901",       // 11 integer digits
           "00000000001",       // leading zeros count
           "1.23456",           // 5 decimals
           "1e5", "1E5", "1d2",  // exponents
           "1 000", " 5", "5 ", "5\t", "-\t5",  // blanks
           "1%", "1!", "1#", "1&",              // suffixes
           "&H10", "&O7", "&",                  // radix forms
           "1..", "1.2.3", "..", "--5", "+-5", "5-", "1,5", "$5", "abc", "",
       }) {
    SCOPED_TRACE(std::string("reply '") + reply + "'");
    const std::string text = reply;
    if (text.empty()) {
      // The empty line: no digit at all, +0 as the scan gives it.
      EXPECT_EQ(ShortBits(text), 0u);
      continue;
    }
    EXPECT_EQ(ShortBits(text), std::nullopt);
  }
}

// A byte 0 inside the line is no end of it.
TEST(ShortDecimalTest, TheLineEndsAtItsLengthNotAtAZeroByte) {
  const Line line(std::string("12\0" "5", 4));
  float single;
  EXPECT_FALSE(ShortDecimalToSingle(line.bytes, line.bytes + line.length, single));
}

// Random replies of the whole short form, both signs, leading zeros: the
// short way and the general one agree on every path (bench/checks/
// reply_check.cc does billions of these).
TEST(ShortDecimalTest, RandomShortRepliesMatchTheGeneralWay) {
  std::mt19937_64 random(11);
  for (int n = 0; n < 200000; ++n) {
    std::string reply;
    const unsigned sign = random() % 3;
    if (sign != 0) reply += sign == 1 ? '-' : '+';
    const size_t integer_digits = random() % 11;
    const size_t fraction_digits = random() % 5;
    const bool zeros = random() % 6 == 0;
    for (size_t i = 0; i < integer_digits; ++i) {
      reply += static_cast<char>('0' + (zeros && i < 3 ? 0 : random() % 10));
    }
    if (fraction_digits != 0 || random() % 2 == 0) {
      reply += '.';
      for (size_t i = 0; i < fraction_digits; ++i) reply += static_cast<char>('0' + random() % 10);
    }
    const std::optional<uint32_t> short_bits = ShortBits(reply);
    ASSERT_TRUE(short_bits.has_value()) << reply;
    for (ArithmeticPath path : kPaths) {
      ASSERT_EQ(*short_bits, ScanBits(path, reply)) << reply;
    }
  }
}

// The whole line as one Single: the short form and the plain numbers beyond
// it; false, leaving the line to the general conversion, for all else: its
// errors, its blanks and suffixes, and the numbers it must truncate.
TEST(ConvertLineToSingleTest, GivesWhatTheItemConversionStores) {
  for (const char* reply : {
           "67.09", "-786.09", "1e5", "-1.5D2", "1E-45", "12345678901.5", "1.234567",
           "3.4028235e38", "0.00000000001", "5.", "-", ".",
       }) {
    for (ArithmeticPath path : kPaths) {
      SCOPED_TRACE(std::string("reply '") + reply + "', path " +
                   std::to_string(static_cast<int>(path)));
      const Line line(reply);
      float single;
      ASSERT_TRUE(ConvertLineToSingle(Arithmetic(path), line.bytes, line.length, single));
      EXPECT_EQ(std::bit_cast<uint32_t>(single), GeneralBits(path, reply));
    }
  }
  for (const char* reply : {
           "1 000", " 5", "5 ", "12%", "1.5!", "2#", "70000&", "&HFF", "1e39", "-1e39",
           "3.4028236e38", "1,5", "abc", "1e\r5", "123456789012345678901234",
       }) {
    for (ArithmeticPath path : kPaths) {
      SCOPED_TRACE(std::string("reply '") + reply + "', path " +
                   std::to_string(static_cast<int>(path)));
      const Line line(reply);
      float single;
      EXPECT_FALSE(ConvertLineToSingle(Arithmetic(path), line.bytes, line.length, single));
    }
  }
}

}  // namespace
}  // namespace varnhold
