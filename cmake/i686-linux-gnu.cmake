# Cross build for 32-bit x86 Linux (Debian i386) with Debian's cross
# compiler, g++-i686-linux-gnu. Runs under qemu-i386-static. The 80-bit unit
# is there, so both arithmetic paths run, on a 32-bit ABI; the 128-bit
# integers of the software path are two 64-bit halves.
#
# Single and Double arithmetic in SSE2 registers, as on x86-64: left to the
# 80-bit unit it would keep excess precision between operations, and a
# result could differ from x86-64's. So the program needs SSE2 (a Pentium 4,
# an Athlon 64 or any later x86 processor).
set(varnhold_cross_triple i686-linux-gnu)
set(varnhold_cross_processor i686)
set(varnhold_cross_multiarch i386-linux-gnu)
set(varnhold_cross_qemu qemu-i386-static)
set(CMAKE_C_FLAGS_INIT "-msse2 -mfpmath=sse")
set(CMAKE_CXX_FLAGS_INIT "-msse2 -mfpmath=sse")
include(${CMAKE_CURRENT_LIST_DIR}/cross-linux-gnu.cmake)
