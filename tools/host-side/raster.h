// Small RGBA8 drawing helpers of the render tool (rows top to bottom): filled rectangles and text.
#pragma once

#include <cstdint>

#include "stage/image.h"
#include "stage/text.h"

namespace host_side {

// A blank opaque picture of one colour.
stage::Image blankImage(int width, int height, uint8_t r, uint8_t g, uint8_t b);

// Fills a rectangle with an opaque colour, cut to the picture.
void fillRect(stage::Image& dst, int x, int y, int w, int h, uint8_t r, uint8_t g, uint8_t b);

// Draws premultiplied text pixels over dst with their top-left corner at (dx, dy), cut to the picture.
void blitText(const stage::TextBitmap& text, stage::Image& dst, int dx, int dy);

}  // namespace host_side
