// Touch dispatch through the engine: order of listeners, no swallowing, running state, changes during a
// dispatch, dispatch switched off, listener lifetime and the conversion from frame pixels.
#include "stage/touch.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine_fixture.h"
#include "stage/director.h"
#include "stage/node.h"

namespace stage {
namespace {

using ::testing::ElementsAre;

class TouchTest : public testing::EngineFixture {
  public:
    TouchTest() { frameSize = Size(1080.f, 1920.f); }

    // A listener on node that writes "<name> <phase>" for every event it gets.
    EventListenerTouchAllAtOnce* listen(Node* node, const std::string& name) {
        auto* listener = EventListenerTouchAllAtOnce::create();
        auto note = [this, name](const char* phase) {
            return [this, name, phase](const std::vector<Touch*>& touches, Event*) {
                calls.push_back(name + " " + phase);
                lastTouches = touches;
            };
        };
        listener->onTouchesBegan = note("began");
        listener->onTouchesMoved = note("moved");
        listener->onTouchesEnded = note("ended");
        listener->onTouchesCancelled = note("cancelled");
        dispatcher().addEventListenerWithSceneGraphPriority(listener, node);
        return listener;
    }
    EventDispatcher& dispatcher() { return *director().getEventDispatcher(); }
    void tap(int id = 0) {
        engine->touch(TouchPhase::Began, id, {540.f, 960.f});
        engine->touch(TouchPhase::Ended, id, {540.f, 960.f});
    }

