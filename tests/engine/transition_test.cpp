// The transition scene between two scenes: what it draws, touch dispatch while it runs, finish(), and what
// becomes of both scenes afterwards (also when it is dropped before it finished).
#include "stage/transition_scene.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine_fixture.h"
#include "stage/actions.h"
#include "stage/director.h"
#include "stage/layers.h"
#include "stage/touch.h"

namespace stage {
namespace {

using ::testing::ElementsAre;

// A scene filled with one colour layer, so the recording renderer shows which scene drew when.
Scene* colouredScene(const std::string& name, uint8_t red) {
    Scene* scene = Scene::create();
    scene->setName(name);
    scene->addChild(ColorLayer::create(Color4B{red, 0, 0, 255}));
    return scene;
}

// Starts every test with home on stage and mover under way inside it, so the change in mover's x
// tells in how many frames home's actions ran. Each scene has its own red value, which lets reds()
// name the scenes that drew.
class TransitionTest : public testing::EngineFixture {
  public:
    // Set in the constructor because GoogleTest calls SetUp() after it, so the flag is in place
    // when EngineFixture::SetUp() runs.
    TransitionTest() { recording = true; }

    void SetUp() override {
        EngineFixture::SetUp();
        home = colouredScene("home", 10);
        director().replaceScene(home);
        engine->step(1);
        mover = Node::create();
        home->addChild(mover);
        // 600 points in 10 s are 60 a second, or 1 per frame at 60 frames a second. The action
        // outlasts the few frames a test steps, so it stops only when it is paused or cleaned up.
        mover->runAction(MoveBy::create(10.f, Vec2(600.f, 0.f)));  // 1 point per frame
        engine->step(1);
    }

    // The red component of each solid draw of the last frame, in order.
    std::vector<int> reds() const {
        // The first vertex stands for the whole draw, which is enough because the layers here are
        // of one colour.
        std::vector<int> out;
        for (const auto* call : recorder->triangleCalls()) out.push_back(call->vertices[0].r);
        return out;
    }

    // Pushes rather than replaces, so home stays on the stack beneath. The layer with red 99 marks
    // what the transition draws as its own child. The push takes effect in the next step, so
    // callers step before they look at the running scene.
    TransitionScene* pushTransition(Scene* incoming) {
        TransitionScene* transition = TransitionScene::create(0.5f, incoming);
        transition->addChild(ColorLayer::create(Color4B{99, 0, 0, 255}), 2);
        director().pushScene(transition);
        return transition;
    }

