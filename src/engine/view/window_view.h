// The window view: a desktop window (SDL2) with an OpenGL ES 2 context, drawn by the same GL renderer as the
// headless view. The frame size is the window's drawable size (a window too large for the screen is scaled
// down); the mouse acts as touch 0 and touch-screen fingers as touches 1, 2, ... createView picks it.
#pragma once

#include <memory>

#include "stage/view.h"

namespace stage {

// Opens a window titled desc.name with a drawable of desc.frame (or smaller, to fit the screen) and the GL
// attributes of desc.attrs; nullptr, with a log line, when there is no display or no ES 2 context. Events are
// read from SDL's one queue, so a process drives one window.
std::unique_ptr<View> createWindowView(const ViewDesc& desc);

}  // namespace stage
