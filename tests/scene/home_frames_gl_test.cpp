// The home screen's frames as users see them, headless under EGL, against committed pictures: the sample
// document while its circles fly in, landed and floating with the label shown, the fade at its middle, the
// black half of the fade, and the opened circle jumping back after the host's back, at 750 x 1334; the
// floating circles at 1080 x 1920 too. Every frame must match its picture within rounding (a channel may be
// off by 2; at most 1 pixel in 5,000 by more), so a change to drawing that is meant to be invisible proves
// it. FAMILY_UPDATE_FRAMES=1 writes the pictures anew (tests/scene/frames/) instead of comparing. The story
// is told twice: drawn directly (the raster cache without a budget), and through the cache, whose circles
// come from pictures made frames before at other fractions of a pixel: those frames are held to the same
// pictures within resampling (each channel within the 3 × 3 range around it, 2 levels of slack, on all but
// 500 pixels; tests/scene/raster_cache_frames_gl_test.cpp says why). Drawn directly, only the frames compared
// are drawn: the others run their updates alike, so each compared frame is the same picture as when every
// frame is drawn (and the story costs a few frames' drawing, not hundreds). Through the cache every frame is
// drawn, as its pictures come from the frames before.
// The pictures hold on every CPU: they are drawn by Mesa's software rasteriser with its x86 vector (SSE) code
// paths off, which round differently (up to 4 levels on a few hundred pixels) from the generic paths that
// ARM64 takes.
// The pictures' labels are Pango's: in the phone configuration, whose text is FreeType's, the area of each
// label and its capsule is compared by the mean colour of narrow columns instead (where the ink is and how
// much of it), and left out of the comparisons above.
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
#include "stage/rich_text.h"
#include "stage/transition_scene.h"

namespace family {
namespace {

using testing::LaunchedApp;

#if defined(FAMILY_PHONE)
constexpr bool kTextIsFreeType = true;
#else
constexpr bool kTextIsFreeType = false;
#endif
constexpr int kTolerance = 2;
constexpr int kOutlierShare = 5000;         // at most one pixel in this many beyond the tolerance
constexpr size_t kResampledOutliers = 500;  // cached frames: pixels that may fall outside their range

// A rectangle of frame pixels, y down, right and bottom excluded.
struct PixelArea {
    int left, top, right, bottom;
};

// The labels of the running scene (and of both scenes of a transition) and their capsules (a label's height
// to each side), in frame pixels.
std::vector<PixelArea> labelAreas(stage::Engine& engine) {
    std::vector<PixelArea> areas;
    const stage::View& view = *engine.view();
    const stage::Vec2 origin = view.getVisibleOrigin();
    const float frameH = view.getFrameSize().height;
    std::vector<stage::Node*> nodes = {engine.director().getRunningScene()};
    for (size_t i = 0; i < nodes.size(); ++i) {
        for (stage::Node* child : nodes[i]->getChildren()) nodes.push_back(child);
        if (auto* transition = dynamic_cast<stage::TransitionScene*>(nodes[i])) {
            for (stage::Scene* scene : {transition->getOutScene(), transition->getInScene()}) {
                if (scene && scene->isVisible())
                    nodes.push_back(scene);
            }
        }
        if (!dynamic_cast<stage::RichText*>(nodes[i]))
            continue;
        const stage::Size size = nodes[i]->getContentSize();
        float minX = 1e9f, minY = 1e9f, maxX = -1e9f, maxY = -1e9f;
        for (stage::Vec2 corner : {stage::Vec2(0, 0), stage::Vec2(size.width, 0), stage::Vec2(0, size.height),
                                   stage::Vec2(size.width, size.height)}) {
            const stage::Vec2 world = nodes[i]->convertToWorldSpace(corner);
            const float x = (world.x - origin.x) * view.getScale();
            const float y = frameH - (world.y - origin.y) * view.getScale();
            minX = std::min(minX, x), maxX = std::max(maxX, x), minY = std::min(minY, y),
            maxY = std::max(maxY, y);
        }
        const float grow = maxY - minY;
        areas.push_back({int(minX - grow), int(minY - 4), int(maxX + grow) + 1, int(maxY + 4) + 1});
    }
    return areas;
}

// In columns a quarter of the area's height wide, the mean colour of two RGBA frames of width w must agree
// within this many levels: the two text stacks differ by about 1.3, text moved by 2 pixels by about 5.
// Cached frames resample their circles' pictures, labels included, which moves the means by about 3.5 more.
constexpr double kAreaTolerance = 3;
constexpr double kCachedAreaTolerance = 7;

void expectSameInk(const std::vector<uint8_t>& actual, const std::vector<uint8_t>& expected, int w, int h,
                   const PixelArea& area, double tolerance) {
    const PixelArea clipped{std::max(area.left, 0), std::max(area.top, 0), std::min(area.right, w),
                            std::min(area.bottom, h)};
    const int column = std::max(4, (clipped.bottom - clipped.top) / 4);
    for (int left = clipped.left; left < clipped.right; left += column) {
        double sum[2][3] = {};
        long count = 0;
        for (int y = clipped.top; y < clipped.bottom; ++y) {
            for (int x = left; x < std::min(left + column, clipped.right); ++x, ++count) {
                const size_t i = (size_t(y) * size_t(w) + size_t(x)) * 4;
                for (size_t c = 0; c < 3; ++c) {
                    sum[0][c] += actual[i + c];
                    sum[1][c] += expected[i + c];
                }
            }
        }
        for (size_t c = 0; count > 0 && c < 3; ++c) {
            EXPECT_NEAR(sum[0][c] / double(count), sum[1][c] / double(count), tolerance)
                << "label area (" << area.left << ", " << area.top << ")-(" << area.right << ", "
                << area.bottom << "), column at x " << left << ", channel " << c;
        }
    }
}

// Puts the expected pixels of an area into the frame, so the pixel comparisons leave it out.
void takeArea(std::vector<uint8_t>& actual, const std::vector<uint8_t>& expected, int w, int h,
              const PixelArea& area) {
    for (int y = std::max(area.top, 0); y < std::min(area.bottom, h); ++y) {
        for (int x = std::max(area.left, 0); x < std::min(area.right, w); ++x) {
            const size_t i = (size_t(y) * size_t(w) + size_t(x)) * 4;
            std::copy(expected.begin() + long(i), expected.begin() + long(i) + 4, actual.begin() + long(i));
        }
    }
}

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
    if (kTextIsFreeType) {
        for (const PixelArea& area : labelAreas(engine)) {
            expectSameInk(rgba, expected->pixels, w, h, area, cached ? kCachedAreaTolerance : kAreaTolerance);
            takeArea(rgba, expected->pixels, w, h, area);
        }
    }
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
        : cached_(cached),
          previousCout_(std::cout.rdbuf(swallowed_.rdbuf())),
          app_(frame, stage::ViewBackend::Headless) {
        stage::setLogSink([](const std::string&) {});
        if (!app_.launched)
            return;
        if (!cached)
            director().getRasterCache().setBudget(0);
        app_.engine.step(2, between());
        std::srand(7);
        std::ostringstream json;
        write_sample_document(json, {});
        notify_stage_sceneJSONChanged("FamilyScene", json.str());
        app_.engine.step(1, between());
    }
    ~SampleHome() {
        stage::setLogSink({});
        std::cout.rdbuf(previousCout_);
    }
    SampleHome(const SampleHome&) = delete;
    SampleHome& operator=(const SampleHome&) = delete;

