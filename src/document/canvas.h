// The home document's design canvas and how its coordinates (origin top-left, y down) map onto the scene's
// visible area (origin bottom-left, y up). Each axis is stretched on its own; the visible origin is not added.
#pragma once

namespace family::document {

// A width and a height, in canvas or scene units.
struct Extent {
    float width = 0.0f;
    float height = 0.0f;
};

// A point, in canvas or scene units.
struct Point {
    float x = 0.0f;
    float y = 0.0f;
};

// True when both sides are finite and greater than zero, the only canvases the mapping is defined for.
bool is_valid_canvas(Extent canvas);

// The scene point of canvas point p: (x × (Wv / Wc), Hv / Hc × (Hc − y)), in single precision.
Point to_scene(Point p, Extent canvas, Extent visible);

}  // namespace family::document
