// Frame stepping of the engine on the null view and the virtual clock: an empty frame, the scheduler update
// of 1,000 idle-floating nodes, and a whole frame (update and drawing) of 1,000 idle draw nodes. Allocations
// per frame are counted by replacing the global operator new (goal: none in a steady frame).
#include <benchmark/benchmark.h>

#include "alloc_counter.h"

#include <cstdlib>
#include <new>
#include <vector>

#include "stage/actions.h"
#include "stage/application.h"
#include "stage/director.h"
#include "stage/draw_node.h"
#include "stage/engine.h"
#include "stage/scene.h"

using bench::allocations;

namespace {

using namespace stage;

class BenchApp : public Application {
  public:
    bool applicationDidFinishLaunching() override {
        Director* director = Director::getInstance();
        director->getOpenGLView()->setDesignResolutionSize(750.f, 1334.f, ResolutionPolicy::NoBorder);
        director->runWithScene(Scene::create());
        return true;
    }
};

// The circles' idle float: a long Repeat of a Sequence of 100 eased moves around a seat.
Action* idleAction(Vec2 seat) {
    std::vector<FiniteTimeAction*> moves;
    moves.reserve(100);
    for (int i = 0; i < 100; ++i) {
        Vec2 target(seat.x + static_cast<float>((i * 7) % 11) - 5.f,
                    seat.y + static_cast<float>((i * 5) % 9) - 4.f);
        moves.push_back(
            EaseInOut::create(MoveTo::create(1.f + static_cast<float>(i % 3) * 0.5f, target), 2.f));
    }
    return Repeat::create(Sequence::create(moves), 1000000u);
}

// An engine running one scene with `count` idle nodes (draw nodes with a disc when `drawn`), warmed up.
struct IdleScene {
    IdleScene(int count, bool drawn) {
        engine.launch(app);
        engine.step(1);
        Scene* scene = Director::getInstance()->getRunningScene();
        for (int i = 0; i < count; ++i) {
            Vec2 seat(static_cast<float>(i % 30) * 25.f, static_cast<float>(i / 30) * 40.f);
            Node* node = Node::create();
            if (drawn) {
                DrawNode* disc = DrawNode::create();
                disc->drawSolidCircle({0.f, 0.f}, 10.f, 0.f, 18, 1.f, 1.f, Color4F(0.2f, 0.4f, 0.8f, 1.f));
                node = disc;
            }
            node->setPosition(seat);
            scene->addChild(node);
            node->runAction(idleAction(seat));
        }
        engine.step(3);  // first steps, pool drained, buffers grown
    }

    BenchApp app;
    Engine engine;
};

void reportAllocations(benchmark::State& state, size_t before) {
    state.counters["allocs_per_frame"] =
        benchmark::Counter(static_cast<double>(allocations - before), benchmark::Counter::kAvgIterations);
}

void BM_SteadyFrameEmpty(benchmark::State& state) {
    IdleScene scene(0, false);
    Director* director = Director::getInstance();
    size_t before = allocations;
    for (auto _ : state) director->mainLoop();
    reportAllocations(state, before);
}
BENCHMARK(BM_SteadyFrameEmpty);

// One frame's scheduler update (the action manager steps every idle action).
void BM_IdleStep(benchmark::State& state) {
    IdleScene scene(static_cast<int>(state.range(0)), false);
    Scheduler* scheduler = Director::getInstance()->getScheduler();
    size_t before = allocations;
    for (auto _ : state) scheduler->update(1.f / 60.f);
    reportAllocations(state, before);
}
BENCHMARK(BM_IdleStep)->Arg(1000)->Unit(benchmark::kMicrosecond);

// A whole frame: update, drawing 1,000 discs (to the null renderer) and the pool drain.
void BM_SteadyFrame(benchmark::State& state) {
    IdleScene scene(static_cast<int>(state.range(0)), true);
    Director* director = Director::getInstance();
    size_t before = allocations;
    for (auto _ : state) director->mainLoop();
    reportAllocations(state, before);
}
BENCHMARK(BM_SteadyFrame)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
