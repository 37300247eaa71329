// The clock hook: steady clock by default, replaced by an installed source, restored by an empty one;
// run-loop due times follow it.
#include <chrono>
#include <vector>

#include <gtest/gtest.h>

#include <rxcpp/clock_hook.hpp>
#include <rxcpp/rx.hpp>

namespace {

using std::chrono::steady_clock;

TEST(ClockHook, InstalledSourceServesNowUntilReplacedByAnEmptyOne) {
    auto before = steady_clock::now();
    auto by_default = rxcpp::clock_hook::now();
    // The default reading must fall between two direct readings of the steady clock, which never
    // runs backwards.
    EXPECT_GE(by_default, before);
    EXPECT_LE(by_default, steady_clock::now());

    const steady_clock::time_point fixed(std::chrono::hours(1000));
    rxcpp::clock_hook::set([&] { return fixed; });
    EXPECT_EQ(rxcpp::clock_hook::now(), fixed);

    // The hook outlasts the test, and the installed source refers to a local, so it has to be
    // removed before returning.
    rxcpp::clock_hook::set({});
    before = steady_clock::now();
    EXPECT_GE(rxcpp::clock_hook::now(), before);
}

TEST(ClockHook, DebounceTimersFollowTheHook) {
    steady_clock::time_point t{};
    // Captured by reference: adding to t moves the loop's time without any sleeping.
    rxcpp::clock_hook::set([&] { return t; });
    rxcpp::schedulers::run_loop loop;
    rxcpp::subjects::subject<int> s;
    std::vector<int> seen;
    auto lifetime = s.get_observable()
                        .debounce(std::chrono::milliseconds(200))
                        .subscribe([&](int v) { seen.push_back(v); }, [](std::exception_ptr) {});
    s.get_subscriber().on_next(1);
    loop.dispatch();  // take-up at t = 0
    // The 200 ms count from the take-up, not from on_next. At 199 ms nothing may arrive; one more
    // makes exactly 200, which already counts as due.
    t += std::chrono::milliseconds(199);
    loop.dispatch();
    EXPECT_TRUE(seen.empty());
    t += std::chrono::milliseconds(1);
    loop.dispatch();
    EXPECT_EQ(seen, std::vector<int>{1});
    rxcpp::clock_hook::set({});
}

}  // namespace
