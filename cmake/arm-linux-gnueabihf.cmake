# Cross build for 32-bit Arm Linux with the hardware floating-point ABI
# (Debian armhf) with Debian's cross compiler, g++-arm-linux-gnueabihf.
# Runs under qemu-arm-static. No 80-bit format and no 128-bit integers: the
# software arithmetic, its wide products on two 64-bit halves.
set(varnhold_cross_triple arm-linux-gnueabihf)
set(varnhold_cross_processor armv7l)
set(varnhold_cross_multiarch arm-linux-gnueabihf)
set(varnhold_cross_qemu qemu-arm-static)
include(${CMAKE_CURRENT_LIST_DIR}/cross-linux-gnu.cmake)
