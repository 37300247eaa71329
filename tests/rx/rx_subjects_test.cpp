// Subjects and behaviors: replay at subscribe, delivery to the subscribers registered at that moment, the
// subject's lifetime, and errors pushed into a subject.
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include <rxcpp/rx.hpp>

namespace {

using Values = std::vector<std::string>;

struct ReplayCase {
    const char* name;
    Values before;  // pushed before the subscriber comes
    Values after;
    Values behavior_sees;
    Values subject_sees;
    std::string latest;  // the behavior's value afterwards
};

template <class Subject>
Values received(Subject& s, const ReplayCase& c) {
    for (const auto& v : c.before) s.get_subscriber().on_next(v);
    Values seen;
    auto lifetime = s.get_observable().subscribe([&](const std::string& v) { seen.push_back(v); },
                                                 [](std::exception_ptr) {});
    for (const auto& v : c.after) s.get_subscriber().on_next(v);
    return seen;
}

TEST(Subjects, BehaviorReplaysItsCurrentValueAtSubscribeSubjectDoesNot) {
    const ReplayCase cases[] = {
        {"nothing pushed: the initial value", {}, {}, {"init"}, {}, "init"},
        {"only the latest value is replayed", {"a", "b"}, {}, {"b"}, {}, "b"},
        {"the replay comes before later values", {"a"}, {"b", "c"}, {"a", "b", "c"}, {"b", "c"}, "c"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        rxcpp::subjects::behavior<std::string> behavior("init");
        rxcpp::subjects::subject<std::string> subject;
        EXPECT_EQ(received(behavior, c), c.behavior_sees);
        EXPECT_EQ(received(subject, c), c.subject_sees);
        EXPECT_EQ(behavior.get_value(), c.latest);
    }
}

TEST(Subjects, ValueGoesToTheSubscribersRegisteredWhenItWasPushed) {
    rxcpp::subjects::subject<int> s;
    std::vector<int> first, late;
    rxcpp::composite_subscription late_lifetime;
    auto lifetime = s.get_observable().subscribe(
        [&](int v) {
            first.push_back(v);
            if (v == 1)
                late_lifetime = s.get_observable().subscribe([&](int w) { late.push_back(w); },
                                                             [](std::exception_ptr) {});
        },
        [](std::exception_ptr) {});
    s.get_subscriber().on_next(1);
    s.get_subscriber().on_next(2);
    EXPECT_EQ(first, (std::vector<int>{1, 2}));
    EXPECT_EQ(late, (std::vector<int>{2}));
}

// Subscribers are kept in lists that share their storage as they grow; whatever the number and the comings
// and goings, each value reaches every subscriber registered when it was pushed, once, in the order they
// subscribed, and no other: also when subscribers come during a delivery, at every size the storage grows.
TEST(Subjects, ManySubscribersComeAndGoAndEachValueReachesExactlyThoseRegisteredAtItsPush) {
    rxcpp::subjects::subject<int> s;
    std::vector<std::pair<int, int>> seen;  // (subscriber, value)
    std::vector<rxcpp::composite_subscription> lifetimes;
    auto join = [&](int who) {
        lifetimes.push_back(s.get_observable().subscribe([&seen, who](int v) { seen.emplace_back(who, v); },
                                                         [](std::exception_ptr) {}));
    };
    for (int who = 0; who < 40; ++who) join(who);
    for (int who = 0; who < 40; who += 3) lifetimes[static_cast<size_t>(who)].unsubscribe();
    join(40);
    int next = 41;
    // During the delivery of 1, each subscriber brings a new one, which must wait for the next value.
    auto bringer = s.get_observable().subscribe(
        [&](int v) {
            if (v == 1)
                for (int k = 0; k < 9; ++k) join(next++);
        },
        [](std::exception_ptr) {});
    s.get_subscriber().on_next(1);
    s.get_subscriber().on_next(2);

    std::vector<std::pair<int, int>> expected;
    for (int value : {1, 2}) {
        for (int who = 0; who <= 40; ++who)
            if (who % 3 != 0 || who == 40)
                expected.emplace_back(who, value);
        if (value == 2)
            for (int who = 41; who < 50; ++who) expected.emplace_back(who, value);
    }
    EXPECT_EQ(seen, expected);
}

TEST(Subjects, SubscriberEndedDuringADeliveryGetsNoMoreOfIt) {
    rxcpp::subjects::behavior<int> s(0);
    std::vector<int> second;
    rxcpp::composite_subscription second_lifetime;
    auto first = s.get_observable().subscribe(
        [&](int v) {
            if (v == 1)
                second_lifetime.unsubscribe();
        },
        [](std::exception_ptr) {});
    second_lifetime =
        s.get_observable().subscribe([&](int v) { second.push_back(v); }, [](std::exception_ptr) {});
    s.get_subscriber().on_next(1);
    s.get_subscriber().on_next(2);
    EXPECT_EQ(second, std::vector<int>{0});
}

// Another thread pushes while the replay is being delivered (here: from inside it). The newer value must
// come after the replay, or the subscriber would end up holding the older one.
TEST(Subjects, ValuePushedDuringTheReplayComesAfterIt) {
    rxcpp::subjects::behavior<std::string> texts("old");
    std::vector<std::string> seen;
    bool pushed = false;
    auto lifetime = texts.get_observable().subscribe(
        [&](const std::string& v) {
            if (!std::exchange(pushed, true))
                std::thread([&] { texts.get_subscriber().on_next("new"); }).join();
            seen.push_back(v);
        },
        [](std::exception_ptr) {});
    EXPECT_EQ(seen, (std::vector<std::string>{"old", "new"}));
    texts.get_subscriber().on_next("newer");  // afterwards values pass straight on
    EXPECT_EQ(seen.back(), "newer");
}

TEST(Subjects, EndedLifetimeDropsValues) {
    rxcpp::composite_subscription lifetime;
    rxcpp::subjects::behavior<int> s(5, lifetime);
    std::vector<int> seen;
    auto sub = s.get_observable().subscribe([&](int v) { seen.push_back(v); }, [](std::exception_ptr) {});
    lifetime.unsubscribe();
    s.get_subscriber().on_next(6);
    EXPECT_EQ(seen, std::vector<int>{5});
    EXPECT_EQ(s.get_value(), 5);
    EXPECT_FALSE(s.get_subscriber().is_subscribed());
}

TEST(Subjects, ErrorEndsTheSubjectForCurrentAndLaterSubscribers) {
    rxcpp::subjects::subject<int> s;
    std::vector<std::string> errors;
    auto on_error = [&](std::exception_ptr e) {
        try {
            std::rethrow_exception(e);
        } catch (const std::exception& x) {
            errors.push_back(x.what());
        }
    };
    int values = 0;
    auto early = s.get_observable().subscribe([&](int) { ++values; }, on_error);
    s.get_subscriber().on_error(std::make_exception_ptr(std::runtime_error("source failed")));
    s.get_subscriber().on_next(1);
    auto late = s.get_observable().subscribe([&](int) { ++values; }, on_error);
    EXPECT_EQ(values, 0);
    EXPECT_EQ(errors, (std::vector<std::string>{"source failed", "source failed"}));
    EXPECT_FALSE(early.is_subscribed());
    EXPECT_FALSE(late.is_subscribed());
}

}  // namespace
