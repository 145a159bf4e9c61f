// Arithmetic: the ledger's operations on Singles, on the path chosen at
// start-up (the hardware extended format, or the software one when NO87 is
// set or the machine lacks the hardware format). Both paths give the same
// results bit for bit.
#ifndef VARNHOLD_NUMBERS_ARITHMETIC_H_
#define VARNHOLD_NUMBERS_ARITHMETIC_H_

#include <cmath>
#include <compare>

#include "platform/long_double_format.h"

namespace varnhold {

struct Extended;

enum class ArithmeticPath { kHardware, kSoftware };

class Arithmetic {
 public:
  explicit Arithmetic(ArithmeticPath path) : path_(path) {}

  ArithmeticPath Path() const { return path_; }

  // Three-way, exact: both widened to the extended format; +0 equals -0.
  // Inline: the ordering of a cycle makes thousands of these.
  std::partial_ordering CompareSingles(float a, float b) const {
    if constexpr (kHasHardwareExtended) {
      if (path_ == ArithmeticPath::kHardware) {
        return static_cast<long double>(a) <=> static_cast<long double>(b);
      }
    }
    return CompareSinglesInSoftware(a, b);
  }

  // Calls `body` with this path's CompareSingles(a, b) < 0 as a function
  // object whose type fixes the path, so that a loop inside `body` does not
  // test the path at every step and can turn each answer into a selection
  // instead of a branch (the ordering passes).
  template <typename Body>
  auto WithSingleIsLess(Body&& body) const {
    if constexpr (kHasHardwareExtended) {
      if (path_ == ArithmeticPath::kHardware) {
        return body([](float a, float b) {
          return static_cast<long double>(a) < static_cast<long double>(b);
        });
      }
    }
    return body([this](float a, float b) { return CompareSinglesInSoftware(a, b) < 0; });
  }

  // amount + balance in the extended format, rounded once to a Single.
  // Raises error 6 "Overflow" when the sum rounds beyond the Single range.
  // Inline: the posting makes one per amount, and on the hardware path it is
  // two widening loads, one add and one rounding store.
  float AddSingles(float amount, float balance) const {
    if constexpr (kHasHardwareExtended) {
      if (path_ == ArithmeticPath::kHardware) {
        const float sum = static_cast<float>(static_cast<long double>(amount) +
                                             static_cast<long double>(balance));
        if (!std::isfinite(sum)) [[unlikely]] RaiseOverflow();
        return sum;
      }
    }
    return AddSinglesInSoftware(amount, balance);
  }

  // The store of an extended value into a Single: rounded to nearest, ties
  // to even, subnormal or zero when that small. Raises error 6 "Overflow"
  // when the value rounds beyond the Single range (or is not a number).
  float StoreSingle(const Extended& value) const;

 private:
  std::partial_ordering CompareSinglesInSoftware(float a, float b) const;
  float AddSinglesInSoftware(float amount, float balance) const;
  [[noreturn]] static void RaiseOverflow();

  ArithmeticPath path_;
};

}  // namespace varnhold

#endif  // VARNHOLD_NUMBERS_ARITHMETIC_H_
