// Nodes in a running engine: geometry, children and their order, life cycle, clean-up, drawing order and
// rejected input.
#include "stage/node.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

#include <string>
#include <vector>

#include "engine_fixture.h"
#include "stage/action_manager.h"
#include "stage/actions.h"
#include "stage/director.h"
#include "stage/layers.h"
#include "stage/scheduler.h"
#include "stage/touch.h"

namespace stage {
namespace {

using ::testing::ElementsAre;

// A node that writes its notifications and draws into a shared journal.
class JournalNode : public Node {
  public:
    // The node is autoreleased, so a caller that needs it beyond the current frame must add it to
    // a parent or hold a RefPtr. The journal is borrowed, must outlive the node, and is set here
    // before any notification can reach note(), which doesn't check it for null.
    static JournalNode* create(const std::string& name, std::vector<std::string>* journal) {
        auto* node = new JournalNode;
        node->setName(name);
        node->journal_ = journal;
        node->autorelease();
        return node;
    }
    // The base call comes first because it passes the notification on to the children. Their lines
    // therefore land in the journal before this node's own, giving "child enter" and then "parent
    // enter".
    void onEnter() override {
        Node::onEnter();
        note("enter");
    }
    void onEnterTransitionDidFinish() override {
        Node::onEnterTransitionDidFinish();
        note("entered");
    }
    // Here the note is written before the base call, so a parent's line precedes its children's.
    // Moving it after the call would reverse the order that the life-cycle test expects.
    void onExitTransitionDidStart() override {
        note("leaving");
        Node::onExitTransitionDidStart();
    }
    void onExit() override {
        note("exit");
        Node::onExit();
    }
    // Only records that the node was visited and renders nothing, so the journal shows the drawing
    // order without any textures or shapes.
    void draw(Renderer&, const Affine&) override { note("draw"); }
    void update(float) override { note("update"); }

