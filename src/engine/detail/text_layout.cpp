/*
 * Turns a font definition and a scale into pixel values, and a laid-out text's extents into a
 * bitmap size and drawing origin. textRequest() comes first; its cleaned scale, size and box go
 * into the layout, and then, with the measured extents, into placeText(). The blur spread chosen
 * there is a multiple of three because blurAlpha() splits it over three passes, and the same
 * spread widens the margins.
 */
#include "detail/text_layout.h"

#include <vector>

#include "stage/log.h"

namespace stage::detail {
namespace {

float finiteOr(float value, float fallback) {
    return std::isfinite(value) ? value : fallback;
}

// The scale when it is positive and finite, else 1 with a log line.
float usableScale(float scale) {
    if (!(scale > 0.f) || !std::isfinite(scale)) {
        log("renderText: scale %g is not usable, using 1", double(scale));
        return 1.f;
    }
    return scale;
}

// The font size in pixels: size × scale, a bad value replaced by the default size, clamped to a sane range.
float pixelSize(const FontDefinition& font, float scale) {
    float px = font.fontSize * scale;
    if (!(px > 0.f)) {  // zero, negative or NaN
        float fallback = FontDefinition{}.fontSize * scale;
        log("renderText: font size %g is not usable, drawing at the default %g points", double(font.fontSize),
            double(FontDefinition{}.fontSize));
        px = fallback;
    }
    // An infinite size passes the test above and is caught by this clamp.
    if (px > kMaxPixelSize) {
        log("renderText: font size of %g px is clamped to %g px", double(px), double(kMaxPixelSize));
        px = kMaxPixelSize;
    }
    return std::max(px, kMinPixelSize);
}

// A box side in pixels; 0 for "no box", also for values that are not usable (`which` names the side in the
// log line).
float boxSide(float points, float scale, const char* which) {
    float px = points * scale;
    // Exactly 0 is the regular way to ask for no box, so it returns before the check that logs.
    if (points == 0.f)
        return 0.f;
    if (!(px > 0.f) || !std::isfinite(px)) {
        log("renderText: box %s %g is not usable, sizing to the text", which, double(points));
        return 0.f;
    }
    return std::min(px, float(kMaxBitmapSide));
}

}  // namespace

void cutToTextLimit(std::string& text) {
    if (text.size() <= kMaxTextBytes)
        return;
    // text[cut] is the first byte dropped. While it is a UTF-8 continuation byte (10xxxxxx) the
    // cut would split a character, so it moves back to that character's lead byte.
    size_t cut = kMaxTextBytes;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xc0) == 0x80) --cut;
    log("renderText: text of %zu bytes is cut to its first %zu bytes", text.size(), cut);
    text.resize(cut);
}

TextRequest textRequest(const FontDefinition& font, float scale) {
    TextRequest request;
    request.scale = usableScale(scale);
    // The size and both box sides use the cleaned scale, so a bad scale is logged once and cannot
    // spread into them.
    request.px = pixelSize(font, request.scale);
    request.boxW = boxSide(font.dimensions.width, request.scale, "width");
    request.boxH = boxSide(font.dimensions.height, request.scale, "height");
    request.wrapped = font.wrap && request.boxW > 0.f;
    return request;
}

double alignFactor(TextHAlign align) {
    return align == TextHAlign::Left ? 0.0 : align == TextHAlign::Center ? 0.5 : 1.0;
}

double alignFactor(TextVAlign align) {
    return align == TextVAlign::Top ? 0.0 : align == TextVAlign::Center ? 0.5 : 1.0;
}