    std::vector<std::string> calls;
    std::vector<Touch*> lastTouches;
};

TEST_F(TouchTest, ListenersAreCalledTopMostFirstAndNoneSwallows) {
    Node* back = Node::create();
    Node* front = Node::create();
    Node* frontChild = Node::create();
    Node* under = Node::create();
    scene()->addChild(back, 0);
    scene()->addChild(front, 1);
    front->addChild(frontChild, 0);
    front->addChild(under, -1);  // drawn before its parent
    listen(back, "back");
    listen(front, "front");
    listen(frontChild, "frontChild");
    listen(under, "under");
    listen(scene(), "scene");
    tap();
    EXPECT_THAT(calls,
                ElementsAre("frontChild began", "front began", "under began", "back began", "scene began",
                            "frontChild ended", "front ended", "under ended", "back ended", "scene ended"));

    // Raising a node re-orders its listener for the next event.
    back->setLocalZOrder(2);
    calls.clear();
    engine->touch(TouchPhase::Began, 0, {1.f, 1.f});
    EXPECT_EQ(calls.front(), "back began");
}

TEST_F(TouchTest, ListenersOfNodesThatAreNotRunningOrPausedAreSkipped) {
    Node* onStage = Node::create();
    Node* offStage = Node::create();
    RefPtr<Node> keep(offStage);
    Node* paused = Node::create();
    scene()->addChild(onStage);
    scene()->addChild(paused);
    listen(onStage, "on");
    listen(offStage, "off");
    listen(paused, "paused");
    paused->pause();
    tap();
    EXPECT_THAT(calls, ElementsAre("on began", "on ended"));

    // A listener added before its node entered starts with the node.
    calls.clear();
    scene()->addChild(offStage);
    paused->resume();
    tap();
    EXPECT_EQ(calls.size(), 6u);
}

// Listeners are kept by order of arrival, which breaks the ties of the drawing order (several on one node):
// removing some, from any place, keeps the others in order, and a listener attached again comes last.
TEST_F(TouchTest, ListenersOfOneNodeKeepTheirOrderOfArrivalAsOthersComeAndGo) {
    Node* node = Node::create();
    Node* other = Node::create();
    scene()->addChild(node, 1);
    scene()->addChild(other, 0);
    std::vector<EventListenerTouchAllAtOnce*> listeners;
    for (const char* name : {"a", "b", "c", "d", "e"}) listeners.push_back(listen(node, name));
    listen(other, "other");
    RefPtr<EventListenerTouchAllAtOnce> b(listeners[1]);
    dispatcher().removeEventListener(listeners[1]);
    dispatcher().removeEventListener(listeners[3]);
    dispatcher().removeEventListener(listeners[3]);  // twice: nothing more happens
    dispatcher().addEventListenerWithSceneGraphPriority(b.get(), node);
    engine->touch(TouchPhase::Began, 0, {1.f, 1.f});
    EXPECT_THAT(calls, ElementsAre("a began", "c began", "e began", "b began", "other began"));
    EXPECT_EQ(dispatcher().listenerCount(), 5u);

    calls.clear();
    dispatcher().removeEventListenersForTarget(node);
    engine->touch(TouchPhase::Ended, 0, {1.f, 1.f});
    EXPECT_THAT(calls, ElementsAre("other ended"));
    EXPECT_FALSE(b->isRegistered());
    EXPECT_EQ(dispatcher().listenerCount(), 1u);
}

// The dispatcher keeps the listeners of each node apart, so that pausing and resuming a node reaches its own
// listeners only (and costs nothing for the many that have none): a node keeps being paused and resumed with
// all its listeners as they come and go, one by one.
TEST_F(TouchTest, PausingANodeReachesEachOfItsListenersAsTheyComeAndGo) {
    Node* node = Node::create();
    scene()->addChild(node);
    EventListenerTouchAllAtOnce* first = listen(node, "first");
    listen(node, "second");
    dispatcher().removeEventListener(first);
    node->pause();
    tap();
    EXPECT_TRUE(calls.empty()) << "the second listener is paused with its node";
    node->resume();
    tap();
    EXPECT_THAT(calls, ElementsAre("second began", "second ended"));

    calls.clear();
    dispatcher().removeEventListenersForTarget(node);
    listen(node, "third");
    node->pause();
    node->resume();
    tap();
    EXPECT_THAT(calls, ElementsAre("third began", "third ended"));
    dispatcher().removeAllEventListeners();
    listen(node, "fourth");
    node->pause();
    calls.clear();
    tap();
    EXPECT_TRUE(calls.empty());
}

TEST_F(TouchTest, ChangesDuringADispatchTakeEffectForTheNextEvent) {
    Node* a = Node::create();
    Node* b = Node::create();
    Node* c = Node::create();
    scene()->addChild(a, 3);
    scene()->addChild(b, 2);
    scene()->addChild(c, 1);
    EventListenerTouchAllAtOnce* la = listen(a, "a");
    EventListenerTouchAllAtOnce* lc = listen(c, "c");
    EventListenerTouchAllAtOnce* added = nullptr;
    // a's began handler attaches a listener to b and removes c's.
    la->onTouchesBegan = [&](const std::vector<Touch*>&, Event*) {
        calls.push_back("a began");
        if (!added) {
            added = listen(b, "b");
            dispatcher().removeEventListener(lc);
        }
    };
    engine->touch(TouchPhase::Began, 0, {10.f, 10.f});
    EXPECT_THAT(calls, ElementsAre("a began")) << "b waits for the next event; removed c is not called";
    engine->touch(TouchPhase::Ended, 0, {10.f, 10.f});
    EXPECT_THAT(calls, ElementsAre("a began", "a ended", "b ended"));
    EXPECT_FALSE(lc->isRegistered());
}

TEST_F(TouchTest, AHandlerMayRemoveTheNextListenersNodeFromTheTree) {
    Node* top = Node::create();
    Node* bottom = Node::create();
    scene()->addChild(top, 1);
    scene()->addChild(bottom, 0);
    EventListenerTouchAllAtOnce* lt = listen(top, "top");
    listen(bottom, "bottom");
    // Removing with clean-up drops bottom's listener before its turn comes.
    lt->onTouchesBegan = [&](const std::vector<Touch*>&, Event*) {
        calls.push_back("top began");
        bottom->removeFromParent();
    };
    engine->touch(TouchPhase::Began, 0, {10.f, 10.f});
    EXPECT_THAT(calls, ElementsAre("top began"));
    EXPECT_EQ(dispatcher().listenerCount(), 1u);
}

TEST_F(TouchTest, WhileDispatchIsOffEventsAreDroppedButTouchesAreStillTracked) {
    listen(scene(), "scene");
    engine->touch(TouchPhase::Began, 3, {100.f, 100.f});
    dispatcher().setEnabled(false);
    engine->touch(TouchPhase::Moved, 3, {110.f, 100.f});
    engine->touch(TouchPhase::Ended, 3, {120.f, 100.f});
    engine->touch(TouchPhase::Began, 4, {0.f, 0.f});
    dispatcher().setEnabled(true);
    logs.clear();
    engine->touch(TouchPhase::Moved, 3, {130.f, 100.f});  // ended while off: forgotten
    EXPECT_THAT(calls, ElementsAre("scene began"));
    EXPECT_EQ(logs.count("EventDispatcher::handleTouch: ignored touch 3 moved, which never began"), 1u);
    engine->touch(TouchPhase::Ended, 4, {0.f, 0.f});  // began while off: still known
    EXPECT_THAT(calls, ElementsAre("scene began", "scene ended"));
}

TEST_F(TouchTest, AListenerDiesWithItsNode) {
    Node* node = Node::create();
    scene()->addChild(node);
    RefPtr<EventListenerTouchAllAtOnce> listener(listen(node, "node"));
    EXPECT_TRUE(listener->isRegistered());
    scene()->removeChild(node, false);  // no clean-up: the listener stays while the node lives ...
    EXPECT_TRUE(listener->isRegistered());
    engine->step(1);  // ... and goes when the pool lets the node go
    EXPECT_FALSE(listener->isRegistered());
    EXPECT_EQ(dispatcher().listenerCount(), 0u);
    tap();
    EXPECT_TRUE(calls.empty());
}

TEST_F(TouchTest, TouchesArriveInDesignPointsWithTheirHistory) {
    listen(scene(), "scene");
    // 1080 × 1920 frame: scale 1.44, visible origin (0, 1/3); frame y grows downwards.
    engine->touch(TouchPhase::Began, 7, {0.f, 1920.f});
    ASSERT_EQ(lastTouches.size(), 1u);
    Touch* touch = lastTouches[0];
    EXPECT_EQ(touch->getId(), 7);
    EXPECT_NEAR(touch->getLocation().x, 0.f, 1e-3);
    EXPECT_NEAR(touch->getLocation().y, 1.f / 3.f, 1e-3);
    engine->touch(TouchPhase::Moved, 7, {144.f, 1920.f - 288.f});
    EXPECT_NEAR(touch->getLocation().x, 100.f, 1e-3);
    EXPECT_NEAR(touch->getLocation().y, 200.f + 1.f / 3.f, 1e-3);
    EXPECT_NEAR(touch->getPreviousLocation().y, 1.f / 3.f, 1e-3);
    engine->touch(TouchPhase::Moved, 7, {288.f, 1920.f - 288.f});
    EXPECT_NEAR(touch->getPreviousLocation().x, 100.f, 1e-3);
    EXPECT_NEAR(touch->getStartLocation().x, 0.f, 1e-3);
    EXPECT_NEAR(touch->getStartLocation().y, 1.f / 3.f, 1e-3);

    Node* node = Node::create();
    node->setPosition(100.f, 100.f);
    node->setScale(1.f, -1.f);
    scene()->addChild(node);
    Vec2 local = node->convertTouchToNodeSpace(touch);
    EXPECT_NEAR(local.x, 100.f, 1e-3);
    EXPECT_NEAR(local.y, -100.f - 1.f / 3.f, 1e-3);
}

TEST_F(TouchTest, UnusableInputIsRejectedWithALogLine) {
    logs.clear();
    dispatcher().addEventListenerWithSceneGraphPriority(nullptr, scene());
    dispatcher().addEventListenerWithSceneGraphPriority(EventListenerTouchAllAtOnce::create(), nullptr);
    EventListenerTouchAllAtOnce* twice = listen(scene(), "scene");
    dispatcher().addEventListenerWithSceneGraphPriority(twice, scene());
    engine->touch(TouchPhase::Began, 0, {std::nanf(""), 0.f});
    engine->touch(TouchPhase::Ended, 99, {0.f, 0.f});
    EXPECT_EQ(logs.count("rejected a null listener or node"), 2u);
    EXPECT_EQ(logs.count("the listener is already attached"), 1u);
    EXPECT_EQ(logs.count("Engine::touch: rejected a non-finite position for touch 0"), 1u);
    EXPECT_EQ(logs.count("ignored touch 99 ended, which never began"), 1u);
    EXPECT_EQ(dispatcher().listenerCount(), 1u);
    EXPECT_TRUE(calls.empty());
}

}  // namespace
}  // namespace stage
