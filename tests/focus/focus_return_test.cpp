// The host's "back" at every moment of a circle's way into the focus scene and out of it, through the real
// home scene (document, tap, focus animation, fade, focus scene) and the real notification: whatever the
// moment, the host sees its calls paired and in order, and the home scene is left alone on the scene stack,
// running. Also: the host's input is given back when the home scene goes while a circle is open.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bridge/notifications.h"
#include "circle/circle.h"
#include "engine_fixture.h"
#include "family_fixture.h"
#include "focus/focus_return.h"
#include "recording_host.h"
#include "signals/global.h"
#include "stage/director.h"

namespace {

using family::testing::LaunchedApp;
using family::testing::RecordingHost;
using ::testing::ElementsAre;

// One circle at the canvas centre (which is the window centre at every frame size), not floating.
const char kDocument[] =
    R"({"canvas": {"size": {"width": 750, "height": 1334}}, "circles": {"circle": {"size": {"width": 120,
    "height": 120}, "position": {"born": {"x": 375, "y": 667}, "seat": {"x": 375, "y": 667}},
    "config": {"with": {"id": "card", "url": "https://example.org/card", "idle": false}}}}})";

// What the host sees of one opening and return, in this order, whatever the moment of the back.
const std::vector<std::string> kRoundTrip = {
    "disableUserInteract()",
    "insertViewIntoStageView(FocusScene, card, https://example.org/card)",
    "setStageViewVisible(false)",
    "setStageViewVisible(true)",
    "removeViewFromStageView(FocusScene, card, https://example.org/card)",
    "enableUserInteract()"};

const char kIgnored[] = "notify_stage_backFromFocusScene: no focus scene to go back from; ignored";
const char kWaits[] = "notify_stage_backFromFocusScene: the focus scene is still entering; the back waits";
const char kAlreadyWaits[] =
    "notify_stage_backFromFocusScene: a back already waits for the focus scene; ignored";
const char kHandedOver[] = "not the engine thread; handed to the engine thread";

class Home {
  public:
    explicit Home(stage::Size frame) : frame_(frame) {
        g_global.subject_scene_json_changed.get_subscriber().on_next({"", ""});
        g_global.subject_scene_text_changed.get_subscriber().on_next({"", "", ""});
        app = std::make_unique<LaunchedApp>(frame);
        notify_stage_sceneJSONChanged("FamilyScene", kDocument);
        app->engine.advance(3.1);  // the fly-in
        host.clear();
    }

    stage::Director& director() { return app->engine.director(); }
    void frames(int count) { app->engine.step(count); }

    // Press and release at the circle's seat (the frame's centre), 100 ms apart.
    void tap() {
        const stage::Vec2 centre(frame_.width / 2, frame_.height / 2);
        app->engine.touch(stage::TouchPhase::Began, 0, centre);
        frames(6);
        app->engine.touch(stage::TouchPhase::Ended, 0, centre);
    }

    // Runs frames until done() holds (at most 10 s); false when it never did.
    template <typename Done>
    bool frames_until(Done done) {
        for (int frame = 0; frame < 600; ++frame) {
            if (done()) {
                return true;
            }
            frames(1);
        }
        return done();
    }

    bool host_saw(const std::string& call) const {
        const std::vector<std::string> calls = host.texts();
        return std::find(calls.begin(), calls.end(), call) != calls.end();
    }

    // The names of the scenes on the stack, bottom first.
    std::vector<std::string> stack() {
        std::vector<std::string> names;
        for (size_t i = 0; i < director().getSceneStackSize(); ++i) {
            names.push_back(director().getSceneAt(i)->getName());
        }
        return names;
    }

    family::Circle* circle() const {
        auto circles = family::circles_among(*director_home());
        return circles.empty() ? nullptr : circles.front();
    }

    stage::testing::LogCapture logs;
    RecordingHost host;
    std::unique_ptr<LaunchedApp> app;

  private:
    stage::Node* director_home() const { return app->engine.director().getSceneAt(0)->getChildren().front(); }

    stage::Size frame_;
};

// When the backs come, counted from the tap.
enum class Moment {
    NoCircleOpen,  // before the tap; a back once the focus scene is up brings the circle home
    FocusJump,     // the circle is on its way to the centre (input disabled, no focus scene yet)
    Fade,          // the fade into the focus scene runs
    FocusSceneUp,  // the host has been told to insert its view
};

