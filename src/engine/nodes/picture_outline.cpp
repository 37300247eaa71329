#include "nodes/picture_outline.h"

#include <algorithm>
#include <cmath>

namespace stage {
namespace {

// Half-planes that cut the rectangle down, their normals evenly round the circle (those along the axes
// included). More corners fit a disc closer but cost more than they save: on llvmpipe six pictures of discs
// drew 12 % faster as octagons than as rectangles, 5 % as 16-gons (edges cost a tiling rasteriser more
// than the pixels inside).
constexpr int kDirections = kOutlineCorners - 4;

// A filtered sample reaches the texels whose centres are less than one texel away on each axis, so a texel
// shows within half a texel around its own square; one whole texel keeps clear of rounding as well.
constexpr float kMargin = 1.f;

// Keeps the part of the convex polygon `in` where n · p <= limit.
void clip(const std::vector<Vec2>& in, Vec2 n, float limit, std::vector<Vec2>& out) {
    out.clear();
    const size_t count = in.size();
    for (size_t i = 0; i < count; ++i) {
        const Vec2 a = in[i];
        const Vec2 b = in[(i + 1) % count];
        const float da = n.x * a.x + n.y * a.y - limit;
        const float db = n.x * b.x + n.y * b.y - limit;
        if (da <= 0.f)
            out.push_back(a);
        if ((da < 0.f && db > 0.f) || (da > 0.f && db < 0.f)) {
            const float t = da / (da - db);
            out.push_back(Vec2(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t));
        }
    }
}

}  // namespace

std::vector<Vec2> pictureOutline(const std::vector<uint8_t>& rgba, int width, int height) {
    if (width <= 0 || height <= 0 ||
        rgba.size() != static_cast<size_t>(width) * static_cast<size_t>(height) * 4)
        return {};
    // How far the shown squares reach in each direction: over each row's first and last shown texel, the
    // corners of their squares grown by the margin.
    float reach[kDirections];
    Vec2 normal[kDirections];
    for (int k = 0; k < kDirections; ++k) {
        const double angle = 2.0 * M_PI * k / kDirections;
        normal[k] = Vec2(static_cast<float>(std::cos(angle)), static_cast<float>(std::sin(angle)));
        reach[k] = -INFINITY;
    }
    bool shown = false;
    for (int top = 0; top < height; ++top) {
        const uint8_t* row = rgba.data() + static_cast<size_t>(top) * static_cast<size_t>(width) * 4;
        int first = 0;
        while (first < width && row[static_cast<size_t>(first) * 4 + 3] == 0) ++first;
        if (first == width)
            continue;
        int last = width - 1;
        while (row[static_cast<size_t>(last) * 4 + 3] == 0) --last;
        shown = true;
        const auto y = static_cast<float>(height - 1 - top);  // its square is y to y + 1
        const float x0 = static_cast<float>(first) - kMargin;
        const float x1 = static_cast<float>(last) + 1.f + kMargin;
        const float y0 = y - kMargin;
        const float y1 = y + 1.f + kMargin;
        for (int k = 0; k < kDirections; ++k) {
            const Vec2 n = normal[k];
            const float x = n.x >= 0.f ? x1 : x0;
            const float yy = n.y >= 0.f ? y1 : y0;
            reach[k] = std::max(reach[k], n.x * x + n.y * yy);
        }
    }
    if (!shown)
        return {};
    const auto w = static_cast<float>(width);
    const auto h = static_cast<float>(height);
    std::vector<Vec2> polygon{Vec2(0.f, 0.f), Vec2(w, 0.f), Vec2(w, h), Vec2(0.f, h)};
    std::vector<Vec2> cut;
    for (int k = 0; k < kDirections; ++k) {
        clip(polygon, normal[k], reach[k], cut);
        polygon.swap(cut);
    }
    // Corners that came out (nearly) the same are one.
    std::vector<Vec2> corners;
    for (const Vec2& p : polygon) {
        if (corners.empty() || std::fabs(p.x - corners.back().x) + std::fabs(p.y - corners.back().y) > 1e-3f)
            corners.push_back(p);
    }
    while (corners.size() > 1 &&
           std::fabs(corners.front().x - corners.back().x) + std::fabs(corners.front().y - corners.back().y) <=
               1e-3f)
        corners.pop_back();
    if (corners.size() < 3)
        return {};
    return corners;
}

}  // namespace stage
