#include "numbers/decimal_digits.h"
#include "numbers/numbers_probe.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cmath>
#include <random>
#include <string>

namespace varnhold {
namespace {

std::string Show(const DecimalDigits& d) {
  return std::string(1, d.sign) + std::string(d.digits, d.count) + "e" + std::to_string(d.exponent);
}

class DecimalDigitsTest : public ::testing::TestWithParam<ArithmeticPath> {
 protected:
  Arithmetic arithmetic_{GetParam()};
};

TEST_P(DecimalDigitsTest, SinglesGiveTheDigitsOfTheStoredValue) {
  const struct {
    float value;
    const char* digits;
  } cases[] = {
      {67.09f, " 6708999633789062e-14"},   // 67.089996337890625, the half stays
      {-786.09f, "-7860900268554687e-13"},  // -786.09002685546875
      {1234567.89f, " 1234567875e-3"},
      {123456789.0f, " 123456792e0"},
      {1e13f, " 9999999827968e0"},
      {1e15f, " 999999986991104e0"},
      {-1e15f, "-999999986991104e0"},
      {0.005f, " 4999999888241291e-18"},
      {0.125f, " 125e-3"},
      {-0.004f, "-4000000189989805e-18"},
      {0.1f, " 1000000014901161e-16"},
      {0.5f, " 5e-1"},
      {1.0f, " 1e0"},
      {999999.0f, " 999999e0"},
      {9999.995f, " 99999951171875e-10"},
      {0.0f, " 0e0"},
      {-0.0f, " 0e0"},
      {0x1p-149f, " 1401298464324817e-60"},
      // 5.9604644775390625e-8: the seventeenth digit is an exact half.
      {0x1p-24f, " 5960464477539062e-23"},
      {-0x1p-24f, "-5960464477539062e-23"},
      {FLT_MAX, " 3402823466385289e23"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Show(SingleDecimalDigits(arithmetic_, c.value)), c.digits) << c.value;
  }
}

TEST_P(DecimalDigitsTest, DoublesAndTheirExtremes) {
  EXPECT_EQ(Show(DoubleDecimalDigits(arithmetic_, 0.1)), " 1e-1");
  EXPECT_EQ(Show(DoubleDecimalDigits(arithmetic_, 0x1p-24)), " 5960464477539062e-23");  // the half stays
  EXPECT_EQ(Show(DoubleDecimalDigits(arithmetic_, 1e23)), " 9999999999999999e7");  // 99999999999999991611392
  EXPECT_EQ(Show(DoubleDecimalDigits(arithmetic_, 0.9999999999999999)), " 9999999999999999e-16");
  EXPECT_EQ(Show(DoubleDecimalDigits(arithmetic_, 0.99999999999999999)), " 1e0");
  EXPECT_EQ(Show(DoubleDecimalDigits(arithmetic_, DBL_MAX)), " 1797693134862316e293");
  EXPECT_EQ(Show(DoubleDecimalDigits(arithmetic_, 4.9406564584124654e-324)), " 4940656458412465e-339");
  EXPECT_EQ(Show(DoubleDecimalDigits(arithmetic_, -2.2250738585072014e-308)), "-2225073858507201e-323");
  EXPECT_EQ(Show(DoubleDecimalDigits(arithmetic_, HUGE_VAL)), " 1#INFe0");
  EXPECT_EQ(Show(DoubleDecimalDigits(arithmetic_, -HUGE_VAL)), "-1#INFe0");
}

TEST(DecimalDigitsIntegerTest, IntegersGiveTheirOwnDigits) {
  EXPECT_EQ(Show(IntegerDecimalDigits(0)), " 0e0");
  EXPECT_EQ(Show(IntegerDecimalDigits(-12345)), "-12345e0");
  EXPECT_EQ(Show(IntegerDecimalDigits(32767)), " 32767e0");
  EXPECT_EQ(Show(IntegerDecimalDigits(-2147483647 - 1)), "-2147483648e0");
  EXPECT_EQ(Show(IntegerDecimalDigits(1000)), " 1000e0");  // integers keep their zeros
}

// Against the exact decimal expansion of random Singles (every Single has a
// finite one): the digits are the exact value rounded at the sixteenth
// digit, except that a rest within a hair of one half may go either way.
// A power of ten scaled down by its own reciprocal can round to just below
// 0.1; the digits must still be 1 at the right exponent (100 printed as 10
// was the fault).
TEST_P(DecimalDigitsTest, PowersOfTenKeepTheirExponent) {
  double power = 1;
  for (int exponent = 0; exponent <= 22; ++exponent, power *= 10) {
    const std::string expected = " 1e" + std::to_string(exponent);
    EXPECT_EQ(Show(DoubleDecimalDigits(arithmetic_, power)), expected);
    EXPECT_EQ(Show(DoubleDecimalDigits(arithmetic_, 3 * power)),
              " 3e" + std::to_string(exponent));
    if (exponent <= 10) {
      EXPECT_EQ(Show(SingleDecimalDigits(arithmetic_, static_cast<float>(power))),
                expected);
    }
  }
}

TEST_P(DecimalDigitsTest, SinglesAgreeWithTheirExactExpansion) {
  std::mt19937 random(3);
  for (int i = 0; i < 20000; ++i) {
    const float value = std::bit_cast<float>(static_cast<uint32_t>(random()) & 0xFF7FFFFFu);
    if (!std::isfinite(value) || value == 0) continue;
    char exact[200];
    std::snprintf(exact, sizeof exact, "%.120e", std::fabs(static_cast<double>(value)));
    // exact: d.ddd...e+XX; the first 16 digits, the rest as a fraction.
    std::string digits;
    for (const char* p = exact; *p != 'e'; ++p) {
      if (*p != '.') digits += *p;
    }
    const int power = std::atoi(std::strchr(exact, 'e') + 1) + 1;
    const std::string rest = digits.substr(16);
    std::string down = digits.substr(0, 16);
    // The rest compared with one half: "5000..." exactly, or near it.
    const double rest_value = std::strtod(("0." + rest.substr(0, 30)).c_str(), nullptr);
    const DecimalDigits d = SingleDecimalDigits(arithmetic_, value);
    std::string got(d.digits, d.count);
    got.resize(16, '0');
    const long long got_exponent = d.exponent - (16 - d.count);
    // Round down and round up candidates, as 16 digits and exponent.
    std::string up = down;
    int up_power = power;
    int k = 15;
    while (k >= 0 && up[k] == '9') up[k--] = '0';
    if (k < 0) {
      up = "1000000000000000";
      ++up_power;
    } else {
      ++up[k];
    }
    const bool is_down = got == down && got_exponent == power - 16;
    const bool is_up = got == up && got_exponent == up_power - 16;
    if (std::fabs(rest_value - 0.5) < 1e-3) {
      EXPECT_TRUE(is_down || is_up) << value;
    } else if (rest_value > 0.5) {
      EXPECT_TRUE(is_up) << value << " " << Show(d);
    } else {
      EXPECT_TRUE(is_down) << value << " " << Show(d);
    }
  }
}

// The cents of a Single from its bits: rounded half away from zero, exact
// halves included, the sign kept through a rounding to zero, nothing from
// 2^23 on. (templates/templates_test.cc compares them, laid out, with the
// sixteen digits' rounding on every half-cent.)
TEST(DecimalDigitsInCentsTest, CentsFromTheBits) {
  const struct {
    float value;
    const char* cents;  // sign and hundredths; nullptr: no cents from the bits
  } cases[] = {
      {67.09f, " 6709"},       // 67.089996337890625
      {-786.09f, "-78609"},    // -786.09002685546875
      {0.125f, " 13"},         // an exact half: up
      {-0.125f, "-13"},        // and away from zero
      {0.005f, " 0"},          // 0.004999999888..., below the half
      {0.015f, " 1"},          // 0.014999999664..., just below the half
      {-0.004f, "-0"},         // rounds to zero, keeps its sign
      {-0.0f, " 0"},
      {0.0f, " 0"},
      {1e-45f, " 0"},          // the smallest subnormal
      {-1e-45f, "-0"},
      {1000.0f, " 100000"},
      {9999.995f, " 1000000"},  // 9999.9951171875: a new digit
      {1234567.875f, " 123456788"},
      {8388607.5f, " 838860750"},  // the largest below 2^23 with a fraction
      {8388608.0f, nullptr},
      {-16777216.0f, nullptr},
      {INFINITY, nullptr},
      {NAN, nullptr},
  };
  for (const auto& c : cases) {
    const std::optional<Cents> cents = SingleInCents(c.value);
    if (c.cents == nullptr) {
      EXPECT_FALSE(cents.has_value()) << c.value;
    } else {
      ASSERT_TRUE(cents.has_value()) << c.value;
      EXPECT_EQ((cents->negative ? "-" : " ") + std::to_string(cents->hundredths), c.cents)
          << c.value;
    }
  }
}

TEST(DecimalDigitsAgreementTest, BothPathsGiveTheSameDigits) {
  const Arithmetic hardware(ArithmeticPath::kHardware);
  const Arithmetic software(ArithmeticPath::kSoftware);
  std::mt19937_64 random(11);
  for (int i = 0; i < 100000; ++i) {
    const double d = std::bit_cast<double>(random());
    const float f = std::bit_cast<float>(static_cast<uint32_t>(random()));
    if (!std::isnan(d)) {
      ASSERT_EQ(Show(DoubleDecimalDigits(hardware, d)), Show(DoubleDecimalDigits(software, d))) << d;
    }
    if (!std::isnan(f)) {
      ASSERT_EQ(Show(SingleDecimalDigits(hardware, f)), Show(SingleDecimalDigits(software, f))) << f;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(BothPaths, DecimalDigitsTest,
                         ::testing::ValuesIn(kBothPaths),
                         PathName);

}  // namespace
}  // namespace varnhold
