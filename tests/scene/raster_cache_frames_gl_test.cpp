// The home screen drawn through the raster cache against the same moment drawn directly, headless under EGL,
// at the frame sizes of the three content-scale tiers and the phone's two large frames: the floating circles,
// a circle in its press pulse (its picture drawn scaled), after a label change and after the document came
// again. The circles are held where they are for the two frames compared; their pictures were made frames
// before, at other fractions of a pixel, so the cached frame is the direct one resampled: the tolerance is
// that of compareNearby (each channel within the 3 × 3 range around it, 2 levels of slack), on all but 500
// pixels of the frame (hard edges of small features, such as text on the smallest tier, fall further). On
// the smallest frame the label covers too few pixels for its change to stand out from resampling there, so
// the stale picture is looked for on the others. A cache that kept a stale picture (a label change left out)
// must fail the same comparison. Then many circles piled up, where pictures under later opaque ones are left
// out where they are covered: the frame is that of every picture drawn whole, to a level of rounding.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "bridge/notifications.h"
#include "circle/circle.h"
#include "family_fixture.h"
#include "host_records.h"
#include "label_text.h"
#include "many_circles.h"
#include "nearby_frames.h"
#include "scene/sample_document.h"
#include "stage/action_manager.h"
#include "stage/log.h"
#include "stage/raster_cache.h"

namespace family {
namespace {

using testing::LaunchedApp;

constexpr int kSlack = 2;
constexpr size_t kOutliers = 500;  // pixels that may fall outside their range

struct FrameCase {
    const char* name;
    stage::Size frame;
    bool staleLabelShows;  // a stale label differs from the fresh one in more pixels than resampling may
};

void PrintTo(const FrameCase& c, std::ostream* out) {
    *out << c.name;
}

const FrameCase kFrames[] = {
    {"small tier, 270 x 480", {270.f, 480.f}, false},
    {"medium tier, 576 x 1024", {576.f, 1024.f}, true},
    {"large tier, 750 x 1334", {750.f, 1334.f}, true},
    {"large tier, 1080 x 1920", {1080.f, 1920.f}, true},
};

std::string frameCaseName(const ::testing::TestParamInfo<FrameCase>& param) {
    std::string name;
    for (const char* c = param.param.name; *c; ++c)
        name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
    return name;
}

struct Frame {
    std::vector<uint8_t> rgba;
    int width = 0;
    int height = 0;
};

class CachedHome {
  public:
    explicit CachedHome(stage::Size frame)
        : previousCout_(std::cout.rdbuf(swallowed_.rdbuf())), app_(frame, stage::ViewBackend::Headless) {
        testing::forgetHostRecords();
        stage::setLogSink([](const std::string&) {});
        if (!app_.launched)
            return;
        app_.engine.step(2);
        std::srand(7);
        sendSample();
    }
    ~CachedHome() {
        stage::setLogSink({});
        std::cout.rdbuf(previousCout_);
    }
    CachedHome(const CachedHome&) = delete;
    CachedHome& operator=(const CachedHome&) = delete;

    bool launched() const { return app_.launched; }
    stage::Engine& engine() { return app_.engine; }
    stage::RasterCache& cache() { return app_.engine.director().getRasterCache(); }
    std::vector<Circle*> circles() const { return app_.circles(); }

    // Sends `json` of `circles` circles and lets them land with the home layer hidden (frames of updates
    // alone; the scene hands one circle over per frame), then shows them until each is drawn from its
    // picture.
    void sendLanded(const std::string& json, int circles) {
        notify_stage_sceneJSONChanged("FamilyScene", json);
        stage::Scene* scene = app_.engine.director().getRunningScene();
        stage::Node* layer = scene && !scene->getChildren().empty() ? scene->getChildren().front() : nullptr;
        if (layer)
            layer->setVisible(false);
        app_.engine.advance(3.5);
        app_.engine.step(circles);
        if (layer)
            layer->setVisible(true);
        app_.engine.step(3);
    }

