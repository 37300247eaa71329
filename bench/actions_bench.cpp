// Building and stepping the circles' idle action: a Repeat of a Sequence of 100 EaseInOut(MoveTo) steps.
// Allocations are counted by replacing the global operator new: per action object built, and per steady
// frame of the action manager (goal: none).
#include <benchmark/benchmark.h>

#include "alloc_counter.h"

#include <cstdlib>
#include <new>
#include <vector>

#include "stage/action_manager.h"
#include "stage/actions.h"
#include "stage/node.h"
#include "stage/ref.h"

using bench::allocations;

namespace {

using namespace stage;

constexpr int kIdleSteps = 100;
constexpr int kActionsPerIdle = 2 * kIdleSteps + 2;  // the moves, their eases, the sequence, the repeat

// The idle action as the circles build it: 100 eased moves to random points near the seat, 1 to 2 s each,
// repeated 4294967294 times. steps is scratch space reused between calls.
Action* buildIdle(const Vec2& seat, std::vector<FiniteTimeAction*>& steps) {
    steps.clear();
    for (int i = 0; i < kIdleSteps; ++i) {
        const int r1 = std::rand(), r2 = std::rand(), r3 = std::rand();
        const float duration = static_cast<float>((r1 % 60) / 60.0 + 1.0);
        const Vec2 target(seat.x + static_cast<float>(r2 % 15), seat.y + static_cast<float>(r3 % 15));
        steps.push_back(EaseInOut::create(MoveTo::create(duration, target), 2.f));
    }
    return Repeat::create(Sequence::create(steps), 4294967294u);
}

void BM_BuildIdleSequence(benchmark::State& state) {
    std::srand(1);
    std::vector<FiniteTimeAction*> steps;
    steps.reserve(kIdleSteps);
    size_t allocated = 0;
    for (auto _ : state) {
        const size_t before = allocations;
        benchmark::DoNotOptimize(buildIdle({100.f, 100.f}, steps));
        allocated += allocations - before;
        state.PauseTiming();
        AutoreleasePool::current().drain();
        state.ResumeTiming();
    }
    const double builds = static_cast<double>(state.iterations());
    state.counters["allocs_per_build"] = static_cast<double>(allocated) / builds;
    state.counters["allocs_per_action"] = static_cast<double>(allocated) / builds / kActionsPerIdle;
}
BENCHMARK(BM_BuildIdleSequence)->Unit(benchmark::kMicrosecond);

// The fly-in without its idle part, built from initializer lists: 12 action objects, 4 of them composites
// with a list of children each (16 allocations at most).
void BM_BuildFlyIn(benchmark::State& state) {
    size_t allocated = 0;
    for (auto _ : state) {
        const size_t before = allocations;
        auto* grow = Sequence::create({ScaleTo::create(0.f, 3.f), EaseInOut::create(ScaleTo::create(2.f, 1.f), 2.f)});
        auto* move = Sequence::create({Place::create({-1000.f, 500.f}), Show::create(),
                                       EaseInOut::create(JumpTo::create(2.f, {300.f, 400.f}, 100.f, 1), 2.f)});
        benchmark::DoNotOptimize(Sequence::create({DelayTime::create(0.5f), Spawn::create({grow, move})}));
        allocated += allocations - before;
        state.PauseTiming();
        AutoreleasePool::current().drain();
        state.ResumeTiming();
    }
    state.counters["allocs_per_action"] = static_cast<double>(allocated) / static_cast<double>(state.iterations()) / 12;
}
BENCHMARK(BM_BuildFlyIn)->Unit(benchmark::kMicrosecond);

// One frame of the action manager alone, with every node deep in its idle floating.
void BM_IdleStep(benchmark::State& state) {
    std::srand(1);
    const auto count = static_cast<size_t>(state.range(0));
    std::vector<RefPtr<Node>> nodes;
    std::vector<FiniteTimeAction*> steps;
    ActionManager manager;
    for (size_t i = 0; i < count; ++i) {
        nodes.emplace_back(Node::create());
        const Vec2 seat(static_cast<float>(i % 40) * 20.f, static_cast<float>(i / 40) * 20.f);
        nodes.back()->setPosition(seat);
        manager.addAction(buildIdle(seat, steps), nodes.back().get(), false);
    }
    AutoreleasePool::current().drain();
    for (int frame = 0; frame < 600; ++frame) manager.update(1.f / 60);  // ten seconds in: steady state

    size_t allocated = 0;
    for (auto _ : state) {
        const size_t before = allocations;
        manager.update(1.f / 60);
        allocated += allocations - before;
    }
    state.counters["allocs_per_frame"] = static_cast<double>(allocated) / static_cast<double>(state.iterations());
    state.counters["nodes"] = static_cast<double>(count);
}
BENCHMARK(BM_IdleStep)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