struct BackCase {
    const char* what;
    Moment moment;
    int backs;          // sent in the same frame
    bool other_thread;  // sent from a thread that is not the engine thread
    size_t ignored;     // backs logged as ignored
    size_t waits;       // backs logged as waiting for the focus scene
    size_t already;     // backs logged as ignored because one waits already
};

// Runs frames until the moment has come.
bool reach(Home& home, Moment moment) {
    switch (moment) {
        case Moment::NoCircleOpen:
            return true;
        case Moment::FocusJump:
            return home.frames_until([&] { return home.host_saw("disableUserInteract()"); }) &&
                   (home.frames(30), true);
        case Moment::Fade:
            return home.frames_until([&] { return home.logs.contains("void FocusScene::onEnter()"); }) &&
                   (home.frames(30), true);
        case Moment::FocusSceneUp:
            return home.frames_until([&] { return home.host_saw("setStageViewVisible(false)"); }) &&
                   (home.frames(10), true);
    }
    return false;
}

void send_backs(int count, bool other_thread) {
    for (int i = 0; i < count; ++i) {
        if (other_thread) {
            std::thread([] { notify_stage_backFromFocusScene(); }).join();
        } else {
            notify_stage_backFromFocusScene();
        }
    }
}

TEST(FocusReturn, ABackAtAnyMomentLeavesTheHostPairedAndTheHomeSceneAlone) {
    const BackCase cases[] = {
        {"no circle open", Moment::NoCircleOpen, 1, false, 1, 0, 0},
        {"no circle open, twice", Moment::NoCircleOpen, 2, false, 2, 0, 0},
        {"during the focus jump", Moment::FocusJump, 1, false, 0, 1, 0},
        {"during the focus jump, twice", Moment::FocusJump, 2, false, 0, 1, 1},
        {"during the fade", Moment::Fade, 1, false, 0, 1, 0},
        {"during the fade, twice", Moment::Fade, 2, false, 0, 1, 1},
        {"with the focus scene up", Moment::FocusSceneUp, 1, false, 0, 0, 0},
        {"with the focus scene up, twice in a row", Moment::FocusSceneUp, 2, false, 1, 0, 0},
        {"with the focus scene up, from another thread", Moment::FocusSceneUp, 1, true, 0, 0, 0},
        {"during the fade, from another thread", Moment::Fade, 1, true, 0, 1, 0},
        {"no circle open, from another thread", Moment::NoCircleOpen, 1, true, 1, 0, 0},
    };
    for (stage::Size frame : {stage::Size(750, 1334), stage::Size(1080, 1920)}) {
        for (const BackCase& c : cases) {
            SCOPED_TRACE(std::string(c.what) + " at " + std::to_string(static_cast<int>(frame.width)) + "x" +
                         std::to_string(static_cast<int>(frame.height)));
            Home home(frame);
            ASSERT_TRUE(home.app->launched);
            auto send = [&] {
                send_backs(c.backs, c.other_thread);
                if (c.other_thread) {
                    EXPECT_EQ(home.logs.count(kHandedOver), static_cast<size_t>(c.backs));
                    EXPECT_EQ(home.logs.count("notify_stage_backFromFocusScene()"), 0u)
                        << "not carried out yet";
                }
            };
            if (c.moment == Moment::NoCircleOpen) {
                send();
                home.frames(2);
                EXPECT_EQ(home.stack(), std::vector<std::string>{"FamilyScene"});
                EXPECT_TRUE(home.app->engine.isRunning()) << "the home scene stays";
                EXPECT_TRUE(home.host.texts().empty());
            }
            home.tap();
            ASSERT_TRUE(reach(home, c.moment));
            if (c.moment != Moment::NoCircleOpen) {
                send();
            }
            // Only a back that was not carried out brings nothing back: send one once the focus scene is up.
            if (c.moment == Moment::NoCircleOpen) {
                ASSERT_TRUE(reach(home, Moment::FocusSceneUp));
                send_backs(1, false);
            }
            ASSERT_TRUE(home.frames_until([&] { return home.host_saw("enableUserInteract()"); }))
                << ::testing::PrintToString(home.host.texts());
            home.frames(10);

            EXPECT_EQ(home.host.texts(), kRoundTrip);
            EXPECT_EQ(home.stack(), std::vector<std::string>{"FamilyScene"});
            EXPECT_EQ(home.director().getRunningScene()->getName(), "FamilyScene");
            EXPECT_TRUE(home.app->engine.isRunning());
            const family::Circle* circle = home.circle();
            ASSERT_NE(circle, nullptr);
            EXPECT_TRUE(circle->touch_enabled);
            EXPECT_EQ(circle->getPosition(), circle->seat_position);
            const size_t sent = static_cast<size_t>(c.backs) + (c.moment == Moment::NoCircleOpen ? 1 : 0);
            EXPECT_EQ(home.logs.count("notify_stage_backFromFocusScene()"), sent)
                << "each back carried out once";
            EXPECT_EQ(home.logs.count(kIgnored), c.ignored);
            EXPECT_EQ(home.logs.count(kWaits), c.waits);
            EXPECT_EQ(home.logs.count(kAlreadyWaits), c.already);
        }
    }
}

