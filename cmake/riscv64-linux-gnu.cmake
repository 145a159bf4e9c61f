# Cross build for 64-bit RISC-V Linux (Debian riscv64) with Debian's cross
# compiler, g++-riscv64-linux-gnu. Runs under qemu-riscv64-static. No
# 80-bit format: the software arithmetic.
set(varnhold_cross_triple riscv64-linux-gnu)
set(varnhold_cross_processor riscv64)
set(varnhold_cross_multiarch riscv64-linux-gnu)
set(varnhold_cross_qemu qemu-riscv64-static)
include(${CMAKE_CURRENT_LIST_DIR}/cross-linux-gnu.cmake)
