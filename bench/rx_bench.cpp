// The reactive layer's hot paths: a behavior's on_next to N subscribers, an observe_on delivery through the
// run loop, and a debounced value with the dispatch that takes it up.
#include <chrono>
#include <vector>

#include <benchmark/benchmark.h>

#include <rxcpp/rx.hpp>

namespace {

void BM_BehaviorOnNext(benchmark::State& state) {
    rxcpp::subjects::behavior<int> subject(0);
    int sink = 0;
    std::vector<rxcpp::composite_subscription> lifetimes;
    for (int i = 0; i < state.range(0); ++i)
        lifetimes.push_back(
            subject.get_observable().subscribe([&sink](int v) { sink += v; }, [](std::exception_ptr) {}));
    auto subscriber = subject.get_subscriber();
    int v = 0;
    for (auto _ : state) subscriber.on_next(++v);
    benchmark::DoNotOptimize(sink);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BehaviorOnNext)->Arg(1)->Arg(10)->Arg(100);

// One value pushed into an observe_on'd behavior, then the dispatch that delivers it.
void BM_ObserveOnDispatchPerValue(benchmark::State& state) {
    rxcpp::schedulers::run_loop loop;
    rxcpp::subjects::behavior<int> subject(0);
    int sink = 0;
    auto lifetime = subject.get_observable()
                        .observe_on(rxcpp::observe_on_run_loop(loop))
                        .subscribe([&sink](int v) { sink += v; }, [](std::exception_ptr) {});
    loop.dispatch();
    auto subscriber = subject.get_subscriber();
    int v = 0;
    for (auto _ : state) {
        subscriber.on_next(++v);
        loop.dispatch();
    }
    benchmark::DoNotOptimize(sink);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ObserveOnDispatchPerValue);

// One value into a debounced subject, then the dispatch that takes it up (moving the live timer).
void BM_DebounceTakeUp(benchmark::State& state) {
    rxcpp::schedulers::run_loop loop;
    rxcpp::subjects::subject<int> subject;
    int sink = 0;
    auto lifetime = subject.get_observable()
                        .debounce(std::chrono::milliseconds(200))
                        .subscribe([&sink](int v) { sink += v; }, [](std::exception_ptr) {});
    auto subscriber = subject.get_subscriber();
    int v = 0;
    for (auto _ : state) {
        subscriber.on_next(++v);
        loop.dispatch();
    }
    benchmark::DoNotOptimize(sink);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DebounceTakeUp);

}  // namespace

BENCHMARK_MAIN();