    void sendSample() {
        std::ostringstream json;
        write_sample_document(json, {});
        notify_stage_sceneJSONChanged("FamilyScene", json.str());
        app_.engine.step(1);
    }

    Frame step() {
        app_.engine.step(1);
        Frame f;
        EXPECT_TRUE(app_.engine.readFrame(f.rgba, f.width, f.height));
        return f;
    }

    // Holds every circle (or lets them go on).
    void hold(bool held) {
        stage::ActionManager* actions = app_.engine.director().getActionManager();
        for (Circle* circle : circles()) {
            if (held)
                actions->pauseTarget(circle);
            else
                actions->resumeTarget(circle);
        }
    }

    // With the circles held: a frame through the cache (every circle from its picture) and the same frame
    // drawn directly. A picture that fell due in the frame before is made at that frame's end.
    void cachedAndDirect(Frame& cached, Frame& direct) {
        hold(true);
        step();
        cached = step();
        EXPECT_EQ(cache().stats().drawnCached, static_cast<int>(circles().size())) << "every circle cached";
        EXPECT_EQ(cache().stats().drawnDirectly, 0);
        cache().setBudget(0);
        direct = step();
        EXPECT_EQ(cache().stats().drawnCached, 0);
        cache().setBudget(stage::RasterCache::kDefaultBudget);
        step();  // pictures made again
        hold(false);
    }

    // Where a circle is now, in frame pixels from the top-left.
    stage::Vec2 framePixel(const Circle& circle) {
        const stage::Vec2 at = circle.getParent()->convertToWorldSpace(circle.getPosition());
        const stage::View& view = *app_.engine.view();
        const stage::Vec2 origin = view.getVisibleOrigin();
        return {(at.x - origin.x) * view.getScale(),
                view.getFrameSize().height - (at.y - origin.y) * view.getScale()};
    }

