// Checks the short way of converting a reply to a Single against the
// general one (the scan, its extended scaling and the Double stored as a
// Single) on both arithmetic paths: every reply m, m/10, m/100, m/1000 and
// m/10000 with |m| < 10^9 (the negative ones at every `stride`-th m), the
// last 10^8 values of each with 10 integer digits, and eight million random
// replies of the whole short form (leading zeros, '+', up to 10 + 4
// digits). Too slow for the test run (about 8 billion replies); run it
// after a change to either way:
//
//   build/reply_check [stride]        (default 7)
//
// Prints the number of replies compared and exits 1 at the first difference.
#include <atomic>
#include <bit>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

#include "numbers/arithmetic.h"
#include "numbers/extended.h"
#include "numbers/number_scan.h"
#include "numbers/short_decimal.h"

namespace varnhold {
namespace {

std::atomic<bool> g_failed{false};
std::atomic<uint64_t> g_compared{0};

// The Single the general way stores for the reply.
float GeneralSingle(ArithmeticPath path, const uint8_t* text, size_t length) {
  const ScanReport report = ScanDecimal(path, text, length);
  return ExtendedDoubleToSingle(path, report.value);
}

// Compares the reply text[0..length) (a zero byte after it, sixteen bytes
// readable) both ways on both paths; false (after a report) on a difference
// or when the short way refuses it.
bool Same(const uint8_t* text, size_t length) {
  float short_single;
  if (!ShortDecimalToSingle(text, text + length, short_single)) {
    std::printf("refused by the short way: '%.*s'\n", static_cast<int>(length), text);
    g_failed = true;
    return false;
  }
  for (ArithmeticPath path : {ArithmeticPath::kHardware, ArithmeticPath::kSoftware}) {
    const float general = GeneralSingle(path, text, length);
    if (std::bit_cast<uint32_t>(general) != std::bit_cast<uint32_t>(short_single)) {
      std::printf("differs at '%.*s' (%s path): %08X against %08X\n", static_cast<int>(length),
                  text, path == ArithmeticPath::kHardware ? "hardware" : "software",
                  std::bit_cast<uint32_t>(short_single), std::bit_cast<uint32_t>(general));
      g_failed = true;
      return false;
    }
  }
  return true;
}

// The reply of m / 10^decimals as typed: an optional '-', the integer part
// without leading zeros ("0" when it is 0), the point and the decimals.
size_t Format(uint64_t m, int decimals, bool negative, uint8_t (&text)[32]) {
  char digits[24];
  int n = 0;
  do {
    digits[n++] = static_cast<char>('0' + m % 10);
    m /= 10;
  } while (m != 0);
  while (n <= decimals) digits[n++] = '0';
  size_t length = 0;
  if (negative) text[length++] = '-';
  for (int i = n - 1; i >= 0; --i) {
    if (i == decimals - 1) text[length++] = '.';
    text[length++] = static_cast<uint8_t>(digits[i]);
  }
  std::memset(text + length, 0, sizeof text - length);
  return length;
}

// Every m in [first, last) as m / 10^decimals, counting in the text itself
// rather than formatting each; the negative ones at every stride-th m.
void CheckRange(uint64_t first, uint64_t last, int decimals, uint64_t stride) {
  uint8_t text[32];
  size_t length = Format(first, decimals, false, text);
  uint8_t negative[32];
  uint64_t compared = 0;
  for (uint64_t m = first; m < last; ++m) {
    if (!Same(text, length)) return;
    ++compared;
    if (m % stride == 0) {
      negative[0] = '-';
      std::memcpy(negative + 1, text, sizeof text - 1);
      if (!Same(negative, length + 1)) return;
      ++compared;
    }
    // The next m: carry from the last digit, over the point.
    size_t i = length;
    for (;;) {
      --i;
      if (text[i] == '.') continue;
      if (text[i] != '9') {
        ++text[i];
        break;
      }
      text[i] = '0';
      if (i == 0) {
        // One more integer digit: "9.99" -> "10.00".
        std::memmove(text + 1, text, length);
        text[0] = '1';
        ++length;
        break;
      }
    }
    if ((m & 0xFFFFF) == 0 && g_failed) return;
  }
  g_compared += compared;
}

// Random replies of the whole short form.
void CheckRandom(uint64_t seed, uint64_t count) {
  std::mt19937_64 random(seed);
  uint8_t text[32];
  for (uint64_t n = 0; n < count; ++n) {
    size_t length = 0;
    const unsigned sign = random() % 3;
    if (sign == 1) text[length++] = '-';
    if (sign == 2) text[length++] = '+';
    const size_t integer_digits = random() % (short_decimal_internal::kMaxIntegerDigits + 1);
    const bool point = integer_digits == 0 || random() % 4 != 0;
    size_t fraction_digits = point ? random() % (short_decimal_internal::kMaxFractionDigits + 1) : 0;
    if (integer_digits + fraction_digits == 0) fraction_digits = 1;
    // Leading zeros now and then, digits of all kinds otherwise.
    const bool leading_zeros = random() % 8 == 0;
    for (size_t i = 0; i < integer_digits; ++i) {
      text[length++] = static_cast<uint8_t>(
          '0' + (leading_zeros && i < integer_digits / 2 ? 0 : random() % 10));
    }
    if (point) {
      text[length++] = '.';
      for (size_t i = 0; i < fraction_digits; ++i) {
        text[length++] = static_cast<uint8_t>('0' + random() % 10);
      }
    }
    std::memset(text + length, 0, sizeof text - length);
    if (!Same(text, length)) return;
    if ((n & 0xFFFF) == 0 && g_failed) return;
  }
  g_compared += count;
}

}  // namespace
}  // namespace varnhold

