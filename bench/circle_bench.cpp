// Circles on the engine's null view and virtual clock: building and birthing circles from home-document
// records (what a document load costs), and a steady frame of 1,000 idle-floating circles with labels, its
// update (actions, the hub's pump) and its drawing measured apart. Allocations per frame are counted by
// replacing the global operator new (goal: none in the update of a steady frame).
#include <benchmark/benchmark.h>

#include "alloc_counter.h"

#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "circle/circle.h"
#include "document/lookup.h"
#include "document/reader.h"
#include "signals/local.h"
#include "stage/application.h"
#include "stage/director.h"
#include "stage/engine.h"
#include "stage/layers.h"
#include "stage/log.h"
#include "stage/scene.h"
#include "stage/scheduler.h"

using bench::allocations;

namespace {

// A home scene stand-in: one layer that pumps a hub once per frame.
class BenchWorld : public stage::Application {
  public:
    BenchWorld() {
        stage::setLogSink([](const std::string&) {});  // a load logs several lines per circle
        engine_ = std::make_unique<stage::Engine>();
        engine_->launch(*this);
        engine_->step(1);
        srand(7);
    }
    ~BenchWorld() override {
        hub.reset();
        engine_.reset();
        stage::setLogSink({});
    }

    bool applicationDidFinishLaunching() override {
        stage::Director* director = stage::Director::getInstance();
        director->getOpenGLView()->setDesignResolutionSize(750.f, 1334.f, stage::ResolutionPolicy::NoBorder);
        stage::Scene* scene = stage::Scene::create();
        layer = stage::ColorLayer::create(stage::Color4B{255, 255, 255, 255});
        scene->addChild(layer);
        hub = std::make_shared<family::Local>();
        family::Local* pumped = hub.get();
        layer->schedule([pumped](float) { pumped->run_loop.dispatch(); }, 0.f, "frame_pump");
        director->runWithScene(scene);
        return true;
    }

    void frames(int count) { engine_->step(count); }

    stage::Node* layer = nullptr;
    std::shared_ptr<family::Local> hub;

  private:
    std::unique_ptr<stage::Engine> engine_;
};

// A document of n circles like the home screen's: discs of 120 to 200 units with a clipped text label on a
// capsule, seats spread over the canvas.
std::string document_of(int n) {
    std::string circles;
    for (int i = 0; i < n; ++i) {
        const int size = 120 + (i * 37) % 81;
        circles += std::string(i ? "," : "") + R"("circle": {"size": {"width": )" + std::to_string(size) +
                   R"(, "height": )" + std::to_string(size) + R"(}, "background": {"color": {"r": )" +
                   std::to_string((i * 53) % 256) + R"(, "g": 120, "b": 200, "a": 255}},
            "position": {"born": {"x": 0, "y": 0}, "seat": {"x": )" +
                   std::to_string(80 + (i * 97) % 590) + R"(, "y": )" +
                   std::to_string(150 + (i * 211) % 1030) + R"(}}, "config": {"with": {"id": "c)" +
                   std::to_string(i) + R"(", "url": "https://example.org/)" + std::to_string(i) +
                   R"(", "idle": true}},
            "attachments": {"text": {"tag": 1, "name": "title", "font": {"size": 24}, "orgin": {"x": 0, "y": 30},
                "background": {"visible": 1, "color": {"r": 255, "g": 255, "b": 255, "a": 200}}}}})";
    }
    return R"({"canvas": {"size": {"width": 750, "height": 1334}}, "circles": {)" + circles + "}}";
}

// What the document loader does for each record.
void build_and_birth(BenchWorld& world, const boost::property_tree::ptree& root) {
    const stage::Size canvas(750.f, 1334.f);
    for (const auto& record : family::document::records(root.get_child("circles"), "circle")) {
        family::Circle* circle = family::Circle::create();
        world.layer->addChild(circle);
        circle->import_ptree(record, canvas);
        circle->born(world.hub, canvas);
    }
}

void BM_BuildAndBirthCircles(benchmark::State& state) {
    BenchWorld world;
    const auto root = family::document::parse(document_of(static_cast<int>(state.range(0))));
    for (auto _ : state) {
        build_and_birth(world, root);
        state.PauseTiming();
        world.layer->removeAllChildren();
        world.frames(1);  // the pool lets the circles go
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_BuildAndBirthCircles)->Arg(6)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

// 1,000 circles on their seats, floating, each with its label drawn on a capsule.
void settle_in(BenchWorld& world, int n) {
    build_and_birth(world, family::document::parse(document_of(n)));
    world.hub->subject_text_changed.get_subscriber().on_next(
        family::Local::TextChanged{"title", "活动 Activity"});
    // One delivery per frame: each circle's first record, then the title.
    while (!world.hub->run_loop.empty()) {
        world.frames(1);
    }
    world.frames(240);  // every circle has landed
}

void BM_SteadyFrameUpdate(benchmark::State& state) {
    BenchWorld world;
    settle_in(world, static_cast<int>(state.range(0)));
    stage::Scheduler* scheduler = stage::Director::getInstance()->getScheduler();
    size_t allocated = 0;
    for (auto _ : state) {
        const size_t before = allocations;
        scheduler->update(1.f / 60.f);
        allocated += allocations - before;
    }
    state.counters["allocs_per_frame"] =
        benchmark::Counter(static_cast<double>(allocated) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_SteadyFrameUpdate)->Arg(1000)->Unit(benchmark::kMicrosecond);

void BM_SteadyFrameRender(benchmark::State& state) {
    BenchWorld world;
    settle_in(world, static_cast<int>(state.range(0)));
    stage::Director* director = stage::Director::getInstance();
    stage::Renderer& renderer = *director->getRenderer();
    const stage::Rect visible(0.f, 0.f, 750.f, 1334.f);
    size_t allocated = 0;
    for (auto _ : state) {
        const size_t before = allocations;
        renderer.beginFrame(visible, stage::Color4F(0.f, 0.f, 0.f, 1.f));
        director->getRunningScene()->visit(renderer, stage::Affine{});
        renderer.endFrame();
        allocated += allocations - before;
    }
    state.counters["allocs_per_frame"] =
        benchmark::Counter(static_cast<double>(allocated) / static_cast<double>(state.iterations()));
    state.counters["triangles"] = benchmark::Counter(static_cast<double>(renderer.stats().triangles));
}
BENCHMARK(BM_SteadyFrameRender)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
