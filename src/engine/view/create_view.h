// Creating a view: the one place where the backend is chosen. Null: no GL (the null renderer, pure logic
// tests). Headless: OpenGL ES 2 on surfaceless EGL, no display needed. Window: an SDL2 window. HostSurface:
// the GL ES 2 context the host made current (an Android GLSurfaceView), framebuffer 0.
#pragma once

#include <memory>

#include "stage/view.h"

namespace stage {

// Makes the view that desc.backend names; nullptr, with a log line saying why, when the frame size is
// refused (each side 1..8192 pixels) or the backend cannot start. A GL view also gives the director its
// statistics overlay (gl/stats_overlay.h), drawn when the director's statistics display is on.
std::unique_ptr<View> createView(const ViewDesc& desc);

}  // namespace stage
