/*
 * Formats two or three short lines of text, sizes a box to the longest one, and draws the box and
 * then the glyphs as untextured triangles. The box has to go first, because the translucent black
 * would otherwise darken the letters. Each glyph is turned row by row into rectangles of lit
 * cells, built in a stack array and handed to the renderer in one call. Nothing is kept between
 * calls.
 */
#include "gl/stats_overlay.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "stage/director.h"
#include "stage/raster_cache.h"

namespace stage {
namespace {

// 3×5 glyphs, one row per byte from the top, bit 2 = left column.
struct Glyph {
    char c;
    std::array<uint8_t, 5> rows;
};
// In 'F' the row 7 lights all three columns and the row 4 only the left one. A character without
// an entry here shows as a gap.
constexpr Glyph kFont[] = {
    {'0', {7, 5, 5, 5, 7}}, {'1', {2, 6, 2, 2, 7}}, {'2', {7, 1, 7, 4, 7}}, {'3', {7, 1, 7, 1, 7}},
    {'4', {5, 5, 7, 1, 1}}, {'5', {7, 4, 7, 1, 7}}, {'6', {7, 4, 7, 5, 7}}, {'7', {7, 1, 1, 1, 1}},
    {'8', {7, 5, 7, 5, 7}}, {'9', {7, 5, 7, 1, 7}}, {'.', {0, 0, 0, 0, 2}}, {'F', {7, 4, 7, 4, 4}},
    {'P', {7, 5, 7, 4, 4}}, {'S', {3, 4, 2, 1, 6}}, {'D', {6, 5, 5, 5, 6}}, {'C', {3, 4, 4, 4, 3}},
    {'R', {6, 5, 6, 5, 5}}, {'M', {5, 7, 7, 5, 5}}, {'B', {6, 5, 6, 5, 6}},
};
constexpr int kGlyphW = 3;
constexpr int kGlyphH = 5;
constexpr int kAdvance = kGlyphW + 1;
constexpr int kLineHeight = kGlyphH + 2;
constexpr Color4B kInk{255, 255, 255, 255};
constexpr Color4B kBox{0, 0, 0, 160};  // premultiplied: black at 63 %

const Glyph* findGlyph(char c) {
    for (const Glyph& g : kFont) {
        if (g.c == c)
            return &g;
    }
    return nullptr;
}

// Appends the two triangles of an axis-aligned rectangle.
Vertex* quad(Vertex* out, float x0, float y0, float x1, float y1, Color4B c) {
    const Vertex corners[4] = {{x0, y0, 0.f, 0.f, c.r, c.g, c.b, c.a},
                               {x1, y0, 0.f, 0.f, c.r, c.g, c.b, c.a},
                               {x1, y1, 0.f, 0.f, c.r, c.g, c.b, c.a},
                               {x0, y1, 0.f, 0.f, c.r, c.g, c.b, c.a}};
    // Both triangles share the diagonal from corner 0 to corner 2.
    const int order[6] = {0, 1, 2, 0, 2, 3};
    for (int i : order) *out++ = corners[i];
    return out;
}

// Draws one line of text with its lower-left corner at (x, y); each glyph pixel is `cell` points wide.
void drawLine(Renderer& renderer, const char* text, float x, float y, float cell) {
    // A glyph row has at most two runs of lit pixels.
    std::array<Vertex, kGlyphH * 2 * 6> vertices;
    // The step to the next glyph sits in the loop header, so a space, which has no glyph, still
    // takes up its width.
    for (const char* p = text; *p; ++p, x += kAdvance * cell) {
        const Glyph* glyph = findGlyph(*p);
        if (!glyph)
            continue;
        Vertex* end = vertices.data();
        for (int row = 0; row < kGlyphH; ++row) {
            // Rows count down from the top while y grows upwards: row 0 ends 5 cells above y, row
            // 4 ends 1 cell above it.
            const float top = y + static_cast<float>(kGlyphH - row) * cell;
            int col = 0;
            while (col < kGlyphW) {
                if (!(glyph->rows[static_cast<size_t>(row)] & (4 >> col))) {
                    ++col;
                    continue;
                }
                int run = col;
                while (run < kGlyphW && (glyph->rows[static_cast<size_t>(row)] & (4 >> run))) ++run;
                // One rectangle per run keeps the vertex count low: row 7 gives one quad 3 cells
                // wide, row 5 two quads of one cell.
                end = quad(end, x + static_cast<float>(col) * cell, top - cell,
                           x + static_cast<float>(run) * cell, top, kInk);
                col = run;
            }
        }
        renderer.drawTriangles(vertices.data(), static_cast<size_t>(end - vertices.data()), nullptr);
    }
}

}  // namespace

void drawStatsOverlay(Renderer& renderer, const Rect& visible, float fps, int drawCalls) {
    // NaN would pass through std::min below unchanged, so it is caught here; infinity is cut to
    // 9999.9 there.
    if (std::isnan(fps) || fps < 0.f)
        fps = 0.f;
    char fpsLine[16];
    char callsLine[16];
    char cacheLine[32] = "";
    std::snprintf(fpsLine, sizeof fpsLine, "FPS %.1f", static_cast<double>(std::min(fps, 9999.9f)));
    std::snprintf(callsLine, sizeof callsLine, "DC %d", std::clamp(drawCalls, 0, 99999999));
    if (Director* director = Director::existingInstance()) {
        const RasterCacheStats& cache = director->getRasterCache().stats();
        std::snprintf(cacheLine, sizeof cacheLine, "RC %zu %.2fMB", std::min<size_t>(cache.pictures, 99999),
                      std::min(static_cast<double>(cache.bytes) / 1e6, 9999.0));
    }
    const char* lines[] = {fpsLine, callsLine, cacheLine};  // top to bottom
    const int count = cacheLine[0] ? 3 : 2;

    // A visible height of 720 gives cells of 3 points; below 240 they stay at 1.
    const float cell = std::max(visible.size.height / 240.f, 1.f);
    size_t longest = 0;
    for (int i = 0; i < count; ++i) longest = std::max(longest, std::strlen(lines[i]));
    const float left = visible.minX() + cell;
    const float bottom = visible.minY() + cell;
    // Eight characters take 8 × 4 + 1 = 33 cells: one blank on the left, and the last glyph's own
    // spacing as the blank on the right.
    const float boxW = (static_cast<float>(longest * kAdvance) + 1.f) * cell;
    const float boxH = static_cast<float>(count * kLineHeight) * cell;

    Vertex box[6];
    quad(box, left, bottom, left + boxW, bottom + boxH, kBox);
    renderer.drawTriangles(box, 6, nullptr);
    for (int i = 0; i < count; ++i) {
        // The last line sits lowest: three lines start 14, 7 and 0 cells above the bottom margin.
        const float y = bottom + cell + static_cast<float>((count - 1 - i) * kLineHeight) * cell;
        drawLine(renderer, lines[i], left + cell, y, cell);
    }
}

}  // namespace stage
