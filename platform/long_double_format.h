// Whether this build has the 80-bit extended format in hardware, as
// `long double` computed by the numeric unit of x86 (x86-64 and 32-bit x86
// alike): a 64-bit significand and a 15-bit exponent. The one place that asks the compiler; everything
// else tests this constant, with `if constexpr` where a branch exists only
// for the hardware.
#ifndef VARNHOLD_PLATFORM_LONG_DOUBLE_FORMAT_H_
#define VARNHOLD_PLATFORM_LONG_DOUBLE_FORMAT_H_

#include <cfloat>

namespace varnhold {

#if (defined(__x86_64__) || defined(__i386__)) && LDBL_MANT_DIG == 64 && LDBL_MAX_EXP == 16384
inline constexpr bool kHasHardwareExtended = true;
#else
inline constexpr bool kHasHardwareExtended = false;
#endif

}  // namespace varnhold

#endif  // VARNHOLD_PLATFORM_LONG_DOUBLE_FORMAT_H_
