// The home screen on a GL context the host owns, as on Android: the host destroys its context between two
// frames (in the middle of the fly-in, after a label changed, during the fade into the focus scene), makes a
// new one current and reports it, and the frames that follow are the same, bit for bit, as those of a run
// whose context was never lost, at the same virtual time. llvmpipe gives the names of a new context out from
// 1 again, so a renderer that kept a stale name would show another picture: every pixel is compared. That is
// with the raster cache off, and with it on for circles that do not float (a floating circle's picture made
// again after a loss is taken at another fraction of a pixel than the uninterrupted run's was, which
// resampling shows), where the pictures are made again in the new context. Also a rotation to the other
// orientation and back, with the same context.
#include <gtest/gtest.h>

#include <boost/property_tree/json_parser.hpp>

#include <cstdlib>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "bridge/notifications.h"
#include "engine_fixture.h"
#include "family_fixture.h"
#include "host_gl_context.h"
#include "recording_host.h"
#include "scene/sample_document.h"
#include "stage/raster_cache.h"
#include "swallowed_cout.h"

namespace family {
namespace {

using testing::SwallowedCout;

using Frames = std::map<int, std::vector<uint8_t>>;

// One run of the home screen with the sample document on the host's context at `frame`, on the virtual
// clock: the label changes at frame 100, circle 0 is tapped at 300 and the host reports "back" at 520. The
// context is lost before each frame in `losses`; the frames in `kept` are read back. `cached`: the raster
// cache as the app has it and the sample's circles held still on their seats (else every node is drawn
// directly, and the circles float). A run that loses its context draws every frame (the lost context holds
// what they made), and so does a cached one (its pictures come from the frames before); an uninterrupted
// run drawn directly draws only the frames it reads: each is the scene's state at that moment alone.
struct HomeRun {
    stage::Size frame;
    bool cached;
    std::set<int> losses;
    std::set<int> kept;
    // Nodes drawn from their pictures in the last frame.
    mutable int drawnCached = 0;

    Frames frames() const {
        stage::testing::HostGLContext host;
        EXPECT_TRUE(host.open(static_cast<int>(frame.width), static_cast<int>(frame.height)));
        testing::RecordingHost calls;
        stage::EngineDesc desc = testing::LaunchedApp::makeDesc(frame, stage::ViewBackend::HostSurface);
        desc.clock = stage::Clock::Mode::Virtual;
        // The host's hub keeps the last document and text for the next home scene: every run starts from
        // the same ones.
        boost::property_tree::ptree document = compose_sample_document({});
        for (auto& [key, circle] : document.get_child("circles")) {
            if (cached)
                circle.put("config.with.idle", false);
        }
        std::ostringstream json;
        boost::property_tree::write_json(json, document, false);
        notify_stage_sceneJSONChanged("FamilyScene", json.str());
        notify_stage_setTextChanged("FamilyScene", "${Orvane}", "");
        stage::Engine engine(desc);
        FamilyApp app;
        EXPECT_TRUE(engine.launch(app));
        if (!cached)
            engine.director().getRasterCache().setBudget(0);
        std::srand(20);
        stage::Vec2 tapped;
        Frames out;
        for (int i = 0; i < 640; ++i) {
            if (losses.count(i)) {
                EXPECT_TRUE(host.replaceContext());
                EXPECT_TRUE(engine.contextReplaced()) << "frame " << i;
                EXPECT_TRUE(engine.resizeFrame(frame));
            }
            if (i == 100)
                notify_stage_setTextChanged("FamilyScene", "${Orvane}", "你好, world 😀");
            if (i == 300 || i == 306)
                tapCircle(engine, i == 300 ? stage::TouchPhase::Began : stage::TouchPhase::Ended);
            if (i == 520)
                notify_stage_backFromFocusScene();
            const bool drawn = cached || !losses.empty() || kept.count(i);
            engine.step(1, drawn ? stage::FrameDrawing::Every : stage::FrameDrawing::None);
            if (kept.count(i)) {
                int width = 0;
                int height = 0;
                EXPECT_TRUE(engine.readFrame(out[i], width, height)) << "frame " << i;
            }
        }
        drawnCached = engine.director().getRasterCache().stats().drawnCached;
        return out;
    }

