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

  ScanReport hex = Scan(GetParam(), "FFFFFFFF", Radix::kHexadecimal);
  EXPECT_FALSE(hex.is_integer);
  EXPECT_EQ(hex.value, -1.0);
  EXPECT_TRUE(Scan(GetParam(), "-80000000", Radix::kHexadecimal).is_integer);
  EXPECT_FALSE(Scan(GetParam(), "80000000", Radix::kHexadecimal).is_integer);
  ScanReport octal = Scan(GetParam(), "0000000000000000000000017", Radix::kOctal);
  EXPECT_EQ(octal.value, 15.0);  // leading zeros do not overflow
  EXPECT_FALSE(octal.pattern_overflow);
  ScanReport over = Scan(GetParam(), "1234567890", Radix::kHexadecimal);
  EXPECT_TRUE(over.pattern_overflow);
  EXPECT_EQ(over.stop_position, 9u);  // after the digit that overflows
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
  const Arithmetic hardware(ArithmeticPath::kHardware);
  const Arithmetic software(ArithmeticPath::kSoftware);
  int differences = 0;
  for (int i = 0; i < 1000000 && differences < 10; ++i) {
    const std::string text = RandomNumberText(random);
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const ScanReport h = ScanNumber(hardware, bytes, text.size(), Radix::kDecimal);
    const ScanReport s = ScanNumber(software, bytes, text.size(), Radix::kDecimal);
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
