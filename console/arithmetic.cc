/*
 * Compares and adds Singles with the built-in float operators, checking each sum before it is
 * returned.
 */
#include "console/arithmetic.h"

#include <cmath>

#include "runtime/error.h"

namespace varnhold {

std::partial_ordering Arithmetic::CompareSingles(float a, float b) const {
  return a <=> b;
}

float Arithmetic::AddSingles(float amount, float balance) const {
  float sum = amount + balance;
  // An infinite or NaN operand raises the error too, not just an overflowing sum.
  if (std::isinf(sum) || std::isnan(sum)) RaiseError(error::kOverflow);
  return sum;
}

}  // namespace varnhold
