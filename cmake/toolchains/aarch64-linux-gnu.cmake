# Cross build for 64-bit ARM Linux (aarch64) with Debian's cross compiler (g++-aarch64-linux-gnu) and the
# :arm64 libraries of a multiarch system (scripts/setup --arm64 installs both). Programs built here run under
# qemu-user: CMake starts tests (and the test lists that gtest_discover_tests reads) through the emulator.
include(${CMAKE_CURRENT_LIST_DIR}/debian-multiarch.cmake)
family_debian_cross(aarch64 aarch64-linux-gnu qemu-aarch64-static)