    // Neither pointer owns its node. A test that drops home for good needs a RefPtr to mover
    // before it can look at it afterwards.
    Scene* home = nullptr;
    Node* mover = nullptr;
};

TEST_F(TransitionTest, DrawsOutgoingThenIncomingThenItsOwnChildrenWhileTouchIsOff) {
    Scene* focus = colouredScene("focus", 20);
    TransitionScene* transition = pushTransition(focus);
    EXPECT_EQ(transition->getOutScene(), home);
    EXPECT_EQ(transition->getInScene(), focus);
    engine->step(1);
    EXPECT_EQ(director().getRunningScene(), transition);
    EXPECT_THAT(reds(), ElementsAre(10, 20, 99));
    EXPECT_FALSE(director().getEventDispatcher()->isEnabled());
    EXPECT_TRUE(home->isRunning()) << "both scenes keep running during the transition";
    EXPECT_TRUE(focus->isRunning());

    float x = mover->getPosition().x;
    engine->step(3);
    EXPECT_NEAR(mover->getPosition().x, x + 3.f, 1e-3) << "the outgoing scene's actions go on";

    // Only home's 10 disappears from the draws; the incoming scene and the transition's own layer
    // go on.
    transition->hideOutShowIn();
    engine->step(1);
    EXPECT_THAT(reds(), ElementsAre(20, 99));
}

TEST_F(TransitionTest, FinishHandsOverToTheIncomingSceneWithinTwoFrames) {
    Scene* focus = colouredScene("focus", 20);
    TransitionScene* transition = pushTransition(focus);
    engine->step(1);
    // Keeps the transition alive past the hand-over, so that isRunning() can still be asked of it
    // below.
    RefPtr<TransitionScene> keep(transition);
    // Disturbs home the way a transition effect would. finish() has to undo position, scale and
    // visibility, since home is shown again once focus is popped.
    home->setPosition(5.f, 5.f);
    home->setScale(0.5f);
    transition->hideOutShowIn();
    transition->finish();
    EXPECT_TRUE(home->isVisible());
    EXPECT_EQ(home->getPosition(), Vec2(0.f, 0.f));
    EXPECT_EQ(home->getScale(), 1.f);

    engine->step(2);
    EXPECT_EQ(director().getRunningScene(), focus);
    // The two are home and focus: the incoming scene has taken the transition's place on the
    // stack.
    EXPECT_EQ(director().getSceneStackSize(), 2u);
    EXPECT_TRUE(director().getEventDispatcher()->isEnabled());
    EXPECT_FALSE(home->isRunning()) << "the outgoing scene is paused under the incoming one";
    EXPECT_FALSE(transition->isRunning());
    EXPECT_THAT(reds(), ElementsAre(20));

    float x = mover->getPosition().x;
    engine->step(5);
    EXPECT_EQ(mover->getPosition().x, x);
    // An unchanged x with the action still counted means paused, not removed.
    EXPECT_EQ(mover->getNumberOfRunningActions(), 1u);

    director().popScene();
    // One of the six steps goes to the pop itself, so mover advances 5 points and not 6.
    engine->step(6);
    EXPECT_EQ(director().getRunningScene(), home);
    EXPECT_NEAR(mover->getPosition().x, x + 5.f, 1e-3) << "resumed where it stopped";
}

TEST_F(TransitionTest, ReplacingThroughATransitionDropsTheOutgoingSceneForGood) {
    Node* child = Node::create();
    home->addChild(child);
    // Repeats without end, so a count of 0 below can only come from clean-up.
    child->runAction(RepeatForever::create(MoveBy::create(1.f, Vec2(1.f, 0.f))));
    RefPtr<Node> keepChild(child);
    RefPtr<Node> keepMover(mover);
    Scene* next = colouredScene("next", 30);
    TransitionScene* transition = TransitionScene::create(0.1f, next);
    // Replacing takes home off the stack, unlike pushTransition(), so nothing can return to it and
    // the stack ends with next alone.
    director().replaceScene(transition);
    engine->step(1);
    transition->finish();
    engine->step(2);
    EXPECT_EQ(director().getRunningScene(), next);
    EXPECT_EQ(director().getSceneStackSize(), 1u);
    EXPECT_EQ(child->getNumberOfRunningActions(), 0u) << "the outgoing scene was cleaned up";
    EXPECT_EQ(mover->getNumberOfRunningActions(), 0u);
}

TEST_F(TransitionTest, PoppedBeforeItFinishedLeavesTheIncomingSceneAndResumesTheOutgoingOne) {
    Scene* focus = colouredScene("focus", 20);
    Node* focusChild = Node::create();
    focus->addChild(focusChild);
    focusChild->runAction(RepeatForever::create(MoveBy::create(1.f, Vec2(1.f, 0.f))));
    RefPtr<Node> keep(focusChild);
    pushTransition(focus);
    engine->step(2);
    // finish() was not called, so the pop itself has to switch touch dispatch back on, resume home
    // and clean up focus.
    director().popScene();
    engine->step(1);
    EXPECT_EQ(director().getRunningScene(), home);
    EXPECT_TRUE(home->isRunning());
    EXPECT_TRUE(director().getEventDispatcher()->isEnabled());
    EXPECT_FALSE(focusChild->isRunning());
    EXPECT_EQ(focusChild->getNumberOfRunningActions(), 0u);
    float x = mover->getPosition().x;
    engine->step(2);
    EXPECT_NEAR(mover->getPosition().x, x + 2.f, 1e-3);
}

TEST_F(TransitionTest, UnusableArgumentsAreRejected) {
    logs.clear();
    EXPECT_EQ(TransitionScene::create(0.5f, nullptr), nullptr);
    // A fresh scene is a valid partner here, which leaves the negative duration as the only reason
    // to refuse.
    EXPECT_EQ(TransitionScene::create(-1.f, Scene::create()), nullptr);
    EXPECT_EQ(TransitionScene::create(0.5f, home), nullptr);
    EXPECT_EQ(logs.count("TransitionScene::initWithDuration: rejected a null incoming scene"), 1u);
    EXPECT_EQ(logs.count("TransitionScene::initWithDuration: rejected duration -1"), 1u);
    EXPECT_EQ(logs.count("TransitionScene::initWithDuration: the incoming scene is already running"), 1u);
}

}  // namespace
}  // namespace stage