  private:
    // Entries have the form "name what", for example "a0 draw"; the tests compare these strings
    // exactly.
    void note(const char* what) { journal_->push_back(getName() + " " + what); }
    std::vector<std::string>* journal_ = nullptr;
};

class NodeTest : public testing::EngineFixture {
  protected:
    std::vector<std::string> journal;  // outlives the engine, whose teardown still notifies the nodes
};

// The cases below fill these fields by position, so reordering them or inserting one in the middle
// shifts the values of every case.
struct BoxCase {
    const char* what;
    Vec2 parentScale;
    Vec2 parentPosition;
    Vec2 position;
    Vec2 anchor;
    Size size;
    Vec2 scale;
    Rect box;         // in the parent
    Vec2 worldPoint;  // a point in world space ...
    Vec2 nodePoint;   // ... and where it lands in the node
};

class NodeGeometry : public NodeTest, public ::testing::WithParamInterface<BoxCase> {};

TEST_P(NodeGeometry, BoundingBoxAndConversionFollowTheTransformChain) {
    const BoxCase& c = GetParam();
    Node* parent = Node::create();
    parent->setScale(c.parentScale.x, c.parentScale.y);
    parent->setPosition(c.parentPosition);
    Node* node = Node::create();
    node->setPosition(c.position);
    node->setAnchorPoint(c.anchor);
    node->setContentSize(c.size);
    node->setScale(c.scale.x, c.scale.y);
    parent->addChild(node);
    scene()->addChild(parent);

    // The box is in the parent's space, so the parent's own scale and position must not show in
    // it: "mirrored parent" still expects the origin (-50, -30).
    Rect box = node->getBoundingBox();
    EXPECT_FLOAT_EQ(box.origin.x, c.box.origin.x);
    EXPECT_FLOAT_EQ(box.origin.y, c.box.origin.y);
    EXPECT_FLOAT_EQ(box.size.width, c.box.size.width);
    EXPECT_FLOAT_EQ(box.size.height, c.box.size.height);
    // Undoes the parent's transform first and then the node's. In "mirrored parent, off centre",
    // (320, 370) less the parent's (300, 400) is (20, -30), mirrored to (20, 30), and less the
    // node's (10, 20) is (10, 10).
    Vec2 local = node->convertToNodeSpace(c.worldPoint);
    EXPECT_NEAR(local.x, c.nodePoint.x, 1e-4);
    EXPECT_NEAR(local.y, c.nodePoint.y, 1e-4);
    // The way back must land on the starting point. The tolerance is wider here because world
    // coordinates run into the hundreds, where a float has fewer digits left for the fraction.
    Vec2 back = node->convertToWorldSpace(local);
    EXPECT_NEAR(back.x, c.worldPoint.x, 1e-3);
    EXPECT_NEAR(back.y, c.worldPoint.y, 1e-3);

    // The touch is given the same world point, so it must convert to the same local point as the
    // plain conversion above.
    Touch touch(0, c.worldPoint);
    Vec2 touched = node->convertTouchToNodeSpace(&touch);
    EXPECT_NEAR(touched.x, c.nodePoint.x, 1e-4);
    EXPECT_NEAR(touched.y, c.nodePoint.y, 1e-4);
}

// Two cases worked out: with a centre anchor, half of 40 x 20 is taken from (100, 100), giving the
// origin (80, 90). The mirrored node at y 50 with height 10 reaches down to 40, so its box starts
// at 40 and keeps a positive height, and the world point (52, 47) lands at (2, 3).
INSTANTIATE_TEST_SUITE_P(
    Boxes, NodeGeometry,
    ::testing::Values(BoxCase{"plain",
                              {1, 1},
                              {0, 0},
                              {10, 20},
                              {0, 0},
                              {100, 50},
                              {1, 1},
                              {10, 20, 100, 50},
                              {15, 25},
                              {5, 5}},
                      BoxCase{"scaled",
                              {1, 1},
                              {0, 0},
                              {10, 20},
                              {0, 0},
                              {100, 50},
                              {2, 3},
                              {10, 20, 200, 150},
                              {30, 50},
                              {10, 10}},
                      BoxCase{"centre anchor",
                              {1, 1},
                              {0, 0},
                              {100, 100},
                              {0.5f, 0.5f},
                              {40, 20},
                              {1, 1},
                              {80, 90, 40, 20},
                              {100, 100},
                              {20, 10}},
                      // The circles' container: a parent mirrored vertically around its position.
                      BoxCase{"mirrored parent",
                              {1, -1},
                              {300, 400},
                              {0, 0},
                              {0.5f, 0.5f},
                              {100, 60},
                              {1, 1},
                              {-50, -30, 100, 60},
                              {300, 400},
                              {50, 30}},
                      BoxCase{"mirrored parent, off centre",
                              {1, -1},
                              {300, 400},
                              {10, 20},
                              {0, 0},
                              {100, 60},
                              {1, 1},
                              {10, 20, 100, 60},
                              {320, 370},
                              {10, 10}},
                      BoxCase{"mirrored node",
                              {1, 1},
                              {0, 0},
                              {50, 50},
                              {0, 0},
                              {10, 10},
                              {1, -1},
                              {50, 40, 10, 10},
                              {52, 47},
                              {2, 3}}),
    testing::NameFromWhat());

TEST_F(NodeTest, ChildrenDrawInZOrderWithTiesInArrivalOrderAndNegativeZBeforeTheParent) {
    Node* parent = JournalNode::create("parent", &journal);
    parent->addChild(JournalNode::create("a0", &journal), 0);
    parent->addChild(JournalNode::create("b-1", &journal), -1);
    parent->addChild(JournalNode::create("c2", &journal), 2);
    parent->addChild(JournalNode::create("d0", &journal), 0);
    parent->addChild(JournalNode::create("e-1", &journal), -1);
    scene()->addChild(parent);
    // Adding the parent to the running scene has already written the enter lines; dropping them
    // leaves only the draws of the next step.
    journal.clear();
    engine->step(1);
    EXPECT_THAT(journal, ElementsAre("b-1 draw", "e-1 draw", "parent draw", "a0 draw", "d0 draw", "c2 draw"));

    // Changing a z-order re-sorts before the next visit; the new position keeps arrival order for ties.
    parent->getChildByName("a0")->setLocalZOrder(2);
    journal.clear();
    engine->step(1);
    // Although a0 joins z-order 2 later than c2, it draws first, because it was added to the
    // parent earlier. A tie is settled by the order of adding, not by the order of z changes.
    EXPECT_THAT(journal, ElementsAre("b-1 draw", "e-1 draw", "parent draw", "d0 draw", "a0 draw", "c2 draw"));
    std::vector<std::string> names;
    // The child list itself is now in sorted order, so code that walks getChildren() after a visit
    // sees the drawing order and not the order of adding. The parent's own place between negative
    // and other children doesn't show here.
    for (Node* child : parent->getChildren()) names.push_back(child->getName());
    EXPECT_THAT(names, ElementsAre("b-1", "e-1", "d0", "a0", "c2"));
}

TEST_F(NodeTest, InvisibleNodesDrawNothingOfTheirSubtree) {
    Node* parent = JournalNode::create("parent", &journal);
    parent->addChild(JournalNode::create("child", &journal));
    scene()->addChild(parent);
    parent->setVisible(false);
    // Cleared after entering, so that an empty journal means that neither the parent nor its
    // visible child was drawn.
    journal.clear();
    engine->step(1);
    EXPECT_TRUE(journal.empty());
}

TEST_F(NodeTest, LifeCycleNotificationsFollowTheTreeOrder) {
    Node* parent = JournalNode::create("parent", &journal);
    Node* child = JournalNode::create("child", &journal);
    parent->addChild(child);
    child->addChild(JournalNode::create("grandchild", &journal));

    // Added to the running scene (whose entering transition has finished): entered at once, children first.
    scene()->addChild(parent);
    // The whole subtree gets "enter" before any node gets "entered". No engine step is needed, as
    // both passes run inside addChild.
    EXPECT_THAT(journal, ElementsAre("grandchild enter", "child enter", "parent enter", "grandchild entered",
                                     "child entered", "parent entered"));
    EXPECT_TRUE(parent->isRunning());
    EXPECT_TRUE(child->isRunning());

    // A child added to a running node is entered at once too.
    journal.clear();
    parent->addChild(JournalNode::create("late", &journal));
    EXPECT_THAT(journal, ElementsAre("late enter", "late entered"));

    // Removing a running node: its leaving starts, then it leaves (the node before its children).
    journal.clear();
    scene()->removeChild(parent, true);
    // Leaving also takes two full passes, both inside removeChild. "late" comes last in each
    // because it was added to the parent after "child".
    EXPECT_THAT(journal, ElementsAre("parent leaving", "child leaving", "grandchild leaving", "late leaving",
                                     "parent exit", "child exit", "grandchild exit", "late exit"));
}

TEST_F(NodeTest, NodesOutsideARunningTreeKeepTheirActionsAndUpdatesPausedUntilEntered) {
    auto* node = JournalNode::create("n", &journal);
    // The node has no parent during the first ten steps, so this reference is what keeps it alive
    // past its autorelease.
    RefPtr<Node> keep(node);
    node->runAction(MoveBy::create(1.f, Vec2(60.f, 0.f)));
    node->scheduleUpdate();
    engine->step(10);
    EXPECT_EQ(node->getPosition(), Vec2(0.f, 0.f));
    // The action is held, not dropped: it still counts as running although no time has passed for
    // it.
    EXPECT_EQ(node->getNumberOfRunningActions(), 1u);
    EXPECT_TRUE(journal.empty());

    scene()->addChild(node);
    journal.clear();
    // Two steps are the least that can show movement, because an action's first step applies t = 0
    // and only the second moves the node. Updates have no such delay, hence exactly two of them.
    engine->step(2);
    EXPECT_GT(node->getPosition().x, 0.f);
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "n update"), 2);
}

