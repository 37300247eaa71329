// The director: screen geometry, the frame and its order, the scene stack and its switching order, stopping
// and restarting frames, and rejected settings.
#include "stage/director.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine_fixture.h"
#include "stage/action_manager.h"
#include "stage/actions.h"
#include "stage/layers.h"
#include "stage/scene.h"
#include "stage/transition_scene.h"

namespace stage {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// A scene that writes its notifications into a journal, and counts its living instances.
class JournalScene : public Scene {
  public:
    // The scene keeps plain pointers to the journal and the counter, so both must outlive it. It
    // is returned autoreleased: hand it to the director, or to another owner, before the pool
    // drains. Without a counter the instance is simply not counted.
    static JournalScene* create(const std::string& name, std::vector<std::string>* journal,
                                int* alive = nullptr) {
        auto* scene = new JournalScene;
        scene->setName(name);
        scene->journal_ = journal;
        scene->alive_ = alive;
        if (alive)
            ++*alive;
        scene->autorelease();
        return scene;
    }
    ~JournalScene() override {
        if (alive_)
            --*alive_;
    }
    // The entering notifications run the base class first and write afterwards, while the leaving
    // ones below write first. A journal line therefore stands for a scene whose base part is
    // entered, both when it arrives and when it goes.
    void onEnter() override {
        Scene::onEnter();
        note("enter");
    }
    void onEnterTransitionDidFinish() override {
        Scene::onEnterTransitionDidFinish();
        note("entered");
    }
    void onExitTransitionDidStart() override {
        note("leaving");
        Scene::onExitTransitionDidStart();
    }
    void onExit() override {
        note("exit");
        Scene::onExit();
    }
    void cleanup() override {
        note("cleanup");
        Scene::cleanup();
    }

  private:
    // Lines read as the scene's name and the event, such as "A enter". Scenes that share a journal
    // are told apart by the name, so the order between two scenes can be checked in one list.
    void note(const char* what) { journal_->push_back(getName() + " " + what); }
    std::vector<std::string>* journal_ = nullptr;
    int* alive_ = nullptr;
};

class DirectorTest : public testing::EngineFixture {
  public:
    // Replaces the fixture's empty scene by A (one frame).
    JournalScene* runA() {
        // The replacement takes effect in the frame stepped below. The journal is cleared after
        // that frame, so a test sees nothing of A's own arrival.
        a = JournalScene::create("A", &journal, &alive);
        director().replaceScene(a);
        engine->step(1);
        journal.clear();
        return a;
    }

