// Where a picture can show: a convex polygon around its pixels that are not fully transparent, wide enough
// that every frame pixel whose filtered sample of the picture is not fully transparent lies inside it,
// wherever the picture is drawn (at any fraction of a pixel, scaled or not). Drawing only that polygon of
// the picture gives the same frame as drawing the whole rectangle, with fewer pixels: an octagon around a
// disc and its shadow leaves out a sixth of the rectangle, its transparent corners.
#pragma once

#include <cstdint>
#include <vector>

#include "stage/types.h"

namespace stage {

// The most corners an outline has.
constexpr int kOutlineCorners = 12;

// The outline of a width × height picture from its pixels read back (RGBA, top row first), in texel units
// of the texture (x to the right, y up from the bottom row, the rectangle (0, 0)-(width, height)),
// anticlockwise; empty when every pixel is transparent or the size does not match.
std::vector<Vec2> pictureOutline(const std::vector<uint8_t>& rgba, int width, int height);

}  // namespace stage
