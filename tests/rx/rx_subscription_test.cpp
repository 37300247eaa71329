// composite_subscription: actions and inner subscriptions end with it, once; and ending a subscription lets
// go of its observer everywhere (subjects, observe_on, debounce), so subscribers that come and go leave
// nothing behind.
#include <chrono>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "virtual_frames.h"

namespace {

TEST(CompositeSubscription, EndsItsActionsAndInnerSubscriptionsOnce) {
    rxcpp::composite_subscription outer;
    rxcpp::composite_subscription inner;
    auto copy = outer;
    int runs = 0;
    outer.add([&] { ++runs; });
    outer.add(inner);
    outer.add(outer);  // ending itself is meaningless and ignored
    EXPECT_TRUE(copy.is_subscribed());
    inner.unsubscribe();  // an inner one ends alone
    EXPECT_TRUE(outer.is_subscribed());

    rxcpp::composite_subscription later;
    outer.add(later);
    copy.unsubscribe();  // copies share one state
    outer.unsubscribe();
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(outer.is_subscribed());
    EXPECT_FALSE(later.is_subscribed());

    outer.add([&] { ++runs; });  // added after the end: runs at once
    EXPECT_EQ(runs, 2);
}

TEST(CompositeSubscription, EveryActionRunsWhenOneThrows) {
    rxcpp::composite_subscription lifetime;
    std::vector<int> ran;
    lifetime.add([&] { ran.push_back(1); });
    lifetime.add([&] {
        ran.push_back(2);
        throw std::runtime_error("cleanup failed");
    });
    lifetime.add([&] { ran.push_back(3); });
    EXPECT_THROW(lifetime.unsubscribe(), std::runtime_error);
    EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));
    EXPECT_FALSE(lifetime.is_subscribed());
}

TEST(CompositeSubscription, GivenLifetimeEndsTheChain) {
    rxcpp::schedulers::run_loop loop;
    rxtest::Frames frames(loop);
    rxcpp::subjects::behavior<int> s(0);
    rxcpp::composite_subscription lifetime;
    std::vector<int> seen;
    auto returned = s.get_observable()
                        .observe_on(rxcpp::observe_on_run_loop(loop))
                        .subscribe(
                            lifetime, [&](int v) { seen.push_back(v); }, [](std::exception_ptr) {});
    frames.frame();
    s.get_subscriber().on_next(1);
    returned.unsubscribe();  // the handle subscribe returns is the lifetime given
    EXPECT_FALSE(lifetime.is_subscribed());
    s.get_subscriber().on_next(2);
    frames.frame();
    frames.frame();
    EXPECT_EQ(seen, std::vector<int>{0});
}

// The observer holds the only other reference to a token; once the subscription has ended and its pending
// items have left the run loop, nothing may keep it.
TEST(CompositeSubscription, EndedSubscriptionLetsGoOfItsObserver) {
    using rxcpp::observable;
    using rxcpp::schedulers::run_loop;
    struct Case {
        const char* name;
        std::function<observable<int>(observable<int>, const run_loop&)> chain;
    };
    const Case cases[] = {
        {"subject", [](observable<int> o, const run_loop&) { return o; }},
        {"filter", [](observable<int> o, const run_loop&) { return o.filter([](int) { return true; }); }},
        {"observe_on",
         [](observable<int> o, const run_loop& l) { return o.observe_on(rxcpp::observe_on_run_loop(l)); }},
        {"debounce",
         [](observable<int> o, const run_loop&) { return o.debounce(std::chrono::milliseconds(200)); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        run_loop loop;
        rxtest::Frames frames(loop);
        rxcpp::subjects::subject<int> s;
        auto token = std::make_shared<int>(0);
        std::weak_ptr<int> watch = token;
        auto lifetime =
            c.chain(s.get_observable(), loop)
                .subscribe([token = std::move(token)](int v) { *token = v; }, [](std::exception_ptr) {});
        s.get_subscriber().on_next(1);  // leaves an item on the run loop where there is one
        lifetime.unsubscribe();
        frames.frame();  // the cancelled item leaves
        frames.frame();
        EXPECT_TRUE(watch.expired());
        EXPECT_TRUE(loop.empty());
    }
}

}  // namespace
