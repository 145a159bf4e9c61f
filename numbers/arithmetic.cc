/*
 * Carries the software path of the inline comparison and addition: operands are widened first, and
 * a sum is narrowed to a Single only once, in StoreSingle, where overflow is caught.
 */
#include "numbers/arithmetic.h"

#include <cmath>

#include "numbers/extended.h"
#include "runtime/error.h"

namespace varnhold {

std::partial_ordering Arithmetic::CompareSinglesInSoftware(float a, float b) const {
  return ExtendedCompare(path_, ExtendedFromSingle(path_, a), ExtendedFromSingle(path_, b));
}

float Arithmetic::AddSinglesInSoftware(float amount, float balance) const {
  const Extended sum =
      ExtendedAdd(path_, ExtendedFromSingle(path_, amount), ExtendedFromSingle(path_, balance));
  return StoreSingle(sum);
}

float Arithmetic::StoreSingle(const Extended& value) const {
  // The finiteness test has to follow the narrowing: FLT_MAX + FLT_MAX still fits the extended
  // format.
  const float stored = ExtendedToSingle(path_, value);
  // An overflowing store, or an invalid operation before it.
  if (!std::isfinite(stored)) RaiseOverflow();
  return stored;
}

void Arithmetic::RaiseOverflow() { RaiseError(error::kOverflow); }

}  // namespace varnhold
