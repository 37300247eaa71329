# What a cross build on a Debian multiarch system needs, for one target triplet: its compilers, its library
# directory (/usr/lib/<triplet>, where the :<arch> packages put their libraries and their CMake and pkg-config
# files; headers are shared in /usr/include), the build machine's programs, and qemu-user as the emulator.
# qemu is given -L /: the target's loader and libc are those of the :<arch> packages under /, the same build
# as the other libraries. (The cross compiler's own copy under /usr/<triplet> is another build of libc, with
# which threads do not start.) Children that a test starts reach qemu through binfmt_misc, which reads
# QEMU_LD_PREFIX instead: scripts/test-arm64 sets it.
macro(family_debian_cross processor triplet qemu)
  set(CMAKE_SYSTEM_NAME Linux)
  set(CMAKE_SYSTEM_PROCESSOR ${processor})
  set(CMAKE_C_COMPILER ${triplet}-gcc)
  set(CMAKE_CXX_COMPILER ${triplet}-g++)
  set(CMAKE_LIBRARY_ARCHITECTURE ${triplet})
  # GCC notes that how some arguments are passed changed in GCC 10: that concerns linking with objects of older
  # compilers, which a build from source has none of.
  set(CMAKE_CXX_FLAGS_INIT -Wno-psabi)
  set(PKG_CONFIG_EXECUTABLE ${triplet}-pkg-config CACHE FILEPATH "pkg-config for the target's libraries")

  # Libraries, headers and packages of the target only; programs (javac, python3, ffmpeg) of the build machine.
  set(CMAKE_FIND_ROOT_PATH /)
  set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
  set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
  set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE BOTH)
  set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

  find_program(FAMILY_QEMU ${qemu} REQUIRED)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${FAMILY_QEMU} -L /)
endmacro()
