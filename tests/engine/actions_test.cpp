// The action catalogue on real nodes, stepped by hand with exact dt values (virtual time).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "stage/actions.h"
#include "stage/easing.h"
#include "stage/log.h"
#include "stage/node.h"
#include "stage/ref.h"

namespace stage {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// A node to act on, a capturing log sink, and the autorelease pool drained afterwards.
class ActionsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // setLogSink hands back the sink it replaces. The lambda captures this, so it may stay
        // installed only while the fixture lives, and TearDown puts the old sink back.
        previousSink_ = setLogSink([this](const std::string& line) { logLines.push_back(line); });
        node = Node::create();
    }
    void TearDown() override {
        // The order matters. Actions stop while their node still exists, then the references to
        // them and to the node go, and the pool is drained of what the create functions left
        // there. The sink is restored last, so lines logged during the teardown still land in
        // logLines.
        for (auto& action : running_) action->stop();
        running_.clear();
        node = nullptr;
        AutoreleasePool::current().drain();
        setLogSink(previousSink_);
    }

    // Starts action on the node (kept alive until the end of the test) and returns it.
    template <typename T>
    T* start(T* action) {
        // The reference is taken before the action starts, so it outlives the autorelease pool's
        // hold. Starting the same action twice adds a second entry, and TearDown then calls stop()
        // on it twice.
        running_.emplace_back(action);
        action->startWithTarget(node.get());
        return action;
    }

    // An ActionFloat from 0 to 1 that records its values into out.
    static ActionFloat* recorder(float duration, std::vector<float>& out) {
        // Going from 0 to 1 makes each recorded value equal to the progress t. The vector is
        // captured by reference and is usually a local of the test, gone before TearDown, so the
        // call-back must not run outside step() or update().
        return ActionFloat::create(duration, 0.f, 1.f, [&out](float v) { out.push_back(v); });
    }

    RefPtr<Node> node;
    std::vector<std::string> logLines;

private:
    std::vector<RefPtr<Action>> running_;
    LogSink previousSink_;
};

// One row of the interval test. The three lists run in parallel: entry i of values and of done
// belongs to step i of dts.
struct TimingCase {
    const char* name;
    float duration;
    std::vector<float> dts;
    std::vector<float> values;  // the t applied by each step
    std::vector<bool> done;     // isDone() after each step
};

TEST_F(ActionsTest, IntervalAppliesZeroFirstThenClampedElapsedOverDuration) {
    const std::vector<TimingCase> cases = {
        {"first step ignores its dt", 1.f, {0.5f, 0.25f, 0.25f, 0.5f}, {0.f, 0.25f, 0.5f, 1.f},
         {false, false, false, true}},
        {"ends exactly at the duration", 1.f, {1.f / 60, 0.5f, 0.5f}, {0.f, 0.5f, 1.f}, {false, false, true}},
        {"overshoot is clamped to 1", 2.f, {0.f, 10.f}, {0.f, 1.f}, {false, true}},
        {"zero duration applies 1 on its first step", 0.f, {1.f / 60}, {1.f}, {true}},
        {"zero dt steps keep the progress", 1.f, {0.f, 0.f, 0.25f, 0.f}, {0.f, 0.f, 0.25f, 0.25f},
         {false, false, false, false}},
    };
    // In the first row the 0.5 of the first step is dropped, so the elapsed time goes 0, 0.25,
    // 0.5, 1.0. The inexact 1/60 stands only where the dt is ignored or the duration is zero,
    // which lets the values be compared exactly.
    for (const TimingCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh vector per row keeps one row's values out of the next. Earlier tweens still
        // point at destroyed vectors, which holds only because they are not stepped again.
        std::vector<float> values;
        ActionFloat* tween = start(recorder(c.duration, values));
        EXPECT_FALSE(tween->isDone());  // not before its first step, even with no duration
        std::vector<bool> done;
        for (float dt : c.dts) {
            tween->step(dt);
            done.push_back(tween->isDone());
        }
        EXPECT_THAT(values, ElementsAreArray(c.values));
        EXPECT_EQ(done, c.done);
    }
}

TEST_F(ActionsTest, InstantActsOnItsFirstStep) {
    int calls = 0;
    CallFunc* call = start(CallFunc::create([&calls] { ++calls; }));
    // Being instant does not make an action done at start: the function has not run yet, and it is
    // the first step that runs it.
    EXPECT_FALSE(call->isDone());
    call->step(1.f / 60);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(call->isDone());
}