// A back that waited for the focus scene pops it in the frames right after it has entered: the host is told
// to insert its view, to hide the engine's view, then at once to show it again and remove its view.
TEST(FocusReturn, ABackDuringTheFadeIsCarriedOutAsSoonAsTheFocusSceneHasEntered) {
    Home home({750, 1334});
    home.tap();
    ASSERT_TRUE(reach(home, Moment::Fade));
    notify_stage_backFromFocusScene();
    const stage::Scene* top = home.director().getSceneAt(1);
    ASSERT_NE(top, nullptr);
    EXPECT_TRUE(top->isTransition()) << "the fade goes on";
    ASSERT_TRUE(home.frames_until([&] { return home.host_saw("setStageViewVisible(false)"); }));
    EXPECT_TRUE(home.logs.contains(
        "void FocusScene::onEnterTransitionDidFinish(): the back that came while entering is carried out"));
    home.frames(1);
    EXPECT_THAT(home.host.texts(),
                ElementsAre("disableUserInteract()",
                            "insertViewIntoStageView(FocusScene, card, https://example.org/card)",
                            "setStageViewVisible(false)", "setStageViewVisible(true)",
                            "removeViewFromStageView(FocusScene, card, https://example.org/card)"));
    EXPECT_EQ(home.director().getRunningScene()->getName(), "FamilyScene");
}

// The engine stops (the director and its scenes go) while a circle is open: the host gets its input back,
// once, after the focus scene's own calls.
TEST(FocusReturn, TheHostGetsItsInputBackWhenTheHomeSceneGoesWithACircleOpen) {
    const Moment moments[] = {Moment::FocusJump, Moment::Fade, Moment::FocusSceneUp};
    for (Moment moment : moments) {
        SCOPED_TRACE(static_cast<int>(moment));
        Home home({1080, 1920});
        home.tap();
        ASSERT_TRUE(reach(home, moment));
        home.app.reset();
        const std::vector<std::string> calls = home.host.texts();
        ASSERT_FALSE(calls.empty());
        EXPECT_EQ(calls.front(), "disableUserInteract()");
        EXPECT_EQ(calls.back(), "enableUserInteract()");
        EXPECT_EQ(std::count(calls.begin(), calls.end(), "enableUserInteract()"), 1);
        if (moment == Moment::FocusSceneUp) {
            EXPECT_EQ(calls, kRoundTrip) << "the focus scene is left as on a back";
        }
        EXPECT_TRUE(home.logs.contains(
            "FamilyScene: the home scene goes while the host's input is disabled; enabling it again"));
        EXPECT_FALSE(family::focus_sequence_running()) << "the sequence cut short left nothing behind";
    }
    // Nor does a back find a way in left over from them.
    Home next({750, 1334});
    notify_stage_backFromFocusScene();
    EXPECT_TRUE(next.logs.contains(kIgnored));
}

// Without a circle open the host's input is ours to give back only while a rebuild runs: an engine that stops
// then sends nothing.
TEST(FocusReturn, AnEngineThatStopsWithTheInputOnSendsNothing) {
    Home home({750, 1334});
    home.app.reset();
    EXPECT_TRUE(home.host.texts().empty());
    EXPECT_FALSE(home.logs.contains("FamilyScene: the home scene goes"));
}

}  // namespace
