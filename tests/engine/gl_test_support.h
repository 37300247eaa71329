// Helpers of the GL tests: a headless view, the frame read back as pixels, quads as vertices, colours
// compared with a tolerance, and the log captured so a test can check the line a failure gives.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine_fixture.h"
#include "stage/log.h"
#include "stage/renderer.h"
#include "stage/view.h"
#include "view/create_view.h"

namespace stage::gltest {

// The capturing log sink of the engine tests.
using LogCapture = stage::testing::LogCapture;

inline std::unique_ptr<View> makeHeadlessView(int width, int height) {
    ViewDesc desc;
    desc.frame = Size(static_cast<float>(width), static_cast<float>(height));
    desc.backend = ViewBackend::Headless;
    return createView(desc);
}

// A frame read back; pixel(col, row) counts rows from the top, design(x, y) takes a design point when the
// visible rectangle was the frame itself (y up).
struct Frame {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;

    Color4B pixel(int col, int row) const {
        if (col < 0 || row < 0 || col >= width || row >= height)
            return Color4B{0, 0, 0, 0};
        const uint8_t* p =
            rgba.data() +
            (static_cast<size_t>(row) * static_cast<size_t>(width) + static_cast<size_t>(col)) * 4;
        return Color4B{p[0], p[1], p[2], p[3]};
    }
    Color4B design(float x, float y) const {
        return pixel(static_cast<int>(x), height - 1 - static_cast<int>(y));
    }
};

inline Frame readFrame(Renderer& renderer) {
    Frame frame;
    EXPECT_TRUE(renderer.readFrame(frame.rgba, frame.width, frame.height));
    return frame;
}

inline std::string describe(Color4B c) {
    return "(" + std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + "," +
           std::to_string(c.a) + ")";
}

// Every channel within `tolerance` of the expected one.
inline ::testing::AssertionResult near(Color4B actual, Color4B expected, int tolerance = 2) {
    auto off = [tolerance](int a, int b) { return std::abs(a - b) > tolerance; };
    if (off(actual.r, expected.r) || off(actual.g, expected.g) || off(actual.b, expected.b) ||
        off(actual.a, expected.a)) {
        return ::testing::AssertionFailure()
               << "colour " << describe(actual) << ", expected " << describe(expected) << " ±" << tolerance;
    }
    return ::testing::AssertionSuccess();
}

// Two triangles covering `r`, one colour per corner (lower-left, lower-right, upper-right, upper-left) and
// the texture mapped with v = 0 at the top.
inline void addQuad(std::vector<Vertex>& out, Rect r, Color4B ll, Color4B lr, Color4B ur, Color4B ul) {
    const Vertex a{r.minX(), r.minY(), 0.f, 1.f, ll.r, ll.g, ll.b, ll.a};
    const Vertex b{r.maxX(), r.minY(), 1.f, 1.f, lr.r, lr.g, lr.b, lr.a};
    const Vertex c{r.maxX(), r.maxY(), 1.f, 0.f, ur.r, ur.g, ur.b, ur.a};
    const Vertex d{r.minX(), r.maxY(), 0.f, 0.f, ul.r, ul.g, ul.b, ul.a};
    out.insert(out.end(), {a, b, c, a, c, d});
}
inline void addQuad(std::vector<Vertex>& out, Rect r, Color4B c) {
    addQuad(out, r, c, c, c, c);
}

inline void drawQuad(Renderer& renderer, Rect r, Color4B c, const Texture* texture = nullptr) {
    std::vector<Vertex> v;
    addQuad(v, r, c);
    renderer.drawTriangles(v.data(), v.size(), texture);
}

// A solid disc as a fan of triangles.
inline void drawDisc(Renderer& renderer, Vec2 centre, float radius, Color4B c, int segments = 48) {
    std::vector<Vertex> v;
    for (int i = 0; i < segments; ++i) {
        const float a0 = 6.2831853f * static_cast<float>(i) / static_cast<float>(segments);
        const float a1 = 6.2831853f * static_cast<float>(i + 1) / static_cast<float>(segments);
        v.push_back({centre.x, centre.y, 0.f, 0.f, c.r, c.g, c.b, c.a});
        v.push_back({centre.x + radius * std::cos(a0), centre.y + radius * std::sin(a0), 0.f, 0.f, c.r, c.g,
                     c.b, c.a});
        v.push_back({centre.x + radius * std::cos(a1), centre.y + radius * std::sin(a1), 0.f, 0.f, c.r, c.g,
                     c.b, c.a});
    }
    renderer.drawTriangles(v.data(), v.size(), nullptr);
}

constexpr Color4B kWhite{255, 255, 255, 255};
constexpr Color4B kBlack{0, 0, 0, 255};
constexpr Color4B kRed{255, 0, 0, 255};
constexpr Color4B kGreen{0, 255, 0, 255};
constexpr Color4B kBlue{0, 0, 255, 255};
constexpr Color4F kClearWhite{1.f, 1.f, 1.f, 1.f};

}  // namespace stage::gltest
