// The action manager on real nodes, driven frame by frame with exact dt values (virtual time), including
// call-backs that change the manager, their own node and the scene graph while they are being stepped.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine_fixture.h"
#include "stage/action_manager.h"
#include "stage/actions.h"
#include "stage/director.h"
#include "stage/log.h"
#include "stage/node.h"
#include "stage/ref.h"
#include "stage/scene.h"

namespace stage {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// A node that reports its destruction.
class Probe : public Node {
public:
    // The pool owns the new probe until it is drained; after that it lives as long as something
    // else, such as a parent or the manager, holds it. The flag has to outlive the probe, and
    // since the flags are locals of a test body, a probe has to die before that body ends, not in
    // TearDown.
    static Probe* create(bool* destroyed) {
        auto* probe = new Probe(destroyed);
        probe->autorelease();
        return probe;
    }

private:
    explicit Probe(bool* destroyed) : destroyed_(destroyed) {}
    ~Probe() override { *destroyed_ = true; }

    bool* destroyed_;
};

// The director's action manager (the one Node::stopAllActions and friends use), a capturing log sink, and a
// fresh director for every test.
class ActionManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The sink goes in before the director is asked for, so lines logged by that call are
        // caught too. The lambda holds this, so TearDown has to take the sink out again before the
        // fixture goes.
        previousSink_ = setLogSink([this](const std::string& line) { logLines.push_back(line); });
        manager = Director::getInstance()->getActionManager();
    }
    void TearDown() override {
        // The order matters: the director goes first, then what the pool still holds, and the old
        // sink comes back last, so lines logged by either step still land in logLines.
        Director::destroyInstance();
        AutoreleasePool::current().drain();
        setLogSink(previousSink_);
    }

    // A retained plain node.
    static RefPtr<Node> makeNode(float x = 0.f) {
        RefPtr<Node> node = Node::create();
        node->setPosition(x, 0.f);
        return node;
    }
    // A call-back that appends id to trace.
    CallFunc* mark(char id) {
        return CallFunc::create([this, id] { trace.push_back(id); });
    }
    // An ActionFloat from 0 to 1 recording into out.
    static ActionFloat* recorder(float duration, std::vector<float>& out) {
        // The vector is held by reference and must outlive the last step of the action. With a
        // duration of 1 the recorded values equal the seconds elapsed since the first step, which
        // is how the tests read them.
        return ActionFloat::create(duration, 0.f, 1.f, [&out](float v) { out.push_back(v); });
    }

    ActionManager* manager = nullptr;
    std::vector<std::string> logLines;
    std::string trace;

private:
    LogSink previousSink_;
};

TEST_F(ActionManagerTest, StepsActionsUntilDoneThenLetsGoOfThemAndTheirTarget) {
    RefPtr<Node> node = makeNode();
    RefPtr<MoveTo> move = MoveTo::create(0.5f, {100.f, 0.f});
    // Draining first settles what the pool still owes, so a later change in the counts taken next
    // comes from the manager.
    AutoreleasePool::current().drain();
    const uint32_t nodeRefs = node->referenceCount();
    const uint32_t moveRefs = move->referenceCount();

    manager->addAction(move.get(), node.get(), false);
    EXPECT_EQ(move->getTarget(), node.get());
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(node.get()), 1u);
    EXPECT_EQ(node->getNumberOfRunningActions(), 1u);
    EXPECT_EQ(node->referenceCount(), nodeRefs + 1);  // kept while it has actions
    EXPECT_EQ(move->referenceCount(), moveRefs + 1);

    std::vector<float> xs;
    for (int frame = 0; frame < 4; ++frame) {
        manager->update(0.25f);
        xs.push_back(node->getPosition().x);
    }
    // The first step applies time 0 whatever dt is, so frames of 0.25 s give 0, then 0.25 / 0.5 of
    // 100 = 50, then 100. The fourth frame shows that a finished action no longer moves the node.
    EXPECT_THAT(xs, ElementsAre(0.f, 50.f, 100.f, 100.f));
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(node.get()), 0u);
    EXPECT_EQ(move->getTarget(), nullptr);  // stopped
    EXPECT_EQ(node->referenceCount(), nodeRefs);
    EXPECT_EQ(move->referenceCount(), moveRefs);
}