// Call-backs at 0, 1, 1, 2 and 3 s of a 3 s sequence, whatever the step sizes: each runs exactly once, in order,
// in the step that reaches its time.
TEST_F(ActionsTest, SequenceRunsEveryCallBackOnceAndInOrderWhateverTheSteps) {
    struct Case {
        const char* name;
        std::vector<float> dts;
        std::vector<std::string> perStep;  // call-backs run by each step
    };
    // In "uneven steps" the time after each step is 0, 0.5, 1.25, 1.5 and 3.5 s, so b and c (due
    // at 1 s) run in the third step, and d and e (due at 2 and 3 s) share the last one. In the
    // final row the 5 s are dropped and the time goes 0, 2.5, 3.0.
    const std::vector<Case> cases = {
        {"one huge step", {0.f, 100.f}, {"a", "bcde"}},
        {"steps of one second", {0.f, 1.f, 1.f, 1.f}, {"a", "bc", "d", "e"}},
        {"uneven steps", {0.f, 0.5f, 0.75f, 0.25f, 2.f}, {"a", "", "bc", "", "de"}},
        {"first step's dt is not counted", {5.f, 2.5f, 0.5f}, {"a", "bcd", "e"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string calls;
        // Each call-back takes its letter by value, because id is gone once mark returns, and the
        // string by reference, so that all of them append to the same one in the order they run.
        auto mark = [&calls](char id) { return CallFunc::create([&calls, id] { calls.push_back(id); }); };
        Sequence* sequence = start(Sequence::create({mark('a'), DelayTime::create(1.f), mark('b'), mark('c'),
                                                     DelayTime::create(1.f), mark('d'), DelayTime::create(1.f),
                                                     mark('e')}));
        ASSERT_NE(sequence, nullptr);
        EXPECT_DOUBLE_EQ(sequence->getDuration(), 3.0);
        std::vector<std::string> perStep;
        for (float dt : c.dts) {
            // Clearing before each step leaves only that step's letters in the string, which shows
            // which step ran a call-back as well as the order.
            calls.clear();
            sequence->step(dt);
            perStep.push_back(calls);
        }
        EXPECT_EQ(perStep, c.perStep);
        EXPECT_TRUE(sequence->isDone());
    }
}

TEST_F(ActionsTest, SequenceCarriesItsTimeAcrossChildren) {
    std::vector<float> first, second;
    Sequence* sequence = start(Sequence::create({recorder(1.f, first), recorder(2.f, second)}));
    sequence->step(0.f);
    // The first child gets its final 1 although the step jumps past its end. The second is entered
    // at 0.5 / 2 = 0.25 with no 0 before it: the zero-first rule belongs to the outermost action
    // being stepped, not to each child.
    sequence->step(1.5f);  // 0.5 s into the second child
    // The total is now 2.5 s, 1.5 s into the second child: 1.5 / 2 = 0.75. The first child is over
    // and gets no further value.
    sequence->step(1.f);
    EXPECT_THAT(first, ElementsAre(0.f, 1.f));
    EXPECT_THAT(second, ElementsAre(0.25f, 0.75f));
    EXPECT_FALSE(sequence->isDone());
    sequence->step(0.5f);
    EXPECT_THAT(second, ElementsAre(0.25f, 0.75f, 1.f));
    EXPECT_TRUE(sequence->isDone());
}

TEST_F(ActionsTest, SkippedChildrenStartWhenReachedAndEndExactly) {
    // The move starts where the place put the node, although one step jumps over the whole sequence.
    Sequence* sequence = start(Sequence::create(
        {Place::create({100.f, 100.f}), MoveTo::create(1.f, {200.f, 50.f}), ScaleTo::create(1.f, 2.f, 3.f), Show::create()}));
    node->setVisible(false);
    sequence->step(0.f);
    EXPECT_EQ(node->getPosition(), Vec2(100.f, 100.f));
    // Half of the move from (100, 100) to (200, 50): x is 100 + 50 and y is 100 - 25. Had the move
    // read its start when the sequence started, it would begin at the node's earlier position
    // instead.
    sequence->step(0.5f);
    EXPECT_EQ(node->getPosition(), Vec2(150.f, 75.f));
    // This step ends the move, runs the whole scale and reaches Show, all in one go. The surplus
    // time is clamped, so the end values are exact and can be compared with ==.
    sequence->step(60.f);
    EXPECT_EQ(node->getPosition(), Vec2(200.f, 50.f));
    EXPECT_EQ(node->getScaleX(), 2.f);
    EXPECT_EQ(node->getScaleY(), 3.f);
    EXPECT_TRUE(node->isVisible());
    EXPECT_TRUE(sequence->isDone());
}

TEST_F(ActionsTest, EmptySequenceIsDoneOnItsFirstStep) {
    // An empty list gives a real action of no length, unlike a list with a null child, for which
    // create returns null.
    Sequence* sequence = start(Sequence::create(std::vector<FiniteTimeAction*>{}));
    ASSERT_NE(sequence, nullptr);
    sequence->step(0.f);
    EXPECT_TRUE(sequence->isDone());
}

TEST_F(ActionsTest, SpawnRunsChildrenTogetherForTheLongestDuration) {
    std::vector<float> shortValues, longValues;
    Spawn* spawn = start(Spawn::create({recorder(1.f, shortValues), recorder(4.f, longValues)}));
    EXPECT_DOUBLE_EQ(spawn->getDuration(), 4.0);
    // The elapsed times are 0, 0.5, 1, 3.5 and 4 s. The long child gets each of them divided by 4,
    // such as 3.5 / 4 = 0.875. The short one reaches 1 in the third step and is left alone in the
    // last two.
    for (float dt : {0.f, 0.5f, 0.5f, 2.5f, 0.5f}) spawn->step(dt);
    EXPECT_THAT(shortValues, ElementsAre(0.f, 0.5f, 1.f));  // stopped once its own time was over
    EXPECT_THAT(longValues, ElementsAre(0.f, 0.125f, 0.25f, 0.875f, 1.f));
    EXPECT_TRUE(spawn->isDone());
}

TEST_F(ActionsTest, RepeatRestartsItsActionAndCarriesTheOvershoot) {
    std::vector<float> values;
    Repeat* repeat = start(Repeat::create(recorder(1.f, values), 3));
    EXPECT_DOUBLE_EQ(repeat->getDuration(), 3.0);
    repeat->step(0.f);
    repeat->step(1.25f);  // round 0 ends, round 1 at 0.25
    repeat->step(2.f);    // 3.25 s: rounds 1 and 2 end
    // A round entered in the middle of a step gets no 0 first: round 1 opens with 0.25. The step
    // to 3.25 s gives one 1 for the end of round 1 and one for the whole of round 2, and the 0.25
    // s past the end is dropped.
    EXPECT_THAT(values, ElementsAre(0.f, 1.f, 0.25f, 1.f, 1.f));
    EXPECT_TRUE(repeat->isDone());
    EXPECT_EQ(repeat->getCompletedRounds(), 3u);
}

TEST_F(ActionsTest, RepeatRunsEachRoundsCallBacksOnceEvenWhenAStepPassesSeveralRounds) {
    int calls = 0;
    Repeat* repeat = start(Repeat::create(
        Sequence::create({DelayTime::create(0.5f), CallFunc::create([&calls] { ++calls; })}), 10));
    repeat->step(0.f);
    // 1.75 s over rounds of 0.5 s is 3.5 rounds. Each passed round is played separately, so its
    // call-back runs even though no step ends inside it.
    repeat->step(1.75f);  // three whole rounds and half of the fourth
    EXPECT_EQ(calls, 3);
    repeat->step(0.25f);
    EXPECT_EQ(calls, 4);
    // The six rounds still due run here, and the time beyond the tenth is ignored.
    repeat->step(100.f);
    EXPECT_EQ(calls, 10);
    EXPECT_TRUE(repeat->isDone());
}

TEST_F(ActionsTest, RepeatOfNearlyTwoToTheThirtyTwoRoundsNeitherOverflowsNorEndsEarly) {
    constexpr unsigned int kTimes = 4294967294u;  // 2^32 - 2
    std::vector<float> values;
    Repeat* repeat = start(Repeat::create(recorder(1.f, values), kTimes));
    // The exact comparison shows that the duration is kept as a double. A float has 24 significant
    // bits and would round this value up to 4294967296.
    EXPECT_EQ(repeat->getDuration(), 4294967294.0);
    repeat->step(0.f);
    // Steps of 2^31, 2^30, ..., 2 s add up to exactly 2^32 - 2 s: only the last one reaches the end.
    double elapsed = 0.0;
    for (int exponent = 31; exponent >= 1; --exponent) {
        // A power of two is exact as a float, so no step brings in rounding, and the double sum of
        // all 31 steps is exact too.
        const float dt = std::ldexp(1.f, exponent);
        // With the vector emptied first, values.back() can only come from the coming step.
        values.clear();
        repeat->step(dt);
        elapsed += static_cast<double>(dt);
        SCOPED_TRACE(elapsed);
        if (exponent > 1) {
            EXPECT_FALSE(repeat->isDone());
            // A round lasts 1 s, so the whole seconds elapsed are the rounds completed, for
            // example 2147483648 after the first step.
            EXPECT_EQ(repeat->getCompletedRounds(), static_cast<uint64_t>(elapsed));
            // When a step ends exactly between two rounds, the finished round is closed and the
            // next is opened at 0 within that same step. After the very last round there is no
            // next one, so the value stays at 1.
            EXPECT_EQ(values.back(), 0.f);  // at the start of a fresh round
        } else {
            EXPECT_TRUE(repeat->isDone());
            EXPECT_EQ(repeat->getCompletedRounds(), uint64_t{kTimes});
            EXPECT_EQ(values.back(), 1.f);
        }
    }
}

TEST_F(ActionsTest, RepeatTimesAHugeDurationStaysFinite) {
    // The product is about 1.29e48, far above the largest float (about 3.4e38), so it is finite
    // only when multiplied as doubles. The action is not started: only its duration is of
    // interest.
    Repeat* repeat = Repeat::create(DelayTime::create(3.0e38f), 4294967295u);
    ASSERT_NE(repeat, nullptr);
    EXPECT_TRUE(std::isfinite(repeat->getDuration()));
    EXPECT_GT(repeat->getDuration(), 1.0e48);
}

// A zero-length round cannot take time: every round is due at once, and one step plays at most
// Repeat::kMaxRoundsPerStep of them (the rest are skipped) instead of looping billions of times.
TEST_F(ActionsTest, RepeatBoundsTheRoundsPlayedInOneStep) {
    struct Case {
        unsigned int times;
        int calls;
    };
    const std::vector<Case> cases = {
        {0, 0}, {1, 1}, {5, 5}, {Repeat::kMaxRoundsPerStep, int{Repeat::kMaxRoundsPerStep}},
        {4294967294u, int{Repeat::kMaxRoundsPerStep}}};
    // Zero rounds is a valid request: the action is done after its first step without a single
    // call.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.times);
        int calls = 0;
        Repeat* repeat = start(Repeat::create(CallFunc::create([&calls] { ++calls; }), c.times));
        repeat->step(0.f);
        EXPECT_EQ(calls, c.calls);
        EXPECT_TRUE(repeat->isDone());
        // Skipped rounds still count as completed, so this equals times even where the calls stop
        // at the bound.
        EXPECT_EQ(repeat->getCompletedRounds(), uint64_t{c.times});
    }
}

TEST_F(ActionsTest, RepeatSkipsWholeRoundsBeyondTheBoundButKeepsExactTime) {
    int calls = 0;
    std::vector<float> values;
    Repeat* repeat = start(Repeat::create(
        Sequence::create({CallFunc::create([&calls] { ++calls; }), recorder(1.f, values)}), 4294967294u));
    repeat->step(0.f);
    EXPECT_EQ(calls, 1);
    // 1000000.5 is exact as a float, so the half second that places the last round at 0.5 is not
    // lost to rounding.
    repeat->step(1000000.5f);  // far more rounds than one step plays
    // The extra 1 is the call of the first round, made in the opening step. The bound is counted
    // per step, not over the life of the action.
    EXPECT_EQ(calls, 1 + int{Repeat::kMaxRoundsPerStep});
    EXPECT_EQ(repeat->getCompletedRounds(), 1000000u);
    EXPECT_EQ(values.back(), 0.5f);
    EXPECT_FALSE(repeat->isDone());
}

TEST_F(ActionsTest, RepeatForeverNeverEndsAndKeepsItsPhase) {
    // The backdrop's direction tween: 60 s from -pi to +pi, over and over.
    const float pi = 3.1415927f;
    float angle = 0.f;
    RepeatForever* forever =
        start(RepeatForever::create(ActionFloat::create(60.f, -pi, pi, [&angle](float a) { angle = a; })));
    struct Step {
        float dt;
        float angle;
    };
    // The phase is the total time modulo 60 s. After 75 s it is 15, a quarter of the way, hence
    // -pi / 2. 6000 s is 100 whole rounds and changes nothing. 1.0e7 s is 166666 rounds and 40 s,
    // which moves the phase from 15 to 55 s.
    const std::vector<Step> steps = {{0.f, -pi}, {15.f, -pi / 2}, {15.f, 0.f}, {15.f, pi / 2}, {30.f, -pi / 2},
                                     {6000.f, -pi / 2}, {1.0e7f, pi * (2.f * 55.f / 60.f - 1.f)}};  // 10000015 s = 55 s into a round
    for (const Step& s : steps) {
        SCOPED_TRACE(s.dt);
        forever->step(s.dt);
        // A tolerance is needed because the angles come from float arithmetic on a rounded pi.
        EXPECT_NEAR(angle, s.angle, 1e-4);
        EXPECT_FALSE(forever->isDone());
    }
}

TEST_F(ActionsTest, RepeatForeverBoundsTheRoundsPlayedInOneStep) {
    int calls = 0;
    RepeatForever* forever = start(RepeatForever::create(
        Sequence::create({DelayTime::create(0.001f), CallFunc::create([&calls] { ++calls; })})));
    forever->step(0.f);
    forever->step(1.0e9f);  // 10^12 rounds are due
    EXPECT_EQ(calls, int{Repeat::kMaxRoundsPerStep});
    // One more round length gives exactly one more call: the rounds skipped by the huge step are
    // dropped, not queued for later steps.
    forever->step(0.001f);
    EXPECT_EQ(calls, int{Repeat::kMaxRoundsPerStep} + 1);
}

TEST_F(ActionsTest, RepeatForeverOfAZeroLengthActionRunsItOncePerStep) {
    int calls = 0;
    RepeatForever* forever =
        start(RepeatForever::create(Sequence::create({CallFunc::create([&calls] { ++calls; })})));
    // Here a step plays one round, whatever its dt. That differs from Repeat, where rounds of no
    // length are all due at once and one step plays them up to the bound.
    for (int i = 0; i < 3; ++i) forever->step(1.f / 60);
    EXPECT_EQ(calls, 3);
    EXPECT_FALSE(forever->isDone());
}

TEST(EasingTest, EaseInOutAtKnownPoints) {
    struct Case {
        float rate, t, eased;
    };
    // The expected values follow 0.5 * (2t)^rate in the first half and the mirror image 1 - 0.5 *
    // (2 - 2t)^rate in the second. With rate 3 and t 0.25 that is 0.5 * 0.125 = 0.0625. Rate 1
    // leaves t as it is, and 0.5 stays 0.5 at each rate.
    const std::vector<Case> cases = {
        {1.f, 0.f, 0.f},   {1.f, 0.25f, 0.25f},  {1.f, 0.5f, 0.5f}, {1.f, 0.75f, 0.75f},  {1.f, 1.f, 1.f},
        {2.f, 0.f, 0.f},   {2.f, 0.25f, 0.125f}, {2.f, 0.5f, 0.5f}, {2.f, 0.75f, 0.875f}, {2.f, 1.f, 1.f},
        {3.f, 0.25f, 0.0625f}, {3.f, 0.75f, 0.9375f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "rate " << c.rate << " t " << c.t);
        EXPECT_FLOAT_EQ(easeInOut(c.t, c.rate), c.eased);
    }
}

TEST_F(ActionsTest, EaseInOutPassesEasedProgressToItsAction) {
    std::vector<float> values;
    EaseInOut* ease = start(EaseInOut::create(recorder(1.f, values), 2.f));
    EXPECT_DOUBLE_EQ(ease->getDuration(), 1.0);
    // The ease keeps the duration of its action and bends only the progress passed on: 0.25
    // becomes 0.5 * 0.5^2 = 0.125, and 0.75 becomes 0.875.
    for (float dt : {0.f, 0.25f, 0.25f, 0.25f, 0.25f}) ease->step(dt);
    EXPECT_THAT(values, ElementsAre(0.f, 0.125f, 0.5f, 0.875f, 1.f));
    EXPECT_TRUE(ease->isDone());
}

TEST_F(ActionsTest, EaseInOutAroundASequenceEasesTheWholeSequence) {
    // The press pulse: scale to 0.8 in 0.5 s, then to 0.9 in 0.5 s, eased (rate 1: linear) as one.
    EaseInOut* pulse =
        start(EaseInOut::create(Sequence::create({ScaleTo::create(0.5f, 0.8f), ScaleTo::create(0.5f, 0.9f)}), 1.f));
    // The pairs are the dt and the scale after it. The node starts at scale 1, so 0.25 s is half
    // way from 1 to 0.8, and 0.75 s is half way from 0.8 to 0.9: the second ScaleTo starts from
    // where the first one ended.
    const std::vector<std::pair<float, float>> steps = {{0.f, 1.f}, {0.25f, 0.9f}, {0.25f, 0.8f}, {0.25f, 0.85f},
                                                        {0.25f, 0.9f}};
    for (const auto& [dt, scale] : steps) {
        pulse->step(dt);
        EXPECT_FLOAT_EQ(node->getScaleX(), scale);
        EXPECT_FLOAT_EQ(node->getScaleY(), scale);
    }
}

TEST_F(ActionsTest, JumpToFollowsItsArcs) {
    struct Case {
        int jumps;
        float t;
        Vec2 expected;
    };
    // From (0, 0) to (100, 50), height 40: offset (100t, 50t + 160 f (1 - f)), f = frac(t * jumps).
    const std::vector<Case> cases = {
        {1, 0.f, {0.f, 0.f}},       {1, 0.25f, {25.f, 42.5f}}, {1, 0.5f, {50.f, 65.f}},  // the apex
        {1, 0.75f, {75.f, 67.5f}},  {1, 1.f, {100.f, 50.f}},   {2, 0.25f, {25.f, 52.5f}},  // first apex
        {2, 0.5f, {50.f, 25.f}},    {2, 0.75f, {75.f, 77.5f}}, {0, 0.5f, {50.f, 25.f}},     // no jumps: a line
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.jumps << " jumps, t " << c.t);
        // The jump reads its start from the node when it starts, so the position left by the
        // previous row must be reset before start().
        node->setPosition(0.f, 0.f);
        JumpTo* jump = start(JumpTo::create(2.f, {100.f, 50.f}, 40.f, c.jumps));
        // update() sets the progress directly, past the timing of step(), so the duration of 2 s
        // plays no part here.
        jump->update(c.t);
        EXPECT_FLOAT_EQ(node->getPosition().x, c.expected.x);
        EXPECT_FLOAT_EQ(node->getPosition().y, c.expected.y);
    }
}

