// The in-process host API: launching an application, stepping on the virtual clock, the clock hook of the
// reactive layer, and a clean slate for every Engine.
#include "stage/engine.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <rxcpp/clock_hook.hpp>
#include <string>
#include <vector>

#include "engine_fixture.h"
#include "stage/action_manager.h"
#include "stage/actions.h"
#include "stage/application.h"
#include "stage/director.h"
#include "stage/files.h"
#include "stage/scene.h"
#include "stage/touch.h"

namespace stage {
namespace {

using ::testing::ElementsAre;

// An application that notes what the engine asks of it and what it finds then.
class NotingApp : public Application {
  public:
    // The attributes reach the view only if this runs before the view factory, so both leave a
    // note and the launch test compares the order.
    void initGLContextAttrs() override {
        notes.push_back("attrs");
        GLContextAttrs attrs;
        attrs.stencilBits = 1;  // something the view must receive
        setGLContextAttrs(attrs);
    }
    bool applicationDidFinishLaunching() override {
        // Records whether a view existed at this moment; the wording of the note turns that into
        // something the order check can compare.
        notes.push_back(Director::getInstance()->getOpenGLView() ? "launch with view"
                                                                 : "launch without view");
        // The scene is handed over even when launchResult is false, so the failure case shows that
        // a director with a scene still runs no frames.
        Director::getInstance()->runWithScene(Scene::create());
        return launchResult;
    }
    // Stopping the animation here is the application's part in going to the background; the launch
    // test then steps five frames and counts none.
    void applicationDidEnterBackground() override {
        notes.push_back("background");
        Director::getInstance()->stopAnimation();
    }
    void applicationWillEnterForeground() override {
        notes.push_back("foreground");
        Director::getInstance()->startAnimation();
    }

