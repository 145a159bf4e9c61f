#include "numbers/powers_of_ten.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace varnhold {
namespace {

// Just enough of an unsigned big integer to check the table exactly.
class BigInteger {
 public:
  explicit BigInteger(uint64_t value) {
    while (value != 0) {
      words_.push_back(static_cast<uint32_t>(value));
      value >>= 32;
    }
  }
  BigInteger& TimesPowerOfTen(int n) {
    for (int i = 0; i < n; ++i) MultiplySmall(10);
    return *this;
  }
  void MultiplySmall(uint32_t factor) {
    uint64_t carry = 0;
    for (uint32_t& word : words_) {
      const uint64_t product = uint64_t{word} * factor + carry;
      word = static_cast<uint32_t>(product);
      carry = product >> 32;
    }
    if (carry != 0) words_.push_back(static_cast<uint32_t>(carry));
  }
  BigInteger& Add(const BigInteger& other) {
    if (words_.size() < other.words_.size()) words_.resize(other.words_.size(), 0);
    uint64_t carry = 0;
    for (size_t i = 0; i < words_.size(); ++i) {
      const uint64_t sum = uint64_t{words_[i]} + (i < other.words_.size() ? other.words_[i] : 0) + carry;
      words_[i] = static_cast<uint32_t>(sum);
      carry = sum >> 32;
    }
    if (carry != 0) words_.push_back(static_cast<uint32_t>(carry));
    return *this;
  }
  BigInteger& ShiftLeft(int bits) {
    const int words = bits / 32;
    const int rest = bits % 32;
    words_.insert(words_.begin(), words, 0);
    if (rest != 0) {
      uint32_t carry = 0;
      for (uint32_t& word : words_) {
        const uint32_t next = word >> (32 - rest);
        word = (word << rest) | carry;
        carry = next;
      }
      if (carry != 0) words_.push_back(carry);
    }
    return *this;
  }
  friend std::strong_ordering operator<=>(const BigInteger& a, const BigInteger& b) {
    if (a.words_.size() != b.words_.size()) return a.words_.size() <=> b.words_.size();
    for (size_t i = a.words_.size(); i-- > 0;) {
      if (a.words_[i] != b.words_[i]) return a.words_[i] <=> b.words_[i];
    }
    return std::strong_ordering::equal;
  }