    // Circle 0, held still where it floats, is touched at its centre.
    static void tapCircle(stage::Engine& engine, stage::TouchPhase phase) {
        FamilyScene* layer = nullptr;
        if (stage::Scene* scene = engine.director().getRunningScene(); scene && !scene->getChildren().empty())
            layer = dynamic_cast<FamilyScene*>(scene->getChildren().front());
        ASSERT_NE(layer, nullptr);
        std::vector<Circle*> circles = circles_among(*layer);
        ASSERT_FALSE(circles.empty());
        circles.front()->stopAllActions();
        const stage::View* view = engine.view();
        const stage::Vec2 at = circles.front()->getPosition();
        engine.touch(phase, 0,
                     {(at.x - view->getVisibleOrigin().x) * view->getScale(),
                      view->getFrameSize().height - (at.y - view->getVisibleOrigin().y) * view->getScale()});
    }
};

// Frames that differ, by number, with the first differing pixel.
std::string differences(const Frames& expected, const Frames& seen, int width) {
    std::ostringstream text;
    for (const auto& [frame, pixels] : expected) {
        auto it = seen.find(frame);
        if (it == seen.end()) {
            text << " frame " << frame << " missing;";
            continue;
        }
        if (it->second.size() != pixels.size()) {
            text << " frame " << frame << " has another size;";
            continue;
        }
        for (size_t i = 0; i < pixels.size(); ++i) {
            if (pixels[i] != it->second[i]) {
                const size_t pixel = i / 4;
                text << " frame " << frame << " differs first at (" << pixel % static_cast<size_t>(width)
                     << ", " << pixel / static_cast<size_t>(width) << ");";
                break;
            }
        }
    }
    return text.str();
}

// 60: mid fly-in; 130: the label changed at 100; 350: during the fade (the tap ended at 306); 560: home
// again after "back".
const std::set<int> kLosses = {60, 130, 350, 560};

std::set<int> keptFrames() {
    std::set<int> kept;
    for (int loss : kLosses) kept.insert({loss, loss + 1, loss + 30});
    kept.insert(639);
    return kept;
}

TEST(ContextLoss, FramesAfterALostContextAreThoseOfAnUninterruptedRun) {
    const std::set<int> kept = keptFrames();
    for (const stage::Size frame : {stage::Size(750, 1334), stage::Size(1080, 1920)}) {
        SCOPED_TRACE(frame.width);
        SwallowedCout out;
        stage::testing::LogCapture logs;
        const Frames plain = HomeRun{frame, false, {}, kept}.frames();
        const Frames lost = HomeRun{frame, false, kLosses, kept}.frames();
        ASSERT_EQ(plain.size(), kept.size());
        EXPECT_EQ(differences(plain, lost, static_cast<int>(frame.width)), "");
        // The run really shows the steps: the label, the fade's black, the home screen again.
        EXPECT_NE(plain.at(131), plain.at(61));
        EXPECT_EQ(logs.count("cannot be made again"), 0u) << logs.find("cannot be made again");
    }
}

// The pictures the raster cache drew into render targets are gone with the context: it draws the circles
// directly again, then from pictures made in the new one, and no frame shows the difference.
TEST(ContextLoss, ThroughTheRasterCacheTheFramesAreTheSameToo) {
    const std::set<int> kept = keptFrames();
    const stage::Size frame(1080, 1920);
    SwallowedCout out;
    const HomeRun plainRun{frame, true, {}, kept};
    const HomeRun lostRun{frame, true, kLosses, kept};
    const Frames plain = plainRun.frames();
    const Frames lost = lostRun.frames();
    ASSERT_EQ(plain.size(), kept.size());
    EXPECT_EQ(differences(plain, lost, static_cast<int>(frame.width)), "");
    EXPECT_GT(lostRun.drawnCached, 0) << "pictures were made in the new context";
    EXPECT_EQ(lostRun.drawnCached, plainRun.drawnCached);
}

// A rotation reported with the same context: the no-border geometry follows the new frame, the content scale
// chosen at launch stays, and the whole new frame is drawn (the white ground reaches its far corners).
TEST(ContextLoss, ARotationMovesTheGeometryAndKeepsTheContentScale) {
    SwallowedCout out;
    stage::testing::HostGLContext host;
    ASSERT_TRUE(host.open(1080, 1920));
    stage::EngineDesc desc = testing::LaunchedApp::makeDesc({1080, 1920}, stage::ViewBackend::HostSurface);
    desc.clock = stage::Clock::Mode::Virtual;
    stage::Engine engine(desc);
    FamilyApp app;
    ASSERT_TRUE(engine.launch(app));
    engine.step(2);
    stage::Director& director = engine.director();
    const float scale = director.getContentScaleFactor();
    EXPECT_FLOAT_EQ(scale, 2048.f / 1334.f);

    struct Turn {
        int width, height;
        stage::Size visible;
    };
    // No-border: the larger of frame / design on each axis scales both.
    const Turn turns[] = {{1920, 1080, {750.f, 1080.f * 750.f / 1920.f}},
                          {1080, 1920, {750.f, 1920.f * 750.f / 1080.f}}};
    for (const Turn& turn : turns) {
        SCOPED_TRACE(turn.width);
        ASSERT_TRUE(host.resize(turn.width, turn.height));
        ASSERT_TRUE(
            engine.resizeFrame(stage::Size(static_cast<float>(turn.width), static_cast<float>(turn.height))));
        engine.step(1);
        EXPECT_EQ(director.getFrameSize(),
                  stage::Size(static_cast<float>(turn.width), static_cast<float>(turn.height)));
        EXPECT_FLOAT_EQ(director.getContentScaleFactor(), scale);
        EXPECT_NEAR(director.getVisibleSize().width, turn.visible.width, 0.01f);
        EXPECT_NEAR(director.getVisibleSize().height, turn.visible.height, 0.01f);
        std::vector<uint8_t> rgba;
        int width = 0;
        int height = 0;
        ASSERT_TRUE(engine.readFrame(rgba, width, height));
        ASSERT_EQ(width, turn.width);
        ASSERT_EQ(height, turn.height);
        const size_t last = rgba.size() - 4;
        for (size_t at : {size_t{0}, last}) {
            EXPECT_GT(rgba[at], 200) << "the ground covers the corner at byte " << at;
            EXPECT_EQ(rgba[at + 3], 255);
        }
    }
    EXPECT_FALSE(engine.resizeFrame(stage::Size(0, 1920)));
    EXPECT_EQ(director.getFrameSize(), stage::Size(1080, 1920));
}

}  // namespace
}  // namespace family