TEST_F(NodeTest, RemovingWithCleanupStopsActionsUpdatesTimersAndListenersRecursively) {
    Node* parent = JournalNode::create("parent", &journal);
    Node* child = JournalNode::create("child", &journal);
    parent->addChild(child);
    scene()->addChild(parent);
    // Holding both nodes lets the test query them after removal, when the tree no longer owns
    // them.
    RefPtr<Node> keepParent(parent);
    RefPtr<Node> keepChild(child);
    // Each node gets one of every kind of registration, so cleanup has to reach the child as well
    // as the removed parent.
    for (Node* n : {parent, child}) {
        n->runAction(RepeatForever::create(MoveBy::create(1.f, Vec2(10.f, 0.f))));
        n->scheduleUpdate();
        n->schedule([this, n](float) { journal.push_back(n->getName() + " timer"); }, 0.f, "tick");
        director().getEventDispatcher()->addEventListenerWithSceneGraphPriority(
            EventListenerTouchAllAtOnce::create(), n);
    }
    engine->step(1);
    // Proves that both listeners were registered; without this the later count of 0 could pass for
    // the wrong reason.
    ASSERT_EQ(director().getEventDispatcher()->listenerCount(), 2u);

    scene()->removeChild(parent, true);
    // Cleared after the removal, which writes its own leaving and exit lines. Anything found after
    // the next three steps must come from an update, a timer or a draw that is still active.
    journal.clear();
    engine->step(3);
    EXPECT_TRUE(journal.empty());
    for (Node* n : {parent, child}) {
        EXPECT_EQ(n->getNumberOfRunningActions(), 0u) << n->getName();
        EXPECT_FALSE(director().getScheduler()->isUpdateScheduled(n)) << n->getName();
        EXPECT_FALSE(n->isScheduled("tick")) << n->getName();
    }
    EXPECT_EQ(director().getEventDispatcher()->listenerCount(), 0u);
    EXPECT_EQ(parent->getParent(), nullptr);
}

