#include "numbers/number_scan.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>

#include "numbers/numbers_probe.h"

namespace varnhold {
namespace {

class NumberScanTest : public ::testing::TestWithParam<ArithmeticPath> {};

TEST_P(NumberScanTest, ScanReportsIntegersAndStops) {
  ScanReport r = Scan(GetParam(), "-2147483648 ,");
  EXPECT_TRUE(r.is_integer);
  EXPECT_EQ(r.integer_value, -2147483647 - 1);
  EXPECT_EQ(r.stop_position, 12u);  // after the blanks before the comma
  EXPECT_FALSE(Scan(GetParam(), "2147483648").is_integer);
  EXPECT_FALSE(Scan(GetParam(), "12.").is_integer);
  EXPECT_FALSE(Scan(GetParam(), "12e").is_integer);
  EXPECT_FALSE(Scan(GetParam(), "12 D").is_integer);
  EXPECT_FALSE(Scan(GetParam(), "-").is_integer);
  EXPECT_TRUE(Scan(GetParam(), "1 2 3").is_integer);
  EXPECT_EQ(Scan(GetParam(), "1 2 3").integer_value, 123);
  EXPECT_TRUE(Scan(GetParam(), "1e99999").overflow_flag);
  EXPECT_EQ(Scan(GetParam(), "-1e99999").value, -HUGE_VAL);
  EXPECT_TRUE(std::signbit(Scan(GetParam(), "-1e-400").value));
  EXPECT_EQ(Scan(GetParam(), "-1e-400").value, 0.0);
  EXPECT_FALSE(std::signbit(Scan(GetParam(), "-0").value));

  ScanReport hex = Scan(GetParam(), "&HFFFFFFFF");
  EXPECT_FALSE(hex.is_integer);
  EXPECT_EQ(hex.value, -1.0);
  EXPECT_TRUE(Scan(GetParam(), "&H-80000000").is_integer);
  EXPECT_FALSE(Scan(GetParam(), "&h80000000").is_integer);
  ScanReport octal = Scan(GetParam(), "&O0000000000000000000000017");
  EXPECT_EQ(octal.value, 15.0);  // leading zeros do not overflow
  EXPECT_FALSE(octal.pattern_overflow);
  ScanReport over = Scan(GetParam(), "&H1234567890");
  EXPECT_TRUE(over.pattern_overflow);
  EXPECT_EQ(over.stop_position, 11u);  // after the digit that overflows
}

// The parts of a number as the scan gives them to the scaling and to the
// item conversion, one rule of the grammar a row.
TEST(NumberScanPartsTest, EachRuleOfTheGrammar) {
  const struct {
    const char* text;
    Radix radix;
    bool negative;
    uint64_t digits;
    int32_t exponent;
    bool integer_form;
    char suffix;
    size_t stop;
  } cases[] = {
      {"67.09", Radix::kDecimal, false, 6709, -2, false, 0, 5},
      {"-786.09", Radix::kDecimal, true, 78609, -2, false, 0, 7},
      {"+5", Radix::kDecimal, false, 5, 0, true, 0, 2},
      {"0.0001", Radix::kDecimal, false, 1, -4, false, 0, 6},
      {"007.50", Radix::kDecimal, false, 750, -2, false, 0, 6},  // leading zeros add nothing
      // Blanks anywhere inside, before the sign too, and after the number.
      {" - 1 0 . 5 ,", Radix::kDecimal, true, 105, -1, false, 0, 11},
      {"1\r\n2\t3", Radix::kDecimal, false, 123, 0, true, 0, 6},
      // The exponent: letters E and D either case, a sign, saturation.
      {"1.5D2", Radix::kDecimal, false, 15, 1, false, 0, 5},
      {"2e-3", Radix::kDecimal, false, 2, -3, false, 0, 4},
      {"1 e + 5", Radix::kDecimal, false, 1, 5, false, 0, 7},
      {"1e", Radix::kDecimal, false, 1, 0, false, 0, 2},
      {"1e99999", Radix::kDecimal, false, 1, 32767, false, 0, 7},
      {"1.5e-99999", Radix::kDecimal, false, 15, -32768, false, 0, 10},
      // A second point belongs to the number only when no digit came before.
      {"..", Radix::kDecimal, false, 0, 0, false, 0, 2},
      {". .5", Radix::kDecimal, false, 0, 0, false, 0, 3},
      {"1..", Radix::kDecimal, false, 1, 0, false, 0, 2},
      {".5.", Radix::kDecimal, false, 5, -1, false, 0, 2},
      // No digit at all.
      {"", Radix::kDecimal, false, 0, 0, false, 0, 0},
      {"-", Radix::kDecimal, true, 0, 0, false, 0, 1},
      {"E5", Radix::kDecimal, false, 0, 5, false, 0, 2},
      {"x", Radix::kDecimal, false, 0, 0, false, 0, 0},
      // The type suffix stands right after the number, not in it.
      {"12%", Radix::kDecimal, false, 12, 0, true, '%', 2},
      {"2.5 !", Radix::kDecimal, false, 25, -1, false, '!', 4},
      {"1e3&", Radix::kDecimal, false, 1, 3, false, '&', 3},
      {"7#", Radix::kDecimal, false, 7, 0, true, '#', 1},
      // 18 significant digits are kept, the rest dropped, not rounded; an
      // integer digit dropped still counts.
      {"1234567890123456789", Radix::kDecimal, false, 123456789012345678, 1, true, 0, 19},
      {"0.00000000000000000001234567890123456789", Radix::kDecimal, false,
       123456789012345678, -37, false, 0, 40},
      {"123456789.0123456789", Radix::kDecimal, false, 123456789012345678, -9, false, 0, 20},
      {"00000000000000000000000000000005", Radix::kDecimal, false, 5, 0, true, 0, 32},
      {"9 999 999 999 999 999 999", Radix::kDecimal, false, 999999999999999999, 1, true, 0, 25},
      // The radix forms: the pattern, a sign after the prefix, no blanks.
      {"&HFF", Radix::kHexadecimal, false, 0xFF, 0, true, 0, 4},
      {"&hff&", Radix::kHexadecimal, false, 0xFF, 0, true, '&', 4},
      {"&H-1", Radix::kHexadecimal, true, 1, 0, true, 0, 4},
      {"&O17", Radix::kOctal, false, 15, 0, true, 0, 4},
      {"&17 %", Radix::kOctal, false, 15, 0, true, 0, 3},
      {"&", Radix::kOctal, false, 0, 0, true, 0, 1},
      {"&H1G", Radix::kHexadecimal, false, 1, 0, true, 0, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("'") + c.text + "'");
    const std::string text = c.text;
    const NumberScan scan = ScanNumber(reinterpret_cast<const uint8_t*>(text.c_str()), text.size());
    EXPECT_EQ(scan.radix, c.radix);
    EXPECT_EQ(scan.negative, c.negative);
    EXPECT_EQ(scan.digits, c.digits);
    if (c.digits != 0) {
      EXPECT_EQ(scan.exponent, c.exponent);
    }
    EXPECT_EQ(scan.integer_form, c.integer_form);
    EXPECT_EQ(scan.suffix, static_cast<uint8_t>(c.suffix));
    EXPECT_EQ(scan.stop_position, c.stop);
  }
}

// Integer detection: the integer form and a value within 32 bits signed.
TEST(NumberScanPartsTest, IntegersFitIn32BitsSigned) {
  const struct {
    const char* text;
    bool is_integer;
    int32_t value;
  } cases[] = {
      {"2147483647", true, 2147483647},   {"-2147483648", true, -2147483647 - 1},
      {"2147483648", false, 0},           {"-2147483649", false, 0},
      {"0", true, 0},                     {"-0", true, 0},
      {"12.", false, 0},                  {"12e0", false, 0},
      {"123456789012345678901", false, 0},
      {"&HFFFFFFFF", false, 0},           {"&H7FFFFFFF", true, 2147483647},
      {"&H-80000000", true, -2147483647 - 1}, {"&H123456789", false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("'") + c.text + "'");
    const std::string text = c.text;
    const NumberScan scan = ScanNumber(reinterpret_cast<const uint8_t*>(text.c_str()), text.size());
    EXPECT_EQ(IsInteger(scan), c.is_integer);
    if (c.is_integer) {
      EXPECT_EQ(IntegerBits(scan), c.value);
    }
  }
}

TEST_P(NumberScanTest, OnlyTheFirst255CharactersAreExamined) {
  std::string text(254, '0');
  text += "12";  // the '1' is character 255, the '2' character 256
  ScanReport r = Scan(GetParam(), text);
  EXPECT_EQ(r.stop_position, 255u);
  EXPECT_EQ(r.value, 1.0);
  // Many dropped integer digits still scale the value.
  std::string big = "1" + std::string(200, '0');
  EXPECT_EQ(Scan(GetParam(), big).value, 1e200);
  std::string small = "." + std::string(199, '0') + "1";
  EXPECT_EQ(Scan(GetParam(), small).value, 1e-200);
}

TEST_P(NumberScanTest, ExponentSaturatesAndClamps) {
  // A huge exponent saturates at 32767 and does not wrap round.
  EXPECT_TRUE(Scan(GetParam(), "1e99999999999999999999").overflow_flag);
  EXPECT_EQ(Scan(GetParam(), "1e-99999999999999999999").value, 0.0);
  // The clamp leaves mantissa digits a chance to bring the value back.
  EXPECT_EQ(Scan(GetParam(), "0." + std::string(30, '0') + "1e330").value, Scan(GetParam(), "1e299").value);
}

INSTANTIATE_TEST_SUITE_P(BothPaths, NumberScanTest,
                         ::testing::ValuesIn(kBothPaths),
                         PathName);

TEST(NumberScanAgreementTest, HardwareAndSoftwareScansAgreeBitForBit) {
  if (!kHasHardwareExtended) GTEST_SKIP() << "no hardware extended format";
  std::mt19937_64 random(20240611);
  int differences = 0;
  for (int i = 0; i < 1000000 && differences < 10; ++i) {
    const std::string text = RandomNumberText(random);
    const ScanReport h = Scan(ArithmeticPath::kHardware, text);
    const ScanReport s = Scan(ArithmeticPath::kSoftware, text);
    const bool same = std::bit_cast<uint64_t>(h.value) == std::bit_cast<uint64_t>(s.value) &&
                      h.overflow_flag == s.overflow_flag && h.stop_position == s.stop_position &&
                      h.is_integer == s.is_integer;
    if (!same) {
      ++differences;
      ADD_FAILURE() << "'" << text << "': " << h.value << " vs " << s.value;
    }
  }
}

TEST(NumberScanModelTest, ScanMatchesThePlainModelOnBothPaths) {
  ForRandomScanTexts(300000, [](const std::string& text, ArithmeticPath path) {
    // The model is of the decimal form; an ampersand first makes a radix form.
    if (!text.empty() && text[0] == '&') return 0;
    const ScanReport model = ModelDecimalScan(path, text);
    const ScanReport scan = Scan(path, text);
    const bool same = std::bit_cast<uint64_t>(model.value) == std::bit_cast<uint64_t>(scan.value) &&
                      model.overflow_flag == scan.overflow_flag &&
                      model.stop_position == scan.stop_position && model.is_integer == scan.is_integer &&
                      (!model.is_integer || model.integer_value == scan.integer_value);
    if (same) return 0;
    ADD_FAILURE() << "'" << text << "' on "
                  << (path == ArithmeticPath::kHardware ? "hardware" : "software") << ": model "
                  << model.value << " stop " << model.stop_position << " integer "
                  << model.is_integer << ", scan " << scan.value << " stop " << scan.stop_position
                  << " integer " << scan.is_integer;
    return 1;
  });
}

}  // namespace
}  // namespace varnhold
