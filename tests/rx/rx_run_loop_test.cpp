// The run loop's dispatch rules (one independent item per dispatch, bursts in one dispatch, cancelled and
// not-yet-due heads), its ownership of the thread's current-thread queue, and what its destruction leaves.
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "virtual_frames.h"

namespace {

using rxcpp::schedulers::run_loop;
using rxtest::Frames;
using ::testing::HasSubstr;

// Three observe_on'd subjects A, B, C on one run loop; each delivery is logged as "A1" and so on, per frame.
// A plain struct rather than a gtest fixture: a run loop's destructor may throw, which a class with a
// virtual noexcept destructor cannot hold as a member.
struct ObservedStreams {
    ObservedStreams() {
        for (char name : {'A', 'B', 'C'}) {
            streams.emplace_back();
            lifetimes.push_back(streams.back()
                                    .get_observable()
                                    .observe_on(rxcpp::observe_on_run_loop(loop))
                                    .subscribe([this, name](const std::string& v) { log += name + v + " "; },
                                               [](std::exception_ptr) {}));
        }
    }

    void push(char stream, const std::string& value) {
        streams[static_cast<std::size_t>(stream - 'A')].get_subscriber().on_next(value);
    }
    // Runs one frame and returns what it delivered.
    std::string frame() {
        log.clear();
        frames.frame();
        if (!log.empty())
            log.pop_back();
        return log;
    }

