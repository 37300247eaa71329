// The contact sheet: the session's snapshots side by side, scaled down, each with its name and time below it.
#pragma once

#include <string>
#include <vector>

#include "stage/image.h"

namespace render_tool {

struct Snapshot {
    std::string label;   // e.g. "15 s" or a script name
    stage::Image frame;  // RGBA8, rows top to bottom
};

// Composes the sheet (up to 4 columns, each frame scaled to `thumbWidth` pixels wide) on a light grey
// ground. An empty list gives an empty image.
stage::Image composeContactSheet(const std::vector<Snapshot>& snapshots, int thumbWidth = 300);

}  // namespace render_tool
