// The frame cost of opening a circle, on the real home screen rendered headless on EGL (llvmpipe here) at
// 750 x 1334: the app launched, the built-in sample document (six circles with pictures) sent through the
// host bridge, and the largest circle tapped again and again. Each iteration is one whole frame (update,
// render, glFinish) of one phase:
//   BM_SteadyFrame         the six circles floating on the backdrop, nothing open;
//   BM_FocusAnimationFrame the opened circle jumping to the centre (growing threefold) or back to its seat;
//   BM_FadeFrame           the fade into the focus scene (home scene, focus scene and black layer drawn).
// Frames of the other phases run with the timer paused. Counters: the CPU time of the frame's update and
// render steps (ms) and the draw calls of a frame.
#include <GLES2/gl2.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>

#include "app/family_app.h"
#include "bridge/notifications.h"
#include "circle/circle.h"
#include "scene/sample_document.h"
#include "stage/director.h"
#include "stage/engine.h"
#include "stage/log.h"
#include "stage/transition_scene.h"
#include "view/create_view.h"

namespace {

enum class Phase { Steady, FocusAnimation, Fade, Other };

// The home screen with the sample document loaded and landed. Standard output (the printed sample document
// and the focus lines) is swallowed while it lives.
struct HomeScreen {
    HomeScreen() : previous_cout(std::cout.rdbuf(swallowed.rdbuf())) {
        stage::setLogSink([](const std::string&) {});
        engine = std::make_unique<stage::Engine>(desc());
        launched = engine->launch(app);
        engine->step(2);
        srand(7);
        std::ostringstream json;
        family::write_sample_document(json, {});
        notify_stage_sceneJSONChanged("FamilyScene", json.str());
        engine->advance(3.5);
        stage::Scene* scene = engine->director().getRunningScene();
        for (family::Circle* circle : family::circles_among(*scene->getChildren().front())) {
            if (!opened || circle->size.width > opened->size.width)
                opened = circle;
        }
    }
    ~HomeScreen() {
        engine.reset();  // its teardown leaves the scenes, which logs and prints
        std::cout.rdbuf(previous_cout);
        stage::setLogSink({});
    }

    static stage::EngineDesc desc() {
        stage::EngineDesc d;
        d.view.frame = stage::Size(750.f, 1334.f);
        d.view.backend = stage::ViewBackend::Headless;
        d.resourceRoot = FAMILY_SOURCE_DIR;
        d.makeView = [](const stage::ViewDesc& v) { return stage::createView(v); };
        return d;
    }

    // What the next frame shows.
    Phase phase() const {
        stage::Scene* running = engine->director().getRunningScene();
        if (!running) {
            return Phase::Other;
        }
        if (running->isTransition()) {
            auto* transition = static_cast<stage::TransitionScene*>(running);
            return transition->getOutScene()->isVisible() ? Phase::Fade : Phase::Other;
        }
        if (running->getName() != "FamilyScene") {
            return Phase::Other;
        }
        if (!opened->touch_enabled && opened->getNumberOfRunningActions() > 0 && opened->getScaleX() > 1.f) {
            return Phase::FocusAnimation;  // on the way to the centre, or back
        }
        return opened->touch_enabled ? Phase::Steady : Phase::Other;
    }

    // One frame of the open-and-back cycle that is not measured: taps the circle when it is back on its
    // seat, tells the host's back shortly after the focus scene is shown.
    void drive() {
        stage::Scene* running = engine->director().getRunningScene();
        if (running->getName() == "FocusScene" && !running->isTransition()) {
            if (++shown_frames >= 3) {
                shown_frames = 0;
                notify_stage_backFromFocusScene();
            }
        } else if (opened->touch_enabled && opened->getNumberOfRunningActions() == 0) {
            tap();
        }
        engine->step(1);
    }

    void tap() {
        const stage::Vec2 at = opened->getPosition();
        const stage::Vec2 pixel(at.x, 1334.f - at.y);  // frame == design size here
        engine->touch(stage::TouchPhase::Began, 0, pixel);
        engine->step(6);
        engine->touch(stage::TouchPhase::Ended, 0, pixel);
    }

    FamilyApp app;
    std::unique_ptr<stage::Engine> engine;
    bool launched = false;
    family::Circle* opened = nullptr;  // the largest circle
    int shown_frames = 0;
    std::ostringstream swallowed;
    std::streambuf* previous_cout;
};

// Measures frames of one phase; the cycle runs on between them with the timer paused.
void measure(benchmark::State& state, Phase wanted) {
    HomeScreen home;
    if (!home.launched || !home.opened) {
        state.SkipWithError("the home screen did not launch headless with its circles");
        return;
    }
    if (wanted != Phase::Steady) {
        home.opened->stopAllActions();  // no idle floating: the circle is tapped where it sits
    }
    stage::Director& director = home.engine->director();
    double update = 0.0;
    double render = 0.0;
    int draw_calls = 0;
    for (auto _ : state) {
        if (wanted != Phase::Steady) {
            state.PauseTiming();
            int guard = 0;
            while (home.phase() != wanted && guard++ < 1000) {
                home.drive();
            }
            state.ResumeTiming();
        }
        home.engine->step(1);
        glFinish();
        update += director.getLastFrameTiming().update;
        render += director.getLastFrameTiming().render;
        draw_calls = std::max(draw_calls, director.getRenderer()->stats().drawCalls);
    }
    const auto n = static_cast<double>(state.iterations());
    state.counters["update_ms"] = benchmark::Counter(update * 1e3 / n);
    state.counters["render_ms"] = benchmark::Counter(render * 1e3 / n);
    state.counters["drawCalls"] = draw_calls;
}

void BM_SteadyFrame(benchmark::State& state) {
    measure(state, Phase::Steady);
}
void BM_FocusAnimationFrame(benchmark::State& state) {
    measure(state, Phase::FocusAnimation);
}
void BM_FadeFrame(benchmark::State& state) {
    measure(state, Phase::Fade);
}

}  // namespace

BENCHMARK(BM_SteadyFrame)->Iterations(240)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FocusAnimationFrame)->Iterations(240)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FadeFrame)->Iterations(240)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
