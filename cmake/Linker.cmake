# Links with lld where the compiler can use it (scripts/setup installs it): each test program and tool links
# the static libraries, and lld does it several times faster than GNU ld, above all with the sanitizer
# builds' instrumented objects. GNU ld remains where lld is missing.
if(NOT EMSCRIPTEN)
  include(CheckLinkerFlag)
  check_linker_flag(CXX -fuse-ld=lld FAMILY_LINKER_LLD)
  if(FAMILY_LINKER_LLD)
    add_link_options(-fuse-ld=lld)
  endif()
endif()
