// What the phone shows while the engine's view is hidden: the host activity's own view for the opened circle,
// drawn as a plain native page with a title bar (holding a back button), the circle's id and its web address.
#pragma once

#include <string>

#include "stage/image.h"

namespace host_side {

// A rectangle in frame pixels from the top-left.
struct PixelRect {
    int x = 0, y = 0, width = 0, height = 0;
    bool contains(float px, float py) const {
        return px >= static_cast<float>(x) && py >= static_cast<float>(y) &&
               px < static_cast<float>(x + width) && py < static_cast<float>(y + height);
    }
};

// A width x height picture (RGBA8, rows top to bottom) of the host's view for the circle; sizes follow the
// height (1334 pixels: the design size).
stage::Image drawHostPanel(int width, int height, const std::string& id, const std::string& url);

// Where the panel of that size has its back button (the left end of the title bar).
PixelRect hostPanelBackButton(int width, int height);

}  // namespace host_side
