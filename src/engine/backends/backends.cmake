# Which backend serves each engine service with more than one: the one place where a configuration picks them
# (included by the engine's CMakeLists.txt; the web build's own choice is in web/web.cmake).
#   text      desktop: Pango, Cairo and fontconfig (text_pango.cpp); phone: FreeType, HarfBuzz and FriBidi
#             (text_freetype.cpp; the phone's own font list read by font_list_android.cpp). The desktop
#             carries the FreeType backend too, so that the two can be compared and measured side by
#             side; stage::renderText is the configuration's own (text.cpp).
#   pictures  desktop: libpng and libjpeg (image_libpng.cpp); phone: stb_image (image_stb.cpp), as on the web.
#   log       stderr (log_stderr.cpp), or liblog, the Android log, with FAMILY_ANDROID_LOG (log_android.cpp),
#             which a build for Android turns on. Debian's android-liblog gives the same API on Linux, so the
#             Android backend is built and tested here too; its lines go to no stderr there, which the tests
#             that read the log from a child's stderr need.
#   resources folders, and zip files (an APK) through libzip (archive_libzip.cpp), in both.
#   views     desktop: headless EGL, an SDL2 window and the host's surface; phone: the host's surface
#             (host_surface_view.cpp, StageNative's surfaceCreated/surfaceChanged/drawFrame) and no window;
#             the phone's stage_gl still keeps the headless EGL view for StageNative.start and the tests.
# Sets STAGE_BACKEND_SOURCES, _LIBRARIES, _DEFINITIONS and _INCLUDE_DIRS for stage_engine (the libraries'
# headers reach the backend sources only, the definitions those and text.cpp); STAGE_VIEW_EXCLUDE (a regular
# expression of the view/ sources a configuration leaves out), STAGE_VIEW_LIBRARIES, STAGE_VIEW_DEFINITIONS
# (for view/create_view.cpp) and STAGE_WINDOW_VIEW_LIBRARIES (whose headers reach view/window_view.cpp only)
# for stage_gl.
set(_backends ${CMAKE_CURRENT_LIST_DIR})
find_package(PkgConfig REQUIRED)
pkg_check_modules(FREETYPE_HARFBUZZ REQUIRED IMPORTED_TARGET freetype2 harfbuzz)
pkg_check_modules(FRIBIDI REQUIRED IMPORTED_TARGET fribidi)
pkg_check_modules(EGL REQUIRED IMPORTED_TARGET egl glesv2)
pkg_check_modules(LIBZIP REQUIRED IMPORTED_TARGET GLOBAL libzip)

set(STAGE_BACKEND_SOURCES ${_backends}/text_freetype.cpp ${_backends}/font_list_android.cpp
                          ${_backends}/archive_libzip.cpp)
set(STAGE_BACKEND_LIBRARIES PkgConfig::FREETYPE_HARFBUZZ PkgConfig::FRIBIDI PkgConfig::LIBZIP)
set(STAGE_BACKEND_DEFINITIONS "")
set(STAGE_BACKEND_INCLUDE_DIRS "")

# liblog: Debian's android-liblog keeps it in an android/ folder of its own (the NDK has it in the sysroot).
# Looked for in every configuration: where it is found, the Android log's test runs (tests/CMakeLists.txt).
find_path(FAMILY_LIBLOG_INCLUDE_DIR android/log.h PATH_SUFFIXES android)
find_library(FAMILY_LIBLOG_LIBRARY log PATH_SUFFIXES android)
option(FAMILY_ANDROID_LOG "Send the engine's log to liblog (the Android log)" OFF)
if(FAMILY_ANDROID_LOG)
  if(NOT FAMILY_LIBLOG_INCLUDE_DIR OR NOT FAMILY_LIBLOG_LIBRARY)
    message(FATAL_ERROR "FAMILY_ANDROID_LOG needs liblog and <android/log.h> (Debian: android-liblog-dev)")
  endif()
  list(APPEND STAGE_BACKEND_SOURCES ${_backends}/log_android.cpp)
  list(APPEND STAGE_BACKEND_LIBRARIES ${FAMILY_LIBLOG_LIBRARY})
  set(STAGE_BACKEND_INCLUDE_DIRS ${FAMILY_LIBLOG_INCLUDE_DIR})
else()
  list(APPEND STAGE_BACKEND_SOURCES ${_backends}/log_stderr.cpp)
endif()
set(STAGE_VIEW_LIBRARIES PkgConfig::EGL)
set(STAGE_VIEW_DEFINITIONS "")
set(STAGE_WINDOW_VIEW_LIBRARIES "")

if(FAMILY_PHONE)
  list(APPEND STAGE_BACKEND_SOURCES ${_backends}/image_stb.cpp)
  set(STAGE_VIEW_EXCLUDE "/view/window_view\\.cpp$")
  list(APPEND STAGE_VIEW_DEFINITIONS STAGE_NO_WINDOW_VIEW=1)
else()
  pkg_check_modules(PANGOCAIRO REQUIRED IMPORTED_TARGET pangocairo fontconfig)
  find_package(PNG REQUIRED)
  find_package(JPEG REQUIRED)
  find_package(SDL2 REQUIRED)
  list(APPEND STAGE_BACKEND_SOURCES ${_backends}/text_pango.cpp ${_backends}/image_libpng.cpp)
  list(APPEND STAGE_BACKEND_LIBRARIES PkgConfig::PANGOCAIRO PNG::PNG JPEG::JPEG)
  list(APPEND STAGE_BACKEND_DEFINITIONS STAGE_TEXT_PANGO=1)
  set(STAGE_VIEW_EXCLUDE "")
  set(STAGE_WINDOW_VIEW_LIBRARIES SDL2::SDL2)
endif()