    bool launched() const { return app_.launched; }
    // How the frames up to one that is compared are drawn, and those between comparisons.
    stage::FrameDrawing upTo() const {
        return cached_ ? stage::FrameDrawing::Every : stage::FrameDrawing::Last;
    }
    stage::FrameDrawing between() const {
        return cached_ ? stage::FrameDrawing::Every : stage::FrameDrawing::None;
    }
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
        app_.engine.step(6, between());
        app_.engine.touch(stage::TouchPhase::Ended, 0, pixel);
    }

    // Steps until the running scene is named `name` (and is not a transition); false after `limit` frames.
    bool stepUntilScene(const std::string& name, int limit) {
        for (int i = 0; i < limit; ++i) {
            stage::Scene* running = director().getRunningScene();
            if (running && !running->isTransition() && running->getName() == name)
                return true;
            app_.engine.step(1, between());
        }
        return false;
    }

  private:
    bool cached_;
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

    engine.advance(2.2, home.upTo());  // circles on their way in, grown and moving
    expectFrame(engine, "sample_750_flying");

    notify_stage_setTextChanged("FamilyScene", "${Orvane}", "活动 Activity");
    engine.advance(1.8, home.upTo());  // landed, floating, the label on its capsule
    expectFrame(engine, "sample_750_floating");

    Circle* opened = home.largestCircle();
    ASSERT_NE(opened, nullptr);
    home.tap(*opened);
    int waited = 0;
    while (!home.director().getRunningScene()->isTransition() && waited++ < 300)
        engine.step(1, home.between());
    ASSERT_TRUE(home.director().getRunningScene()->isTransition());
    engine.step(30, home.upTo());  // half way to black: the home scene under the black layer
    expectFrame(engine, "sample_750_fade");
    engine.step(45, home.upTo());  // the focus scene under the opaque black layer
    expectFrame(engine, "sample_750_fade_black");

    ASSERT_TRUE(home.stepUntilScene("FocusScene", 120));
    engine.step(3, home.between());
    notify_stage_backFromFocusScene();
    engine.step(20, home.upTo());  // the opened circle on its way back to its seat
    expectFrame(engine, "sample_750_back");
}

TEST_P(HomeFramesGl, TheSampleDocumentFloatingOnALargerScreen) {
    SampleHome home({1080, 1920}, GetParam());
    ASSERT_TRUE(home.launched());
    notify_stage_setTextChanged("FamilyScene", "${Orvane}", "活动 Activity");
    home.engine().advance(4.0, home.upTo());
    expectFrame(home.engine(), "sample_1080_floating");
}

INSTANTIATE_TEST_SUITE_P(Drawing, HomeFramesGl, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& param) {
                             return param.param ? std::string("Cached") : std::string("Direct");
                         });

}  // namespace
}  // namespace family
