#include "numbers/decimal_scaling.h"

namespace varnhold {

double ScaleToDoubleInSoftware(uint64_t mantissa, int32_t decimal_exponent) {
  return ScaleToDouble<software_extended::Ops>(mantissa, decimal_exponent);
}

}  // namespace varnhold