int main(int argc, char** argv) {
  using namespace varnhold;
  const uint64_t stride = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 7;
  if (stride == 0) {
    std::fprintf(stderr, "usage: reply_check [stride]\n");
    return 2;
  }
  // Pieces of work, shared out to the threads in turn.
  struct Piece {
    uint64_t first, last;
    int decimals;  // -1: random replies, `first` the seed, `last` the count
  };
  std::vector<Piece> pieces;
  constexpr uint64_t kSlice = 50'000'000;
  for (uint64_t m = 0; m < 1'000'000'000; m += kSlice) pieces.push_back({m, m + kSlice, 2});
  for (int decimals : {0, 1, 3, 4}) {
    for (uint64_t m = 0; m < 1'000'000'000; m += kSlice) {
      pieces.push_back({m, m + kSlice, decimals});
    }
  }
  // The top of the form, where the margin of the argument is smallest: the
  // last 10^8 values of 10 integer digits with 1 to 4 decimals.
  uint64_t top = 10'000'000'000;
  for (int decimals = 1; decimals <= 4; ++decimals) {
    top *= 10;
    for (uint64_t m = top - 100'000'000; m < top; m += kSlice) {
      pieces.push_back({m, m + kSlice, decimals});
    }
  }
  for (uint64_t seed = 1; seed <= 8; ++seed) pieces.push_back({seed, 1'000'000, -1});

  std::atomic<size_t> next{0};
  const unsigned threads = std::max(1u, std::thread::hardware_concurrency());
  std::vector<std::thread> workers;
  for (unsigned t = 0; t < threads; ++t) {
    workers.emplace_back([&] {
      for (size_t i; (i = next++) < pieces.size() && !g_failed;) {
        const Piece& piece = pieces[i];
        if (piece.decimals < 0) {
          CheckRandom(piece.first, piece.last);
        } else {
          CheckRange(piece.first, piece.last, piece.decimals, stride);
        }
      }
    });
  }
  for (std::thread& worker : workers) worker.join();
  std::printf("%" PRIu64 " replies compared on both paths%s\n", g_compared.load(),
              g_failed ? ": DIFFERENCES" : ", all the same");
  return g_failed ? 1 : 0;
}
