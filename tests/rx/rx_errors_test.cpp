// An exception thrown by an observer's on_next (or by a filter predicate) is handed to the subscriber's
// on_error, after which that subscription ends, whatever operators stand in between.
#include <chrono>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "virtual_frames.h"

namespace {

using rxcpp::observable;
using rxcpp::schedulers::run_loop;
using Chain = std::function<observable<int>(observable<int>, const run_loop&)>;

// An exception_ptr gives no access to its exception except by throwing it again, hence the
// rethrow. The pointer must not be null, and an exception not derived from std::exception passes
// out of here uncaught.
std::string message_of(std::exception_ptr e) {
    try {
        std::rethrow_exception(e);
    } catch (const std::exception& x) {
        return x.what();
    }
}

struct ChainCase {
    const char* name;
    Chain chain;
};

// The first two chains deliver inside on_next itself; the last two deliver only when a frame
// dispatches the run loop, so the error there is raised far from the push.
const ChainCase kChains[] = {
    {"subscribed directly", [](observable<int> o, const run_loop&) { return o; }},
    {"through filter", [](observable<int> o, const run_loop&) { return o.filter([](int) { return true; }); }},
    {"through observe_on",
     [](observable<int> o, const run_loop& loop) { return o.observe_on(rxcpp::observe_on_run_loop(loop)); }},
    {"through debounce",
     [](observable<int> o, const run_loop&) { return o.debounce(std::chrono::milliseconds(200)); }},
};

// Pushes 1, 2, 3 with 20 frames after each (enough for a debounce to deliver).
void feed(rxcpp::subjects::subject<int>& s, rxtest::Frames& frames) {
    for (int v : {1, 2, 3}) {
        s.get_subscriber().on_next(v);
        // A debounced value is taken up in the first of these frames and delivered 13 frames
        // later, in the 14th, so each value settles before the next one could replace it.
        for (int i = 0; i < 20; ++i) frames.frame();
    }
}

TEST(Errors, ThrowingOnNextGoesToOnErrorAndEndsTheSubscription) {
    for (const auto& c : kChains) {
        SCOPED_TRACE(c.name);
        // Made anew for each case and gone at the end of it, since a thread can have only one run
        // loop at a time. It must exist before the chain is built: debounce is given no loop and
        // uses the thread's own.
        run_loop loop;
        rxtest::Frames frames(loop);
        rxcpp::subjects::subject<int> s;
        std::vector<int> seen;
        std::vector<std::string> errors;
        auto lifetime = c.chain(s.get_observable(), loop)
                            .subscribe(
                                [&](int v) {
                                    // Throws before the push_back, so 2 is never recorded. 3 is
                                    // still fed afterwards and would show up in seen if the
                                    // subscription had survived.
                                    if (v == 2)
                                        throw std::runtime_error("bad value 2");
                                    seen.push_back(v);
                                },
                                [&](std::exception_ptr e) { errors.push_back(message_of(e)); });
        feed(s, frames);
        EXPECT_EQ(seen, std::vector<int>{1});
        EXPECT_EQ(errors, std::vector<std::string>{"bad value 2"});
        EXPECT_FALSE(lifetime.is_subscribed());
        // The 3 pushed after the end must not leave an item or a debounce timer queued.
        EXPECT_TRUE(loop.empty());
    }
}

TEST(Errors, ThrowingPredicateGoesToOnError) {
    for (const auto& c : kChains) {
        SCOPED_TRACE(c.name);
        run_loop loop;
        rxtest::Frames frames(loop);
        rxcpp::subjects::subject<int> s;
        std::vector<int> seen;
        std::vector<std::string> errors;
        // This filter sits upstream of the chain, so the error has to travel through each operator
        // to reach on_error.
        auto filtered = s.get_observable().filter([](int v) {
            if (v == 2)
                throw std::invalid_argument("cannot judge 2");
            return true;
        });
        auto lifetime = c.chain(filtered, loop)
                            .subscribe([&](int v) { seen.push_back(v); },
                                       [&](std::exception_ptr e) { errors.push_back(message_of(e)); });
        feed(s, frames);
        EXPECT_EQ(seen, std::vector<int>{1});
        EXPECT_EQ(errors, std::vector<std::string>{"cannot judge 2"});
        EXPECT_FALSE(lifetime.is_subscribed());
    }
}

// Without an error handler the exception goes on to whoever pushed the value, after every other subscriber
// has had the value.
TEST(Errors, WithoutOnErrorTheEmitterGetsTheException) {
    rxcpp::subjects::subject<int> s;
    std::vector<int> other;
    auto failing = s.get_observable().subscribe([](int v) {
        if (v == 2)
            throw std::runtime_error("bad value 2");
    });
    // Subscribed after the failing one and so served after it: it gets 2 only if the throw does
    // not cut the delivery short.
    auto fine = s.get_observable().subscribe([&](int v) { other.push_back(v); }, [](std::exception_ptr) {});
    s.get_subscriber().on_next(1);
    EXPECT_THROW(s.get_subscriber().on_next(2), std::runtime_error);
    // The exception belongs to the push of 2 alone and must not come up again on a later one.
    EXPECT_NO_THROW(s.get_subscriber().on_next(3));
    EXPECT_FALSE(failing.is_subscribed());
    EXPECT_EQ(other, (std::vector<int>{1, 2, 3}));
}

}  // namespace
