// Text in the web build: the browser's 2D canvas measures, wraps and fills the text (stage_web.js), the way a
// phone's platform draws text; the bitmap's size and placement, the fixes of bad input and the read-back
// into premultiplied RGBA follow the same rules as the desktop's Pango text (backends/text_pango.cpp). Fonts
// come from the browser: a family it lacks falls back to its default sans-serif face, which covers Chinese
// and emoji where the system has such fonts.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "detail/picture_checks.h"
#include "detail/text_backends.h"
#include "detail/text_layout.h"
#include "stage/log.h"
#include "stage/text.h"

extern "C" {
int stage_web_text_layout(const char* text, const char* family, double px, double wrapWidth, double* out);
int stage_web_text_draw(int width, int height, double x, double y, double align, double layoutWidth,
                        uint32_t fill, uint32_t stroke, double strokeWidth, double shadowX, double shadowY,
                        double shadowSigma, double shadowOpacity);
void stage_web_text_copy(uint8_t* dst, int width, int height);
}

namespace stage {
namespace {

// Length of the well-formed UTF-8 character at s[i] (shortest form, no surrogates, at most U+10FFFF, no
// NUL), or 0 when the bytes there are not one.
size_t utf8CharLength(const std::string& s, size_t i) {
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char lead = byte(i);
    if (lead == 0)
        return 0;
    if (lead < 0x80)
        return 1;
    size_t length = 0;
    uint32_t code = 0;
    uint32_t least = 0;
    if ((lead & 0xe0) == 0xc0) {
        length = 2, code = lead & 0x1fu, least = 0x80;
    } else if ((lead & 0xf0) == 0xe0) {
        length = 3, code = lead & 0x0fu, least = 0x800;
    } else if ((lead & 0xf8) == 0xf0) {
        length = 4, code = lead & 0x07u, least = 0x10000;
    } else {
        return 0;
    }
    if (i + length > s.size())
        return 0;
    for (size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xc0) != 0x80)
            return 0;
        code = (code << 6) | (byte(i + k) & 0x3fu);
    }
    if (code < least || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff))
        return 0;
    return length;
}

// Cuts at kMaxTextBytes on a character boundary and replaces bytes that are not UTF-8 (NUL included) with
// U+FFFD, each with one log line.
std::string usableText(const std::string& utf8) {
    std::string text = utf8;
    detail::cutToTextLimit(text);
    std::string valid;
    valid.reserve(text.size());
    bool replaced = false;
    for (size_t i = 0; i < text.size();) {
        const size_t length = utf8CharLength(text, i);
        if (length == 0) {
            valid += "\xEF\xBF\xBD";
            replaced = true;
            ++i;
        } else {
            valid.append(text, i, length);
            i += length;
        }
    }
    if (replaced)
        log("renderText: text is not valid UTF-8; bad bytes are drawn as U+FFFD");
    return valid;
}

// The text's extents as the canvas lays it out at px (no offset: the canvas draws from the top-left).
detail::TextExtents layout(const std::string& text, const std::string& family, float px, float wrapWidth) {
    double out[2] = {0, 0};
    stage_web_text_layout(text.c_str(), family.c_str(), double(px), double(wrapWidth), out);
    return {0, 0, out[0], out[1]};
}

uint32_t packed(Color3B c, uint8_t alpha) {
    return (uint32_t{c.r} << 24) | (uint32_t{c.g} << 16) | (uint32_t{c.b} << 8) | alpha;
}

}  // namespace

namespace {

// The text laid out as the canvas draws it (size shrunk into the box when asked) and its place on the bitmap.
struct PlacedText {
    detail::TextExtents extents;
    detail::TextPlacement place;
};

PlacedText layOutPlaced(const std::string& text, const FontDefinition& font,
                        const detail::TextRequest& request) {
    float px = request.px;
    const float boxW = request.boxW, boxH = request.boxH;
    const bool wrapped = request.wrapped;
    if (font.overflow == TextOverflow::Shrink && (boxW > 0.f || boxH > 0.f)) {
        px = detail::shrinkToFit(px, boxW, boxH, wrapped, [&](float size) {
            return layout(text, font.fontName, size, wrapped ? boxW : 0.f);
        });
    }
    PlacedText placed;
    placed.extents = layout(text, font.fontName, px, wrapped ? boxW : 0.f);
    placed.place = detail::placeText(font, request.scale, px, placed.extents, boxW, boxH, wrapped);
    return placed;
}

}  // namespace

TextSize detail::measureTextNow(const std::string& utf8, const FontDefinition& font, float scale) {
    if (utf8.empty())
        return {};
    const detail::TextRequest request = detail::textRequest(font, scale);
    const PlacedText placed = layOutPlaced(usableText(utf8), font, request);
    return {placed.place.width, placed.place.height};
}

TextBitmap detail::renderTextNow(const std::string& utf8, const FontDefinition& font, float scale) {
    TextBitmap bitmap;
    if (utf8.empty())
        return bitmap;
    const detail::TextRequest request = detail::textRequest(font, scale);
    const PlacedText placed = layOutPlaced(usableText(utf8), font, request);
    const detail::TextExtents& e = placed.extents;
    const detail::TextPlacement& place = placed.place;
    const bool wrapped = request.wrapped;
    const float boxW = request.boxW;
    // The width the lines are aligned in: the wrapping width, or the widest line.
    const double layoutWidth = wrapped ? double(boxW) : e.width;

    // Three box blurs of radius r spread a pixel r(r + 1) in variance; a Gaussian of that spread matches.
    const int radius = place.shadowBlur / 3;
    const double sigma = std::sqrt(double(radius) * double(radius + 1));
    if (!stage_web_text_draw(place.width, place.height, place.x, place.y, detail::alignFactor(font.hAlign),
                             layoutWidth, packed(font.fillColor, font.fillAlpha),
                             packed(font.strokeColor, font.strokeAlpha), place.strokeWidth, place.shadowX,
                             place.shadowY, sigma,
                             place.shadow ? std::clamp(double(font.shadowOpacity), 0.0, 1.0) : 0.0)) {
        log("renderText: the browser's canvas did not draw the text");
        return bitmap;
    }
    bitmap.width = place.width;
    bitmap.height = place.height;
    bitmap.pixels.resize(size_t(place.width) * size_t(place.height) * 4);
    stage_web_text_copy(bitmap.pixels.data(), place.width, place.height);
    detail::premultiply(bitmap.pixels);
    return bitmap;
}

}  // namespace stage
