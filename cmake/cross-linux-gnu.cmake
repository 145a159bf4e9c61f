# What every cross build for a Debian architecture shares; each
# cmake/<triple>.cmake sets these and includes this file:
#   varnhold_cross_triple      the GNU triple of Debian's cross compiler
#                              (g++-<triple>), whose C library lives under
#                              /usr/<triple>
#   varnhold_cross_processor   CMAKE_SYSTEM_PROCESSOR, as uname -m says it
#   varnhold_cross_multiarch   Debian's multiarch directory of the
#                              architecture (/usr/lib/<multiarch>)
#   varnhold_cross_qemu        the user-mode emulator that runs its programs
#
# The terminfo library comes from Debian's libncurses-dev for the target
# architecture: installed beside this machine's as multiarch
# (/usr/lib/<multiarch>/libtinfo.a), or, where the archive cannot install it
# so, unpacked from the same package into /opt/varnhold-cross/<multiarch>
# (scripts/install-deps does either). Headers and libraries are looked for
# there and in the cross compiler's own tree, never among this machine's
# libraries; programs (the build tools) only on this machine.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR ${varnhold_cross_processor})
set(CMAKE_C_COMPILER ${varnhold_cross_triple}-gcc)
set(CMAKE_CXX_COMPILER ${varnhold_cross_triple}-g++)
set(CMAKE_LIBRARY_ARCHITECTURE ${varnhold_cross_multiarch})
set(CMAKE_FIND_ROOT_PATH /usr/${varnhold_cross_triple} /opt/varnhold-cross/${varnhold_cross_multiarch} /)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# Built with -DVARNHOLD_STATIC=ON the program needs no system root of the
# target under the emulator; ctest runs the target's programs through it.
find_program(VARNHOLD_CROSS_EMULATOR ${varnhold_cross_qemu} PATHS /usr/bin NO_CMAKE_FIND_ROOT_PATH)
if(VARNHOLD_CROSS_EMULATOR)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${VARNHOLD_CROSS_EMULATOR})
endif()