TEST_F(ActionsTest, MoveToStartsFromThePositionAtStart) {
    node->setPosition(10.f, 10.f);
    MoveTo* move = MoveTo::create(1.f, {110.f, 210.f});
    node->setPosition(30.f, 10.f);  // after creation, before start: this is the start
    start(move);
    move->step(0.f);
    EXPECT_EQ(node->getPosition(), Vec2(30.f, 10.f));
    move->step(0.5f);
    // Half way from (30, 10) to (110, 210): 30 + 40 and 10 + 100.
    EXPECT_EQ(node->getPosition(), Vec2(70.f, 110.f));
    move->step(0.5f);
    EXPECT_EQ(node->getPosition(), Vec2(110.f, 210.f));
}

// A path of eased move-tos against the sequence of EaseInOut(MoveTo) actions it stands for, run side by side
// on two nodes: every position, and when each is done, must be the same to the last bit.
TEST_F(ActionsTest, MoveToPathMovesExactlyAsASequenceOfEasedMoveTos) {
    // The legs add up to 5.75 s. They include fractions that do not round nicely and one leg of no
    // time, so any difference in how the two sides add up or divide time would show in the last
    // bits.
    const std::vector<MoveToPath::Leg> legs = {
        {1.25f, {110.f, 7.f}},  {1.f + 1.f / 60, {103.5f, 12.25f}},
        {0.f, {-4.f, 3.f}},     {1.9833333f, {100.f, 114.f}},
        {1.5f, {101.f, 100.f}},
    };
    struct Case {
        const char* name;
        std::vector<float> dts;
        // The default -1 matches no step index, so a row without this value is left undisturbed.
        int nudge_at = -1;         // before this step, something else moves both nodes
        unsigned int repeats = 0;  // 0: the path alone, else inside a repeat
    };
    std::vector<float> frames(600, 1.f / 60);
    // Without its first step, each list must last longer than 5.75 s times the repeats, because
    // the path has to be done at the end: 1999 frames are about 33.3 s against 4 * 5.75 = 23 s.
    // The nudge before step 90 comes at 89 / 60, about 1.48 s, inside the second leg.
    const std::vector<Case> cases = {
        {"frame by frame", frames},
        {"a step that jumps past several legs", {0.f, 0.1f, 3.f, 0.02f, 1.f / 60, 10.f}},
        {"moved by something else mid-leg", frames, 90},
        {"repeated, with steps across rounds", std::vector<float>(2000, 1.f / 60), -1, 4},
        {"repeated, rounds jumped", {0.f, 0.5f, 13.f, 7.77f, 1.f / 60, 40.f}, -1, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RefPtr<Node> reference_node(Node::create());
        node->setPosition(100.f, 100.f);
        reference_node->setPosition(100.f, 100.f);
        std::vector<FiniteTimeAction*> moves;
        for (const MoveToPath::Leg& leg : legs)
            moves.push_back(EaseInOut::create(MoveTo::create(leg.duration, leg.target), 2.f));
        FiniteTimeAction* reference = Sequence::create(moves);
        FiniteTimeAction* path = MoveToPath::create(legs, 2.f);
        ASSERT_NE(path, nullptr);
        EXPECT_EQ(path->getDuration(), reference->getDuration());
        // Both sides are wrapped only after their bare durations were compared, and in the same
        // way, so a difference can come only from the path itself.
        if (c.repeats > 0) {
            reference = Repeat::create(reference, c.repeats);
            path = Repeat::create(path, c.repeats);
        }
        // The reference runs on its own node and does not go through start(), so TearDown knows
        // nothing of it: the test holds it here and stops it itself at the end.
        RefPtr<FiniteTimeAction> keep_reference(reference);
        start(path);
        reference->startWithTarget(reference_node.get());
        for (size_t i = 0; i < c.dts.size(); ++i) {
            if (static_cast<int>(i) == c.nudge_at) {
                // Both nodes get the same push. What the moves make of it is not spelled out here,
                // only that the path must treat it just as the sequence does.
                node->setPosition(node->getPosition() + Vec2(3.f, -2.f));
                reference_node->setPosition(reference_node->getPosition() + Vec2(3.f, -2.f));
            }
            path->step(c.dts[i]);
            reference->step(c.dts[i]);
            // ASSERT stops at the first step that differs. After that, each later step would most
            // likely fail as well and bury the cause.
            ASSERT_EQ(node->getPosition().x, reference_node->getPosition().x) << "step " << i;
            ASSERT_EQ(node->getPosition().y, reference_node->getPosition().y) << "step " << i;
            ASSERT_EQ(path->isDone(), reference->isDone()) << "step " << i;
        }
        EXPECT_TRUE(path->isDone());
        reference->stop();
    }
}

TEST_F(ActionsTest, MoveToPathRefusesWhatItsMovesWould) {
    const float nan = std::nanf("");
    // One unusable leg refuses the whole path, even though the leg before it is fine.
    EXPECT_EQ(MoveToPath::create({{1.f, {0.f, 0.f}}, {1.f, {nan, 0.f}}}, 2.f), nullptr);
    EXPECT_THAT(logLines, ElementsAre("MoveToPath::create: target (nan, 0) is not finite, refused"));
    logLines.clear();
    EXPECT_EQ(MoveToPath::create({{1.f, {0.f, 0.f}}}, 0.f), nullptr);
    EXPECT_THAT(logLines, ElementsAre("MoveToPath::create: rate 0 is not a positive number, refused"));
    logLines.clear();
    // A bad duration is milder than a bad target: the leg stays, with its time taken as 0, so the
    // path still has two legs and lasts 2 s.
    MoveToPath* path = MoveToPath::create({{-1.f, {5.f, 6.f}}, {2.f, {7.f, 8.f}}}, 2.f);
    ASSERT_NE(path, nullptr);
    EXPECT_THAT(logLines, ElementsAre(HasSubstr("MoveToPath::create: duration -1")));
    EXPECT_EQ(path->getLegCount(), 2u);
    EXPECT_EQ(path->getLegDuration(0), 0.0);
    EXPECT_EQ(path->getLegTarget(1), Vec2(7.f, 8.f));
    EXPECT_EQ(path->getDuration(), 2.0);
    start(path)->step(0.f);
    EXPECT_EQ(node->getPosition(), Vec2(5.f, 6.f)) << "a leg of no time is there on the first step";

    // A path without legs is accepted, like an empty sequence, and is done after its first step.
    MoveToPath* empty = start(MoveToPath::create({}, 2.f));
    empty->step(1.f / 60);
    EXPECT_TRUE(empty->isDone());
}

TEST_F(ActionsTest, MoveByAddsUpWithOtherMoves) {
    node->setPosition(10.f, 10.f);
    MoveBy* move = start(MoveBy::create(1.f, {100.f, 0.f}));
    move->step(0.f);
    move->step(0.5f);
    EXPECT_EQ(node->getPosition(), Vec2(60.f, 10.f));
    node->setPosition(node->getPosition() + Vec2(0.f, 40.f));  // moved by something else meanwhile
    move->step(0.5f);
    // The move adds its increments to wherever the node is, so the push of 40 in y survives: x
    // ends at 10 + 100 and y at 10 + 40. A MoveTo aims at a fixed point instead.
    EXPECT_EQ(node->getPosition(), Vec2(110.f, 50.f));

    // A move by (0, 0) never pins the node.
    MoveBy* still = start(MoveBy::create(31536000.f, {0.f, 0.f}));
    still->step(0.f);
    // Set after the first step, so a move that wrote back a remembered start position would undo
    // it in the next one.
    node->setPosition(5.f, 6.f);
    still->step(1.f);
    EXPECT_EQ(node->getPosition(), Vec2(5.f, 6.f));
}

TEST_F(ActionsTest, PropertyActionsGoFromTheStateAtStart) {
    node->setScale(2.f, 4.f);
    node->setOpacity(55);
    node->setVisible(false);
    // The spawn lasts as long as its DelayTime, 2 s, so it is not done when the scale and the fade
    // end at 1 s.
    Spawn* all = start(Spawn::create({ScaleTo::create(1.f, 1.f, 2.f), FadeIn::create(1.f), DelayTime::create(2.f)}));
    all->step(0.f);
    all->step(0.5f);
    EXPECT_EQ(node->getScaleX(), 1.5f);
    EXPECT_EQ(node->getScaleY(), 3.f);
    // The fade starts from the opacity the node has, not from 0: 55 + 200 / 2 = 155.
    EXPECT_EQ(node->getOpacity(), 155);
    all->step(0.5f);
    EXPECT_EQ(node->getOpacity(), 255);
    EXPECT_FALSE(all->isDone());
    all->step(1.f);
    EXPECT_TRUE(all->isDone());
    EXPECT_FALSE(node->isVisible());  // nothing here shows it

    Show* show = start(Show::create());
    Place* place = start(Place::create({-3.f, 4.f}));
    show->step(0.f);
    place->step(0.f);
    EXPECT_TRUE(node->isVisible());
    EXPECT_EQ(node->getPosition(), Vec2(-3.f, 4.f));
}

TEST_F(ActionsTest, UnusableArgumentsAreRefusedWithOneLogLine) {
    const float nan = std::nanf("");
    const float inf = INFINITY;
    struct Case {
        const char* name;
        // A function rather than a ready action, so that create runs inside the loop, after the
        // log was cleared. The common return type lets lambdas returning pointers to different
        // actions share one table.
        std::function<Action*()> make;
        const char* logged;
    };
    const std::vector<Case> cases = {
        {"null sequence child", [] { return Sequence::create({DelayTime::create(1.f), nullptr}); },
         "Sequence::create: a child is null, refused"},
        {"null spawn child", [] { return Spawn::create({nullptr}); }, "Spawn::create: a child is null, refused"},
        {"spawn child twice",
         [] {
             DelayTime* d = DelayTime::create(1.f);
             return Spawn::create({d, d});
         },
         "is given twice, refused"},
        {"null repeat", [] { return Repeat::create(nullptr, 2); }, "Repeat::create: the action is null, refused"},
        {"null repeat forever", [] { return RepeatForever::create(nullptr); },
         "RepeatForever::create: the action is null, refused"},
        {"null ease", [] { return EaseInOut::create(nullptr, 2.f); }, "EaseInOut::create: the action is null"},
        {"zero rate", [] { return EaseInOut::create(DelayTime::create(1.f), 0.f); },
         "EaseInOut::create: rate 0 is not a positive number, refused"},
        {"nan rate", [nan] { return EaseInOut::create(DelayTime::create(1.f), nan); }, "is not a positive number"},
        {"empty call-back", [] { return CallFunc::create(nullptr); },
         "CallFunc::create: the function is null, refused"},
        {"empty tween call-back", [] { return ActionFloat::create(1.f, 0.f, 1.f, nullptr); },
         "ActionFloat::create: the call-back is null, refused"},
        {"nan tween end", [nan] { return ActionFloat::create(1.f, 0.f, nan, [](float) {}); },
         "ActionFloat::create: to nan is not finite, refused"},
        {"nan move target", [nan] { return MoveTo::create(1.f, {nan, 0.f}); },
         "MoveTo::create: position (nan, 0) is not finite, refused"},
        {"infinite move offset", [inf] { return MoveBy::create(1.f, {0.f, inf}); }, "offset (0, inf) is not finite"},
        {"nan scale", [nan] { return ScaleTo::create(1.f, 1.f, nan); }, "ScaleTo::create: scale y nan"},
        {"nan jump height", [nan] { return JumpTo::create(1.f, {0.f, 0.f}, nan, 1); }, "JumpTo::create: height"},
        {"nan place", [nan] { return Place::create({0.f, nan}); }, "Place::create: position"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        logLines.clear();
        EXPECT_EQ(c.make(), nullptr);
        // An ASSERT, because the next line reads logLines[0]. The count also shows that valid
        // inner actions, such as the DelayTime under a bad rate, log nothing.
        ASSERT_EQ(logLines.size(), 1u);
        EXPECT_THAT(logLines[0], HasSubstr(c.logged));
    }
}

TEST_F(ActionsTest, BadDurationsAreTakenAsZeroWithOneLogLine) {
    struct Case {
        const char* name;
        float duration;
        const char* logged;
    };
    const std::vector<Case> cases = {
        {"negative", -1.f, "DelayTime::create: duration -1 is negative or not finite, using 0"},
        {"nan", std::nanf(""), "DelayTime::create: duration nan is negative or not finite, using 0"},
        {"infinite", INFINITY, "DelayTime::create: duration inf is negative or not finite, using 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        logLines.clear();
        DelayTime* delay = DelayTime::create(c.duration);
        // Unlike an unusable target or call-back, a bad duration still gives a working action,
        // which is done after its first step.
        ASSERT_NE(delay, nullptr);
        EXPECT_EQ(delay->getDuration(), 0.0);
        EXPECT_THAT(logLines, ElementsAre(c.logged));
        start(delay)->step(1.f / 60);
        EXPECT_TRUE(delay->isDone());
    }
    // Every action with a duration checks it the same way.
    logLines.clear();
    std::vector<float> values;
    ActionFloat* tween = start(ActionFloat::create(-2.f, 3.f, 7.f, [&values](float v) { values.push_back(v); }));
    tween->step(0.f);
    // With no duration the first step applies the end value at once, so the start value 3 does not
    // appear.
    EXPECT_THAT(values, ElementsAre(7.f));
    EXPECT_THAT(logLines, ElementsAre(HasSubstr("ActionFloat::create: duration -2")));
    // The list type is spelled out because the elements are pointers to different classes and no
    // common type would be deduced.
    for (Action* a : std::initializer_list<Action*>{MoveTo::create(-1.f, {}), MoveBy::create(-1.f, {}),
                                                    ScaleTo::create(-1.f, 1.f), JumpTo::create(-1.f, {}, 1.f, 1),
                                                    FadeIn::create(-1.f)}) {
        EXPECT_NE(a, nullptr);
    }
    // One line from the tween above and one from each of the five actions in the list.
    EXPECT_EQ(logLines.size(), 6u);
}

TEST_F(ActionsTest, StoppedActionsCanBeStartedAgainFromTheBeginning) {
    std::vector<float> values;
    Sequence* sequence = start(Sequence::create({recorder(1.f, values), DelayTime::create(1.f)}));
    sequence->step(0.f);
    sequence->step(0.5f);
    // Stopping half way through clears the target and must also forget the elapsed time. Otherwise
    // the restart would go on from 0.5 s.
    sequence->stop();
    EXPECT_EQ(sequence->getTarget(), nullptr);
    start(sequence);
    // After a restart the first step again applies 0. The 0.25 s that follow give 0.25, measured
    // from the new start, and the delay makes the sequence 2 s long without changing the progress
    // of its first child.
    sequence->step(0.f);
    sequence->step(0.25f);
    EXPECT_THAT(values, ElementsAre(0.f, 0.5f, 0.f, 0.25f));
    EXPECT_THAT(logLines, IsEmpty());
}

}  // namespace
}  // namespace stage
