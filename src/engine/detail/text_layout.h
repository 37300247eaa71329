// The rules every text backend follows (backends/text_pango.cpp, backends/text_freetype.cpp and
// web/text_canvas.cpp with the browser's canvas): the fixes of bad input, each with its log line, the
// shrinking into a box, the bitmap's size and the text's place on it around the measured text, and the
// shadow's blur. The backends measure and draw; these steps are the same.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>

#include "stage/text.h"

namespace stage::detail {

constexpr float kMaxPixelSize = 512.f;
constexpr float kMinPixelSize = 1.f;
// Larger textures are beyond what GL ES 2 devices take; a longer text is cut.
constexpr int kMaxBitmapSide = 4096;
// More text than this cannot show in a label of kMaxBitmapSide pixels; shaping it would only cost time.
constexpr size_t kMaxTextBytes = 64 * 1024;

// Cuts the text at kMaxTextBytes on a character boundary, with a log line when it does.
void cutToTextLimit(std::string& text);

// What a call asks for, its bad values fixed (each with its log line): the scale, the font size and the
// box's sides in pixels (0: no box on that side), and whether lines wrap at the box's width.
struct TextRequest {
    float scale = 1.f;
    float px = 0.f;
    float boxW = 0.f, boxH = 0.f;
    bool wrapped = false;
};
TextRequest textRequest(const FontDefinition& font, float scale);

// The text's logical extents in pixels (fractional): where the backend puts their top-left corner when it
// draws at the origin, and their size.
struct TextExtents {
    double x = 0, y = 0, width = 0, height = 0;
};

// Lowers the font size from px until the text fits the box (a few steps; each aims at the size that would
// fit). measure(px) lays the text out at px and gives its extents.
template <class Measure>
float shrinkToFit(float px, float boxW, float boxH, bool wrapped, Measure measure) {
    for (int step = 0; step < 16 && px > kMinPixelSize; ++step) {
        const TextExtents e = measure(px);
        double fit = 1.0;
        if (boxH > 0.f && e.height > double(boxH))
            fit = std::min(fit, double(boxH) / e.height);
        if (!wrapped && boxW > 0.f && e.width > double(boxW))
            fit = std::min(fit, double(boxW) / e.width);
        if (fit >= 1.0)
            break;
        // Wrapped text loses height with both fewer lines and smaller lines: the square root aims between.
        if (wrapped)
            fit = std::sqrt(fit);
        px = std::max(kMinPixelSize, float(double(px) * std::min(fit, 0.97)));
    }
    return px;
}

double alignFactor(TextHAlign align);
double alignFactor(TextVAlign align);

// Where and how the text is drawn on the bitmap.
struct TextPlacement {
    int width = 0, height = 0;  // bitmap
    double x = 0, y = 0;        // where the layout's origin goes
    bool shadow = false;
    double shadowX = 0, shadowY = 0;
    int shadowBlur = 0;      // how far the blur spreads the shadow, a multiple of 3 pixels
    double strokeWidth = 0;  // full line width; half of it lies outside the glyphs
};

// The bitmap for text of extents e drawn at px: the box where there is one, else the text grown by its
// outline and its shadow; cut to kMaxBitmapSide a side, with a log line. With a wrapping width the backend
// aligns the lines inside it, so x is 0.
TextPlacement placeText(const FontDefinition& font, float scale, float px, const TextExtents& e, float boxW,
                        float boxH, bool wrapped);

// Separable box blur of an A8 image (rows of `stride` bytes), three passes (close to a Gaussian) that
// together spread each pixel over `spread` pixels on every side (a multiple of 3), no further.
void blurAlpha(unsigned char* data, int width, int height, int stride, int spread);

}  // namespace stage::detail
