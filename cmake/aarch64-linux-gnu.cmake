# Cross build for 64-bit Arm Linux (Debian arm64) with Debian's cross
# compiler, g++-aarch64-linux-gnu. Runs under qemu-aarch64-static.
# long double there is the 128-bit format: the software arithmetic does all
# the work.
set(varnhold_cross_triple aarch64-linux-gnu)
set(varnhold_cross_processor aarch64)
set(varnhold_cross_multiarch aarch64-linux-gnu)
set(varnhold_cross_qemu qemu-aarch64-static)
include(${CMAKE_CURRENT_LIST_DIR}/cross-linux-gnu.cmake)
