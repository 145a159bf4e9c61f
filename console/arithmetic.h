// Arithmetic: the ledger's operations on Singles, on the path chosen at
// start-up (the hardware extended format, or the software one when NO87 is
// set or the machine lacks the hardware format). Both paths give the same
// results bit for bit.
#ifndef VARNHOLD_CONSOLE_ARITHMETIC_H_
#define VARNHOLD_CONSOLE_ARITHMETIC_H_

#include <compare>

namespace varnhold {

struct Extended;

enum class ArithmeticPath { kHardware, kSoftware };

class Arithmetic {
 public:
  explicit Arithmetic(ArithmeticPath path) : path_(path) {}

  ArithmeticPath Path() const { return path_; }

  // Three-way, exact: both widened to the extended format; +0 equals -0.
  std::partial_ordering CompareSingles(float a, float b) const;

  // amount + balance in the extended format, rounded once to a Single.
  // Raises error 6 "Overflow" when the sum rounds beyond the Single range.
  float AddSingles(float amount, float balance) const;

  // The store of an extended value into a Single: rounded to nearest, ties
  // to even, subnormal or zero when that small. Raises error 6 "Overflow"
  // when the value rounds beyond the Single range (or is not a number).
  float StoreSingle(const Extended& value) const;

 private:
  ArithmeticPath path_;
};

}  // namespace varnhold

#endif  // VARNHOLD_CONSOLE_ARITHMETIC_H_
