#include "numbers/decimal_scaling.h"

namespace varnhold::decimal_scaling_internal {

// Every value of the chain is a positive normal number far from the limits
// of the extended format (see ScaleToDouble), which NormalOps relies on.
double ScaleToDoubleInSoftware(uint64_t mantissa, int32_t decimal_exponent) {
  return ScaleToDouble<software_extended::NormalOps>(mantissa, decimal_exponent);
}

}  // namespace varnhold::decimal_scaling_internal
