// The window view: a desktop window (SDL2) with an OpenGL ES 2 context, drawn by the same GL renderer as the
// headless view. The frame is the size asked for, drawn offscreen; the window shows it, scaled down to fit
// when it is too large for the screen. The mouse acts as touch 0 and touch-screen fingers as touches 1, 2,
// ... (in frame pixels). createView picks it.
#pragma once

#include <memory>

#include "stage/view.h"

namespace stage {

// Opens a window titled desc.name of desc.frame (or smaller at the same aspect, to fit the screen) for a
// frame of desc.frame, with the GL attributes of desc.attrs; nullptr, with a log line, when there is no
// display or no ES 2 context. Events are read from SDL's one queue, so a process drives one window.
std::unique_ptr<View> createWindowView(const ViewDesc& desc);

}  // namespace stage