    // The launch test's view factory writes here too, so calls on the application and on the
    // factory end up in one sequence.
    std::vector<std::string> notes;
    bool launchResult = true;
};

TEST(Engine, LaunchAsksForAttributesMakesTheViewThenLaunchesTheApplication) {
    NotingApp app;
    EngineDesc desc;
    desc.view.frame = Size(1080.f, 1920.f);
    GLContextAttrs received;
    // The lambda holds references to app and received, so both are declared before the engine and
    // outlive it.
    desc.makeView = [&](const ViewDesc& d) {
        app.notes.push_back("make view");
        received = d.attrs;
        return createNullView(d.frame);
    };
    Engine engine(std::move(desc));
    // Checked before launch() is given the application: constructing it is enough to make it the
    // current instance.
    EXPECT_EQ(Application::getInstance(), &app);
    ASSERT_TRUE(engine.launch(app));
    EXPECT_THAT(app.notes, ElementsAre("attrs", "make view", "launch with view"));
    EXPECT_EQ(received.stencilBits, 1);
    EXPECT_EQ(engine.view()->getFrameSize(), Size(1080.f, 1920.f));
    EXPECT_EQ(createPlatformView("VelmoraFund"), engine.view()) << "the platform's view is the engine's";
    EXPECT_TRUE(engine.isRunning());

    engine.enterBackground();
    engine.step(5);
    // Zero also shows that launch() itself runs no frame; the five frames counted below all come
    // from the second step().
    EXPECT_EQ(engine.frameCount(), 0u);
    engine.enterForeground();
    engine.step(5);
    EXPECT_EQ(engine.frameCount(), 5u);
    // The whole list is compared again, so a repeated launch or attribute call on the way to the
    // background and back would fail here.
    EXPECT_THAT(app.notes, ElementsAre("attrs", "make view", "launch with view", "background", "foreground"));
}

// One way for a launch to fail. The text in `what` names the test instance, and `logged` is the
// line expected exactly once.
struct LaunchFailure {
    const char* what;
    bool viewMade;
    bool appSucceeds;
    const char* logged;
};

class EngineLaunchFailures : public ::testing::TestWithParam<LaunchFailure> {};

TEST_P(EngineLaunchFailures, AreReportedAndNothingRuns) {
    testing::LogCapture logs;
    NotingApp app;
    // Must be set before launch(), which reads it through applicationDidFinishLaunching().
    app.launchResult = GetParam().appSucceeds;
    EngineDesc desc;
    bool viewMade = GetParam().viewMade;
    desc.makeView = [viewMade](const ViewDesc& d) {
        // An empty pointer is how a factory says that it could not make a view. It is spelled out
        // as a unique_ptr so that both branches have a common type.
        return viewMade ? createNullView(d.frame) : std::unique_ptr<View>();
    };
    Engine engine(std::move(desc));
    EXPECT_FALSE(engine.launch(app));
    EXPECT_EQ(logs.count(GetParam().logged), 1u) << ::testing::PrintToString(logs.lines());
    EXPECT_FALSE(engine.isRunning());
    // Stepping after the failed launch must be harmless and must not count frames.
    engine.step(3);
    EXPECT_EQ(engine.frameCount(), 0u);
}

// The size in the first message is the default frame of the view description, since the test sets
// none.
INSTANTIATE_TEST_SUITE_P(
    Launch, EngineLaunchFailures,
    ::testing::Values(
        LaunchFailure{"no_view", false, true, "Engine::launch: could not make the view (750 x 1334)"},
        LaunchFailure{"application_fails", true, false, "Engine::launch: the application's launch failed"}),
    testing::NameFromWhat());

class EngineTest : public testing::EngineFixture {};

TEST_F(EngineTest, StepsAndAdvancesOnTheVirtualClockByExactFrameIntervals) {
    // Taken after the fixture's launch frame, so that frame is in the frame count but not in the
    // elapsed time: 60 + 59 = 119 intervals against 120 frames.
    Clock::time_point start = director().getClock().now();
    engine->advance(1.0);
    EXPECT_EQ(engine->frameCount(), 61u);  // the fixture's launch frame and one second
    engine->step(59);
    auto elapsed = std::chrono::duration<double>(director().getClock().now() - start).count();
    EXPECT_NEAR(elapsed, 119.0 / 60.0, 1e-9);
    EXPECT_EQ(engine->frameTimings().size(), 120u);
    for (const FrameTiming& t : engine->frameTimings()) {
        EXPECT_GE(t.update, 0.0);
        EXPECT_GE(t.render, 0.0);
    }
    // The reactive layer reads the same clock.
    EXPECT_EQ(rxcpp::clock_hook::now(), director().getClock().now());
}

TEST_F(EngineTest, KeepsTheTimingsOfTheLatestFramesOnly) {
    // A host that runs for hours must not keep a timing for every frame it ever ran.
    engine->step(static_cast<int>(Engine::kFrameTimingsKept) - 1);
    // The fixture's frame plus kFrameTimingsKept - 1 steps fill the list exactly to its limit,
    // with nothing dropped yet.
    EXPECT_EQ(engine->frameTimings().size(), Engine::kFrameTimingsKept);
    engine->step(1);
    // One frame past the limit the list shrinks to half and gains the new entry; with a limit of 8
    // it would go from 8 to 5. Trimming by halves means that the size is not constant once the
    // limit is reached.
    EXPECT_EQ(engine->frameTimings().size(), Engine::kFrameTimingsKept / 2 + 1);
    engine->step(static_cast<int>(Engine::kFrameTimingsKept) * 2);
    EXPECT_LE(engine->frameTimings().size(), Engine::kFrameTimingsKept);
    // The frame count is not trimmed along with the timings: 1 + (N - 1) + 1 + 2N = 3N + 1 for a
    // limit of N.
    EXPECT_EQ(engine->frameCount(), 3 * Engine::kFrameTimingsKept + 1);
}

// Which of the stepped frames are drawn; every one of them runs its updates and scene switches.
struct DrawingCase {
    const char* what;
    FrameDrawing drawing;
    int drawn;  // of the 4 frames of each step() and advance()
};

// The fixture is already a gtest Test, so the parameter comes from WithParamInterface;
// TestWithParam would add a second Test base.
class EngineFrameDrawing : public testing::EngineFixture,
                           public ::testing::WithParamInterface<DrawingCase> {};

TEST_P(EngineFrameDrawing, DrawsTheFramesAskedForAndRunsThemAll) {
    int drawn = 0;  // the statistics display's overlay is drawn last in every drawn frame
    director().setStatsOverlay([&drawn](Renderer&, const Rect&, float, int) { ++drawn; });
    director().setDisplayStats(true);
    Scene* next = Scene::create();
    // The push takes effect inside the next step(), so the check on the running scene shows
    // whether switching depends on drawing.
    director().pushScene(next);
    Node* node = Node::create();
    next->addChild(node);
    // 60 units in one second are 1 unit a frame. Of the 8 frames stepped below, the first goes to
    // the scene switch and one more passes without movement, which leaves x at 6.
    node->runAction(MoveBy::create(1.f, Vec2(60.f, 0.f)));

    engine->step(4, GetParam().drawing);
    EXPECT_EQ(drawn, GetParam().drawn);
    EXPECT_EQ(director().getRunningScene(), next) << "the scene switch waits for no drawing";
    engine->advance(4.0 / 60.0, GetParam().drawing);
    // FrameDrawing::Last applies to each call separately, so step() and advance() draw one frame
    // each and the total is 2.
    EXPECT_EQ(drawn, 2 * GetParam().drawn);
    // The fixture's launch frame, four from step() and four from advance(); undrawn frames count
    // and are timed as well.
    EXPECT_EQ(engine->frameCount(), 9u);
    EXPECT_EQ(engine->frameTimings().size(), 9u);
    // Where every frame drawn leaves it (the action starts with the switch, after the first frame's updates).
    EXPECT_NEAR(node->getPosition().x, 6.f, 1e-3f) << "the action moved in every frame";
}

INSTANTIATE_TEST_SUITE_P(Frames, EngineFrameDrawing,
                         ::testing::Values(DrawingCase{"every", FrameDrawing::Every, 4},
                                           DrawingCase{"last", FrameDrawing::Last, 1},
                                           DrawingCase{"none", FrameDrawing::None, 0}),
                         testing::NameFromWhat());

TEST_F(EngineTest, RejectsUnusableRequestsWithALogLine) {
    // Drops what the fixture's launch logged, so the counts below cover these requests alone.
    logs.clear();
    engine->step(-1);
    engine->advance(-2.0);
    // NaN compares false with every number, so a check for negative values alone would let it
    // through.
    engine->advance(std::nan(""));
    // At 60 frames a second this is 6e13 frames, far more than the int that step() takes can hold.
    engine->advance(1e12);
    std::vector<uint8_t> rgba;
    int w = 0;
    int h = 0;
    EXPECT_FALSE(engine->readFrame(rgba, w, h)) << "the null view has no frame buffer";
    EXPECT_EQ(logs.count("Engine::step: rejected -1 frames"), 1u);
    EXPECT_EQ(logs.count("Engine::advance: rejected -2 seconds"), 1u);
    EXPECT_EQ(logs.count("Engine::advance: rejected nan seconds"), 1u);
    EXPECT_EQ(logs.count("Engine::advance: rejected 1e+12 seconds (too many frames)"), 1u);
    // Still the fixture's launch frame: none of the rejected requests ran even one.
    EXPECT_EQ(engine->frameCount(), 1u);
    EXPECT_FALSE(engine->launch(app));
    EXPECT_EQ(logs.count("Engine::launch: the engine was already launched"), 1u);
}

TEST(Engine, EachEngineStartsFromACleanSlate) {
    // Used below to tell the steady clock from a virtual one, which starts at the epoch.
    Clock::time_point before = std::chrono::steady_clock::now();
    {
        testing::TestApplication app;
        Engine engine;
        ASSERT_TRUE(engine.launch(app));
        // The first scene starts running with the first frame; without this step getRunningScene()
        // would be null and addChild() would have no scene to work on.
        engine.step(1);
        Director& director = engine.director();
        Scene* scene = director.getRunningScene();
        Node* node = Node::create();
        scene->addChild(node);
        // From here on the block leaves something behind in each place that the second half
        // inspects: actions, updates, timers, listeners, the scene stack, the scale factor and the
        // search paths.
        node->runAction(RepeatForever::create(MoveBy::create(1.f, Vec2(1.f, 0.f))));
        node->scheduleUpdate();
        node->scheduleOnce([](float) {}, 10.f, "later");
        director.getEventDispatcher()->addEventListenerWithSceneGraphPriority(
            EventListenerTouchAllAtOnce::create(), node);
        director.pushScene(Scene::create());
        director.setContentScaleFactor(2.f);
        FileUtils::getInstance()->setSearchPaths({"res"});
        Node::create()->runAction(MoveBy::create(1.f, Vec2(1.f, 0.f)));  // an orphan with an action
        Node::create();                                                  // left in the pool
        engine.step(3);
        // No frame follows this one to empty the pool, so the node is still there when the engine
        // is destroyed.
        Node::create();
    }
    EXPECT_EQ(Director::existingInstance(), nullptr);
    EXPECT_EQ(AutoreleasePool::current().size(), 0u);
    // Had the virtual clock stayed hooked, this would read a few frames past the epoch, well
    // before `before`.
    EXPECT_GE(rxcpp::clock_hook::now(), before) << "the hook is back on the steady clock";
    EXPECT_TRUE(FileUtils::getInstance()->getSearchPaths().empty());

    testing::TestApplication app;
    Engine engine;
    ASSERT_TRUE(engine.launch(app));
    Director& director = engine.director();
    // The launch has put its scene on the stack although no frame has made it the running one; a
    // scene left by the first engine would make this 2 or more.
    EXPECT_EQ(director.getSceneStackSize(), 1u);
    EXPECT_EQ(director.getRunningScene(), nullptr) << "the first scene waits for the first frame";
    EXPECT_EQ(director.getScheduler()->updateCount(), 0u);
    EXPECT_EQ(director.getScheduler()->timerCount(), 0u);
    EXPECT_EQ(director.getEventDispatcher()->listenerCount(), 0u);
    EXPECT_EQ(director.getContentScaleFactor(), 1.f);
    EXPECT_EQ(director.getTotalFrames(), 0u);
    EXPECT_EQ(director.getClock().now(), Clock::time_point{});
}

TEST(Engine, UseBeforeLaunchIsReported) {
    testing::LogCapture logs;
    Engine engine;
    engine.step(1);
    // Touch is reported for lack of a view, the other two for lack of a launch, so the messages
    // differ.
    engine.touch(TouchPhase::Began, 0, {1.f, 1.f});
    engine.enterBackground();
    EXPECT_EQ(logs.count("Engine::step: the engine is not launched"), 1u);
    EXPECT_EQ(logs.count("Engine::touch: the engine has no view yet"), 1u);
    EXPECT_EQ(logs.count("Engine::enterBackground: the engine is not launched"), 1u);
    EXPECT_FALSE(engine.isRunning());
}

}  // namespace
}  // namespace stage
