// The scheduler on its own: order within a frame, changes made during an update, pausing, timers.
#include "stage/scheduler.h"

#include <gtest/gtest.h>

#include <cmath>

#include <string>
#include <vector>

#include "engine_fixture.h"

namespace stage {
namespace {

// Distinct target identities.
int targets[8];

// One row of a priority table: the test passes the rows to scheduleUpdate from top to bottom, so
// their position in the vector is the scheduling order that decides between equal priorities.
struct Scheduled {
    // Serves as an identity only. Two rows with the same address mean the same target, so the
    // later one replaces the earlier.
    const void* target;
    // Lower values run earlier, and negative ones run before 0.
    int priority;
    std::string name;
};

struct PriorityCase {
    const char* what;
    std::vector<Scheduled> scheduled;
    // Leaves out the "system" entry, which the test puts in front for every case.
    std::vector<std::string> expected;
};

class SchedulerPriority : public ::testing::TestWithParam<PriorityCase> {};

// Each callback appends its name to one shared vector, so a single comparison after one frame
// checks the order and also that nothing ran twice or was missed.
TEST_P(SchedulerPriority, RunsSystemFirstThenByPriorityThenInSchedulingOrder) {
    Scheduler scheduler;
    std::vector<std::string> calls;
    // Set before the others, but the order of these calls proves little by itself; the "mixed"
    // case shows system coming even before priority -5.
    scheduler.setSystemUpdate([&](float) { calls.push_back("system"); });
    for (const Scheduled& s : GetParam().scheduled) {
        std::string name = s.name;
        scheduler.scheduleUpdate(s.target, s.priority, false,
                                 [&calls, name](float) { calls.push_back(name); });
    }
    scheduler.update(1.f / 60.f);
    std::vector<std::string> expected{"system"};
    expected.insert(expected.end(), GetParam().expected.begin(), GetParam().expected.end());
    EXPECT_EQ(calls, expected);
}

// In the ties case "first" is scheduled last yet runs first, because -1 beats 0. In the
// rescheduling case targets[0] loses its place ahead of "b", and "a" is gone from the result, so
// the second call replaces the entry instead of adding one.
INSTANTIATE_TEST_SUITE_P(
    Orders, SchedulerPriority,
    ::testing::Values(
        PriorityCase{
            "mixed",
            {{&targets[0], 1, "p1"}, {&targets[1], 0, "z"}, {&targets[2], -5, "n5"}, {&targets[3], -1, "n1"}},
            {"n5", "n1", "z", "p1"}},
        PriorityCase{
            "ties keep scheduling order",
            {{&targets[0], 0, "a"}, {&targets[1], 0, "b"}, {&targets[2], 0, "c"}, {&targets[3], -1, "first"}},
            {"first", "a", "b", "c"}},
        PriorityCase{"rescheduling a target moves it behind its equals",
                     {{&targets[0], 0, "a"}, {&targets[1], 0, "b"}, {&targets[0], 0, "a again"}},
                     {"b", "a again"}}),
    testing::NameFromWhat());

// Frame 1 gives only "a". Frame 2 gives "b" (-1), "a" (0), then "once", which also shows that
// timers run after the per-frame updates.
TEST(Scheduler, SchedulingDuringAnUpdateTakesEffectNextFrame) {
    Scheduler scheduler;
    std::vector<std::string> calls;
    scheduler.scheduleUpdate(&targets[0], 0, false, [&](float) {
        calls.push_back("a");
        // Keeps the scheduling to frame 1. Without it, "a" would schedule both again in every
        // frame.
        if (!scheduler.isUpdateScheduled(&targets[1])) {
            // Priority -1 would run before "a"; it must still wait for the next frame.
            scheduler.scheduleUpdate(&targets[1], -1, false, [&](float) { calls.push_back("b"); });
            scheduler.scheduleOnce([&](float) { calls.push_back("once"); }, &targets[2], 0.f, false, "k");
        }
    });
    scheduler.update(0.1f);
    EXPECT_EQ(calls, (std::vector<std::string>{"a"}));
    scheduler.update(0.1f);
    EXPECT_EQ(calls, (std::vector<std::string>{"a", "b", "a", "once"}));
}

// The first callback removes an update and a timer that are both still due in the same frame, then
// removes itself.
TEST(Scheduler, UnscheduledCallbacksAreNotCalledLaterInTheSameFrame) {
    Scheduler scheduler;
    std::vector<std::string> calls;
    scheduler.scheduleUpdate(&targets[0], 0, false, [&](float) {
        calls.push_back("a");
        scheduler.unscheduleAllForTarget(&targets[1]);
        scheduler.unscheduleUpdate(&targets[0]);  // itself, while it runs
    });
    scheduler.scheduleUpdate(&targets[1], 0, false, [&](float) { calls.push_back("b"); });
    scheduler.schedule([&](float) { calls.push_back("timer"); }, &targets[1], 0.f, false, "t");
    scheduler.update(0.1f);
    // The second frame shows that "a" really removed itself; otherwise it would be recorded twice.
    scheduler.update(0.1f);
    EXPECT_EQ(calls, (std::vector<std::string>{"a"}));
    // The removed entries must be gone from the counts too, not merely skipped.
    EXPECT_EQ(scheduler.updateCount(), 0u);
    EXPECT_EQ(scheduler.timerCount(), 0u);
}

TEST(Scheduler, PausedTargetsAreSkippedAndTheirTimersDoNotAdvance) {
    Scheduler scheduler;
    int updates = 0;
    int fired = 0;
    scheduler.scheduleUpdate(&targets[0], 0, true, [&](float) { ++updates; });
    scheduler.scheduleOnce([&](float) { ++fired; }, &targets[0], 0.25f, true, "once");
    // Three seconds pass while paused, far beyond the 0.25 s delay. Had that time counted, the
    // timer would fire on the first frame after the resume.
    for (int i = 0; i < 30; ++i) scheduler.update(0.1f);
    EXPECT_EQ(updates, 0);
    EXPECT_EQ(fired, 0);
    EXPECT_TRUE(scheduler.isTargetPaused(&targets[0]));

    scheduler.resumeTarget(&targets[0]);
    scheduler.update(0.1f);
    scheduler.update(0.1f);
    EXPECT_EQ(updates, 2);
    EXPECT_EQ(fired, 0);  // 0.2 s of the 0.25 s delay counted since the resume
    // The third frame brings the counted time to 0.3 s, past the delay.
    scheduler.update(0.1f);
    EXPECT_EQ(fired, 1);
    // A one-shot timer removes its own key once it has fired.
    EXPECT_FALSE(scheduler.isScheduled("once", &targets[0]));
}

struct TimerCase {
    const char* what;
    float interval;
    bool once;
    int frames;
    std::vector<int> firingFrames;  // 1-based frames in which the call-back runs
};

class SchedulerTimers : public ::testing::TestWithParam<TimerCase> {};

TEST_P(SchedulerTimers, FireOnTheFrameTheirTimeIsReached) {
    const TimerCase& c = GetParam();
    Scheduler scheduler;
    // Captured by reference and used as the loop counter below, so the callback records the frame
    // that is being run.
    int frame = 0;
    std::vector<int> fired;
    std::vector<float> since;
    auto callback = [&](float dt) {
        fired.push_back(frame);
        since.push_back(dt);
    };
    if (c.once) {
        scheduler.scheduleOnce(callback, &targets[0], c.interval, false, "k");
    } else {
        scheduler.schedule(callback, &targets[0], c.interval, false, "k");
    }
    for (frame = 1; frame <= c.frames; ++frame) scheduler.update(1.f / 60.f);
    EXPECT_EQ(fired, c.firingFrames);
    // A timer gets the time since it last ran (or was scheduled).
    if (!since.empty()) {
        // Checks the lower bound only; the small slack absorbs rounding from summing 1/60 s steps.
        EXPECT_GE(since[0] + 1e-6f, c.interval);
    }
}

// At 1/60 s a frame, 0.2 s is 12 frames and 0.05 s is 3. The one-shot cases run on past their
// firing frame to show that they do not repeat.
INSTANTIATE_TEST_SUITE_P(Timers, SchedulerTimers,
                         ::testing::Values(TimerCase{"once_next_frame", 0.f, true, 5, {1}},
                                           TimerCase{"once_after_0_2s", 0.2f, true, 20, {12}},
                                           TimerCase{"repeat_every_frame", 0.f, false, 3, {1, 2, 3}},
                                           TimerCase{"repeat_every_0_05s", 0.05f, false, 9, {3, 6, 9}}),
                         testing::NameFromWhat());

// "old" never runs because "new" takes its key on the same target, while the same key on
// targets[1] is a separate timer.
TEST(Scheduler, SameKeyReplacesTheTimerAndKeysAreperTarget) {
    Scheduler scheduler;
    std::vector<std::string> calls;
    scheduler.scheduleOnce([&](float) { calls.push_back("old"); }, &targets[0], 0.f, false, "k");
    scheduler.scheduleOnce([&](float) { calls.push_back("new"); }, &targets[0], 0.f, false, "k");
    scheduler.scheduleOnce([&](float) { calls.push_back("other target"); }, &targets[1], 0.f, false, "k");
    scheduler.update(0.1f);
    EXPECT_EQ(calls, (std::vector<std::string>{"new", "other target"}));
}

TEST(Scheduler, RejectsUnusableArgumentsWithALogLine) {
    // Must exist before the calls below, since it can only collect lines logged during its
    // lifetime.
    testing::LogCapture logs;
    Scheduler scheduler;
    scheduler.scheduleUpdate(nullptr, 0, false, [](float) {});
    scheduler.scheduleUpdate(&targets[0], 0, false, nullptr);
    scheduler.schedule([](float) {}, &targets[0], -1.f, false, "negative");
    // NaN needs its own case: it compares false with everything, so a plain "less than zero" test
    // would let it through.
    scheduler.scheduleOnce([](float) {}, &targets[0], std::nanf(""), false, "nan");
    EXPECT_EQ(scheduler.updateCount(), 0u);
    EXPECT_EQ(scheduler.timerCount(), 0u);
    // One line for the null target and one for the null callback.
    EXPECT_EQ(logs.count("Scheduler::scheduleUpdate: rejected"), 2u);
    EXPECT_TRUE(logs.contains("rejected interval -1 for key \"negative\""));
    // Only the key is matched, as the printed form of NaN differs between platforms.
    EXPECT_TRUE(logs.contains("for key \"nan\""));
}

}  // namespace
}  // namespace stage
