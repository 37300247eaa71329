// The outline of a picture's pixels that show: for pictures of many shapes (a disc in a soft ring, single
// pixels in the middle and in a corner, a thin diagonal, a picture opaque to its edges, one texel), every
// texel that is not fully transparent lies inside it together with the half texel around it that a
// filtered sample reaches, the outline stays within the picture, is convex and anticlockwise with at most
// the corners allowed, and leaves out what is transparent around a disc. Nothing shown, or pixels of the
// wrong size, give no outline.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "nodes/picture_outline.h"

namespace stage {
namespace {

// Texels (x, y from the bottom row) of a width × height picture with alpha > 0: the pixels read back, top
// row first.
std::vector<uint8_t> picture(int width, int height, const std::function<uint8_t(int, int)>& alpha) {
    std::vector<uint8_t> rgba(static_cast<size_t>(width) * static_cast<size_t>(height) * 4, 0);
    for (int top = 0; top < height; ++top) {
        for (int x = 0; x < width; ++x) {
            const uint8_t a = alpha(x, height - 1 - top);
            uint8_t* p = rgba.data() + (static_cast<size_t>(top) * static_cast<size_t>(width) + x) * 4;
            p[0] = p[1] = p[2] = a;
            p[3] = a;
        }
    }
    return rgba;
}

float cross(Vec2 o, Vec2 a, Vec2 b) {
    return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

bool inside(const std::vector<Vec2>& polygon, Vec2 p) {
    for (size_t i = 0; i < polygon.size(); ++i) {
        if (cross(polygon[i], polygon[(i + 1) % polygon.size()], p) < 0.f)
            return false;
    }
    return true;
}

double area(const std::vector<Vec2>& polygon) {
    double twice = 0.0;
    for (size_t i = 0; i < polygon.size(); ++i) {
        const Vec2 a = polygon[i];
        const Vec2 b = polygon[(i + 1) % polygon.size()];
        twice += static_cast<double>(a.x * b.y) - static_cast<double>(b.x * a.y);
    }
    return twice / 2.0;
}

struct Shape {
    std::string name;
    int width, height;
    std::function<uint8_t(int, int)> alpha;
    double mostOfTheArea;  // the largest share of the rectangle the outline may take
};

uint8_t softDisc(int x, int y) {
    const double d = std::hypot(x + 0.5 - 120.5, y + 0.5 - 120.5);
    return d <= 100.0 ? 255 : d < 119.0 ? static_cast<uint8_t>(1.0 + 150.0 * (119.0 - d) / 19.0) : 0;
}

TEST(PictureOutline, HoldsEveryTexelThatShowsWithWhatItsSamplesReach) {
    const std::vector<Shape> shapes = {
        {"a disc in a soft ring", 241, 241, softDisc, 0.86},
        {"one texel in the middle", 40, 30, [](int x, int y) -> uint8_t { return x == 17 && y == 9; }, 0.02},
        {"one texel in a corner", 40, 30, [](int x, int y) -> uint8_t { return x == 0 && y == 0; }, 0.01},
        {"one in the opposite corner", 40, 30, [](int x, int y) -> uint8_t { return x == 39 && y == 29; }, 0.01},
        {"a thin diagonal", 90, 60, [](int x, int y) -> uint8_t { return x == y + 20 ? 7 : 0; }, 0.5},
        {"opaque to its edges", 33, 47, [](int, int) -> uint8_t { return 255; }, 1.0},
        {"one texel", 1, 1, [](int, int) -> uint8_t { return 1; }, 1.0},
    };
    for (const Shape& shape : shapes) {
        SCOPED_TRACE(shape.name);
        const std::vector<Vec2> outline =
            pictureOutline(picture(shape.width, shape.height, shape.alpha), shape.width, shape.height);
        ASSERT_GE(outline.size(), 3u);
        EXPECT_LE(outline.size(), static_cast<size_t>(kOutlineCorners));
        const auto w = static_cast<float>(shape.width);
        const auto h = static_cast<float>(shape.height);
        for (size_t i = 0; i < outline.size(); ++i) {
            const Vec2 p = outline[i];
            EXPECT_TRUE(p.x >= 0.f && p.x <= w && p.y >= 0.f && p.y <= h) << "corner " << i;
            EXPECT_GT(cross(p, outline[(i + 1) % outline.size()], outline[(i + 2) % outline.size()]), 0.f)
                << "convex and anticlockwise at corner " << i;
        }
        size_t missed = 0;
        for (int y = 0; y < shape.height; ++y) {
            for (int x = 0; x < shape.width; ++x) {
                if (shape.alpha(x, y) == 0)
                    continue;
                // The texel's square and the half texel around it, within the picture.
                const float x0 = std::max(0.f, x - 0.5f);
                const float x1 = std::min(w, x + 1.5f);
                const float y0 = std::max(0.f, y - 0.5f);
                const float y1 = std::min(h, y + 1.5f);
                for (const Vec2 corner : {Vec2(x0, y0), Vec2(x1, y0), Vec2(x1, y1), Vec2(x0, y1)})
                    missed += inside(outline, corner) ? 0 : 1;
            }
        }
        EXPECT_EQ(missed, 0u);
        EXPECT_LE(area(outline), shape.mostOfTheArea * static_cast<double>(w * h));
    }
}

TEST(PictureOutline, NothingShownOrPixelsOfTheWrongSizeGiveNone) {
    const std::vector<uint8_t> clear = picture(20, 10, [](int, int) -> uint8_t { return 0; });
    EXPECT_TRUE(pictureOutline(clear, 20, 10).empty());
    const std::vector<uint8_t> shown = picture(20, 10, [](int, int) -> uint8_t { return 255; });
    EXPECT_TRUE(pictureOutline(shown, 20, 11).empty());
    EXPECT_TRUE(pictureOutline(shown, 0, 10).empty());
    EXPECT_TRUE(pictureOutline({}, 20, 10).empty());
    EXPECT_EQ(pictureOutline(shown, 20, 10).size(), 4u) << "the whole rectangle";
}

}  // namespace
}  // namespace stage
