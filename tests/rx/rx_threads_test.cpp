// Many threads at once: on_next from 8 threads into a subject or behavior loses nothing; observe_on carries
// values from 8 threads onto the dispatching thread, each producer's values in order; subscribers coming and
// going and the clock hook being replaced while values flow. Meant to run under the thread sanitizer too.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "virtual_frames.h"

namespace {

constexpr int kThreads = 8;
constexpr int kPerThread = 2000;

// Starts kThreads threads together, each running body(thread index), and joins them.
template <class Body>
void together(Body body) {
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            while (!go.load()) std::this_thread::yield();
            body(t);
        });
    go = true;
    for (auto& th : threads) th.join();
}

// A value encodes its producer and its rank among that producer's values.
int encode(int thread, int i) {
    return thread * kPerThread + i + 1;
}

template <class Subject>
void expect_nothing_lost(Subject& s, int replayed) {
    std::atomic<int> count_a{0}, count_b{0};
    std::atomic<std::int64_t> sum_a{0};
    auto a = s.get_observable().subscribe(
        [&](int v) {
            count_a.fetch_add(1);
            sum_a.fetch_add(v);
        },
        [](std::exception_ptr) {});
    auto b = s.get_observable().subscribe([&](int) { count_b.fetch_add(1); }, [](std::exception_ptr) {});
    together([&](int t) {
        for (int i = 0; i < kPerThread; ++i) s.get_subscriber().on_next(encode(t, i));
    });
    const std::int64_t n = kThreads * kPerThread;
    EXPECT_EQ(count_a.load(), n + replayed);
    EXPECT_EQ(count_b.load(), n + replayed);
    EXPECT_EQ(sum_a.load(), n * (n + 1) / 2);  // every value exactly once (the replayed initial value is 0)
}

TEST(Threads, OnNextFromEightThreadsLosesNothing) {
    {
        SCOPED_TRACE("subject");
        rxcpp::subjects::subject<int> s;
        expect_nothing_lost(s, 0);
    }
    {
        SCOPED_TRACE("behavior");
        rxcpp::subjects::behavior<int> s(0);
        expect_nothing_lost(s, 1);
    }
}

TEST(Threads, ObserveOnCarriesEveryValueInProducerOrderWhileDispatching) {
    rxcpp::schedulers::run_loop loop;
    rxcpp::subjects::behavior<int> texts(0);
    std::map<int, int> last_rank;  // producer -> rank of its last delivered value; dispatching thread only
    int delivered = 0;
    bool in_order = true, on_this_thread = true;
    const auto here = std::this_thread::get_id();
    auto lifetime = texts.get_observable()
                        .observe_on(rxcpp::observe_on_run_loop(loop))
                        .subscribe(
                            [&](int v) {
                                on_this_thread = on_this_thread && std::this_thread::get_id() == here;
                                ++delivered;
                                if (v == 0)
                                    return;
                                int producer = (v - 1) / kPerThread, rank = (v - 1) % kPerThread;
                                auto at = last_rank.find(producer);
                                if (at != last_rank.end() && at->second >= rank)
                                    in_order = false;
                                last_rank[producer] = rank;
                            },
                            [](std::exception_ptr) {});
    std::atomic<int> finished{0};
    std::thread producers([&] {
        together([&](int t) {
            for (int i = 0; i < kPerThread; ++i) texts.get_subscriber().on_next(encode(t, i));
        });
        finished = 1;
    });
    while (!finished.load()) loop.dispatch();  // dispatching while the values arrive
    producers.join();
    while (!loop.empty()) loop.dispatch();
    EXPECT_EQ(delivered, kThreads * kPerThread + 1);
    EXPECT_TRUE(in_order);
    EXPECT_TRUE(on_this_thread);
}

TEST(Threads, SubscribersComeAndGoWhileValuesFlow) {
    rxcpp::subjects::behavior<int> s(0);
    std::atomic<int> steady_count{0};
    auto steady =
        s.get_observable().subscribe([&](int) { steady_count.fetch_add(1); }, [](std::exception_ptr) {});
    together([&](int t) {
        for (int i = 0; i < kPerThread / 4; ++i) {
            if (t % 2 == 0) {
                s.get_subscriber().on_next(i);
            } else {
                auto passing = s.get_observable().subscribe([](int) {}, [](std::exception_ptr) {});
                passing.unsubscribe();
            }
        }
    });
    EXPECT_EQ(steady_count.load(), 1 + (kThreads / 2) * (kPerThread / 4));
}

TEST(Threads, ClockHookReplacedWhileRead) {
    std::atomic<bool> stop{false};
    std::thread reader([&] {
        while (!stop.load()) (void)rxcpp::clock_hook::now();
    });
    for (int i = 0; i < 2000; ++i) {
        rxtest::VirtualClock clock;  // installs, and uninstalls when it goes
        clock.advance(rxtest::kFrame);
        EXPECT_EQ(rxcpp::clock_hook::now(), clock.now());
    }
    stop = true;
    reader.join();
}

}  // namespace
