# The engine in the web build (included by the engine's CMakeLists.txt under emscripten). The same two
# libraries as on the desktop: stage_engine, everything but GL, with the browser's canvas for text
# (web/text_canvas.cpp), stb_image for pictures (backends/image_stb.cpp, as on the phone) and host calls that go to the page's
# in-process host (web/host_call_web.cpp); stage_gl, the one GL ES 2 renderer on WebGL 1 with the web view
# behind createView (web/view/). Their JavaScript side (web/stage_web.js) is linked into every bundle that
# uses them.
file(GLOB STAGE_ENGINE_SOURCES CONFIGURE_DEPENDS
     ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp
     ${CMAKE_CURRENT_SOURCE_DIR}/detail/*.cpp
     ${CMAKE_CURRENT_SOURCE_DIR}/actions/*.cpp
     ${CMAKE_CURRENT_SOURCE_DIR}/nodes/*.cpp)
# The desktop's Pango text, libpng/libjpeg pictures and JNI host calls have web siblings.
list(FILTER STAGE_ENGINE_SOURCES EXCLUDE REGEX "/engine/(text|image|host_call)\\.cpp$")
list(APPEND STAGE_ENGINE_SOURCES
     ${CMAKE_CURRENT_SOURCE_DIR}/web/text_canvas.cpp
     ${CMAKE_CURRENT_SOURCE_DIR}/backends/image_stb.cpp
     ${CMAKE_CURRENT_SOURCE_DIR}/web/host_call_web.cpp
     ${CMAKE_CURRENT_SOURCE_DIR}/web/libc_rand.cpp
     ${CMAKE_CURRENT_SOURCE_DIR}/backends/log_stderr.cpp
     ${CMAKE_CURRENT_SOURCE_DIR}/backends/archive_none.cpp)
add_library(stage_engine STATIC ${STAGE_ENGINE_SOURCES})
target_include_directories(stage_engine PUBLIC $<BUILD_INTERFACE:${CMAKE_CURRENT_SOURCE_DIR}/include>
                                        PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_include_directories(stage_engine SYSTEM PRIVATE ${FAMILY_WEB_SYSTEM_INCLUDE})
target_link_libraries(stage_engine PUBLIC rx)
set(STAGE_WEB_JS ${CMAKE_CURRENT_SOURCE_DIR}/web/stage_web.js)
target_link_options(stage_engine INTERFACE "$<BUILD_INTERFACE:SHELL:--js-library ${STAGE_WEB_JS}>")
set_property(TARGET stage_engine APPEND PROPERTY INTERFACE_LINK_DEPENDS $<BUILD_INTERFACE:${STAGE_WEB_JS}>)
if(FAMILY_OWN_RX)
  target_compile_definitions(stage_engine PUBLIC FAMILY_OWN_RX=1)
endif()
family_warnings(stage_engine)

file(GLOB STAGE_GL_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/gl/*.cpp)
list(APPEND STAGE_GL_SOURCES
     ${CMAKE_CURRENT_SOURCE_DIR}/view/frame_size.cpp
     ${CMAKE_CURRENT_SOURCE_DIR}/view/create_view.cpp
     ${CMAKE_CURRENT_SOURCE_DIR}/web/view/web_view.cpp)
add_library(stage_gl STATIC ${STAGE_GL_SOURCES})
target_include_directories(stage_gl PUBLIC $<BUILD_INTERFACE:${CMAKE_CURRENT_SOURCE_DIR}>)
target_link_libraries(stage_gl PUBLIC stage_engine)
# WebGL 1 only: the renderer is GL ES 2.
target_link_options(stage_gl INTERFACE -sMIN_WEBGL_VERSION=1 -sMAX_WEBGL_VERSION=1)
family_warnings(stage_gl)
install(TARGETS stage_engine stage_gl EXPORT familyTargets ARCHIVE DESTINATION lib)
