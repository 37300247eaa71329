// The host-surface view: the host owns the EGL display, surface and context (an Android GLSurfaceView, or a
// test's own EGL context) and makes its OpenGL ES 2 context current on the engine thread before every call.
// The view draws into that context's framebuffer 0 at the frame size the host reports, sets its own
// viewport each frame, and never creates, makes current, swaps, destroys or terminates an EGL object (the
// host's display is shared: one eglTerminate of ours would end it for the host too). createView picks it.
#pragma once

#include <memory>

#include "stage/view.h"

namespace stage {

// Makes the view of desc.frame in the GL context current on the calling thread; nullptr, with a log line,
// when the frame size is refused or no usable ES 2 context is current.
std::unique_ptr<View> createHostSurfaceView(const ViewDesc& desc);

}  // namespace stage
