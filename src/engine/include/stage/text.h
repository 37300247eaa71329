// Text to texture: a font definition and a UTF-8 text give premultiplied RGBA8 pixels through a real text
// stack, so that Chinese text and emoji render: Pango, Cairo and fontconfig on the desktop, FreeType and
// HarfBuzz on the phone. A font name that is not installed falls back to the default face (on the desktop
// fontconfig's choice for "sans-serif", on the phone the first of its fallback fonts).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "stage/types.h"

namespace stage {

enum class TextHAlign { Left, Center, Right };
enum class TextVAlign { Top, Center, Bottom };
enum class TextOverflow { None, Clamp, Shrink };

// How a text is drawn. Sizes in points; dimensions (0, 0) means "as large as the text". A field added here
// is compared in operator== too (prepared_text.cpp), or prepared texts would be matched without it.
struct FontDefinition {
    std::string fontName;  // family name, e.g. "Droid Sans"; empty: the default face
    float fontSize = 18.f;
    TextHAlign hAlign = TextHAlign::Center;
    TextVAlign vAlign = TextVAlign::Top;
    Size dimensions{0.f, 0.f};  // bounding box; 0 × 0: no box
    Color3B fillColor{255, 255, 255};
    uint8_t fillAlpha = 255;
    bool shadowEnabled = false;
    Vec2 shadowOffset{0.f, 0.f};
    float shadowBlur = 0.f;
    float shadowOpacity = 0.f;
    bool strokeEnabled = false;
    Color3B strokeColor{0, 0, 0};
    uint8_t strokeAlpha = 255;
    float strokeSize = 0.f;
    bool wrap = true;  // wrap at dimensions.width when a box is given
    TextOverflow overflow = TextOverflow::None;
};

// Equal when every field is: such fonts draw a text the same.
bool operator==(const FontDefinition& a, const FontDefinition& b);
inline bool operator!=(const FontDefinition& a, const FontDefinition& b) {
    return !(a == b);
}

// The rendered text: width and height in whole pixels, rows top to bottom, 4 bytes per pixel.
struct TextBitmap {
    int width = 0;
    int height = 0;
    bool premultiplied = true;
    std::vector<uint8_t> pixels;
};

// Renders the text. scale multiplies every size (the content scale factor, for sharp labels); 1 gives pixels
// equal to points. An empty text gives a 0 × 0 bitmap; any other text at least 1 × 1.
// Without a box the bitmap is the logical extent of the text, rounded up, grown by the outline and the shadow
// (black, blurred by shadowBlur) so neither is cut; with a box it is the box, and None and Clamp both cut the
// text at it while Shrink lowers the size until the text fits. Bad input is drawn anyway, each fix with one
// log line: a size that is zero, negative or NaN becomes the default size, one above 512 px is clamped to
// 512 px, an unusable scale becomes 1, an unusable box side means "no box", bytes that are not UTF-8 become
// U+FFFD, text beyond 64 KiB is dropped, and a bitmap larger than 4096 px a side is cut to it.
TextBitmap renderText(const std::string& utf8, const FontDefinition& font, float scale = 1.f);

// The width and height of the bitmap renderText gives for the same arguments (with the same fixes of bad
// input and their log lines), found without drawing it: for sizing things around a text.
struct TextSize {
    int width = 0;
    int height = 0;
};
TextSize measureText(const std::string& utf8, const FontDefinition& font, float scale = 1.f);

// Texts prepared ahead of the frame that shows them, on any thread: a text change that comes from the host's
// thread can have its text's work done there. prepareText renders the text and prepareTextSize measures it;
// the next `calls` calls of renderText (or measureText) with equal arguments take that result, the very same
// pixels, instead of doing the work in the frame (calls: the labels that show the text alike). Preparing an
// equal text again adds its calls without doing the work twice. A text whose work writes a log line (bad
// input) is not kept, so that the frame's own call writes the line in its place. At most 16 results and
// 4 MiB are kept, the oldest given up first.
void prepareText(const std::string& utf8, const FontDefinition& font, float scale = 1.f, int calls = 1);
void prepareTextSize(const std::string& utf8, const FontDefinition& font, float scale = 1.f, int calls = 1);

// The prepared texts' figures.
struct PreparedTextStats {
    size_t kept = 0;      // results waiting for their calls
    size_t bytes = 0;     // their pixels
    uint64_t served = 0;  // calls of renderText and measureText that took a prepared result, in all
};
PreparedTextStats preparedTextStats();

}  // namespace stage