 private:
  std::vector<uint32_t> words_;
};

// An entry S x 2^k is 10^n correctly rounded when
//   (2S - 1) x 2^k < 2 x 10^n < (2S + 1) x 2^k
// (ties cannot occur: 10^n is never halfway between two such values here).
// Both sides are brought to integers by the powers of 2 and 10 they lack.
TEST(PowersOfTenTest, TheTableHasEveryPowerTheScanUses) {
  std::set<int> powers;
  for (const PowerOfTenEntry& entry : PowerOfTenTable()) powers.insert(entry.power);
  std::set<int> expected;
  for (int n = 1; n <= 7; ++n) expected.insert(n);
  for (int n = 8; n <= 56; n += 8) expected.insert(n);
  for (int n = 64; n <= 256; n += 64) expected.insert(n);
  for (int n : std::set<int>(expected)) expected.insert(-n);
  expected.insert(-320);
  EXPECT_EQ(powers, expected);
}

// Scaling by a power in the table is one multiplication by its entry; other
// powers take one entry per octal digit, lowest first.
TEST(PowersOfTenTest, MultiplyByPowerOfTenUsesTheEntries) {
  for (ArithmeticPath path : {ArithmeticPath::kHardware, ArithmeticPath::kSoftware}) {
    const Extended one = ExtendedFromUint64(path, 1);
    for (const PowerOfTenEntry& entry : PowerOfTenTable()) {
      EXPECT_EQ(MultiplyByPowerOfTen(path, one, entry.power), entry.Value()) << entry.power;
    }
    // -346 = -(2 + 3 x 8 + 5 x 64): 10^-2, then 10^-24, then 10^-320.
    Extended expected = ExtendedMultiply(path, one, PowerOfTen(-2));
    expected = ExtendedMultiply(path, expected, PowerOfTen(-24));
    expected = ExtendedMultiply(path, expected, PowerOfTen(-320));
    EXPECT_EQ(MultiplyByPowerOfTen(path, one, -346), expected);
    // 323 = 3 + 0 x 8 + 5 x 64: beyond the table, 10^256 then 10^64.
    expected = ExtendedMultiply(path, one, PowerOfTen(3));
    expected = ExtendedMultiply(path, expected, PowerOfTen(256));
    expected = ExtendedMultiply(path, expected, PowerOfTen(64));
    EXPECT_EQ(MultiplyByPowerOfTen(path, one, 323), expected);
    EXPECT_EQ(MultiplyByPowerOfTen(path, one, 0), one);
  }
}

// The factors, made at compile time, are each entry as the path's own Load
// makes it at run time, bit for bit: 1 for a zero digit, the entry of
// 10^(+-digit x 8^place), and a NaN where the table has none.
template <class Ops>
void ExpectFactorsAsLoaded() {
  constexpr Extended kNaN{0xC000000000000000u, 0xFFFF};
  const auto& factors = powers_of_ten_internal::Factors<Ops>();
  for (int sign = 0; sign < 2; ++sign) {
    for (int place = 0; place < 3; ++place) {
      for (int digit = 0; digit < 8; ++digit) {
        int power = digit;
        for (int i = 0; i < place; ++i) power *= 8;
        if (sign != 0) power = -power;
        typename Ops::Value expected = Ops::FromUint64(1);
        if (digit != 0) {
          expected = Ops::Load(kNaN);
          for (const PowerOfTenEntry& entry : PowerOfTenTable()) {
            if (entry.power == power) expected = Ops::Load(entry.Value());
          }
        }
        EXPECT_EQ(Ops::Store(factors.factor[sign][place][digit]), Ops::Store(expected))
            << "sign " << sign << ", place " << place << ", digit " << digit;
      }
    }
  }
}

TEST(PowersOfTenTest, EveryFactorIsItsEntryAsThePathLoadsIt) {
  ExpectFactorsAsLoaded<software_extended::Ops>();
  ExpectFactorsAsLoaded<software_extended::NormalOps>();
  ExpectFactorsAsLoaded<hardware_extended::Ops>();
}

TEST(PowersOfTenTest, EveryEntryIsThePowerCorrectlyRounded) {
  for (const PowerOfTenEntry& entry : PowerOfTenTable()) {
    SCOPED_TRACE(entry.power);
    ASSERT_NE(entry.significand >> 63, 0u) << "not normalised";
    ASSERT_EQ(entry.sign_exponent & 0x8000, 0);
    const int k = int{entry.sign_exponent} - kExtendedBias - 63;
    const int n = entry.power < 0 ? -entry.power : entry.power;
    const uint64_t s = entry.significand;
    BigInteger low = BigInteger(s).Add(BigInteger(s - 1));            // 2S - 1
    BigInteger high = BigInteger(s).Add(BigInteger(s)).Add(BigInteger(1));  // 2S + 1
    BigInteger middle(2);
    if (entry.power > 0) {
      // 10^n against S x 2^k.
      middle.TimesPowerOfTen(n);
      if (k >= 0) {
        low.ShiftLeft(k);
        high.ShiftLeft(k);
      } else {
        middle.ShiftLeft(-k);
      }
    } else {
      // 10^-n against S x 2^k, k < 0: everything times 10^n x 2^-k.
      ASSERT_LT(k, 0);
      middle = BigInteger(1).ShiftLeft(1 - k);
      low.TimesPowerOfTen(n);
      high.TimesPowerOfTen(n);
    }
    EXPECT_TRUE(low < middle && middle < high);
  }
}

}  // namespace
}  // namespace varnhold
