// The web view: WebGL 1 (through emscripten's OpenGL ES 2) on the page's canvas, drawn by the same GL
// renderer as the headless and window views. Pointer events on the canvas (mouse, touch, pen) are touches:
// each pointer that is down is one touch, numbered from 0 in the order they come down. Frames are the page's
// business (the browser's animation callback); the view only draws and delivers events. A WebGL context the
// browser takes away is logged. createView (web build) picks it.
#pragma once

#include <memory>

#include "stage/view.h"

namespace stage {

// The canvas the web view draws on: the page's element with this CSS selector.
inline constexpr char kWebCanvasSelector[] = "#stage";

// Sizes the canvas's drawing buffer to desc.frame and makes a WebGL 1 context on it with the depth and
// stencil of desc.attrs, no antialiasing (frames match the other views pixel for pixel) and a drawing buffer
// that is kept after it is shown, so a frame can be read back at any time. nullptr, with a log line, when
// the frame size is refused, the page has no such canvas, or the browser gives no WebGL.
std::unique_ptr<View> createWebView(const ViewDesc& desc);

}  // namespace stage
