#include "numbers/item_conversion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cfloat>
#include <climits>
#include <cstdint>
#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <variant>

#include "numbers/extended.h"
#include "numbers/number_scan.h"
#include "numbers/numbers_probe.h"
#include "runtime/error.h"

namespace varnhold {
namespace {

// What one reply item converts to: a value, or the error it raises.
struct Outcome {
  bool raised = false;
  RuntimeErrorCode code = 0;
  NumericValue value;
  size_t position = 0;
};

Outcome Convert(ArithmeticPath path, ItemType type, const std::string& text) {
  Arithmetic arithmetic(path);
  Outcome outcome;
  try {
    ConvertNumericItem(arithmetic, type, reinterpret_cast<const uint8_t*>(text.c_str()),
                       text.size(), outcome.position, outcome.value);
  } catch (const RuntimeError& error) {
    outcome.raised = true;
    outcome.code = error.code;
  }
  return outcome;
}

// The bits of a converted value, whatever its type, and the value as text.
uint64_t Bits(const NumericValue& value) {
  return std::visit(
      [](auto number) -> uint64_t {
        if constexpr (std::is_same_v<decltype(number), float>) {
          return std::bit_cast<uint32_t>(number);
        } else if constexpr (std::is_same_v<decltype(number), double>) {
          return std::bit_cast<uint64_t>(number);
        } else {
          return static_cast<uint64_t>(number);
        }
      },
      value);
}
std::string Text(const NumericValue& value) {
  return std::visit([](auto number) { return std::to_string(number); }, value);
}

class ItemConversionTest : public ::testing::TestWithParam<ArithmeticPath> {
 protected:
  Outcome ConvertSingle(const std::string& text) {
    return Convert(GetParam(), ItemType::kSingle, text);
  }
};

// Replies for a Single item and the stored bits.
struct SingleCase {
  const char* reply;
  uint32_t bits;
  size_t stop;  // where ConvertItem leaves the scan position
};

TEST_P(ItemConversionTest, SingleRepliesStoreTheirBits) {
  const SingleCase cases[] = {
      {"67.09", 0x42862E14, 5},
      {"-786.09", 0xC44485C3, 7},
      {"0.1", 0x3DCCCCCD, 3},
      {"1234567.89", 0x4996B43F, 10},
      {"16777217", 0x4B800000, 8},  // 16777216, ties to even
      {"16777219", 0x4B800002, 8},  // 16777220, ties to even
      {"3.4028235e38", 0x7F7FFFFF, 12},
      {"1e-45", 0x00000001, 5},
      {"1e-46", 0x00000000, 5},
      {"-1e-46", 0x80000000, 6},  // a negative underflow keeps its sign
      {"1 000", 0x447A0000, 5},
      {"1 0 0 0", 0x447A0000, 7},
      {"- 5", 0xC0A00000, 3},
      {".5", 0x3F000000, 2},
      {"-.5", 0xBF000000, 3},
      {"5.", 0x40A00000, 2},
      {"1.5D2", 0x43160000, 5},
      {"1E+2", 0x42C80000, 4},
      {"1e", 0x3F800000, 2},
      {"", 0, 0},
      {"-", 0, 1},
      {".", 0, 1},
      {"..", 0, 2},  // two points alone read as zero
      {"e", 0, 1},
      {"E5", 0, 2},
      {"0.00", 0, 4},
      {"-0", 0, 2},  // +0, not -0
      {"-0.0e5", 0, 6},
      {"&HFF", 0x437F0000, 4},
      {"&hff", 0x437F0000, 4},
      {"&HFFFF", 0xBF800000, 6},    // -1
      {"&HFFFF&", 0x477FFF00, 7},   // 65535
      {"&H8000", 0xC7000000, 6},    // -32768
      {"&H10000", 0x47800000, 7},   // 65536
      {"&HFFFFFFFF", 0xBF800000, 10},  // -1 from the 32-bit pattern
      {"&O17", 0x41700000, 4},
      {"&o17", 0x41700000, 4},
      {"&17", 0x41700000, 3},
      {"&H", 0, 2},
      {"&O", 0, 2},
      {"&", 0, 1},
      {"&H-1", 0xBF800000, 4},
      {"12%", 0x41400000, 3},
      {"32767%", 0x46FFFE00, 6},  // the Int16 suffix's bounds
      {"-32768%", 0xC7000000, 7},
      {"70000&", 0x4788B800, 6},
      {"2.5!", 0x40200000, 4},
      {"2.5#", 0x40200000, 4},
      {"  -786.09  ", 0xC44485C3, 11},
      {"1e-99999", 0, 8},
      {"1E5", 0x47C35000, 3},
      {"1e\r5", 0x47C35000, 4},  // a carriage return inside the number is a blank
      {"0.0001", 0x38D1B717, 6},
      {"0000000001.5", 0x3FC00000, 12},
      {"9999999999.9999", 0x501502F9, 15},
      // Ties between two Singles go to the even one; a hair off a tie goes
      // the hair's way.
      {"8388608.5", 0x4B000000, 9},
      {"8388609.5", 0x4B000002, 9},
      {"-8388608.5", 0xCB000000, 10},
      {"8388607.75", 0x4B000000, 10},
      {"33554434", 0x4C000000, 8},
      {"16777217.0000", 0x4B800000, 13},
      {"16777217.0001", 0x4B800001, 13},
      {"16777216.9999", 0x4B800000, 13},
      {"2147483647", 0x4F000000, 10},
      {"4294967296", 0x4F800000, 10},
  };
  for (const SingleCase& c : cases) {
    SCOPED_TRACE(std::string("reply '") + c.reply + "'");
    const Outcome outcome = ConvertSingle(c.reply);
    ASSERT_FALSE(outcome.raised) << "error " << outcome.code;
    EXPECT_EQ(std::bit_cast<uint32_t>(std::get<float>(outcome.value)), c.bits);
    EXPECT_EQ(outcome.position, c.stop);
  }
}

TEST_P(ItemConversionTest, SingleRepliesThatRaise) {
  const struct {
    const char* reply;
    RuntimeErrorCode code;
  } cases[] = {
      {"1e39", error::kOverflow},
      {"-1e39", error::kOverflow},
      {"1e400", error::kOverflow},
      {"1e99999", error::kOverflow},
      {"3.4028236e38", error::kOverflow},  // rounds to 2^128 - 2^103 or more
      {"12.5%", error::kTypeMismatch},
      {"1E3&", error::kTypeMismatch},
      {"70000%", error::kTypeMismatch},
      {"32768%", error::kTypeMismatch},
      {"-32769%", error::kTypeMismatch},
      {"2147483648&", error::kTypeMismatch},
      {"&HFFFFFFFF&", error::kTypeMismatch},  // 4294967295 is no 32-bit integer
      {"&H123456789", error::kOverflow},      // more than 32 bits of digits
      {"&O77777777777", error::kOverflow},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("reply '") + c.reply + "'");
    const Outcome outcome = ConvertSingle(c.reply);
    ASSERT_TRUE(outcome.raised);
    EXPECT_EQ(outcome.code, c.code);
  }
}

TEST_P(ItemConversionTest, LargestSingleBoundary) {
  // 2^128 - 2^104 is the largest Single; 2^128 - 2^103, halfway to 2^128,
  // rounds up (to even) and overflows.
  EXPECT_EQ(std::bit_cast<uint32_t>(std::get<float>(ConvertSingle("3.402823567797336e38").value)),
            0x7F7FFFFFu);
  EXPECT_EQ(ConvertSingle("340282356779733661637539395458142568448").code, error::kOverflow);
  EXPECT_EQ(ConvertSingle("-340282356779733661637539395458142568448").code, error::kOverflow);
  // Just below the halfway point the scan rounds to the Double that is the
  // halfway point itself, and the second rounding goes up: two roundings.
  EXPECT_EQ(ConvertSingle("3.40282356779733661e38").code, error::kOverflow);
}

TEST_P(ItemConversionTest, RepliesLeftForTheCaller) {
  // The number stops at the second point, at 'a', at 'x'; ConvertItem
  // reports that character.
  const struct {
    const char* reply;
    size_t stop;
    uint32_t bits;
  } cases[] = {
      {"1.2.3", 3, 0x3F99999A},
      {"12abc", 2, 0x41400000},
      {"0x10", 1, 0},
      {"abc", 0, 0},
      {"$5", 0, 0},
      {"1 2x", 3, 0x41400000},
      {"1+2", 1, 0x3F800000},  // a sign without a letter is no exponent
      {"1ex", 2, 0x3F800000},
      {"&HFF %", 5, 0x437F0000},  // no blanks inside radix forms
      {"&H1G", 3, 0x3F800000},
      {"&O8", 2, 0},
      {"1,2", 1, 0x3F800000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("reply '") + c.reply + "'");
    const Outcome outcome = ConvertSingle(c.reply);
    ASSERT_FALSE(outcome.raised);
    EXPECT_EQ(outcome.position, c.stop);
    EXPECT_EQ(std::bit_cast<uint32_t>(std::get<float>(outcome.value)), c.bits);
  }
}

TEST_P(ItemConversionTest, IntegerItems) {
  const struct {
    const char* reply;
    ItemType type;
    int32_t value;  // or the error when raised
    bool raises;
  } cases[] = {
      {"2.5", ItemType::kInt16, 2, false},  // ties to even
      {"3.5", ItemType::kInt16, 4, false},
      {"-2.5", ItemType::kInt16, -2, false},
      {"-3.5", ItemType::kInt16, -4, false},
      {"2.50001", ItemType::kInt16, 3, false},
      {"32767", ItemType::kInt16, 32767, false},
      {"-32768", ItemType::kInt16, -32768, false},
      {"32767.5", ItemType::kInt16, error::kOverflow, true},
      {"32768", ItemType::kInt16, error::kOverflow, true},
      {"-32768.5", ItemType::kInt16, -32768, false},  // ties to even
      {"1e4", ItemType::kInt16, 10000, false},
      {"&HFFFF", ItemType::kInt16, -1, false},
      {"&HFFFF&", ItemType::kInt16, error::kOverflow, true},
      {"1e99999", ItemType::kInt16, error::kOverflow, true},
      {"2147483647", ItemType::kInt32, 2147483647, false},
      {"-2147483648", ItemType::kInt32, -2147483647 - 1, false},
      {"2147483648", ItemType::kInt32, error::kOverflow, true},
      {"2147483647.5", ItemType::kInt32, error::kOverflow, true},
      {"-2147483648.5", ItemType::kInt32, -2147483647 - 1, false},
      {"&HFFFFFFFF", ItemType::kInt32, -1, false},
      {"&H80000000", ItemType::kInt32, -2147483647 - 1, false},
      {"&H10000", ItemType::kInt32, 65536, false},
      {"&H-80000000", ItemType::kInt32, -2147483647 - 1, false},
      {"70000&", ItemType::kInt32, 70000, false},
      {"12%", ItemType::kInt32, 12, false},
      {"1 000", ItemType::kInt32, 1000, false},
      {"1.5E3", ItemType::kInt32, 1500, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("reply '") + c.reply + "'");
    const Outcome outcome = Convert(GetParam(), c.type, c.reply);
    ASSERT_EQ(outcome.raised, c.raises);
    if (c.raises) {
      EXPECT_EQ(outcome.code, c.value);
    } else if (c.type == ItemType::kInt16) {
      EXPECT_EQ(std::get<int16_t>(outcome.value), c.value);
    } else {
      EXPECT_EQ(std::get<int32_t>(outcome.value), c.value);
    }
  }
}

TEST_P(ItemConversionTest, DoubleItems) {
  const struct {
    const char* reply;
    double value;
  } cases[] = {
      // Digits after the 18th significant one are dropped, not rounded.
      {"12849816289229202474", 1.2849816289229201e19},
      {"12849816289229202400", 1.2849816289229201e19},
      {"4.9406564584124654e-324", 4.9406564584124654e-324},
      {"2.2250738585072014e-308", 2.2250738585072014e-308},
      {"0.000001", 0.000001},
      {"123456789012345678", 123456789012345678.0},
      {"1.5D2", 150.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("reply '") + c.reply + "'");
    const Outcome outcome = Convert(GetParam(), ItemType::kDouble, c.reply);
    ASSERT_FALSE(outcome.raised);
    EXPECT_EQ(std::get<double>(outcome.value), c.value);
  }
  EXPECT_EQ(Convert(GetParam(), ItemType::kDouble, "1e309").code, error::kOverflow);
  EXPECT_EQ(Convert(GetParam(), ItemType::kDouble, "1.8e308").code, error::kOverflow);
  EXPECT_FALSE(Convert(GetParam(), ItemType::kDouble, "1.79e308").raised);
  // Just below the largest Double the scan rounds to it; from the largest
  // Double up, though still rounding to it, the magnitude overflows.
  EXPECT_EQ(std::get<double>(Convert(GetParam(), ItemType::kDouble, "1.7976931348623157e308").value), DBL_MAX);
  EXPECT_EQ(Convert(GetParam(), ItemType::kDouble, "1.79769313486231571e308").code,
            error::kOverflow);
  EXPECT_TRUE(Scan(GetParam(), "-1.79769313486231571e308").overflow_flag);
}

INSTANTIATE_TEST_SUITE_P(BothPaths, ItemConversionTest,
                         ::testing::ValuesIn(kBothPaths),
                         PathName);

// What ConvertItem gives for a Double or Int32 item whose decimal number
// scans as `model`: the suffix rules, then the overflow test, then the
// blanks after the item.
Outcome ModelConvert(const ScanReport& model, ItemType type, const std::string& text) {
  Outcome outcome;
  size_t at = model.stop_position;
  const char suffix = at < text.size() ? text[at] : 0;
  bool mismatch = false;
  if (suffix == '!' || suffix == '#' || suffix == '%' || suffix == '&') ++at;
  if (suffix == '%') {
    mismatch = !model.is_integer || model.integer_value < -32768 || model.integer_value > 32767;
  } else if (suffix == '&') {
    mismatch = !model.is_integer;
  }
  if (mismatch || model.overflow_flag) {
    outcome.raised = true;
    outcome.code = mismatch ? error::kTypeMismatch : error::kOverflow;
    return outcome;
  }
  if (type == ItemType::kSingle) {
    // The Double rounded once more, to nearest, ties to even.
    const float single = static_cast<float>(model.value);
    if (std::isinf(single)) {
      outcome.raised = true;
      outcome.code = error::kOverflow;
      return outcome;
    }
    outcome.value = single;
  } else if (type == ItemType::kDouble) {
    outcome.value = model.value;
  } else if (model.is_integer) {
    outcome.value = model.integer_value;
  } else {
    const double rounded = std::nearbyint(model.value);  // ties to even
    if (!(rounded >= -2147483648.0 && rounded <= 2147483647.0)) {
      outcome.raised = true;
      outcome.code = error::kOverflow;
      return outcome;
    }
    outcome.value = static_cast<int32_t>(rounded);
  }
  while (at < text.size() && (text[at] == ' ' || text[at] == '\t' || text[at] == '\n')) ++at;
  outcome.position = at;
  return outcome;
}

TEST(ItemConversionModelTest, ItemsMatchThePlainModelOnBothPaths) {
  ForRandomScanTexts(300000, [](const std::string& text, ArithmeticPath path) {
    // ConvertItem takes its own way through the common replies; the item
    // must come out as the model's scan makes it. A leading ampersand would
    // make it a radix form.
    const size_t first = text.find_first_not_of(" \t\n");
    if (first != std::string::npos && text[first] == '&') return 0;
    const std::string item = text.substr(std::min(first, text.size()));
    const ScanReport item_model = ModelDecimalScan(path, item);
    int differences = 0;
    for (ItemType type : {ItemType::kSingle, ItemType::kDouble, ItemType::kInt32}) {
      Outcome expected = ModelConvert(item_model, type, item);
      if (!expected.raised) expected.position += std::min(first, text.size());
      const Outcome actual = Convert(path, type, text);
      const bool same_item =
          expected.raised == actual.raised &&
          (expected.raised ? expected.code == actual.code
                           : expected.position == actual.position &&
                                 expected.value.index() == actual.value.index() &&
                                 Bits(expected.value) == Bits(actual.value));
      if (!same_item) {
        ++differences;
        auto describe = [](const Outcome& o) {
          if (o.raised) return "error " + std::to_string(o.code);
          return Text(o.value) + " at " + std::to_string(o.position);
        };
        ADD_FAILURE() << "item '" << text << "' of type " << static_cast<int>(type)
                      << ": expected " << describe(expected) << ", got " << describe(actual);
      }
    }
    return differences;
  });
}

// Replies of up to 255 arbitrary bytes, and of bytes the scan cares about,
// go through every item type without a crash, a hang or a read beyond the
// line (the sanitizer build runs this too).
TEST(ItemConversionAdversarialTest, AnyReplyOfUpTo255BytesIsSafe) {
  std::mt19937_64 random(7);
  const char kInteresting[] = "0123456789+-.eEdD&hHoO%!# \t\r\n,fF";
  const ItemType kTypes[] = {ItemType::kSingle, ItemType::kDouble, ItemType::kInt16,
                             ItemType::kInt32};
  const Arithmetic paths[] = {Arithmetic(ArithmeticPath::kHardware),
                              Arithmetic(ArithmeticPath::kSoftware)};
  uint8_t line[256];
  for (int i = 0; i < 20000; ++i) {
    const size_t length = random() % 256;
    const bool arbitrary = i % 4 == 0;
    for (size_t j = 0; j < length; ++j) {
      line[j] = arbitrary ? static_cast<uint8_t>(random())
                          : static_cast<uint8_t>(kInteresting[random() % (sizeof kInteresting - 1)]);
    }
    // Only the bytes of the line exist: the scan must stop at `length`.
    std::unique_ptr<uint8_t[]> exact(new uint8_t[length + 1]);
    std::memcpy(exact.get(), line, length);
    exact[length] = 0;
    size_t position = 0;
    NumericValue value;
    try {
      ConvertNumericItem(paths[i % 2], kTypes[i % 4], exact.get(), length, position, value);
    } catch (const RuntimeError& error) {
      EXPECT_TRUE(error.code == error::kOverflow || error.code == error::kTypeMismatch);
    }
    EXPECT_LE(position, length);
    const NumberScan scan = ScanNumber(exact.get(), length);
    EXPECT_LE(scan.stop_position, std::min(length, kMaxNumberLength));
  }
}

}  // namespace
}  // namespace varnhold
