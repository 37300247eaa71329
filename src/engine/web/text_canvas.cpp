// Text in the web build: the browser's 2D canvas measures, wraps and fills the text (stage_web.js), the way a
// phone's platform draws text; the bitmap's size and placement, the fixes of bad input and the read-back
// into premultiplied RGBA follow the same rules as the desktop's Pango text (text.cpp). Fonts come from the
// browser: a family it lacks falls back to its default sans-serif face, which covers Chinese and emoji where
// the system has such fonts.
#include <algorithm>
#include <cmath>
#include <cstdint>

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

constexpr float kMaxPixelSize = 512.f;
constexpr float kMinPixelSize = 1.f;
constexpr int kMaxBitmapSide = 4096;
constexpr size_t kMaxTextBytes = 64 * 1024;

float finiteOr(float value, float fallback) {
    return std::isfinite(value) ? value : fallback;
}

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
    if (text.size() > kMaxTextBytes) {
        size_t cut = kMaxTextBytes;
        while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xc0) == 0x80) --cut;
        log("renderText: text of %zu bytes is cut to its first %zu bytes", text.size(), cut);
        text.resize(cut);
    }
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

float pixelSize(const FontDefinition& font, float scale) {
    float px = font.fontSize * scale;
    if (!(px > 0.f)) {
        float fallback = FontDefinition{}.fontSize * scale;
        log("renderText: font size %g is not usable, drawing at the default %g points", double(font.fontSize),
            double(FontDefinition{}.fontSize));
        px = fallback;
    }
    if (px > kMaxPixelSize) {
        log("renderText: font size of %g px is clamped to %g px", double(px), double(kMaxPixelSize));
        px = kMaxPixelSize;
    }
    return std::max(px, kMinPixelSize);
}

float boxSide(float points, float scale, const char* which) {
    float px = points * scale;
    if (points == 0.f)
        return 0.f;
    if (!(px > 0.f) || !std::isfinite(px)) {
        log("renderText: box %s %g is not usable, sizing to the text", which, double(points));
        return 0.f;
    }
    return std::min(px, float(kMaxBitmapSide));
}

struct Extents {
    double width = 0, height = 0;
};

Extents layout(const std::string& text, const std::string& family, float px, float wrapWidth) {
    double out[2] = {0, 0};
    stage_web_text_layout(text.c_str(), family.c_str(), double(px), double(wrapWidth), out);
    return {out[0], out[1]};
}

// Lowers the font size until the text fits the box, as the desktop text does.
float shrinkToFit(const std::string& text, const std::string& family, float px, float boxW, float boxH,
                  bool wrapped) {
    for (int step = 0; step < 16 && px > kMinPixelSize; ++step) {
        Extents e = layout(text, family, px, wrapped ? boxW : 0.f);
        double fit = 1.0;
        if (boxH > 0.f && e.height > double(boxH))
            fit = std::min(fit, double(boxH) / e.height);
        if (!wrapped && boxW > 0.f && e.width > double(boxW))
            fit = std::min(fit, double(boxW) / e.width);
        if (fit >= 1.0)
            break;
        if (wrapped)
            fit = std::sqrt(fit);
        px = std::max(kMinPixelSize, float(double(px) * std::min(fit, 0.97)));
    }
    return px;
}

double alignFactor(TextHAlign align) {
    return align == TextHAlign::Left ? 0.0 : align == TextHAlign::Center ? 0.5 : 1.0;
}

double alignFactor(TextVAlign align) {
    return align == TextVAlign::Top ? 0.0 : align == TextVAlign::Center ? 0.5 : 1.0;
}

uint32_t packed(Color3B c, uint8_t alpha) {
    return (uint32_t{c.r} << 24) | (uint32_t{c.g} << 16) | (uint32_t{c.b} << 8) | alpha;
}

void premultiply(std::vector<uint8_t>& rgba) {
    for (size_t i = 0; i + 3 < rgba.size(); i += 4) {
        unsigned a = rgba[i + 3];
        if (a == 255)
            continue;
        for (size_t c = 0; c < 3; ++c) rgba[i + c] = static_cast<uint8_t>((rgba[i + c] * a + 127) / 255);
    }
}

}  // namespace

