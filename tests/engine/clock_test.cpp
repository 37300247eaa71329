// The engine's clock: virtual time moved by exact amounts, the steady mode, rejected amounts, the reactive
// layer's hook, and reads from another thread while the engine thread advances it.
#include "stage/clock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <rxcpp/clock_hook.hpp>
#include <thread>

#include "engine_fixture.h"

namespace stage {
namespace {

using std::chrono::nanoseconds;

TEST(Clock, VirtualTimeMovesOnlyWhenAdvancedAndDoesNotDrift) {
    Clock clock;
    EXPECT_EQ(clock.now(), Clock::time_point{});
    // One frame is 16,666,666.67 ns, so cutting each step to whole nanoseconds would lose two
    // thirds of a nanosecond 36,000 times, about 24 µs by the end. The exact comparison with 600 s
    // holds only if the fraction is carried over.
    for (int i = 0; i < 60 * 60 * 10; ++i) clock.advance(1.0 / 60.0);  // ten minutes of frames
    EXPECT_EQ(clock.now(), Clock::time_point(std::chrono::seconds(600)));
}

TEST(Clock, RejectsAmountsThatWouldBreakTimeWithALogLine) {
    testing::LogCapture logs;
    Clock clock;
    // A valid second goes in first, so a rejected amount that still moved or reset the time would
    // show up as something other than 1 s.
    clock.advance(1.0);
    clock.advance(-0.5);
    clock.advance(std::nan(""));
    clock.advance(INFINITY);
    EXPECT_EQ(clock.now(), Clock::time_point(std::chrono::seconds(1)));
    EXPECT_EQ(logs.count("Clock::advance: rejected -0.5 seconds"), 1u);
    EXPECT_EQ(logs.count("Clock::advance: rejected nan seconds"), 1u);
    EXPECT_EQ(logs.count("Clock::advance: rejected inf seconds"), 1u);
}

TEST(Clock, SteadyModeFollowsTheSteadyClock) {
    Clock clock(Clock::Mode::Steady);
    auto before = std::chrono::steady_clock::now();
    clock.advance(100.0);  // no effect
    auto now = clock.now();
    // The reading must lie between two direct readings of the steady clock, which also rules out
    // that the 100 s were added.
    EXPECT_GE(now, before);
    EXPECT_LE(now, std::chrono::steady_clock::now());
}

TEST(Clock, InstalledItIsTheReactiveLayersNowUntilUninstalled) {
    {
        Clock clock;
        clock.advance(42.0);
        clock.install();
        EXPECT_EQ(rxcpp::clock_hook::now(), Clock::time_point(std::chrono::seconds(42)));
        clock.uninstall();
        auto before = std::chrono::steady_clock::now();
        auto now = rxcpp::clock_hook::now();
        EXPECT_GE(now, before) << "back on the steady clock";
        EXPECT_LE(now, std::chrono::steady_clock::now());
        // Installed again so that the end of this block destroys a clock that is still installed.
        clock.install();
    }
    // Destroying an installed clock uninstalls it.
    EXPECT_NE(rxcpp::clock_hook::now(), Clock::time_point(std::chrono::seconds(42)));
}

TEST(Clock, AnotherThreadReadsMonotonicTimeWhileFramesRun) {
    testing::TestApplication app;
    Engine engine;
    // Asserted before the thread starts, because returning from the test with a joinable
    // std::thread would terminate the program.
    ASSERT_TRUE(engine.launch(app));
    std::atomic<bool> done{false};
    std::atomic<bool> backwards{false};
    std::thread reader([&] {
        Clock::time_point last = rxcpp::clock_hook::now();
        while (!done.load()) {
            Clock::time_point now = rxcpp::clock_hook::now();
            if (now < last)
                backwards = true;
            last = now;
        }
    });
    engine.step(600);
    // The reader loops until this is set, so it has to come before the join.
    done = true;
    reader.join();
    EXPECT_FALSE(backwards.load());
    // 600 frames of 1/60 s make 10 s.
    EXPECT_EQ(rxcpp::clock_hook::now(), Clock::time_point(std::chrono::seconds(10)));
}

}  // namespace
}  // namespace stage
