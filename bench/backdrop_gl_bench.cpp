// The home scene's backdrop (white ground, turning translucent gradient, logo) rendered headless on EGL
// (llvmpipe here), one whole frame per iteration with glFinish, beside a plain full-screen clear of the same
// view in the same run. Counters: draw calls per frame.
#include <GLES2/gl2.h>
#include <benchmark/benchmark.h>

#include <memory>

#include "app/family_app.h"
#include "stage/director.h"
#include "stage/engine.h"
#include "stage/log.h"
#include "view/create_view.h"

namespace {

// Keeps a launched app on a headless view for as long as one benchmark runs. A constructor has no
// return value, so launched carries the result of the launch, and both benchmarks check it before
// their timed loop.
struct HomeScreen {
    HomeScreen(int width, int height) : engine(desc(width, height)) {
        stage::setLogSink([](const std::string&) {});
        launched = engine.launch(app);
        // These frames run before timing starts, so the work of the first ones stays out of the
        // measured loop.
        engine.step(2);
    }
    ~HomeScreen() { stage::setLogSink({}); }
    // Static because the constructor's initializer list calls it to build engine, before the other
    // members exist.
    static stage::EngineDesc desc(int width, int height) {
        stage::EngineDesc d;
        d.view.frame = stage::Size(static_cast<float>(width), static_cast<float>(height));
        d.view.backend = stage::ViewBackend::Headless;
        d.resourceRoot = FAMILY_SOURCE_DIR;
        d.makeView = [](const stage::ViewDesc& v) { return stage::createView(v); };
        return d;
    }
    stage::Engine engine;
    FamilyApp app;
    bool launched = false;
};

void BM_BackdropFrame(benchmark::State& state) {
    HomeScreen home(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    if (!home.launched) {
        state.SkipWithError("the home screen did not launch headless");
        return;
    }
    for (auto _ : state) {
        home.engine.step(1);
        // Waits until the GL commands are complete; without it an iteration could end with drawing
        // still pending.
        glFinish();
    }
    state.counters["drawCalls"] = home.engine.director().getRenderer()->stats().drawCalls;
}

// Uses the same HomeScreen for an equal view, but drives the renderer directly instead of stepping
// the engine: no update runs and no scene is visited. The gap to BM_BackdropFrame is thus the cost
// of updating and drawing the scene.
void BM_ClearFrameSameView(benchmark::State& state) {
    HomeScreen home(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    if (!home.launched) {
        state.SkipWithError("the home screen did not launch headless");
        return;
    }
    stage::Director& director = home.engine.director();
    stage::Renderer& renderer = *director.getRenderer();
    // Computed once, since nothing in the loop steps the engine.
    stage::Rect visible(director.getVisibleOrigin().x, director.getVisibleOrigin().y,
                        director.getVisibleSize().width, director.getVisibleSize().height);
    for (auto _ : state) {
        renderer.beginFrame(visible, stage::Color4F(1, 1, 1, 1));
        renderer.endFrame();
        glFinish();
    }
    state.counters["drawCalls"] = renderer.stats().drawCalls;
}

}  // namespace

// Args are width, then height. The second size has about 2.07 times the pixels of the first
// (2,073,600 against 1,000,500), which shows how the time grows with area.
BENCHMARK(BM_BackdropFrame)->Args({750, 1334})->Args({1080, 1920})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ClearFrameSameView)->Args({750, 1334})->Args({1080, 1920})->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