TextBitmap renderText(const std::string& utf8, const FontDefinition& font, float scale) {
    TextBitmap bitmap;
    if (utf8.empty())
        return bitmap;
    if (!(scale > 0.f) || !std::isfinite(scale)) {
        log("renderText: scale %g is not usable, using 1", double(scale));
        scale = 1.f;
    }
    const std::string text = usableText(utf8);
    float px = pixelSize(font, scale);
    const float boxW = boxSide(font.dimensions.width, scale, "width");
    const float boxH = boxSide(font.dimensions.height, scale, "height");
    const bool wrapped = font.wrap && boxW > 0.f;

    if (font.overflow == TextOverflow::Shrink && (boxW > 0.f || boxH > 0.f))
        px = shrinkToFit(text, font.fontName, px, boxW, boxH, wrapped);
    const Extents e = layout(text, font.fontName, px, wrapped ? boxW : 0.f);

    const double strokeWidth =
        font.strokeEnabled ? 2.0 * double(std::clamp(finiteOr(font.strokeSize, 0.f) * scale, 0.f, px)) : 0.0;
    const bool shadow = font.shadowEnabled && finiteOr(font.shadowOpacity, 0.f) > 0.f;
    double shadowX = 0, shadowY = 0;
    int shadowBlur = 0;
    if (shadow) {
        const double limit = kMaxBitmapSide;
        shadowX = std::clamp(double(finiteOr(font.shadowOffset.x, 0.f) * scale), -limit, limit);
        shadowY = std::clamp(-double(finiteOr(font.shadowOffset.y, 0.f) * scale), -limit, limit);  // y up
        const double blur = std::clamp(double(finiteOr(font.shadowBlur, 0.f) * scale), 0.0, 64.0);
        shadowBlur = 3 * int(std::ceil(blur / 3));
    }
    const double textW = std::ceil(e.width), textH = std::ceil(e.height);
    double w = 0, h = 0, x = 0, y = 0;
    // The width the lines are aligned in: the wrapping width, or the widest line.
    const double layoutWidth = wrapped ? double(boxW) : e.width;
    if (boxW > 0.f && wrapped) {
        w = double(boxW);
    } else if (boxW > 0.f) {
        w = double(boxW);
        x = (double(boxW) - textW) * alignFactor(font.hAlign);
    } else {
        w = textW;
    }
    if (boxH > 0.f) {
        h = double(boxH);
        y = (double(boxH) - textH) * alignFactor(font.vAlign);
    } else {
        h = textH;
    }
    // Along a side without a box the text grows by its outline and its shadow, so that neither is cut off.
    const double outline = std::ceil(strokeWidth / 2);
    double left = outline, top = outline, right = outline, bottom = outline;
    if (shadow) {
        left = std::max(left, outline + shadowBlur - shadowX);
        right = std::max(right, outline + shadowBlur + shadowX);
        top = std::max(top, outline + shadowBlur - shadowY);
        bottom = std::max(bottom, outline + shadowBlur + shadowY);
    }
    if (boxW <= 0.f) {
        w += std::ceil(left) + std::ceil(right);
        x += std::ceil(left);
    }
    if (boxH <= 0.f) {
        h += std::ceil(top) + std::ceil(bottom);
        y += std::ceil(top);
    }
    const int fullW = std::max(1, int(std::ceil(w))), fullH = std::max(1, int(std::ceil(h)));
    const int width = std::min(fullW, kMaxBitmapSide);
    const int height = std::min(fullH, kMaxBitmapSide);
    if (width != fullW || height != fullH)
        log("renderText: text of %d x %d px is cut to %d x %d px", fullW, fullH, width, height);

    // Three box blurs of radius r spread a pixel r(r + 1) in variance; a Gaussian of that spread matches.
    const int radius = shadowBlur / 3;
    const double sigma = std::sqrt(double(radius) * double(radius + 1));
    if (!stage_web_text_draw(width, height, x, y, alignFactor(font.hAlign), layoutWidth,
                             packed(font.fillColor, font.fillAlpha),
                             packed(font.strokeColor, font.strokeAlpha), strokeWidth, shadowX, shadowY, sigma,
                             shadow ? std::clamp(double(font.shadowOpacity), 0.0, 1.0) : 0.0)) {
        log("renderText: the browser's canvas did not draw the text");
        return bitmap;
    }
    bitmap.width = width;
    bitmap.height = height;
    bitmap.pixels.resize(size_t(width) * size_t(height) * 4);
    stage_web_text_copy(bitmap.pixels.data(), width, height);
    premultiply(bitmap.pixels);
    return bitmap;
}

}  // namespace stage