TEST_F(NodeTest, RemovingWithoutCleanupPausesAndAddingAgainResumes) {
    Node* node = Node::create();
    scene()->addChild(node);
    RefPtr<Node> keep(node);
    node->runAction(MoveBy::create(1.f, Vec2(60.f, 0.f)));
    engine->step(11);  // the first step applies t = 0, ten more move 10 points
    float x = node->getPosition().x;
    EXPECT_NEAR(x, 10.f, 1e-3);

    // Without cleanup the action stays attached but paused, so the ten steps that follow must
    // leave the position exactly as it was; hence the plain equality.
    scene()->removeChild(node, false);
    engine->step(10);
    EXPECT_EQ(node->getPosition().x, x);
    EXPECT_EQ(node->getNumberOfRunningActions(), 1u);

    scene()->addChild(node);
    engine->step(10);
    // Ten steps add a full ten points (10 to 20), so the resumed action carries on from its
    // elapsed time and doesn't spend another step on t = 0.
    EXPECT_NEAR(node->getPosition().x, 20.f, 1e-3);
}

TEST_F(NodeTest, RemoveAllChildrenCleansEveryChildUpAndReleasesIt) {
    struct Counted : Node {
        // Constructor and destructor keep a live count in the test's own variable, which stays
        // readable after the nodes are gone.
        explicit Counted(int* alive) : alive_(alive) { ++*alive_; }
        ~Counted() override { --*alive_; }
        int* alive_;
    };
    int alive = 0;
    for (int i = 0; i < 5; ++i) {
        auto* n = new Counted(&alive);
        // An endless action can't finish by itself, so it is still attached to the node when
        // removeAllChildren runs.
        n->runAction(RepeatForever::create(MoveBy::create(1.f, Vec2(1.f, 0.f))));
        scene()->addChild(n);
        // Gives up the reference that came from new, leaving the scene to keep the node alive.
        // With this line missing, the count could never return to 0.
        n->release();
    }
    engine->step(1);
    EXPECT_EQ(alive, 5);
    scene()->removeAllChildren();
    engine->step(1);
    EXPECT_EQ(alive, 0);
    EXPECT_EQ(scene()->getChildrenCount(), 0u);
}

