# The web build (configured with `emcmake cmake`, see scripts/web): the engine with its web backends, the
# reactive layer, the home screen and the playground bundle (tools/family-web), compiled to WebAssembly.
# What needs a desktop stays out: tests, benchmarks, the desktop tools, the EGL and SDL2 views, Pango,
# libpng/libjpeg and JNI. No emscripten "port" is asked for, so the build needs no network.
set(FAMILY_BUILD_TESTS OFF)
set(FAMILY_BUILD_BENCH OFF)
set(FAMILY_BUILD_TOOLS OFF)

# The document reader reports parse errors as exceptions, which the home screen catches: exceptions are on
# in every object and at the link (emscripten leaves them uncatchable by default). WebAssembly's own
# exception handling gives a smaller and faster bundle than emscripten's JavaScript-based one.
add_compile_options(-fwasm-exceptions)
add_link_options(-fwasm-exceptions)

# Boost's and stb's headers as the system has them, and nothing else of /usr/include: a directory of links
# to just those two keeps glibc's headers out of the wasm build.
set(FAMILY_WEB_SYSTEM_INCLUDE ${CMAKE_BINARY_DIR}/web-system-include)
file(MAKE_DIRECTORY ${FAMILY_WEB_SYSTEM_INCLUDE})
foreach(dir boost stb)
  if(NOT IS_DIRECTORY /usr/include/${dir})
    message(FATAL_ERROR "the web build needs /usr/include/${dir} (scripts/setup installs it)")
  endif()
  file(CREATE_LINK /usr/include/${dir} ${FAMILY_WEB_SYSTEM_INCLUDE}/${dir} SYMBOLIC)
endforeach()
add_library(Boost::boost INTERFACE IMPORTED)
set_target_properties(Boost::boost PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${FAMILY_WEB_SYSTEM_INCLUDE})
