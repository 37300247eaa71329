// The focus scene: its node tree and creation lines, and what it logs and asks of the host when the fade
// brings it in and the host's back notification takes it away again.
#include "focus/focus_scene.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bridge/notifications.h"
#include "focus/transition_fade.h"
#include "plain_home.h"
#include "recording_host.h"

namespace {

using family::testing::PlainHome;
using family::testing::RecordingHost;
using ::testing::ElementsAre;

// Log lines carry the scene's address as text, so the expected line has to be built with the same
// "%p" form. snprintf cuts off anything beyond the buffer instead of overrunning it.
std::string address_of(const void* p) {
    char text[32];
    std::snprintf(text, sizeof text, "%p", p);
    return text;
}

TEST(FocusScene, CreateSceneMakesANamedSceneWithOneBlackLayerForTheCircle) {
    PlainHome world;
    ASSERT_TRUE(world.launched);
    // Drops whatever launching has logged, because the match below is exact and must see
    // createScene's two lines alone.
    world.logs.clear();
    stage::Scene* scene = FocusScene::createScene("card-7", "https://example.org/7");
    ASSERT_NE(scene, nullptr);
    EXPECT_THAT(
        world.logs.lines(),
        ElementsAre("FocusScene::createScene 1",
                    "FocusScene::createScene 2, scene->name = FocusScene, scene=" + address_of(scene)));
    EXPECT_EQ(scene->getName(), "FocusScene");
    ASSERT_EQ(scene->getChildrenCount(), 1u);
    auto* layer = dynamic_cast<FocusScene*>(scene->getChildren().front());
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->getName(), "FocusScene");
    EXPECT_EQ(layer->id, "card-7");
    EXPECT_EQ(layer->url, "https://example.org/7");
    EXPECT_EQ(layer->getColor().r + layer->getColor().g + layer->getColor().b, 0);
    EXPECT_EQ(layer->getOpacity(), 255);
    EXPECT_EQ(layer->getContentSize(), world.director().getWinSize());
    // createScene only builds the tree; nothing is entered until the director runs the scene.
    EXPECT_FALSE(scene->isRunning());
}

// Records, with each host call, whether the home scene was running when the host got it.
class WatchingHost : public RecordingHost {
  public:
    // Keeps a reference, so the world must be declared before the host and outlive it. Its home
    // scene must exist before the first call arrives, hence the check of launched ahead of it.
    explicit WatchingHost(PlainHome& world) : world_(world) {}
    void callStaticVoid(const std::string& classPath, const std::string& method, const std::string& signature,
                        const std::vector<stage::HostValue>& args) override {
        // Sampled before the call is recorded, so that home_running[i] belongs to calls()[i].
        home_running.push_back(world_.home->isRunning());
        RecordingHost::callStaticVoid(classPath, method, signature, args);
    }
    std::vector<bool> home_running;

  private:
    PlainHome& world_;
};

// The lines of the focus scene and of the host calls, in order.
std::vector<std::string> focus_lines(const stage::testing::LogCapture& logs) {
    std::vector<std::string> out;
    for (const std::string& line : logs.lines()) {
        // A line matching several of the words is still kept once, and the order of the log is
        // preserved.
        if (line.find("FocusScene") != std::string::npos || line.find("StageView") != std::string::npos ||
            line.find("notify_stage") != std::string::npos) {
            out.push_back(line);
        }
    }
    return out;
}

struct Opened {
    const char* what;
    std::string id;
    std::string url;
};

