// The capsule behind a text label, laid out from the measured text size.
#include <gtest/gtest.h>

#include "circle/capsule.h"

namespace family {
namespace {

struct CapsuleCase {
    const char* what;
    int width, height, ox, oy;
    // Half the height, truncated to an integer: 31 gives 15, while bottom and top keep the exact
    // 15.5 from the centre.
    int radius;
    // Edges in the same coordinates as ox and oy, y up; left and right are the disc centres, not
    // the outer ends of the capsule.
    float left, right, bottom, top;
};

TEST(CapsuleLayout, FromTheMeasuredTextSize) {
    const CapsuleCase cases[] = {
        {"80 x 31: discs 0.618 of a diameter inside the ends", 80, 31, 0, 0, 15, -30.73f, 30.73f, -15.5f,
         15.5f},
        {"80 x 31 around (10, -20)", 80, 31, 10, -20, 15, 10 - 30.73f, 10 + 30.73f, -35.5f, -4.5f},
        {"20 x 40: too narrow, both discs at ox", 20, 40, 7, 3, 20, 7, 7, 3 - 20.f, 3 + 20.f},
        {"an empty text", 0, 0, 4, 5, 0, 4, 4, 5, 5},
    };
    for (const CapsuleCase& c : cases) {
        SCOPED_TRACE(c.what);
        const CapsuleLayout layout = capsule_layout(c.width, c.height, c.ox, c.oy);
        EXPECT_EQ(layout.radius, c.radius);
        EXPECT_NEAR(layout.left_x, c.left, 1e-4);
        EXPECT_NEAR(layout.right_x, c.right, 1e-4);
        EXPECT_FLOAT_EQ(layout.centre_y, static_cast<float>(c.oy));
        EXPECT_FLOAT_EQ(layout.rect_bottom, c.bottom);
        EXPECT_FLOAT_EQ(layout.rect_top, c.top);
    }
    // The distance between the disc centres: 80 - 0.618 * 30 = 61.46, half of it on each side of
    // ox.
    EXPECT_NEAR(capsule_layout(80, 31, 0, 0).span, 61.46f, 1e-4);
    // The span keeps its negative value, about 20 - 0.618 * 40 = -4.72, even though both discs
    // then sit at ox.
    EXPECT_LT(capsule_layout(20, 40, 0, 0).span, 0.f);
}

}  // namespace
}  // namespace family