  private:
    std::ostringstream swallowed_;
    std::streambuf* previousCout_;
    LaunchedApp app_;
};

::testing::AssertionResult sameWithinResampling(const Frame& drawn, const Frame& reference,
                                                size_t outliers = kOutliers) {
    if (drawn.width != reference.width || drawn.height != reference.height || drawn.rgba.empty())
        return ::testing::AssertionFailure() << "frames of different sizes";
    const testing::NearbyDifference d =
        testing::compareNearby(drawn.rgba, reference.rgba, drawn.width, drawn.height, kSlack);
    if (d.outliers > outliers) {
        return ::testing::AssertionFailure()
               << d.outliers << " pixels outside the range around them (allowed " << outliers << ", worst "
               << d.worst << ")";
    }
    return ::testing::AssertionSuccess() << d.outliers << " pixels outside (worst " << d.worst << ")";
}

class RasterCacheFrames : public ::testing::TestWithParam<FrameCase> {};

TEST_P(RasterCacheFrames, CachedFramesMatchDirectOnesFromFloatingThroughPulseLabelAndReload) {
    CachedHome home(GetParam().frame);
    ASSERT_TRUE(home.launched());
    notify_stage_setTextChanged("FamilyScene", "${Orvane}", "活动 Activity");
    home.engine().advance(4.0);  // landed, floating, the label on its capsule
    ASSERT_EQ(home.circles().size(), 6u);

    Frame cached;
    Frame direct;
    {
        SCOPED_TRACE("floating");
        home.cachedAndDirect(cached, direct);
        EXPECT_TRUE(sameWithinResampling(cached, direct));
    }
    {
        SCOPED_TRACE("label changed");
        home.hold(true);
        const Frame stale = home.step();
        Circle* labelled = nullptr;
        for (Circle* circle : home.circles()) {
            if (testing::label_of(circle) == "活动 Activity")
                labelled = circle;
        }
        ASSERT_NE(labelled, nullptr);
        notify_stage_setTextChanged("FamilyScene", "${Orvane}", "家庭 Family");
        int frames = 0;
        while (testing::label_of(labelled) != "家庭 Family" && frames++ < 10) home.step();
        ASSERT_EQ(testing::label_of(labelled), "家庭 Family");
        // The frame the label landed in drew that circle directly, the others from their pictures.
        EXPECT_EQ(home.cache().stats().drawnDirectly, 1);
        home.cachedAndDirect(cached, direct);
        EXPECT_TRUE(sameWithinResampling(cached, direct));
        // The picture from before the change, had the change been missed, is caught.
        if (GetParam().staleLabelShows) {
            const ::testing::AssertionResult staleResult = sameWithinResampling(stale, direct);
            EXPECT_FALSE(staleResult)
                << "a stale picture must fail the comparison: " << staleResult.message();
        }
    }
    {
        SCOPED_TRACE("press pulse");
        Circle* pressed = home.circles().front();
        const stage::Vec2 at = home.framePixel(*pressed);
        home.engine().touch(stage::TouchPhase::Began, 0, at);
        int frames = 0;
        while (!(pressed->getScale() < 0.9f) && frames++ < 120) home.step();
        home.engine().advance(0.1);
        const float scale = pressed->getScale();
        EXPECT_GT(scale, 0.8f);
        EXPECT_LT(scale, 0.9f);
        home.cachedAndDirect(cached, direct);
        EXPECT_TRUE(sameWithinResampling(cached, direct)) << "scale " << scale;
        home.engine().touch(stage::TouchPhase::Cancelled, 0, at);
    }
    {
        SCOPED_TRACE("document sent again");
        home.sendSample();
        home.engine().advance(4.0);
        home.cachedAndDirect(cached, direct);
        EXPECT_TRUE(sameWithinResampling(cached, direct));
    }
}

INSTANTIATE_TEST_SUITE_P(Frames, RasterCacheFrames, ::testing::ValuesIn(kFrames), frameCaseName);

constexpr int kManyCircles = 100;

class ManyCirclesFrames : public ::testing::TestWithParam<FrameCase> {};

TEST_P(ManyCirclesFrames, PiledUpCirclesLeaveOutWhatIsCoveredAndDrawTheSameFrame) {
    CachedHome home(GetParam().frame);
    ASSERT_TRUE(home.launched());
    home.sendLanded(testing::manyCirclesDocument(kManyCircles, false), kManyCircles);
    ASSERT_EQ(home.circles().size(), static_cast<size_t>(kManyCircles));
    home.hold(true);
    const Frame leftOut = home.step();
    const stage::RasterCacheStats stats = home.cache().stats();
    EXPECT_EQ(stats.drawnCached + stats.drawnDirectly, kManyCircles);
    EXPECT_GE(stats.drawnCached, kManyCircles / 3);
    EXPECT_GT(stats.pixelsLeftOut, 0.5 * leftOut.width * leftOut.height) << "covered parts left out";
    home.cache().setLeavingOutCovered(false);
    const Frame whole = home.step();
    EXPECT_EQ(home.cache().stats().drawnCached, stats.drawnCached);
    EXPECT_EQ(home.cache().stats().pixelsLeftOut, 0.0);
    home.cache().setLeavingOutCovered(true);
    ASSERT_EQ(leftOut.rgba.size(), whole.rgba.size());
    // Parts of pictures are cut along cells, whose texture coordinates round a little differently (a level
    // or two on the steepest edges).
    EXPECT_EQ(testing::pixelsOff(leftOut.rgba, whole.rgba, kSlack), 0u);
    home.cache().setBudget(0);
    const Frame direct = home.step();
    // The cached frame's own resampling, at the edges of many more circles than the sample's six.
    EXPECT_TRUE(sameWithinResampling(leftOut, direct, kOutliers * kManyCircles / 6));
    home.hold(false);  // a paused target's state outlives it: a later test's circle could be made there
}

INSTANTIATE_TEST_SUITE_P(Frames, ManyCirclesFrames, ::testing::Values(kFrames[2], kFrames[3]), frameCaseName);

}  // namespace
}  // namespace family
