# Cross build for 32-bit ARM Linux (armhf: long and pointers of 32 bits, as on armeabi-v7a phones) with
# Debian's cross compiler (g++-arm-linux-gnueabihf) and the :armhf libraries (scripts/setup --armhf).
include(${CMAKE_CURRENT_LIST_DIR}/debian-multiarch.cmake)
family_debian_cross(arm arm-linux-gnueabihf qemu-arm-static)
