#include "runtime/byte_scan.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace varnhold {
namespace {

constexpr ByteSet kOutputActions{9, 13, 0};
constexpr ByteSet kLineStops{0, 31, 253};

TEST(ByteSetTest, HoldsItsRangeAndItsOneMoreByte) {
  for (int c = 0; c < 256; ++c) {
    const auto byte = static_cast<uint8_t>(c);
    EXPECT_EQ(kOutputActions.Has(byte), c == 0 || (c >= 9 && c <= 13)) << c;
    EXPECT_EQ(kLineStops.Has(byte), c < 32 || c == 253) << c;
  }
}

// Every length that each word size meets (and the ones between), a member
// byte at each place and none at all, scanned from each start: the index
// is the first member at or after the start, as a byte at a time finds it.
// The bytes next to a set's edges are the ones a wrong comparison lets
// through.
TEST(FindByteInTest, FindsTheFirstMemberFromTheStartAtEveryPlace) {
  const uint8_t near_edges[] = {0, 1, 8, 9, 13, 14, 31, 32, 127, 128, 252, 253, 254, 255};
  for (const ByteSet set : {kOutputActions, kLineStops}) {
    for (size_t length = 0; length <= 40; ++length) {
      for (uint8_t b : near_edges) {
        for (size_t place = 0; place <= length; ++place) {
          std::vector<uint8_t> bytes(length, 'a');
          if (place < length) bytes[place] = b;
          for (size_t from = 0; from <= length; ++from) {
            size_t expected = from;
            while (expected < length && !set.Has(bytes[expected])) ++expected;
            ASSERT_EQ(FindByteIn(bytes, from, set), expected)
                << "byte " << int{b} << " at " << place << " of " << length << " from " << from;
          }
        }
      }
    }
  }
}

TEST(CopyBytesTest, CopiesExactlyTheBytesAskedFor) {
  std::string source;
  for (int i = 0; i < 80; ++i) source.push_back(static_cast<char>('A' + i % 50));
  for (size_t n = 0; n <= source.size(); ++n) {
    std::string out(source.size() + 8, '.');
    CopyBytes(reinterpret_cast<uint8_t*>(out.data()), reinterpret_cast<const uint8_t*>(source.data()), n);
    EXPECT_EQ(out, source.substr(0, n) + std::string(source.size() + 8 - n, '.')) << n;
  }
}

}  // namespace
}  // namespace varnhold