TextPlacement placeText(const FontDefinition& font, float scale, float px, const TextExtents& e, float boxW,
                        float boxH, bool wrapped) {
    TextPlacement place;
    // The width is doubled because the line is centred on the glyph's edge and the fill covers the
    // inner half: a stroke size of 2 at scale 1.5 gives a width of 6, with 3 px showing.
    place.strokeWidth =
        font.strokeEnabled ? 2.0 * double(std::clamp(finiteOr(font.strokeSize, 0.f) * scale, 0.f, px)) : 0.0;
    place.shadow = font.shadowEnabled && finiteOr(font.shadowOpacity, 0.f) > 0.f;
    if (place.shadow) {
        const double limit = kMaxBitmapSide;
        place.shadowX = std::clamp(double(finiteOr(font.shadowOffset.x, 0.f) * scale), -limit, limit);
        place.shadowY =
            std::clamp(-double(finiteOr(font.shadowOffset.y, 0.f) * scale), -limit, limit);  // y up
        const double blur = std::clamp(double(finiteOr(font.shadowBlur, 0.f) * scale), 0.0, 64.0);
        // Rounded up to a multiple of three, so that each blur pass gets a whole radius: 4 becomes
        // 6, three passes of radius 2.
        place.shadowBlur = 3 * int(std::ceil(blur / 3));
    }
    const double textW = std::ceil(e.width), textH = std::ceil(e.height);
    double w = 0, h = 0;
    // Wrapped lines are already aligned inside the layout's own width, so the origin stays at 0;
    // aligning here as well would shift them twice.
    if (boxW > 0.f && wrapped) {
        w = double(boxW);
        place.x = 0;
    } else if (boxW > 0.f) {
        w = double(boxW);
        // Text wider than the box gives a negative offset: 140 px centred in 100 starts at -20 and
        // is cut equally on both sides. Subtracting e.x cancels the extents' own offset.
        place.x = (double(boxW) - textW) * alignFactor(font.hAlign) - e.x;
    } else {
        w = textW;
        place.x = -e.x;
    }
    if (boxH > 0.f) {
        h = double(boxH);
        place.y = (double(boxH) - textH) * alignFactor(font.vAlign) - e.y;
    } else {
        h = textH;
        place.y = -e.y;
    }
    // Along a side without a box the text grows by its outline and its shadow, so that neither is cut off.
    const double outline = std::ceil(place.strokeWidth / 2);
    double left = outline, top = outline, right = outline, bottom = outline;
    if (place.shadow) {
        // The shadow reaches its blur beyond the outline, moved by its offset. With an outline of
        // 2, a blur of 6 and shadowX 3, the left margin is 5 and the right one 11. The max keeps
        // room for the outline when the shadow moves away from that side.
        left = std::max(left, outline + place.shadowBlur - place.shadowX);
        right = std::max(right, outline + place.shadowBlur + place.shadowX);
        top = std::max(top, outline + place.shadowBlur - place.shadowY);
        bottom = std::max(bottom, outline + place.shadowBlur + place.shadowY);
    }
    if (boxW <= 0.f) {
        w += std::ceil(left) + std::ceil(right);
        place.x += std::ceil(left);
    }
    if (boxH <= 0.f) {
        h += std::ceil(top) + std::ceil(bottom);
        place.y += std::ceil(top);
    }
    // Non-empty text always gives pixels, also when it is only a line break.
    const int fullW = std::max(1, int(std::ceil(w))), fullH = std::max(1, int(std::ceil(h)));
    place.width = std::min(fullW, kMaxBitmapSide);
    place.height = std::min(fullH, kMaxBitmapSide);
    if (place.width != fullW || place.height != fullH) {
        log("renderText: text of %d x %d px is cut to %d x %d px", fullW, fullH, place.width, place.height);
    }
    return place;
}

// Three box blurs in each direction approximate a Gaussian, in place on one byte per pixel. Pixels
// beyond an edge count as copies of the edge pixel.
void blurAlpha(unsigned char* data, int width, int height, int stride, int spread) {
    if (spread <= 0 || width <= 0 || height <= 0)
        return;
    const int radius = spread / 3;  // of each pass
    std::vector<unsigned char> line(size_t(std::max(width, height)));
    auto pass = [&](int count, int length, int step, int lineStep) {
        for (int l = 0; l < count; ++l) {
            unsigned char* p = data + size_t(l) * size_t(lineStep);
            // The line is copied first because the results overwrite p while the window still
            // needs the old values.
            for (int i = 0; i < length; ++i) line[size_t(i)] = p[size_t(i) * size_t(step)];
            long sum = 0;
            for (int i = -radius; i <= radius; ++i) sum += line[size_t(std::clamp(i, 0, length - 1))];
            const int window = 2 * radius + 1;
            for (int i = 0; i < length; ++i) {
                p[size_t(i) * size_t(step)] = static_cast<unsigned char>(sum / window);
                // Slides the window by one pixel, adding the one that enters on the right and
                // dropping the one that leaves on the left, so the cost per pixel does not depend
                // on the radius.
                sum += line[size_t(std::min(i + radius + 1, length - 1))];
                sum -= line[size_t(std::max(i - radius, 0))];
            }
        }
    };
    for (int repeat = 0; repeat < 3; ++repeat) {
        pass(height, width, 1, stride);  // rows
        pass(width, height, stride, 1);  // columns
    }
}

}  // namespace stage::detail
