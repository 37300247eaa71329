// The home screen's frames as users see them, headless under EGL, against committed pictures: the sample
// document while its circles fly in, landed and floating with the label shown, the fade at its middle, the
// black half of the fade, and the opened circle jumping back after the host's back, at 750 x 1334; the
// floating circles at 1080 x 1920 too. Every frame must match its picture within rounding (a channel may be
// off by 2; at most 1 pixel in 5,000 by more), so a change to drawing that is meant to be invisible proves
// it. FAMILY_UPDATE_FRAMES=1 writes the pictures anew (tests/scene/frames/) instead of comparing. The story
// is told twice: drawn directly (the raster cache without a budget), and through the cache, whose circles
// come from pictures made frames before at other fractions of a pixel: those frames are held to the same
// pictures within resampling (each channel within the 3 × 3 range around it, 2 levels of slack, on all but
// 500 pixels; tests/scene/raster_cache_frames_gl_test.cpp says why).
// The pictures hold on every CPU: they are drawn by Mesa's software rasteriser with its x86 vector (SSE) code
// paths off, which round differently (up to 4 levels on a few hundred pixels) from the generic paths that
// ARM64 takes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "bridge/notifications.h"
#include "circle/circle.h"
#include "family_fixture.h"
#include "focus/transition_fade.h"
#include "host_records.h"
#include "nearby_frames.h"
#include "scene/sample_document.h"
#include "stage/image.h"
#include "stage/log.h"
#include "stage/raster_cache.h"
#include "stage/transition_scene.h"

namespace family {
namespace {

using testing::LaunchedApp;

constexpr int kTolerance = 2;
constexpr int kOutlierShare = 5000;         // at most one pixel in this many beyond the tolerance
constexpr size_t kResampledOutliers = 500;  // cached frames: pixels that may fall outside their range

std::string picturePath(const std::string& name) {
    return std::string(FAMILY_SOURCE_DIR) + "/tests/scene/frames/" + name + ".png";
}

// Compares the engine's last frame with the picture `name` (or writes it when asked to).
void expectFrame(stage::Engine& engine, const std::string& name) {
    const bool cached = engine.director().getRasterCache().budget() > 0;
    SCOPED_TRACE(name);
    std::vector<uint8_t> rgba;
    int w = 0;
    int h = 0;
    ASSERT_TRUE(engine.readFrame(rgba, w, h));
    const std::string path = picturePath(name);
    if (std::getenv("FAMILY_UPDATE_FRAMES") && !cached) {
        std::string error;
        ASSERT_TRUE(stage::writePng(path, w, h, rgba.data(), &error)) << error;
        return;
    }
    std::string error;
    const auto expected = stage::decodeImageFile(path, &error);
    ASSERT_TRUE(expected) << path << ": " << error << " (FAMILY_UPDATE_FRAMES=1 writes it)";
    ASSERT_EQ(expected->width, w);
    ASSERT_EQ(expected->height, h);
    if (cached) {
        const testing::NearbyDifference d = testing::compareNearby(rgba, expected->pixels, w, h, kTolerance);
        EXPECT_LE(d.outliers, kResampledOutliers)
            << d.outliers << " pixels outside the range around them (worst " << d.worst << ")";
        return;
    }
    int worst = 0;
    size_t outliers = 0;
    for (size_t i = 0; i < rgba.size(); i += 4) {
        int pixelWorst = 0;
        for (size_t c = 0; c < 4; ++c) {
            pixelWorst = std::max(pixelWorst, std::abs(int{rgba[i + c]} - int{expected->pixels[i + c]}));
        }
        worst = std::max(worst, pixelWorst);
        if (pixelWorst > kTolerance)
            ++outliers;
    }
    const size_t pixels = rgba.size() / 4;
    EXPECT_LE(outliers, pixels / kOutlierShare)
        << outliers << " of " << pixels << " pixels differ by more than " << kTolerance << " (worst " << worst
        << ")";
}

// Forgets what earlier tests in this process sent.
struct ForgetHostRecords {
    ForgetHostRecords() { testing::forgetHostRecords(); }
};

// Mesa's rasteriser on the code paths that every CPU shares: read when the process opens its first display.
struct PortableRasteriser {
    PortableRasteriser() { ::setenv("GALLIUM_NOSSE", "1", 1); }
};

// The real home screen with the sample document sent by the host, rand() reseeded so that the fly-ins and
// the idle floating are the same every run. Standard output (the printed sample) and log lines go nowhere.
class SampleHome {
  public:
    SampleHome(stage::Size frame, bool cached)
        : previousCout_(std::cout.rdbuf(swallowed_.rdbuf())), app_(frame, stage::ViewBackend::Headless) {
        stage::setLogSink([](const std::string&) {});
        if (!app_.launched)
            return;
        if (!cached)
            director().getRasterCache().setBudget(0);
        app_.engine.step(2);
        std::srand(7);
        std::ostringstream json;
        write_sample_document(json, {});
        notify_stage_sceneJSONChanged("FamilyScene", json.str());
        app_.engine.step(1);
    }
    ~SampleHome() {
        stage::setLogSink({});
        std::cout.rdbuf(previousCout_);
    }
    SampleHome(const SampleHome&) = delete;
    SampleHome& operator=(const SampleHome&) = delete;

