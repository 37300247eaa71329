# FAMILY_BUILD_FUZZ=ON: libFuzzer targets under fuzz/. Needs clang (CC=clang CXX=clang++) and the address
# sanitizer build (FAMILY_SANITIZE=address); every target of ours gets the fuzzer's coverage instrumentation.
option(FAMILY_BUILD_FUZZ "Build the libFuzzer targets under fuzz/ (clang, with FAMILY_SANITIZE=address)" OFF)
if(FAMILY_BUILD_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "FAMILY_BUILD_FUZZ needs clang (configure with CC=clang CXX=clang++)")
  endif()
  if(NOT FAMILY_SANITIZE STREQUAL "address")
    message(FATAL_ERROR "FAMILY_BUILD_FUZZ needs FAMILY_SANITIZE=address")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()