    run_loop loop;
    Frames frames{loop};
    std::vector<rxcpp::subjects::subject<std::string>> streams;
    std::vector<rxcpp::composite_subscription> lifetimes;
    std::string log;
};

struct DispatchCase {
    const char* name;
    std::vector<std::pair<char, std::string>> pushes;  // all before the first frame
    std::vector<std::string> frames;                   // what each frame delivers
};

TEST(RunLoopDispatch, DeliversOneIndependentItemPerDispatch) {
    const DispatchCase cases[] = {
        {"two due items run on two frames", {{'A', "1"}, {'B', "1"}}, {"A1", "B1", ""}},
        {"three due items run in scheduling order",
         {{'C', "1"}, {'A', "1"}, {'B', "1"}},
         {"C1", "A1", "B1", ""}},
        {"a burst into one observe_on is delivered in one dispatch",
         {{'A', "1"}, {'A', "2"}, {'A', "3"}},
         {"A1 A2 A3", ""}},
        {"a burst with another item waiting is queued again behind it",
         {{'A', "1"}, {'A', "2"}, {'A', "3"}, {'B', "1"}},
         {"A1", "B1", "A2 A3", ""}},
        {"interleaved bursts alternate",
         {{'A', "1"}, {'B', "1"}, {'A', "2"}, {'B', "2"}},
         {"A1", "B1", "A2", "B2", ""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ObservedStreams s;
        for (const auto& [stream, value] : c.pushes) s.push(stream, value);
        for (std::size_t i = 0; i < c.frames.size(); ++i)
            EXPECT_EQ(s.frame(), c.frames[i]) << "frame " << i + 1;
        EXPECT_TRUE(s.loop.empty());
    }
}

TEST(RunLoopDispatch, CancelledHeadIsRemovedAndUsesUpTheDispatch) {
    ObservedStreams s;
    s.push('A', "1");
    s.push('B', "1");
    s.lifetimes[0].unsubscribe();
    ASSERT_EQ(s.loop.size(), 2u);  // a cancelled item stays until it reaches the head
    EXPECT_EQ(s.frame(), "");
    EXPECT_EQ(s.loop.size(), 1u);
    EXPECT_EQ(s.frame(), "B1");
    s.push('A', "2");  // the ended subscription no longer queues anything
    EXPECT_TRUE(s.loop.empty());
}

TEST(RunLoopDispatch, ValuesPushedDuringADeliveryWaitForTheNextDispatch) {
    ObservedStreams s;
    rxcpp::subjects::subject<std::string> inner;
    auto chained =
        inner.get_observable()
            .observe_on(rxcpp::observe_on_run_loop(s.loop))
            .subscribe([&](const std::string& v) { s.log += "I" + v + " "; }, [](std::exception_ptr) {});
    // C's delivery pushes into `inner`, which queues behind B even though C ran alone.
    auto feeder = s.streams[2].get_observable().subscribe(
        [&](const std::string& v) { inner.get_subscriber().on_next(v); }, [](std::exception_ptr) {});
    s.push('A', "1");
    s.push('C', "x");
    EXPECT_EQ(s.frame(), "A1");
    EXPECT_EQ(s.frame(), "Cx");
    EXPECT_EQ(s.frame(), "Ix");
    EXPECT_EQ(s.frame(), "");
}

// A debounced subject whose timer sits alone at the head of the queue until it falls due.
TEST(RunLoop, HeadNotYetDueStopsTheDispatch) {
    run_loop loop;
    Frames frames(loop);
    rxcpp::subjects::subject<int> touches;
    std::vector<int> got;
    auto lifetime = touches.get_observable()
                        .debounce(std::chrono::milliseconds(200))
                        .subscribe([&](int v) { got.push_back(v); }, [](std::exception_ptr) {});
    touches.get_subscriber().on_next(7);
    frames.frame();  // takes the value up, starting the timer
    ASSERT_EQ(loop.size(), 1u);
    for (int i = 0; i < 12; ++i) {
        frames.frame();
        EXPECT_EQ(loop.size(), 1u) << "frame " << frames.number();
        EXPECT_TRUE(got.empty()) << "frame " << frames.number();
    }
    frames.frame();  // 13 frames after the take-up: 200 ms have passed
    EXPECT_EQ(got, std::vector<int>{7});
    EXPECT_TRUE(loop.empty());
}

TEST(RunLoop, OnePerThread) {
    auto second_loop_message = [] {
        try {
            run_loop second;
        } catch (const std::logic_error& e) {
            return std::string(e.what());
        }
        return std::string("no error");
    };
    {
        run_loop first;
        EXPECT_THAT(second_loop_message(), HasSubstr("only one run loop may exist per thread"));
        // Another thread has a queue of its own.
        std::string elsewhere;
        std::thread([&] { elsewhere = second_loop_message(); }).join();
        EXPECT_EQ(elsewhere, "no error");
    }
    // Once the first is gone the thread can have another.
    EXPECT_EQ(second_loop_message(), "no error");
}

TEST(RunLoop, DestroyedOnAnotherThreadThrowsAndDropsItsItems) {
    run_loop* loop = nullptr;
    rxcpp::subjects::subject<int> values;
    std::optional<rxcpp::observe_on_one_worker> coordination;
    std::thread([&] {
        loop = new run_loop();
        coordination = rxcpp::observe_on_run_loop(*loop);
    }).join();
    int delivered = 0;
    auto lifetime = values.get_observable()
                        .observe_on(*coordination)
                        .subscribe([&](int) { ++delivered; }, [](std::exception_ptr) {});
    values.get_subscriber().on_next(1);
    ASSERT_EQ(loop->size(), 1u);
    try {
        delete loop;  // a plain delete: the destructor is allowed to throw
        ADD_FAILURE() << "no error";
    } catch (const std::logic_error& e) {
        EXPECT_THAT(e.what(), HasSubstr("destroyed on another thread"));
    }
    values.get_subscriber().on_next(2);  // no run loop to carry it: dropped
    EXPECT_EQ(delivered, 0);
    // This thread never had a run loop; it can have one now.
    EXPECT_NO_THROW(run_loop here);
}

TEST(RunLoop, DestructionDropsPendingValuesAndLaterValuesAreDroppedAtOnce) {
    rxcpp::subjects::subject<std::shared_ptr<int>> texts;  // a behavior would keep the latest value itself
    rxcpp::subjects::subject<std::shared_ptr<int>> touches;
    std::vector<int> got;
    std::weak_ptr<int> queued, debounced, late;  // values alive only while something holds them
    rxcpp::composite_subscription texts_lifetime, touches_lifetime;
    {
        run_loop loop;
        Frames frames(loop);
        texts_lifetime = texts.get_observable()
                             .observe_on(rxcpp::observe_on_run_loop(loop))
                             .subscribe([&](const std::shared_ptr<int>& v) { got.push_back(v ? *v : 0); },
                                        [](std::exception_ptr) {});
        touches_lifetime = touches.get_observable()
                               .debounce(std::chrono::milliseconds(200))
                               .subscribe([&](const std::shared_ptr<int>& v) { got.push_back(*v); },
                                          [](std::exception_ptr) {});
        texts.get_subscriber().on_next(nullptr);
        frames.frame();
        auto one = std::make_shared<int>(1);
        auto two = std::make_shared<int>(2);
        queued = one;
        debounced = two;
        texts.get_subscriber().on_next(one);
        touches.get_subscriber().on_next(two);
        EXPECT_EQ(loop.size(), 2u);
    }
    // The values that waited on the run loop are let go with it, not kept for a delivery that cannot come.
    EXPECT_TRUE(queued.expired());
    EXPECT_TRUE(debounced.expired());
    {
        auto three = std::make_shared<int>(3);
        late = three;
        texts.get_subscriber().on_next(three);
    }
    EXPECT_TRUE(late.expired());
    EXPECT_EQ(got, std::vector<int>{0});
    EXPECT_TRUE(texts_lifetime.is_subscribed());
}

// The owner of the run loop lets it go from inside a delivery (as a scene torn down by its own reaction
// would): the rest of the burst is not delivered, and nothing touches the destroyed run loop.
TEST(RunLoop, DestroyedDuringADispatchEndsTheBurst) {
    auto loop = std::make_unique<run_loop>();
    rxcpp::subjects::subject<int> values;
    std::vector<int> got;
    auto lifetime = values.get_observable()
                        .observe_on(rxcpp::observe_on_run_loop(*loop))
                        .subscribe(
                            [&](int v) {
                                got.push_back(v);
                                loop.reset();
                            },
                            [](std::exception_ptr) {});
    for (int v : {1, 2, 3}) values.get_subscriber().on_next(v);
    loop->dispatch();
    EXPECT_EQ(loop, nullptr);
    values.get_subscriber().on_next(4);
    EXPECT_EQ(got, std::vector<int>{1});
}

}  // namespace
