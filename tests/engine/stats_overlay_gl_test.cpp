// The statistics overlay: drawn in the lower-left corner of the visible area only, in one batch, with digits
// that can be told apart, and calm about odd figures.
#include <gtest/gtest.h>

#include <limits>
#include <set>
#include <string>
#include <vector>

#include "engine_fixture.h"
#include "gl/stats_overlay.h"
#include "gl_test_support.h"
#include "stage/engine.h"

namespace stage::gltest {
namespace {

constexpr int kW = 200;
constexpr int kH = 400;

class StatsOverlayTest : public ::testing::Test {
  protected:
    void SetUp() override {
        view_ = makeHeadlessView(kW, kH);
        ASSERT_NE(view_, nullptr);
    }
    Frame overlay(float fps, int drawCalls, Rect visible = Rect(0, 0, kW, kH)) {
        Renderer& r = view_->renderer();
        r.beginFrame(visible, kClearWhite);
        drawStatsOverlay(r, visible, fps, drawCalls);
        r.endFrame();
        return readFrame(r);
    }
    // The rectangle (frame pixels, rows from the top) of everything the overlay changed.
    static std::vector<int> touchedBounds(const Frame& f) {
        int minC = f.width, minR = f.height, maxC = -1, maxR = -1;
        for (int row = 0; row < f.height; ++row) {
            for (int col = 0; col < f.width; ++col) {
                if (near(f.pixel(col, row), kWhite, 0))
                    continue;
                minC = std::min(minC, col);
                maxC = std::max(maxC, col);
                minR = std::min(minR, row);
                maxR = std::max(maxR, row);
            }
        }
        return {minC, minR, maxC, maxR};
    }

    std::unique_ptr<View> view_;
};

TEST_F(StatsOverlayTest, SitsInTheLowerLeftCornerAsOneDrawCall) {
    Frame f = overlay(59.9f, 12);
    EXPECT_EQ(view_->renderer().stats().drawCalls, 1);
    const std::vector<int> b = touchedBounds(f);
    ASSERT_GE(b[2], 0) << "the overlay drew nothing";
    EXPECT_LE(b[0], 4) << "starts at the left edge";
    EXPECT_GE(b[3], kH - 5) << "reaches down to the bottom edge";
    EXPECT_LT(b[2], kW / 2) << "stays in the corner";
    EXPECT_GT(b[1], kH * 3 / 4);

    // Light glyphs on a dark box.
    int ink = 0;
    int box = 0;
    for (int row = b[1]; row <= b[3]; ++row) {
        for (int col = b[0]; col <= b[2]; ++col) {
            const Color4B c = f.pixel(col, row);
            if (c.r > 200)
                ++ink;
            if (c.r < 120)
                ++box;
        }
    }
    EXPECT_GT(ink, 20);
    EXPECT_GT(box, ink);
}

TEST_F(StatsOverlayTest, FollowsTheVisibleAreaOfACroppedDesign) {
    // A no-border crop: the visible area starts left of and below the design origin.
    Frame f = overlay(60.f, 3, Rect(-40, -80, kW, kH));
    const std::vector<int> b = touchedBounds(f);
    ASSERT_GE(b[2], 0);
    EXPECT_LE(b[0], 4);
    EXPECT_GE(b[3], kH - 5);
}

TEST_F(StatsOverlayTest, EveryDigitLooksDifferent) {
    std::set<std::vector<uint8_t>> pictures;
    for (int digit = 0; digit <= 9; ++digit) pictures.insert(overlay(0.f, digit).rgba);
    EXPECT_EQ(pictures.size(), 10u);
    EXPECT_NE(overlay(12.5f, 0).rgba, overlay(13.5f, 0).rgba) << "the frame rate shows, tenths included";
    EXPECT_NE(overlay(12.5f, 0).rgba, overlay(12.4f, 0).rgba);
}

TEST_F(StatsOverlayTest, OddFiguresShowAsZeroOrTheirCap) {
    const std::vector<uint8_t> zero = overlay(0.f, 0).rgba;
    for (float fps :
         {std::numeric_limits<float>::quiet_NaN(), -5.f, -std::numeric_limits<float>::infinity()}) {
        EXPECT_EQ(overlay(fps, -3).rgba, zero) << fps;
    }
    EXPECT_EQ(overlay(std::numeric_limits<float>::infinity(), 0).rgba, overlay(1e9f, 0).rgba);
    EXPECT_EQ(overlay(1e9f, 0).rgba, overlay(9999.9f, 0).rgba);
}

// A GL view made by createView gives the director its overlay: a running engine shows it in the corner once
// the statistics display is on, and not before.
TEST(StatsOverlayInEngine, ShowsWhenTheDirectorsStatisticsAreOn) {
    EngineDesc desc;
    desc.view.frame = Size(375, 667);
    desc.view.backend = ViewBackend::Headless;
    desc.makeView = [](const ViewDesc& d) { return createView(d); };
    Engine engine(std::move(desc));
    stage::testing::TestApplication app;
    ASSERT_TRUE(engine.launch(app));
    engine.director().setClearColor(kClearWhite);

    auto corner = [&engine] {
        Frame f;
        EXPECT_TRUE(engine.readFrame(f.rgba, f.width, f.height));
        int changed = 0;
        for (int row = f.height - 30; row < f.height; ++row) {
            for (int col = 0; col < 60; ++col) changed += near(f.pixel(col, row), kWhite, 0) ? 0 : 1;
        }
        return changed;
    };
    engine.step(2);
    EXPECT_EQ(corner(), 0);
    engine.director().setDisplayStats(true);
    engine.step(2);
    EXPECT_GT(corner(), 100);
}

}  // namespace
}  // namespace stage::gltest