TEST_F(ActionManagerTest, TargetsAndTheirActionsAreSteppedInOrderOfArrival) {
    RefPtr<Node> a = makeNode(), b = makeNode();
    manager->addAction(RepeatForever::create(Sequence::create({DelayTime::create(1.f), mark('b')})), b.get(), false);
    manager->addAction(RepeatForever::create(Sequence::create({DelayTime::create(1.f), mark('a')})), a.get(), false);
    manager->addAction(RepeatForever::create(Sequence::create({DelayTime::create(1.f), mark('B')})), b.get(), false);
    manager->update(0.f);
    manager->update(1.f);
    manager->update(1.f);
    // b arrived first, so both its actions run before a's, although B was added after a: one round
    // reads "bBa". The update with 0 starts the delays, and the two updates with 1 end a round
    // each.
    EXPECT_EQ(trace, "bBabBa");
}

// A paused target's actions are not stepped and go on where they were once it resumes.
TEST_F(ActionManagerTest, PausedTargetsAreSuspendedAndResumeWhereTheyWere) {
    struct Case {
        const char* name;
        bool addedPaused;
        int pauseAfterFrame;   // -1: never paused by hand
        int resumeAfterFrame;  // -1: never resumed by hand
        std::vector<float> xs;  // x after each of 6 frames of 0.25 s, moving 0 -> 100 in 1 s
    };
    const std::vector<Case> cases = {
        {"never paused", false, -1, -1, {0.f, 25.f, 50.f, 75.f, 100.f, 100.f}},
        {"added paused, resumed", true, -1, 1, {0.f, 0.f, 0.f, 25.f, 50.f, 75.f}},
        {"paused midway, resumed", false, 1, 3, {0.f, 25.f, 25.f, 25.f, 50.f, 75.f}},
        {"paused midway for good", false, 2, -1, {0.f, 25.f, 50.f, 50.f, 50.f, 50.f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RefPtr<Node> node = makeNode();
        manager->addAction(MoveTo::create(1.f, {100.f, 0.f}), node.get(), c.addedPaused);
        std::vector<float> xs;
        for (int frame = 0; frame < 6; ++frame) {
            manager->update(0.25f);
            xs.push_back(node->getPosition().x);
            // Frames count from 0 and the change comes after the step. Paused after frame 1, the
            // node stays at 25 through frame 3; resumed then, it reaches 50 in frame 4. The paused
            // time is not caught up.
            if (frame == c.pauseAfterFrame) node->pause();
            if (frame == c.resumeAfterFrame) node->resume();
        }
        EXPECT_EQ(xs, c.xs);
        // Three of the four rows leave their move unfinished. Without this it would stay in the
        // manager, and keep its node, while the next rows run.
        node->stopAllActions();
    }
}

TEST_F(ActionManagerTest, ATargetThatIsPausedStaysPausedWhenGivenMoreActions) {
    RefPtr<Node> node = makeNode();
    std::vector<float> first, second;
    manager->addAction(recorder(1.f, first), node.get(), true);
    // The false given here does not wake a target that is already paused: the pause belongs to the
    // target, not to the single action.
    manager->addAction(recorder(1.f, second), node.get(), false);
    manager->update(0.5f);
    EXPECT_THAT(first, IsEmpty());
    EXPECT_THAT(second, IsEmpty());
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(node.get()), 2u);
    manager->resumeTarget(node.get());
    manager->update(0.5f);
    // The half second that passed during the pause does not count, so the first step after the
    // resume still records 0.
    EXPECT_THAT(first, ElementsAre(0.f));
    EXPECT_THAT(second, ElementsAre(0.f));
}

TEST_F(ActionManagerTest, StopAllActionsFromACallBackOfTheSameTargetIsSafe) {
    RefPtr<Node> node = makeNode(), other = makeNode();
    // Instant actions of a sequence run one after another in the same step, so "x" would show that
    // the sequence went on after being stopped, and "y" that the node's next action was still
    // stepped in that frame.
    manager->addAction(Sequence::create({mark('a'), CallFunc::create([&] { node->stopAllActions(); }), mark('x'),
                                         MoveTo::create(1.f, {50.f, 0.f})}),
                       node.get(), false);
    manager->addAction(Sequence::create({mark('y'), MoveTo::create(1.f, {80.f, 0.f})}), node.get(), false);
    manager->addAction(Sequence::create({mark('o'), DelayTime::create(1.f), mark('p')}), other.get(), false);
    manager->update(0.f);
    EXPECT_EQ(trace, "ao");  // nothing after the call-back ran, on that node; the other node went on
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
    EXPECT_EQ(other->getNumberOfRunningActions(), 1u);
    manager->update(2.f);
    EXPECT_EQ(trace, "aop");
    EXPECT_EQ(node->getPosition(), Vec2(0.f, 0.f));
}

// The press pulse's pattern: a call-back replaces every action of its own node.
TEST_F(ActionManagerTest, ActionsAddedDuringAnUpdateGetTheirFirstStepInTheNextFrame) {
    RefPtr<Node> node = makeNode(), newcomer = makeNode();
    std::vector<float> own, other;
    manager->addAction(Sequence::create({DelayTime::create(0.5f), CallFunc::create([&] {
                                             node->stopAllActions();
                                             manager->addAction(recorder(1.f, own), node.get(), false);
                                             manager->addAction(recorder(1.f, other), newcomer.get(), false);
                                         })}),
                       node.get(), false);
    manager->update(0.f);
    // The delay of 0.5 s ends halfway through this step, and the half second left over is not
    // passed on to the new actions: their first step, in the next frame, records 0. That holds for
    // the stepped node and for a target that had no actions before.
    manager->update(1.f);
    EXPECT_THAT(own, IsEmpty());
    EXPECT_THAT(other, IsEmpty());
    EXPECT_EQ(node->getNumberOfRunningActions(), 1u);
    manager->update(0.25f);
    manager->update(0.25f);
    EXPECT_THAT(own, ElementsAre(0.f, 0.25f));
    EXPECT_THAT(other, ElementsAre(0.f, 0.25f));
}

// The focus animation's pattern: a call-back gives its own node one more action while it still has others.
TEST_F(ActionManagerTest, AnActionAddedToTheSteppedTargetWaitsForTheNextFrame) {
    RefPtr<Node> node = makeNode();
    std::vector<float> added;
    // The DelayTime keeps the sequence running after the call-back, so the new action joins a
    // target that is still being stepped. Were it reached in the same pass, it would have recorded
    // a value after the first update.
    manager->addAction(Sequence::create({CallFunc::create([&] { manager->addAction(recorder(1.f, added), node.get(), false); }),
                                         DelayTime::create(1.f)}),
                       node.get(), false);
    manager->update(0.f);
    EXPECT_THAT(added, IsEmpty());
    EXPECT_EQ(node->getNumberOfRunningActions(), 2u);
    manager->update(0.5f);
    EXPECT_THAT(added, ElementsAre(0.f));
}

TEST_F(ActionManagerTest, PausingFromACallBackHoldsTheNodesRemainingActionsAtOnce) {
    RefPtr<Node> node = makeNode();
    std::vector<float> later;
    manager->addAction(CallFunc::create([&] { node->pause(); }), node.get(), false);
    manager->addAction(recorder(1.f, later), node.get(), false);
    manager->update(0.f);
    EXPECT_THAT(later, IsEmpty());
    node->resume();
    manager->update(0.5f);
    EXPECT_THAT(later, ElementsAre(0.f));
}

TEST_F(ActionManagerTest, RemovingAnActionAlreadySteppedDoesNotSkipTheNextOne) {
    RefPtr<Node> node = makeNode();
    std::vector<float> first, last;
    Action* early = recorder(1.f, first);
    manager->addAction(early, node.get(), false);
    // In a list that closes up at once, taking out the first action while the second is being
    // stepped moves the third into the current place, and an index that simply went on by one
    // would pass over it. It would then miss a frame and record just 0.
    manager->addAction(CallFunc::create([&] { node->stopAction(early); }), node.get(), false);
    manager->addAction(recorder(1.f, last), node.get(), false);
    manager->update(0.f);
    manager->update(0.5f);
    EXPECT_THAT(first, ElementsAre(0.f));
    EXPECT_THAT(last, ElementsAre(0.f, 0.5f));
}

TEST_F(ActionManagerTest, ACallBackMayTakeItsNodeOutOfTheSceneGraph) {
    struct Case {
        const char* name;
        bool cleanup;
        const char* trace;
        bool destroyedAfterFrame;
    };
    const std::vector<Case> cases = {
        // The parent held the only other reference: the node dies once the step is over, not during it.
        {"with cleanup", true, "r", true},
        // Without cleanup its actions go on, and keep it alive until they are done.
        {"without cleanup", false, "rs", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        trace.clear();
        RefPtr<Node> parent = makeNode();
        bool destroyed = false;
        Probe* child = Probe::create(&destroyed);
        parent->addChild(child);
        // The drain drops the pool's reference, which leaves the child to its parent and, once the
        // action is added, to the manager. Removal with cleanup takes both away while the child's
        // own call-back is still running.
        AutoreleasePool::current().drain();
        manager->addAction(Sequence::create({CallFunc::create([&, child] {
                                                 trace.push_back('r');
                                                 parent->removeChild(child, c.cleanup);
                                                 EXPECT_FALSE(destroyed);
                                             }),
                                             mark('s'), MoveTo::create(0.5f, {10.f, 0.f})}),
                           child, false);
        // Without cleanup "s" follows in the same step and the move is still to come, so the child
        // outlives this frame; the next update of 1 s ends the 0.5 s move and lets go of it.
        manager->update(0.f);
        EXPECT_EQ(trace, c.trace);
        EXPECT_EQ(destroyed, c.destroyedAfterFrame);
        manager->update(1.f);
        EXPECT_TRUE(destroyed);  // its last action is done
    }
}

TEST_F(ActionManagerTest, ACallBackMayRemoveActionsThatAreStillToBeSteppedThisFrame) {
    RefPtr<Node> node = makeNode();
    bool laterDestroyed = false;
    Probe* later = Probe::create(&laterDestroyed);  // held by nothing but its actions once the pool drains
    // The call-back below captures this variable by reference and so sees the action assigned
    // later; a copy would still be null.
    Action* sibling = nullptr;
    manager->addAction(CallFunc::create([&] {
                           trace.push_back('c');
                           node->stopAction(sibling);
                           later->stopAllActions();
                       }),
                       node.get(), false);
    sibling = mark('s');
    manager->addAction(sibling, node.get(), false);
    manager->addAction(mark('l'), later, false);
    AutoreleasePool::current().drain();
    EXPECT_FALSE(laterDestroyed);
    // One step covers both kinds of pending work: the next action of the same node, and the action
    // of a target further on, which loses its last holder in the middle of the update.
    manager->update(1.f / 60);
    EXPECT_EQ(trace, "c");
    EXPECT_TRUE(laterDestroyed);
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
}

TEST_F(ActionManagerTest, AnActionRunAgainFromItsOwnCallBackRestartsCleanly) {
    RefPtr<Node> node = makeNode();
    // The reference held here carries the sequence over the moment between stopAllActions, which
    // drops the manager's reference, and addAction, which takes a new one. The call-back captures
    // the pointer by reference, so the sequence does not keep itself alive.
    RefPtr<Sequence> loop;
    int calls = 0;
    loop = Sequence::create({CallFunc::create([&] {
                                 ++calls;
                                 node->stopAllActions();
                                 manager->addAction(loop.get(), node.get(), false);
                             }),
                             MoveBy::create(1.f, {10.f, 0.f})});
    manager->addAction(loop.get(), node.get(), false);
    // The restarted sequence waits for the next frame, so calls goes up by one per update instead
    // of the call-back running again and again within the first.
    for (int frame = 1; frame <= 3; ++frame) {
        manager->update(1.f / 60);
        EXPECT_EQ(calls, frame);
        EXPECT_EQ(node->getNumberOfRunningActions(), 1u);
    }
    EXPECT_EQ(node->getPosition(), Vec2(0.f, 0.f));  // the move never got a step
    // Otherwise the sequence would stay in the manager with a call-back that refers to locals of
    // this test.
    node->stopAllActions();
}

TEST_F(ActionManagerTest, AnActionStoppedFromOutsideIsDropped) {
    RefPtr<Node> node = makeNode();
    std::vector<float> values;
    RefPtr<ActionFloat> tween = recorder(1.f, values);
    manager->addAction(tween.get(), node.get(), false);
    manager->update(0.f);
    // The action is stopped directly, not through the manager, which has to drop it at the next
    // update without giving it another step.
    tween->stop();
    manager->update(0.5f);
    EXPECT_THAT(values, ElementsAre(0.f));
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
}

TEST_F(ActionManagerTest, RemoveActionStopsOneActionAndLeavesTheOthers) {
    RefPtr<Node> node = makeNode();
    std::vector<float> kept, removed;
    Action* doomed = recorder(1.f, removed);
    manager->addAction(recorder(1.f, kept), node.get(), false);
    manager->addAction(doomed, node.get(), false);
    manager->update(0.f);
    node->stopAction(doomed);
    manager->removeAction(doomed);  // again: nothing happens
    manager->update(0.5f);
    EXPECT_THAT(kept, ElementsAre(0.f, 0.5f));
    EXPECT_THAT(removed, ElementsAre(0.f));
    EXPECT_EQ(node->getNumberOfRunningActions(), 1u);
}

TEST_F(ActionManagerTest, RefusesWhatItCannotRunWithOneLogLine) {
    RefPtr<Node> node = makeNode();
    std::vector<float> values;
    ActionFloat* tween = recorder(1.f, values);
    struct Case {
        const char* name;
        Action* action;
        Node* target;
        const char* logged;
    };
    manager->addAction(tween, node.get(), false);
    const std::vector<Case> cases = {
        {"null action", nullptr, node.get(), "ActionManager::addAction: null action, refused"},
        {"null target", DelayTime::create(1.f), nullptr, "ActionManager::addAction: null target, refused"},
        {"already running", tween, node.get(), "is already running, refused"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        logLines.clear();
        manager->addAction(c.action, c.target, false);
        // This has to be an assertion: the next line reads the first entry, which does not exist
        // when nothing was logged.
        ASSERT_EQ(logLines.size(), 1u);
        EXPECT_THAT(logLines[0], HasSubstr(c.logged));
    }
    manager->update(0.f);
    manager->update(0.25f);
    EXPECT_THAT(values, ElementsAre(0.f, 0.25f));  // stepped once per frame, not twice
    EXPECT_EQ(node->getNumberOfRunningActions(), 1u);
}

TEST_F(ActionManagerTest, BadFrameTimesAreTakenAsZeroWithALogLine) {
    RefPtr<Node> node = makeNode();
    std::vector<float> values;
    manager->addAction(recorder(1.f, values), node.get(), false);
    manager->update(0.f);
    // A bad dt still makes a step, but with no time in it: the three bad frames record a 0 each
    // after the 0 of the first update, which gives the four zeros below.
    for (float dt : {-1.f, std::nanf(""), INFINITY}) {
        logLines.clear();
        manager->update(dt);
        EXPECT_THAT(logLines, ElementsAre(HasSubstr("ActionManager::update: dt")));
    }
    EXPECT_THAT(values, ElementsAre(0.f, 0.f, 0.f, 0.f));
}

TEST_F(ActionManagerTest, DestroyingTheManagerReleasesActionsAndTargets) {
    bool nodeDestroyed = false;
    Probe* node = Probe::create(&nodeDestroyed);
    RefPtr<RepeatForever> forever = RepeatForever::create(DelayTime::create(1.f));
    {
        // A separate manager can be destroyed within the test. After the drain it is the node's
        // last holder, while the action is also held by the RefPtr outside.
        ActionManager own;
        own.addAction(forever.get(), node, false);
        AutoreleasePool::current().drain();
        own.update(0.f);
        EXPECT_FALSE(nodeDestroyed);
    }
    EXPECT_TRUE(nodeDestroyed);
    // The action outlives its node here, so its target has to be cleared or it would point to a
    // destroyed object.
    EXPECT_EQ(forever->getTarget(), nullptr);
    EXPECT_EQ(forever->referenceCount(), 1u);
}

TEST_F(ActionManagerTest, ManyTargetsComeAndGoWithoutLosingTrack) {
    // Removal outside of an update compacts lazily; the survivors must keep stepping, in order.
    std::vector<RefPtr<Node>> nodes;
    for (int i = 0; i < 100; ++i) {
        nodes.push_back(makeNode());
        manager->addAction(MoveBy::create(1.f, {1.f, 0.f}), nodes.back().get(), false);
    }
    for (int i = 0; i < 100; ++i) {
        if (i % 3 != 0) nodes[static_cast<size_t>(i)]->stopAllActions();
    }
    // Node 1 was stopped just before and comes back before an update has run, so it has to work as
    // a new arrival whatever is left of its old entry. With the 34 nodes whose index divides by 3,
    // 35 nodes move.
    manager->addAction(MoveBy::create(1.f, {1.f, 0.f}), nodes[1].get(), false);
    manager->update(0.f);
    manager->update(1.f);
    for (int i = 0; i < 100; ++i) {
        SCOPED_TRACE(i);
        const bool moving = i % 3 == 0 || i == 1;
        EXPECT_EQ(nodes[static_cast<size_t>(i)]->getPosition().x, moving ? 1.f : 0.f);
        EXPECT_EQ(nodes[static_cast<size_t>(i)]->getNumberOfRunningActions(), 0u);
    }
}

// Frames of a running engine (virtual clock, 60 frames per second) drive a fly-in shaped composition: a delay,
// then a spawn of a grow and an arc, then the idle floating.
class ActionFramesTest : public testing::EngineFixture {};

TEST_F(ActionFramesTest, AFlyInRunsThroughItsPhasesFrameByFrame) {
    Node* circle = Node::create();
    scene()->addChild(circle);
    circle->setVisible(false);
    const Vec2 start(-1000.f, 500.f), seat(300.f, 400.f);
    // A duration of 0 sets the scale to 3 in the step where the spawn begins, and Place and Show
    // act in that same step, so the circle first shows at its start and size. Both branches of the
    // spawn last 2 s.
    auto* grow = Sequence::create({ScaleTo::create(0.f, 3.f), EaseInOut::create(ScaleTo::create(2.f, 1.f), 2.f)});
    auto* move = Sequence::create({Place::create(start), Show::create(),
                                   EaseInOut::create(JumpTo::create(2.f, seat, 100.f, 1), 2.f)});
    // One round lasts 2 s and the test watches a single one, so the repeat count is not used up.
    auto* idle = Repeat::create(Sequence::create({EaseInOut::create(MoveTo::create(1.f, seat + Vec2(10.f, 0.f)), 2.f),
                                                  EaseInOut::create(MoveTo::create(1.f, seat), 2.f)}),
                                4294967294u);
    circle->runAction(Sequence::create({DelayTime::create(0.5f), Spawn::create({grow, move}), idle}));

    // Frame counts add up. After 31 frames the time is 30/60 = 0.5 s and the delay ends. After 91
    // the flight is 1 s into its 2 s, where the ease gives one half: scale 2, x = (-1000 + 300) /
    // 2 = -350, y = 450 plus the jump height of 100. After 181 the idle move is half done, and
    // after 271 its first round of 2 s is over.
    struct Phase {
        const char* what;
        int frames;  // run before checking
        bool visible;
        float scale;
        Vec2 position;
    };
    // The first frame applies t = 0; the delay is over 30 frames later.
    const std::vector<Phase> phases = {
        {"hidden during the delay", 30, false, 1.f, {0.f, 0.f}},
        {"shown at the start, three times as large", 1, true, 3.f, start},
        {"halfway: the arc's apex", 60, true, 2.f, {-350.f, 550.f}},
        {"on the seat, normal size", 60, true, 1.f, seat},
        {"idle: halfway to the first point", 30, true, 1.f, seat + Vec2(5.f, 0.f)},
        {"idle: back on the seat after a round", 90, true, 1.f, seat},
    };
    for (const Phase& p : phases) {
        SCOPED_TRACE(p.what);
        engine->step(p.frames);
        EXPECT_EQ(circle->isVisible(), p.visible);
        EXPECT_NEAR(circle->getScaleX(), p.scale, 1e-3);
        EXPECT_NEAR(circle->getPosition().x, p.position.x, 0.05);
        EXPECT_NEAR(circle->getPosition().y, p.position.y, 0.05);
    }
    // The whole composition counts as one action, since the nested ones are run by the outer
    // sequence.
    EXPECT_EQ(circle->getNumberOfRunningActions(), 1u);
}

}  // namespace
}  // namespace stage
