// The backdrop as drawn, headless under EGL: the gradient's two colours at about 30 % over the white ground
// at its two ends, and the logo at the centre.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "family_fixture.h"

namespace {

using family::testing::LaunchedApp;

struct Rgb {
    int r, g, b;
};

Rgb over(Rgb top, int alpha, Rgb ground) {
    auto mix = [alpha](int t, int g) { return (t * alpha + g * (255 - alpha) + 127) / 255; };
    return {mix(top.r, ground.r), mix(top.g, ground.g), mix(top.b, ground.b)};
}

Rgb pixel(const std::vector<uint8_t>& rgba, int width, int x, int y) {
    const uint8_t* p = &rgba[(static_cast<size_t>(y) * width + x) * 4];
    return {p[0], p[1], p[2]};
}

void expectNear(Rgb got, Rgb want, int tolerance, const char* where) {
    EXPECT_NEAR(got.r, want.r, tolerance) << where;
    EXPECT_NEAR(got.g, want.g, tolerance) << where;
    EXPECT_NEAR(got.b, want.b, tolerance) << where;
}

TEST(BackdropGl, GradientEndsAndLogo) {
    LaunchedApp app({750, 1334}, stage::ViewBackend::Headless);
    ASSERT_TRUE(app.launched);
    app.engine.step(2);  // the tween's first step: direction (-1, 0)
    std::vector<uint8_t> rgba;
    int w = 0, h = 0;
    ASSERT_TRUE(app.engine.readFrame(rgba, w, h));
    ASSERT_EQ(w, 750);
    ASSERT_EQ(h, 1334);

    const Rgb white{255, 255, 255};
    const Rgb start = over({230, 0, 18}, 76, white);   // against the vector: the right edge
    const Rgb end = over({252, 233, 239}, 76, white);  // along the vector: the left edge
    expectNear(pixel(rgba, w, w - 1, 100), start, 4, "right edge");
    expectNear(pixel(rgba, w, 0, 100), end, 4, "left edge");
    expectNear(pixel(rgba, w, w - 1, h - 100), start, 4, "right edge, low");
    // Halfway across, and away from the logo: the mean of the two.
    Rgb mid = pixel(rgba, w, w / 2, 60);
    expectNear(mid, {(start.r + end.r) / 2, (start.g + end.g) / 2, (start.b + end.b) / 2}, 4, "middle");

    // The logo covers the centre: its pixels differ from the gradient there, symmetrically left and right.
    Rgb centre = pixel(rgba, w, w / 2, h / 2);
    int diff = std::abs(centre.r - mid.r) + std::abs(centre.g - mid.g) + std::abs(centre.b - mid.b);
    EXPECT_GT(diff, 30) << "no logo at the centre";
}

}  // namespace
