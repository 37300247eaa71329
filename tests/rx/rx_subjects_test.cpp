// Subjects and behaviors: replay at subscribe, delivery to the subscribers registered at that moment, the
// subject's lifetime, and errors pushed into a subject.
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <set>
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

// Subscribers come and go between values (one at a time and many in a row) and during a delivery (a
// subscriber that is reached ends another one, itself, or brings a new one), checked against a model of the
// rule: a value reaches, in the order they subscribed, the subscribers registered at its push that have not
// ended before their turn; one that comes meanwhile gets a behavior's replay at once and waits for the next
// value. The subscribers of one moment are a snapshot that values share until the next change, so each mix
// of changes and values must drop or extend it at the right time.
template <class Subject>
void follows_the_model(Subject& s, bool replays) {
    // What a subscriber does when a value reaches it: ends subscriber `whom`, or brings a new one.
    struct Action {
        bool ends;
        int whom;
    };
    std::map<std::pair<int, int>, Action> plan;  // by (subscriber, value)

    // The real side: subscribers numbered in the order they come.
    std::vector<std::pair<int, int>> seen;  // (subscriber, value), replays included
    std::map<int, rxcpp::composite_subscription> lifetimes;
    std::function<void()> real_join = [&] {
        const int who = static_cast<int>(lifetimes.size());
        lifetimes[who] = s.get_observable().subscribe(
            [&, who](int v) {
                seen.emplace_back(who, v);
                auto planned = plan.find({who, v});
                if (planned == plan.end())
                    return;
                if (planned->second.ends)
                    lifetimes[planned->second.whom].unsubscribe();
                else
                    real_join();
            },
            [](std::exception_ptr) {});
    };

    // The model.
    std::vector<int> registered;  // in the order they came, ended ones included
    std::set<int> live;
    int current = 0;
    std::vector<std::pair<int, int>> expected;
    auto model_join = [&] {
        const int who = static_cast<int>(registered.size());
        registered.push_back(who);
        live.insert(who);
        if (replays)
            expected.emplace_back(who, current);
    };

    unsigned random = 12345;
    auto pick = [&random](size_t n) {
        random = random * 1103515245u + 12345u;
        return static_cast<size_t>((random >> 8) % n);
    };
    auto any_live = [&] {
        auto it = live.begin();
        std::advance(it, static_cast<long>(pick(live.size())));
        return *it;
    };

    for (int step = 0; step < 600; ++step) {
        const size_t what = live.empty() ? 0 : pick(8);
        if (what < 3) {  // one comes
            model_join();
            real_join();
        } else if (what < 5) {  // one ends, or several in a row
            for (size_t n = what == 3 ? 1 : 1 + pick(6); n > 0 && !live.empty(); --n) {
                const int whom = any_live();
                live.erase(whom);
                lifetimes[whom].unsubscribe();
            }
        } else {  // a value, during whose delivery up to three subscribers change the subscribers
            const int v = ++current;
            for (int k = 0; k < 3; ++k) plan[{any_live(), v}] = Action{pick(2) == 0, any_live()};
            const std::vector<int> order = registered;
            for (int who : order) {
                if (!live.count(who))
                    continue;
                expected.emplace_back(who, v);
                auto planned = plan.find({who, v});
                if (planned == plan.end())
                    continue;
                if (planned->second.ends)
                    live.erase(planned->second.whom);
                else
                    model_join();
            }
            s.get_subscriber().on_next(v);
        }
        ASSERT_EQ(seen, expected) << "after step " << step;
    }
}

TEST(Subjects, ComingsAndGoingsBetweenAndDuringValuesFollowTheRule) {
    rxcpp::subjects::subject<int> subject;
    follows_the_model(subject, false);
    rxcpp::subjects::behavior<int> behavior(0);
    follows_the_model(behavior, true);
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
