// The headless view: an OpenGL ES 2 context on EGL's surfaceless Mesa platform (no display, works under
// llvmpipe) drawing into a pbuffer of the frame size, or into a framebuffer object when no pbuffer fits.
// createView (view/create_view.h) is the place that picks it; the surface choice is here for the tests and
// for frames larger than the driver's pbuffers.
#pragma once

#include <memory>

#include "stage/view.h"

namespace stage {

// Pbuffer: only a pbuffer surface. Framebuffer: a surfaceless context and a framebuffer object with colour,
// depth 24 and stencil 8. Auto: the pbuffer when the config and its size limits allow, else the framebuffer.
enum class HeadlessSurface { Auto, Pbuffer, Framebuffer };

// Makes a headless view of desc.frame with the GL attributes of desc.attrs; nullptr, with a log line
// saying why, when EGL or the surface is not available or the frame size is refused.
std::unique_ptr<View> createHeadlessView(const ViewDesc& desc,
                                         HeadlessSurface surface = HeadlessSurface::Auto);

}  // namespace stage
