// What the phone shows while the engine's view is hidden: the host activity's own view for the opened circle,
// drawn by the tool as a plain native page with a title bar, the circle's id and its web address.
#pragma once

#include <string>

#include "stage/image.h"

namespace render_tool {

// A width x height picture (RGBA8, rows top to bottom) of the host's view for the circle; sizes follow the
// height (1334 pixels: the design size).
stage::Image drawHostPanel(int width, int height, const std::string& id, const std::string& url);

}  // namespace render_tool