TEST_F(NodeTest, ChildrenAreFoundByTagAndName) {
    Node* parent = Node::create();
    Node* a = Node::create();
    Node* b = Node::create();
    parent->addChild(a, 0, 7);
    parent->addChild(b, 0, std::string("bee"));
    EXPECT_EQ(a->getTag(), 7);
    // A node that was given no tag reports -1.
    EXPECT_EQ(b->getTag(), -1);
    EXPECT_EQ(parent->getChildByTag(7), a);
    EXPECT_EQ(parent->getChildByName("bee"), b);
    EXPECT_EQ(parent->getChildByTag(8), nullptr);
    // An empty name finds nothing, even though one of the children was never given a name.
    EXPECT_EQ(parent->getChildByName(""), nullptr);
    parent->removeChildByTag(7);
    EXPECT_EQ(parent->getChildByTag(7), nullptr);
    b->removeFromParent();
    EXPECT_EQ(parent->getChildrenCount(), 0u);
    EXPECT_EQ(b->getParent(), nullptr);
}

TEST_F(NodeTest, HandlersMayRemoveSiblingsWhileTheTreeIsLeft) {
    // A node whose leaving removes (and so destroys) its next sibling.
    struct Remover : Node {
        Node* victim = nullptr;
        // Runs while the parent is passing the exit on to its children, so the child list shrinks
        // in the middle of that walk. The walk must neither skip past the end nor touch the
        // destroyed sibling.
        void onExit() override {
            Node::onExit();
            if (victim)
                victim->removeFromParent();
        }
    };
    Node* parent = Node::create();
    // Keeps the removed parent alive so that its child list can be checked at the end.
    RefPtr<Node> keep(parent);
    auto* remover = new Remover;
    remover->autorelease();
    Node* victim = Node::create();
    remover->victim = victim;
    // The remover has to come before its victim, so that the victim hasn't been visited yet when
    // it is removed.
    parent->addChild(remover);
    parent->addChild(victim);
    scene()->addChild(parent);
    engine->step(1);
    scene()->removeChild(parent, true);
    engine->step(1);
    // Only the victim is gone: removing the parent from the scene leaves its remaining child
    // attached to it.
    EXPECT_EQ(parent->getChildrenCount(), 1u);
    EXPECT_EQ(parent->getChildren()[0], remover);
}

// The text in logged may be just the start of the line: "nan_size" leaves out the node name that
// "negative_size" includes.
struct BadInputCase {
    const char* what;
    std::function<void(Node*)> apply;
    const char* logged;
};

class NodeBadInput : public NodeTest, public ::testing::WithParamInterface<BadInputCase> {};

TEST_P(NodeBadInput, IsRejectedWithOneLogLineAndTheNodeIsUnchanged) {
    // Gives the node known values that differ from the bad ones, so that a partly applied change
    // would show in the checks below.
    Node* node = Node::create();
    node->setName("victim");
    node->setContentSize({10.f, 20.f});
    node->setPosition(1.f, 2.f);
    node->setScale(3.f);
    scene()->addChild(node);
    logs.clear();
    GetParam().apply(node);
    EXPECT_EQ(logs.count(GetParam().logged), 1u) << ::testing::PrintToString(logs.lines());
    EXPECT_EQ(node->getContentSize(), Size(10.f, 20.f));
    EXPECT_EQ(node->getPosition(), Vec2(1.f, 2.f));
    EXPECT_EQ(node->getScaleX(), 3.f);
    // Holds for every case, so an apply function that detaches the node must put it back under the
    // running scene.
    EXPECT_EQ(node->getParent(), scene());
    // Runs a frame with the node still in the tree, to show that the rejected call left nothing
    // behind that breaks a step.
    engine->step(1);
}

