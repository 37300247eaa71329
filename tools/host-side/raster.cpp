/*
 * Composes pictures in plain memory, four bytes per pixel with no padding between rows. blankImage
 * sizes the buffer and lets fillRect make it opaque; blitText then blends over the colours and
 * leaves the destination's alpha as it is. Drawing is clipped to the picture, so positions may lie
 * partly or wholly outside it.
 */
#include "raster.h"

#include <algorithm>
#include <cstddef>

namespace host_side {

stage::Image blankImage(int width, int height, uint8_t r, uint8_t g, uint8_t b) {
    stage::Image image;
    image.width = std::max(width, 0);
    image.height = std::max(height, 0);
    image.pixels.assign(static_cast<size_t>(image.width) * static_cast<size_t>(image.height) * 4, 0);
    fillRect(image, 0, 0, image.width, image.height, r, g, b);
    return image;
}

void fillRect(stage::Image& dst, int x, int y, int w, int h, uint8_t r, uint8_t g, uint8_t b) {
    const int x0 = std::max(x, 0), y0 = std::max(y, 0);
    // With x = -5 and w = 20, columns 0 to 14 are filled; a rectangle wholly outside leaves an
    // empty range and no loop runs.
    const int x1 = std::min(x + w, dst.width), y1 = std::min(y + h, dst.height);
    for (int ty = y0; ty < y1; ++ty) {
        for (int tx = x0; tx < x1; ++tx) {
            uint8_t* d = &dst.pixels[(static_cast<size_t>(ty) * static_cast<size_t>(dst.width) +
                                      static_cast<size_t>(tx)) *
                                     4];
            d[0] = r;
            d[1] = g;
            d[2] = b;
            d[3] = 255;
        }
    }
}

void blitText(const stage::TextBitmap& text, stage::Image& dst, int dx, int dy) {
    for (int y = 0; y < text.height; ++y) {
        int ty = dy + y;
        if (ty < 0 || ty >= dst.height)
            continue;
        for (int x = 0; x < text.width; ++x) {
            int tx = dx + x;
            if (tx < 0 || tx >= dst.width)
                continue;
            const uint8_t* s = &text.pixels[(static_cast<size_t>(y) * static_cast<size_t>(text.width) +
                                             static_cast<size_t>(x)) *
                                            4];
            uint8_t* d = &dst.pixels[(static_cast<size_t>(ty) * static_cast<size_t>(dst.width) +
                                      static_cast<size_t>(tx)) *
                                     4];
            // The text colour already carries its alpha, so only the destination is weakened: 128
            // at alpha 128 over 255 gives 128 + 127 = 255.
            for (int c = 0; c < 3; ++c) d[c] = static_cast<uint8_t>(s[c] + d[c] * (255 - s[3]) / 255);
        }
    }
}

}  // namespace host_side
