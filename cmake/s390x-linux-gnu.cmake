# Cross build for IBM Z Linux (Debian s390x), big-endian, with Debian's
# cross compiler, g++-s390x-linux-gnu. Runs under qemu-s390x-static. No
# 80-bit format: the software arithmetic.
set(varnhold_cross_triple s390x-linux-gnu)
set(varnhold_cross_processor s390x)
set(varnhold_cross_multiarch s390x-linux-gnu)
set(varnhold_cross_qemu qemu-s390x-static)
include(${CMAKE_CURRENT_LIST_DIR}/cross-linux-gnu.cmake)