INSTANTIATE_TEST_SUITE_P(
    Rejected, NodeBadInput,
    ::testing::Values(BadInputCase{"negative_size",
                                   [](Node* n) {
                                       n->setContentSize({-1.f, 5.f});
                                   },
                                   "Node::setContentSize: rejected size -1 x 5 for node \"victim\""},
                      BadInputCase{"nan_size",
                                   [](Node* n) {
                                       // NaN needs its own case because every ordered comparison
                                       // with it is false, so a test for values below zero would
                                       // let it through.
                                       n->setContentSize({5.f, std::nanf("")});
                                   },
                                   "Node::setContentSize: rejected size 5 x nan"},
                      BadInputCase{"infinite_size",
                                   [](Node* n) {
                                       // Infinity is not negative either, so only a check for
                                       // finite values catches it.
                                       n->setContentSize({INFINITY, 5.f});
                                   },
                                   "Node::setContentSize: rejected size inf x 5"},
                      BadInputCase{"nan_position", [](Node* n) { n->setPosition(std::nanf(""), 0.f); },
                                   "Node::setPosition: rejected a non-finite position for node \"victim\""},
                      BadInputCase{"infinite_scale", [](Node* n) { n->setScale(INFINITY); },
                                   "Node::setScale: rejected a non-finite scale"},
                      BadInputCase{"null_child", [](Node* n) { n->addChild(nullptr); },
                                   "Node::addChild: rejected a null child"},
                      BadInputCase{"child_with_a_parent", [](Node* n) { n->getParent()->addChild(n); },
                                   "Node::addChild: node \"victim\" already has a parent"},
                      BadInputCase{"own_ancestor",
                                   [](Node* n) {
                                       Node* child = Node::create();
                                       n->addChild(child);
                                       // Detached first because a node that still has a parent is
                                       // refused for that reason, and the ancestor check would not
                                       // be reached. No cleanup is asked for, as the node goes
                                       // back into the scene two lines down.
                                       n->removeFromParentAndCleanup(false);
                                       child->addChild(n);
                                       Director::getInstance()->getRunningScene()->addChild(n);
                                   },
                                   "Node::addChild: node \"victim\" cannot be its own descendant"},
                      BadInputCase{"null_action", [](Node* n) { EXPECT_EQ(n->runAction(nullptr), nullptr); },
                                   "Node::runAction: rejected a null action for node \"victim\""},
                      BadInputCase{"unknown_tag", [](Node* n) { n->removeChildByTag(42); },
                                   "Node::removeChildByTag: node \"victim\" has no child with tag 42"}),
    testing::NameFromWhat());

TEST_F(NodeTest, ScheduleOnceRunsAfterItsDelayOnTheVirtualClock) {
    Node* node = Node::create();
    scene()->addChild(node);
    int frameNumber = 0;
    int firedAt = -1;
    node->scheduleOnce([&](float) { firedAt = frameNumber; }, 0.5f, "half a second");
    // The callback captures frameNumber by reference and so records the step it fires in. Steps
    // last 1/60 s, which puts 0.5 s at step 30; the first step already counts towards the delay,
    // unlike for an action. The ten steps after it show that the timer is gone once it has fired.
    for (frameNumber = 1; frameNumber <= 40; ++frameNumber) engine->step(1);
    EXPECT_EQ(firedAt, 30);
    EXPECT_FALSE(node->isScheduled("half a second"));
}

TEST_F(NodeTest, PauseSuspendsUpdatesActionsAndListenersOfTheNodeOnly) {
    Node* parent = JournalNode::create("parent", &journal);
    Node* child = JournalNode::create("child", &journal);
    parent->addChild(child);
    scene()->addChild(parent);
    parent->scheduleUpdate();
    child->scheduleUpdate();
    parent->runAction(MoveBy::create(1.f, Vec2(60.f, 0.f)));
    // Pausing doesn't spread to the children: over the next five steps the child gets all five
    // updates and the parent none.
    parent->pause();
    journal.clear();
    engine->step(5);
    EXPECT_EQ(parent->getPosition().x, 0.f);
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "parent update"), 0);
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "child update"), 5);
    parent->resume();
    // The action was paused before its first step, so after resuming it needs one step for t = 0
    // and a second one to move.
    engine->step(2);
    EXPECT_GT(parent->getPosition().x, 0.f);
}

}  // namespace
}  // namespace stage
