// Creating a view: the one place where the backend is chosen. Null: no GL (the null renderer, pure logic
// tests). Headless: OpenGL ES 2 on surfaceless EGL, no display needed. Window: an SDL2 window.
#pragma once

#include <memory>

#include "stage/view.h"

namespace stage {

// Makes the view that desc.backend names; nullptr, with a log line saying why, when the frame size is
// refused (each side 1..8192 pixels) or the backend cannot start.
std::unique_ptr<View> createView(const ViewDesc& desc);

}  // namespace stage
