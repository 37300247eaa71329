# FAMILY_SANITIZE=address builds with address and undefined-behaviour sanitizers, =thread with the thread sanitizer.
if(FAMILY_SANITIZE STREQUAL "address")
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
elseif(FAMILY_SANITIZE STREQUAL "thread")
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
elseif(NOT FAMILY_SANITIZE STREQUAL "")
  message(FATAL_ERROR "FAMILY_SANITIZE must be empty, 'address' or 'thread', not '${FAMILY_SANITIZE}'")
endif()

# A sanitizer build with debug information (RelWithDebInfo, what scripts/test makes) compiles at -O1 with line
# tables only (-g1): reports keep their symbolised stacks (function, file and line of every frame that is not
# inlined), and instrumented code compiles in about 60 % of the time of -O2 -g, into objects a half (address)
# to a quarter (thread) of the size to link.
# The build folder is written into the debug information as "." (where the compiler runs): ccache then hashes
# that instead of the folder's path, so the phone configuration's sanitizer builds, and those of other
# checkouts under ccache's base directory, reuse the objects this one compiled. Sources keep their paths.
# The instrumentation makes g++ 12 see "may be used uninitialized" where nothing is (inside libstdc++'s
# std::optional<std::string>): that warning is the release build's to check.
if(NOT FAMILY_SANITIZE STREQUAL "")
  set(CMAKE_C_FLAGS_RELWITHDEBINFO "-O1 -g1 -DNDEBUG")
  set(CMAKE_CXX_FLAGS_RELWITHDEBINFO "-O1 -g1 -DNDEBUG")
  add_compile_options("-fdebug-prefix-map=${CMAKE_BINARY_DIR}=.")
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    add_compile_options(-Wno-maybe-uninitialized)
  endif()
endif()