    std::vector<std::string> journal;
    int alive = 0;
    // A plain pointer that does not keep A alive; it dangles once the director has released the
    // scene.
    JournalScene* a = nullptr;
};

struct SwitchCase {
    const char* what;
    // May step frames itself to build up a starting state, but must then clear the journal, since
    // the test expects it empty when this returns.
    std::function<void(DirectorTest&)> act;  // runs with A running
    // Number of frames stepped after the action: 1 for a direct switch, more when a transition has
    // to play out.
    int frames;
    std::vector<std::string> expected;
    std::string running;  // name of the running scene afterwards
};

class DirectorSwitching : public DirectorTest, public ::testing::WithParamInterface<SwitchCase> {};

TEST_P(DirectorSwitching, NotifiesInTheDocumentedOrder) {
    runA();
    GetParam().act(*this);
    // Holds for push_then_pop too, because that case clears the journal after its own push and
    // ends with a pop that is still pending.
    EXPECT_TRUE(journal.empty()) << "a switch waits for the next frame";
    engine->step(GetParam().frames);
    EXPECT_THAT(journal, ElementsAreArray(GetParam().expected));
    ASSERT_NE(director().getRunningScene(), nullptr);
    EXPECT_EQ(director().getRunningScene()->getName(), GetParam().running);
}

// The cases differ in who is cleaned up. A pushed-over scene exits without cleanup, because it
// stays on the stack and will come back; a replaced or popped scene is cleaned up after its exit
// and before the next scene enters.
INSTANTIATE_TEST_SUITE_P(
    Stack, DirectorSwitching,
    ::testing::Values(
        SwitchCase{
            "push",
            [](DirectorTest& test) { test.director().pushScene(JournalScene::create("B", &test.journal)); },
            1,
            {"A leaving", "A exit", "B enter", "B entered"},
            "B"},
        SwitchCase{"replace",
                   [](DirectorTest& test) {
                       test.director().replaceScene(JournalScene::create("C", &test.journal));
                   },
                   1,
                   {"A leaving", "A exit", "A cleanup", "C enter", "C entered"},
                   "C"},
        SwitchCase{"push_then_pop",
                   [](DirectorTest& test) {
                       test.director().pushScene(JournalScene::create("B", &test.journal));
                       // The push has to be carried out and its lines dropped first, so that the
                       // list shows the pop alone.
                       test.engine->step(1);
                       test.journal.clear();
                       test.director().popScene();
                   },
                   1,
                   {"B leaving", "B exit", "B cleanup", "A enter", "A entered"},
                   "A"},
        // A pushed transition does not leave A at once: A is told its leaving starts when the transition
        // enters, and is left when the transition ends; the transition then gives way to B within two frames.
        SwitchCase{"push_transition",
                   [](DirectorTest& test) {
                       auto* b = JournalScene::create("B", &test.journal);
                       auto* transition = TransitionScene::create(0.5f, b);
                       // The transition ends itself through an action that it runs. Its 0.5 s take
                       // 30 frames of 1/60 s, so the 40 frames of this case leave about ten for
                       // the last action step and the change to B.
                       transition->runAction(
                           Sequence::create({DelayTime::create(0.5f),
                                             CallFunc::create([transition] { transition->finish(); })}));
                       test.director().pushScene(transition);
                   },
                   40,
                   {"A leaving", "B enter", "A exit", "B entered"},
                   "B"}),
    testing::NameFromWhat());

TEST_F(DirectorTest, APushedOverSceneIsPausedAndResumesWhereItStoppedAfterThePop) {
    runA();
    Node* node = Node::create();
    a->addChild(node);
    // 60 points in one second is one point per frame, so the position counts the frames in which
    // the action moved.
    node->runAction(MoveBy::create(1.f, Vec2(60.f, 0.f)));
    int updates = 0;
    node->schedule([&updates](float) { ++updates; }, 0.f, "count");
    // Eleven updates but ten points: the action's first frame starts it at zero elapsed time, so
    // the movement stays one frame behind the update count for the whole test.
    engine->step(11);
    ASSERT_NEAR(node->getPosition().x, 10.f, 1e-3);
    ASSERT_EQ(updates, 11);

    director().pushScene(JournalScene::create("B", &journal));
    engine->step(1);  // A still updates in this frame, before the switch
    EXPECT_NEAR(node->getPosition().x, 11.f, 1e-3);
    EXPECT_EQ(updates, 12);
    // Half a second under B must change neither number. If A were still updated, the node would be
    // at about 41 points.
    engine->step(30);
    EXPECT_NEAR(node->getPosition().x, 11.f, 1e-3);
    EXPECT_EQ(updates, 12);
    EXPECT_FALSE(a->isRunning());
    // The action is paused and kept, not removed, which is what lets it go on after the pop.
    EXPECT_EQ(node->getNumberOfRunningActions(), 1u);

    director().popScene();
    engine->step(1);  // A is entered after this frame's update
    EXPECT_NEAR(node->getPosition().x, 11.f, 1e-3);
    // Ten frames give ten more points, from 11 to 21, and ten more updates, from 12 to 22. The
    // resumed action has no second starting frame and does not catch up on the time spent under B.
    engine->step(10);
    EXPECT_NEAR(node->getPosition().x, 21.f, 1e-3);
    EXPECT_EQ(updates, 22);
}

TEST_F(DirectorTest, PoppingTheLastSceneEndsTheEngine) {
    runA();
    Node* node = Node::create();
    a->addChild(node);
    // An action without an end is still running when the stack empties, so the shutdown cannot
    // rely on the scene having come to rest.
    node->runAction(RepeatForever::create(MoveBy::create(1.f, Vec2(1.f, 0.f))));
    director().popScene();
    EXPECT_TRUE(engine->isRunning()) << "the end waits for the next frame";
    // Read after the pop but before the frame that carries it out. That last frame is still
    // counted, hence the single increment expected below.
    uint64_t frames = director().getTotalFrames();
    engine->step(1);
    EXPECT_THAT(journal, ElementsAre("A leaving", "A exit", "A cleanup"));
    EXPECT_FALSE(engine->isRunning());
    EXPECT_TRUE(director().isEnded());
    EXPECT_EQ(director().getRunningScene(), nullptr);
    EXPECT_EQ(director().getSceneStackSize(), 0u);
    // From here on the pointer to A dangles and must not be used.
    EXPECT_EQ(alive, 0) << "the stack was released";
    EXPECT_EQ(director().getTotalFrames(), frames + 1);
    engine->step(10);
    EXPECT_EQ(director().getTotalFrames(), frames + 1) << "no frames after the end";
}

TEST_F(DirectorTest, RunWithSceneAfterTheEndStartsAgain) {
    runA();
    director().popScene();
    // The stack has to be empty before runWithScene is called, as it rejects a scene while another
    // is on the stack; this frame carries out the pop.
    engine->step(1);
    ASSERT_FALSE(engine->isRunning());
    director().runWithScene(JournalScene::create("again", &journal));
    // The restart, like a switch, is complete after one more frame.
    engine->step(1);
    EXPECT_TRUE(engine->isRunning());
    ASSERT_NE(director().getRunningScene(), nullptr);
    EXPECT_EQ(director().getRunningScene()->getName(), "again");
}

TEST_F(DirectorTest, WhileStoppedNoFrameRunsAndTheFirstDtAfterIsTheFrameInterval) {
    std::vector<float> dts;
    Node* node = Node::create();
    scene()->addChild(node);
    // An interval of 0 calls the function once per frame, so the list holds one dt for each frame
    // that ran.
    node->schedule([&dts](float dt) { dts.push_back(dt); }, 0.f, "dt");
    engine->step(2);
    Clock::time_point before = director().getClock().now();
    uint64_t frames = engine->frameCount();

    engine->enterBackground();
    // These steps ask for 100 frames while the engine is in the background; none may run, be
    // counted or move the clock.
    engine->step(100);
    EXPECT_EQ(engine->frameCount(), frames);
    EXPECT_EQ(dts.size(), 2u);
    EXPECT_EQ(director().getClock().now(), before) << "the virtual clock stands still with the frames";

    engine->enterForeground();
    engine->step(1);
    ASSERT_EQ(dts.size(), 3u);
    // Compared exactly: the dt is the plain frame interval as a float, with nothing added for the
    // 100 steps that were skipped.
    EXPECT_EQ(dts[2], static_cast<float>(1.0 / 60.0));
    // One frame interval later (the launch frame and two more had run before).
    auto advanced =
        std::chrono::duration_cast<std::chrono::nanoseconds>(director().getClock().now() - before);
    // A frame is 16,666,666.67 ns, but the clock reads in whole nanoseconds, so the difference of
    // two readings can be off by a fraction; 2 ns covers that.
    EXPECT_NEAR(static_cast<double>(advanced.count()), 1e9 / 60.0, 2.0);
}

TEST(DirectorSteadyClock, TheFirstDtAfterARestartIsTheFrameIntervalWhateverThePauseLasted) {
    // The clock mode is part of the description given to the engine's constructor, so this test
    // builds its own engine instead of using the fixture's.
    EngineDesc desc;
    desc.clock = Clock::Mode::Steady;
    Engine engine(std::move(desc));
    testing::TestApplication app;
    ASSERT_TRUE(engine.launch(app));
    engine.step(3);
    Director& director = engine.director();
    EXPECT_EQ(director.getClock().mode(), Clock::Mode::Steady);
    // In steady mode dt comes from real time and varies with the machine, so the upper bound is
    // the part that can be checked.
    EXPECT_LE(director.getDeltaTime(), 0.25f) << "measured dt is clamped";
    director.stopAnimation();
    engine.step(5);
    EXPECT_EQ(engine.frameCount(), 3u);
    director.startAnimation();
    engine.step(1);
    // The measured gap since the last frame is not used after a restart; the nominal interval
    // takes its place, so the result is exact even on the steady clock.
    EXPECT_EQ(director.getDeltaTime(), static_cast<float>(1.0 / 60.0));
}

TEST_F(DirectorTest, EachFrameUpdatesThenSwitchesThenRendersThenDrains) {
    // In the frame that switches to B, B is not running yet during the update, so its node's update first
    // runs in the frame after; an object autoreleased during an update lives until that frame has rendered.
    struct Probe : Ref {
        // The flag is set for exactly as long as the object lives, so the test can watch the
        // release without holding a reference.
        explicit Probe(bool* alive) : alive_(alive) { *alive_ = true; }
        ~Probe() override { *alive_ = false; }
        bool* alive_;
    };
    bool probeAlive = false;
    std::vector<std::string> order;
    auto* b = JournalScene::create("B", &journal);
    Node* node = Node::create();
    b->addChild(node);
    node->schedule(
        [&](float) {
            order.push_back("B update");
            // Starts as false, so the first update makes the one probe. The guard keeps a second
            // one from sharing the flag while the first is alive.
            if (!probeAlive)
                (new Probe(&probeAlive))->autorelease();
        },
        0.f, "u");
    director().pushScene(b);
    engine->step(1);
    // The switch happened in this frame, yet the order list is still empty: the update had passed
    // before B was entered.
    EXPECT_THAT(journal, ElementsAre("B enter", "B entered"));
    EXPECT_TRUE(order.empty());
    engine->step(1);
    EXPECT_THAT(order, ElementsAre("B update"));
    EXPECT_FALSE(probeAlive) << "drained at the end of the frame that made it";
}

struct GeometryCase {
    const char* what;
    Size frame;
    // Frame pixels per design point. NoBorder takes the larger of the two ratios of frame to
    // design size, so the frame is covered in both directions.
    float scale;
    Size visible;
    // Design coordinates of the lower-left corner of the visible part, which is half of what is
    // cut off in each direction.
    Vec2 origin;
    // Frame pixels count from the top-left corner with y downwards, while design points count from
    // the lower left with y upwards.
    Vec2 framePixel;
    Vec2 design;
};

class NoBorderGeometry : public ::testing::TestWithParam<GeometryCase> {};

TEST_P(NoBorderGeometry, CoversTheFrameAndCutsTheOverflowEvenly) {
    const GeometryCase& c = GetParam();
    EngineDesc desc;
    desc.view.frame = c.frame;
    Engine engine(std::move(desc));
    testing::TestApplication app;
    ASSERT_TRUE(engine.launch(app));
    Director& director = engine.director();
    EXPECT_FLOAT_EQ(director.getOpenGLView()->getScale(), c.scale);
    // The design size stays 750 x 1334 whatever the frame; what differs between frames is the
    // scale and the visible part.
    EXPECT_EQ(director.getWinSize(), Size(750.f, 1334.f));
    EXPECT_EQ(director.getFrameSize(), c.frame);
    EXPECT_NEAR(director.getVisibleSize().width, c.visible.width, 1e-2);
    EXPECT_NEAR(director.getVisibleSize().height, c.visible.height, 1e-2);
    EXPECT_NEAR(director.getVisibleOrigin().x, c.origin.x, 1e-2);
    EXPECT_NEAR(director.getVisibleOrigin().y, c.origin.y, 1e-2);
    // The pixel is divided by the scale, flipped in y and moved by the origin. For 768x1024, pixel
    // (0, 1024) is the lower-left corner of the frame and gives (0, 167).
    Vec2 design = director.getOpenGLView()->frameToDesign(c.framePixel);
    EXPECT_NEAR(design.x, c.design.x, 1e-2);
    EXPECT_NEAR(design.y, c.design.y, 1e-2);
}

// Worked through for 768x1024: the ratios are 1.024 and about 0.768, so the scale is 1.024. The
// visible height is 1024 / 1.024 = 1000, and the 334 points left over are split into 167 below and
// 167 above.
INSTANTIATE_TEST_SUITE_P(
    Frames, NoBorderGeometry,
    ::testing::Values(
        GeometryCase{"same_as_design", {750, 1334}, 1.f, {750, 1334}, {0, 0}, {0, 0}, {0, 1334}},
        // 1080 / 750 = 1.44 > 1920 / 1334: the top and bottom are cut.
        GeometryCase{
            "1080x1920", {1080, 1920}, 1.44f, {750, 1333.333f}, {0, 0.3333f}, {540, 960}, {375, 667}},
        GeometryCase{"768x1024", {768, 1024}, 1.024f, {750, 1000}, {0, 167}, {0, 1024}, {0, 167}},
        GeometryCase{
            "320x480", {320, 480}, 320.f / 750.f, {750, 1125}, {0, 104.5f}, {320, 0}, {750, 1229.5f}},
        // 2668 / 1334 > 750 / 750: the sides are cut.
        GeometryCase{"750x2668", {750, 2668}, 2.f, {375, 1334}, {187.5f, 0}, {0, 2668}, {187.5f, 0}}),
    testing::NameFromWhat());

TEST_F(DirectorTest, TheStatisticsOverlayIsDrawnOnlyWhenSwitchedOn) {
    int overlays = 0;
    // The callback draws nothing and just counts, so two frames with the overlay on must give
    // exactly two calls.
    director().setStatsOverlay([&overlays](Renderer&, const Rect&, float, int) { ++overlays; });
    EXPECT_FALSE(director().isDisplayStats());
    engine->step(2);
    EXPECT_EQ(overlays, 0);
    director().setDisplayStats(true);
    engine->step(2);
    EXPECT_EQ(overlays, 2);
}

struct RejectedCase {
    const char* what;
    std::function<void(Director&)> act;
    // The complete message, with the rejected value as it is printed, for example -1/60 as
    // -0.0166667.
    const char* logged;
};

class DirectorRejects : public DirectorTest, public ::testing::WithParamInterface<RejectedCase> {};

TEST_P(DirectorRejects, UnusableSettingsWithOneLogLineAndKeepsGoing) {
    Scene* running = scene();
    // Drops what the launch logged, so the count below belongs to the rejected call.
    logs.clear();
    GetParam().act(director());
    EXPECT_EQ(logs.count(GetParam().logged), 1u) << ::testing::PrintToString(logs.lines());
    // Scene changes wait for the next frame, so a null scene accepted by mistake would do its harm
    // only here. The checks after it see the settled state.
    engine->step(1);
    EXPECT_EQ(director().getAnimationInterval(), 1.0 / 60.0);
    EXPECT_EQ(director().getContentScaleFactor(), 1.f);
    EXPECT_EQ(director().getRunningScene(), running);
    EXPECT_EQ(director().getSceneStackSize(), 1u);
    EXPECT_TRUE(engine->isRunning());
}

// The run_twice case relies on the fixture's own scene being on the stack already. The other cases
// fail on their argument: zero, negative, not finite or null.
INSTANTIATE_TEST_SUITE_P(
    Settings, DirectorRejects,
    ::testing::Values(RejectedCase{"zero_interval", [](Director& d) { d.setAnimationInterval(0.0); },
                                   "Director::setAnimationInterval: rejected interval 0 s"},
                      RejectedCase{"negative_interval",
                                   [](Director& d) { d.setAnimationInterval(-1.0 / 60.0); },
                                   "Director::setAnimationInterval: rejected interval -0.0166667 s"},
                      RejectedCase{"nan_interval", [](Director& d) { d.setAnimationInterval(std::nan("")); },
                                   "Director::setAnimationInterval: rejected interval nan s"},
                      RejectedCase{"zero_content_scale", [](Director& d) { d.setContentScaleFactor(0.f); },
                                   "Director::setContentScaleFactor: rejected factor 0"},
                      RejectedCase{"infinite_content_scale",
                                   [](Director& d) { d.setContentScaleFactor(INFINITY); },
                                   "Director::setContentScaleFactor: rejected factor inf"},
                      RejectedCase{"run_null", [](Director& d) { d.runWithScene(nullptr); },
                                   "Director::runWithScene: rejected a null scene"},
                      RejectedCase{"run_twice", [](Director& d) { d.runWithScene(Scene::create()); },
                                   "Director::runWithScene: a scene is already on the stack"},
                      RejectedCase{"push_null", [](Director& d) { d.pushScene(nullptr); },
                                   "Director::pushScene: rejected a null scene"},
                      RejectedCase{"replace_null", [](Director& d) { d.replaceScene(nullptr); },
                                   "Director::replaceScene: rejected a null scene"},
                      RejectedCase{"design_size",
                                   [](Director& d) {
                                       // Reached through the director's view, and therefore logged
                                       // under the view's name.
                                       d.getOpenGLView()->setDesignResolutionSize(-750.f, 1334.f,
                                                                                  ResolutionPolicy::NoBorder);
                                   },
                                   "View::setDesignResolutionSize: rejected design size -750 x 1334"}),
    testing::NameFromWhat());

TEST_F(DirectorTest, PopOnAnEmptyStackIsRejected) {
    // Removes the fixture's scene in the next frame, which leaves the stack empty for the second
    // pop.
    director().popScene();
    engine->step(1);
    logs.clear();
    director().popScene();
    EXPECT_EQ(logs.count("Director::popScene: the scene stack is empty"), 1u);
}

}  // namespace
}  // namespace stage
