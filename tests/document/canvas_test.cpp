// Mapping canvas coordinates (origin top-left, y down) to the scene's visible area, and which canvases the
// mapping is defined for.
#include "document/canvas.h"

#include <limits>

#include <gtest/gtest.h>

namespace {

using family::document::Extent;
using family::document::is_valid_canvas;
using family::document::Point;
using family::document::to_scene;

// Checks two functions with tables of plain values, without an engine or a scene. The rows of
// MappingCase go through to_scene, and the expected points scale each axis by visible size over
// canvas size, with y counted up from the bottom. A second table sets which extents
// is_valid_canvas must accept.
struct MappingCase {
    Extent canvas;
    Extent visible;
    Point canvas_point;
    Point scene_point;
};

// Point (-75, 1434) shows that nothing is clamped: x is -75 * 375 / 750 = -37.5 and y is 667 -
// 1434 * 667 / 1334 = -50, below the visible area.
TEST(Canvas, MapsEachAxisOnItsOwnAndFlipsY)
{
    const MappingCase cases[] = {
        {{750, 1334}, {375, 667}, {375, 0}, {187.5f, 667}},
        {{750, 1334}, {375, 667}, {0, 1334}, {0, 0}},
        {{750, 1334}, {375, 667}, {750, 667}, {375, 333.5f}},
        {{750, 1334}, {375, 667}, {-75, 1434}, {-37.5f, -50}},
        {{750, 1334}, {750, 1624}, {375, 0}, {375, 1624}},  // a taller screen stretches y only
        {{1080, 1920}, {750, 1334}, {540, 960}, {375, 667}},
        {{750, 1334}, {750, 1334}, {123.25f, 456.5f}, {123.25f, 877.5f}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "canvas " << c.canvas.width << "x" << c.canvas.height << ", point ("
                                        << c.canvas_point.x << ", " << c.canvas_point.y << ")");
        const Point p = to_scene(c.canvas_point, c.canvas, c.visible);
        // The comparison allows a few units in the last place, since ratios such as 750 / 1080
        // have no exact float.
        EXPECT_FLOAT_EQ(p.x, c.scene_point.x);
        EXPECT_FLOAT_EQ(p.y, c.scene_point.y);
    }
}

TEST(Canvas, ValidOnlyWhenFiniteAndPositive)
{
    constexpr float inf = std::numeric_limits<float>::infinity();
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    // Negative zero counts as zero, and sizes below one are accepted as long as they are positive.
    const std::pair<Extent, bool> cases[] = {
        {{750, 1334}, true},  {{0.5f, 2}, true},  {{0, 1334}, false},    {{750, 0}, false},
        {{-0.0f, 1}, false},  {{-750, 1334}, false}, {{750, -1}, false}, {{nan, 1334}, false},
        {{750, nan}, false},  {{inf, 1334}, false}, {{750, -inf}, false},
    };
    for (const auto& [canvas, valid] : cases) {
        SCOPED_TRACE(testing::Message() << canvas.width << "x" << canvas.height);
        EXPECT_EQ(is_valid_canvas(canvas), valid);
    }
}

}  // namespace