    bool launched() const { return app_.launched; }
    stage::Engine& engine() { return app_.engine; }
    stage::Director& director() { return app_.engine.director(); }

    Circle* largestCircle() {
        Circle* largest = nullptr;
        for (Circle* circle : app_.circles()) {
            if (!largest || circle->size.width > largest->size.width)
                largest = circle;
        }
        return largest;
    }

    // A tap on the circle where it is now, in frame pixels.
    void tap(const Circle& circle) {
        const stage::Vec2 at = circle.getParent()->convertToWorldSpace(circle.getPosition());
        const stage::View& view = *app_.engine.view();
        const stage::Vec2 origin = view.getVisibleOrigin();
        const stage::Vec2 pixel((at.x - origin.x) * view.getScale(),
                                view.getFrameSize().height - (at.y - origin.y) * view.getScale());
        app_.engine.touch(stage::TouchPhase::Began, 0, pixel);
        app_.engine.step(6);
        app_.engine.touch(stage::TouchPhase::Ended, 0, pixel);
    }

    // Steps until the running scene is named `name` (and is not a transition); false after `limit` frames.
    bool stepUntilScene(const std::string& name, int limit) {
        for (int i = 0; i < limit; ++i) {
            stage::Scene* running = director().getRunningScene();
            if (running && !running->isTransition() && running->getName() == name)
                return true;
            app_.engine.step(1);
        }
        return false;
    }

  private:
    PortableRasteriser rasteriser_;
    ForgetHostRecords forget_;
    std::ostringstream swallowed_;
    std::streambuf* previousCout_;
    LaunchedApp app_;
};

// Drawn directly (false) or through the raster cache (true).
class HomeFramesGl : public ::testing::TestWithParam<bool> {};

TEST_P(HomeFramesGl, TheSampleDocumentFromFlyInToTheFadeAndBack) {
    SampleHome home({750, 1334}, GetParam());
    ASSERT_TRUE(home.launched());
    stage::Engine& engine = home.engine();

    engine.advance(2.2);  // circles on their way in, grown and moving
    expectFrame(engine, "sample_750_flying");

    notify_stage_setTextChanged("FamilyScene", "${Orvane}", "活动 Activity");
    engine.advance(1.8);  // landed, floating, the label on its capsule
    expectFrame(engine, "sample_750_floating");

    Circle* opened = home.largestCircle();
    ASSERT_NE(opened, nullptr);
    home.tap(*opened);
    int waited = 0;
    while (!home.director().getRunningScene()->isTransition() && waited++ < 300) engine.step(1);
    ASSERT_TRUE(home.director().getRunningScene()->isTransition());
    engine.step(30);  // half way to black: the home scene under the black layer
    expectFrame(engine, "sample_750_fade");
    engine.step(45);  // the focus scene under the opaque black layer
    expectFrame(engine, "sample_750_fade_black");

    ASSERT_TRUE(home.stepUntilScene("FocusScene", 120));
    engine.step(3);
    notify_stage_backFromFocusScene();
    engine.step(20);  // the opened circle on its way back to its seat
    expectFrame(engine, "sample_750_back");
}

TEST_P(HomeFramesGl, TheSampleDocumentFloatingOnALargerScreen) {
    SampleHome home({1080, 1920}, GetParam());
    ASSERT_TRUE(home.launched());
    notify_stage_setTextChanged("FamilyScene", "${Orvane}", "活动 Activity");
    home.engine().advance(4.0);
    expectFrame(home.engine(), "sample_1080_floating");
}

INSTANTIATE_TEST_SUITE_P(Drawing, HomeFramesGl, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& param) {
                             return param.param ? std::string("Cached") : std::string("Direct");
                         });

}  // namespace
}  // namespace family
