// debounce(200 ms) on the thread that owns a run loop: take-up in the next dispatch, delivery in the first
// dispatch that finds the timer due, only the last value of a burst, independent debounces, bounded queue;
// and the trampoline used where the thread has no run loop.
#include <chrono>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "virtual_frames.h"

namespace {

using rxcpp::schedulers::run_loop;
using rxtest::Frames;
using std::chrono::milliseconds;

using Timeline = std::map<int, std::string>;  // frame -> values emitted in (or delivered by) that frame

// One debounced subject on a run loop, driven frame by frame.
struct Debounced {
    Debounced() {
        lifetime =
            touches.get_observable()
                .debounce(milliseconds(200))
                .subscribe([this](char v) { delivered[frames.number()] += v; }, [](std::exception_ptr) {});
    }
    // Runs frames 1..last; the values of a frame are emitted before its dispatch.
    void run(const Timeline& emissions, int last) {
        while (frames.number() < last) {
            frames.begin_frame();
            auto at = emissions.find(frames.number());
            if (at != emissions.end())
                for (char v : at->second) touches.get_subscriber().on_next(v);
            frames.end_frame();
        }
    }

    run_loop loop;
    Frames frames{loop};
    rxcpp::subjects::subject<char> touches;
    rxcpp::composite_subscription lifetime;
    Timeline delivered;
};

struct TimelineCase {
    const char* name;
    Timeline emissions;
    Timeline delivered;
};

// 200 ms is 12 frames and 8 ns: a value taken up in frame k is delivered in frame k + 13.
TEST(Debounce, DeliversTheLastValueOfEachQuietPeriod) {
    const TimelineCase cases[] = {
        {"a single value", {{1, "a"}}, {{14, "a"}}},
        {"values within one frame deliver only the last", {{1, "abc"}}, {{14, "c"}}},
        {"values within 200 ms deliver only the last, 200 ms after its take-up",
         {{1, "a"}, {5, "b"}, {9, "c"}},
         {{22, "c"}}},
        {"values further apart both arrive", {{1, "a"}, {20, "b"}}, {{14, "a"}, {33, "b"}}},
        {"a value one frame before the timer falls due supersedes it", {{1, "a"}, {13, "b"}}, {{26, "b"}}},
        // The due timer is ahead of the new take-up in the queue, so it runs first; the take-up waits a
        // frame.
        {"a value in the frame the timer falls due comes after it",
         {{1, "a"}, {14, "b"}},
         {{14, "a"}, {28, "b"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Debounced d;
        d.run(c.emissions, 40);
        EXPECT_EQ(d.delivered, c.delivered);
        EXPECT_TRUE(d.loop.empty());
    }
}

TEST(Debounce, QueuesOneTakeUpAndOneTimerAtMost) {
    Debounced d;
    d.frames.begin_frame();
    for (int i = 0; i < 50; ++i) d.touches.get_subscriber().on_next('x');
    EXPECT_EQ(d.loop.size(), 1u);  // one take-up, whatever the number of values
    d.frames.end_frame();
    EXPECT_EQ(d.loop.size(), 1u);  // the take-up became the timer
    d.frames.begin_frame();
    for (int i = 0; i < 50; ++i) d.touches.get_subscriber().on_next('y');
    EXPECT_EQ(d.loop.size(), 2u);  // the timer and one take-up
    d.frames.end_frame();
    EXPECT_EQ(d.loop.size(), 1u);  // the timer was moved, not duplicated
    d.run({}, 30);
    EXPECT_EQ(d.delivered, (Timeline{{15, "y"}}));
}

TEST(Debounce, IndependentSubjectsDebounceIndependently) {
    run_loop loop;
    Frames frames(loop);
    rxcpp::subjects::subject<char> began, moved, released;
    std::map<char, std::vector<std::pair<int, char>>> got;  // per subject: (frame, value)
    std::vector<rxcpp::composite_subscription> lifetimes;
    for (auto* s : {&began, &moved, &released}) {
        char name = s == &began ? 'B' : s == &moved ? 'M' : 'R';
        lifetimes.push_back(s->get_observable()
                                .debounce(milliseconds(200))
                                .subscribe([&, name](char v) { got[name].emplace_back(frames.number(), v); },
                                           [](std::exception_ptr) {}));
    }
    // B: a at 1, b at 3; M: one value at 2; R: c at 1 and d at 10. Each other subject's values in between
    // must neither suppress nor delay a subject's own delivery beyond the one-item-per-dispatch sharing.
    const std::map<int, std::vector<std::pair<rxcpp::subjects::subject<char>*, char>>> script = {
        {1, {{&began, 'a'}, {&released, 'c'}}},
        {2, {{&moved, 'm'}}},
        {3, {{&began, 'b'}}},
        {10, {{&released, 'd'}}},
    };
    while (frames.number() < 40) {
        frames.begin_frame();
        auto at = script.find(frames.number());
        if (at != script.end())
            for (auto [subject, v] : at->second) subject->get_subscriber().on_next(v);
        frames.end_frame();
    }
    struct Expect {
        char name, value;
        int last_emission;
    };
    for (auto e : {Expect{'B', 'b', 3}, Expect{'M', 'm', 2}, Expect{'R', 'd', 10}}) {
        SCOPED_TRACE(std::string(1, e.name));
        ASSERT_EQ(got[e.name].size(), 1u);
        EXPECT_EQ(got[e.name][0].second, e.value);
        // 200 ms after the last emission, give or take the frames the take-ups wait for each other.
        EXPECT_GE(got[e.name][0].first, e.last_emission + 13);
        EXPECT_LE(got[e.name][0].first, e.last_emission + 15);
    }
    EXPECT_TRUE(loop.empty());
}

TEST(Debounce, EndedSubscriptionDeliversNothing) {
    Debounced d;
    d.run({{1, "a"}}, 5);
    d.lifetime.unsubscribe();
    d.run({{6, "b"}}, 30);
    EXPECT_TRUE(d.delivered.empty());
    EXPECT_TRUE(d.loop.empty());  // the cancelled timer left when it reached the head
}

// Without a run loop on the thread, each value runs a trampoline right away; its timer waits on the clock,
// which here advances a second per reading so that no real time passes.
TEST(Debounce, WithoutARunLoopTheTrampolineDeliversBeforeOnNextReturns) {
    std::chrono::steady_clock::time_point t{};
    rxcpp::clock_hook::set([&t] { return t += std::chrono::seconds(1); });
    rxcpp::subjects::subject<int> values;
    std::vector<int> got;
    auto lifetime = values.get_observable()
                        .debounce(milliseconds(200))
                        .subscribe(
                            [&](int v) {
                                got.push_back(v);
                                if (v == 1)
                                    values.get_subscriber().on_next(10);  // joins the running trampoline
                            },
                            [](std::exception_ptr) {});
    values.get_subscriber().on_next(1);
    EXPECT_EQ(got, (std::vector<int>{1, 10}));
    values.get_subscriber().on_next(2);
    EXPECT_EQ(got, (std::vector<int>{1, 10, 2}));
    rxcpp::clock_hook::set({});
}

}  // namespace