TEST(FocusScene, FadeInThenBackGivesTheHostItsViewAndTakesItAway) {
    const Opened cases[] = {
        {"a card", "card-7", "https://example.org/7"},
        {"no url, the default id", "UnknownID", ""},
        {"text outside ASCII and quotes", "活动🎉", "https://例子.cn/?q=\"a b\"&x=1"},
    };
    for (const Opened& c : cases) {
        SCOPED_TRACE(c.what);
        // A new world for each case, so that its log, frame count and scene stack start afresh.
        PlainHome world;
        ASSERT_TRUE(world.launched);
        WatchingHost host(world);
        stage::Scene* scene = FocusScene::createScene(c.id, c.url);
        // A reference of the test's own: the pop makes the engine drop the scene, which is still
        // inspected after that.
        stage::RefPtr<stage::Scene> keep(scene);
        world.director().pushScene(ovra::TransitionFade::create(2.f, scene));

        // Entered as the transition starts, told the transition finished about 1 s later.
        int entered = -1;
        // -1 stands for "not seen yet". The loop gives up after 120 frames, and a finish that
        // never came then fails the range check below.
        int finished = -1;
        for (int frame = 1; frame <= 120 && finished < 0; ++frame) {
            world.engine->step(1);
            if (entered < 0 && world.logs.contains("void FocusScene::onEnter()")) {
                entered = frame;
            }
            if (world.logs.contains("void FocusScene::onEnterTransitionDidFinish()")) {
                finished = frame;
            }
        }
        EXPECT_EQ(entered, 1);
        // Half of 2 s is 60 frames. The fade's first step applies opacity 0, so black is reached
        // after 61, and the hand-over takes up to two more: 63 at the latest.
        EXPECT_GE(finished - entered, 60);
        EXPECT_LE(finished - entered, 63);
        EXPECT_EQ(world.director().getRunningScene(), scene);
        // An empty url still counts as an argument, so the second case ends in a comma and a
        // space.
        const std::string view_args = "FocusScene, " + c.id + ", " + c.url;
        EXPECT_THAT(host.texts(),
                    ElementsAre("insertViewIntoStageView(" + view_args + ")", "setStageViewVisible(false)"));

        // The host's back: engine view shown, host view removed, both before the home scene runs again.
        world.engine->step(30);
        notify_stage_backFromFocusScene();
        // Still the two calls from entering: the back takes effect when the next frame runs.
        EXPECT_EQ(host.calls().size(), 2u) << "nothing happens before the next frame";
        world.engine->step(1);
        EXPECT_EQ(world.director().getRunningScene(), world.home);
        EXPECT_TRUE(world.home->isRunning());
        EXPECT_THAT(host.texts(),
                    ElementsAre("insertViewIntoStageView(" + view_args + ")", "setStageViewVisible(false)",
                                "setStageViewVisible(true)", "removeViewFromStageView(" + view_args + ")"));
        // The first two calls come once the fade has finished and the home scene is paused; the
        // last two come while the focus scene is leaving, before the home scene resumes.
        EXPECT_THAT(host.home_running, ElementsAre(false, false, false, false));
        const std::vector<RecordingHost::Call> calls = host.calls();
        // JNI notation: three strings in, nothing returned; Z below is a boolean.
        EXPECT_EQ(calls[0].signature, "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V");
        EXPECT_EQ(calls[0].classPath, "org/stagex/cpp/AppActivity");
        EXPECT_EQ(calls[1].signature, "(Z)V");

        // The log puts the values in quotes without escaping them, so the quotes inside the third
        // case's url appear as they are.
        const std::string quoted = "(scene = \"FocusScene\", ID = \"" + c.id + "\", URL=\"" + c.url + "\")";
        EXPECT_THAT(
            focus_lines(world.logs),
            ElementsAre("FocusScene::createScene 1",
                        "FocusScene::createScene 2, scene->name = FocusScene, scene=" + address_of(scene),
                        "void FocusScene::onEnter()", "void FocusScene::onEnterTransitionDidFinish()",
                        "insertViewIntoStageView" + quoted, "setStageViewVisible(isVisible = 0)",
                        "notify_stage_backFromFocusScene()", "void FocusScene::onExitTransitionDidStart()",
                        "setStageViewVisible(isVisible = 1)", "removeViewFromStageView" + quoted,
                        "void FocusScene::onExit()"));

        // The engine let the scene go: only this test's reference is left.
        world.engine->step(1);
        EXPECT_FALSE(scene->isRunning());
        // A count above 1 would mean that the director, the transition or an action still holds
        // the popped scene.
        EXPECT_EQ(scene->referenceCount(), 1u);
    }
}

}  // namespace
