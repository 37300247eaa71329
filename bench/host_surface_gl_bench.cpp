// The home screen's frame on a host's own GL context (the host-surface view, as under a GLSurfaceView) next
// to the headless view's, in one run, and the first frame after the host lost its context, when every
// program, picture and label is made again. The real FamilyApp with the sample document, every circle landed
// and the label shown, on the virtual clock:
//   BM_SteadyFrame/V/H    one whole frame (update, render, glFinish) on view V (0: headless EGL view, 1: the
//                         host's context) at a frame of 750 x 1334 (H = 1334) or 1080 x 1920 (H = 1920);
//   BM_FrameAfterContextLoss/H  the host's context replaced before each frame: the report, then the frame.
// Counters: frame_ms, the time a tenth of the runs beat (a busy machine only adds to times), and
// remake_ms (BM_FrameAfterContextLoss: the report alone, the programs and buffer made again).
#include <GLES2/gl2.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <sstream>
#include <vector>

#include "app/family_app.h"
#include "frame_timing.h"
#include "bridge/notifications.h"
#include "host_gl_context.h"
#include "scene/sample_document.h"
#include "stage/engine.h"
#include "stage/log.h"
#include "view/create_view.h"

namespace {

using bench::Clock;
using bench::fastTenth;
using bench::msSince;

// The home screen with the sample document landed, on a headless view or on a context of its own host;
// log lines and standard output dropped while it lives.
struct Home {
    Home(bool hostSurface, int height) : previousCout(std::cout.rdbuf(swallowed.rdbuf())) {
        stage::setLogSink([](const std::string&) {});
        const int width = height == 1334 ? 750 : 1080;
        if (hostSurface && !host.open(width, height))
            return;
        stage::EngineDesc desc;
        desc.view.frame = stage::Size(static_cast<float>(width), static_cast<float>(height));
        desc.view.backend = hostSurface ? stage::ViewBackend::HostSurface : stage::ViewBackend::Headless;
        desc.resourceRoot = FAMILY_SOURCE_DIR;
        desc.makeView = [](const stage::ViewDesc& v) { return stage::createView(v); };
        desc.clock = stage::Clock::Mode::Virtual;
        engine = std::make_unique<stage::Engine>(desc);
        launched = engine->launch(app);
        std::srand(7);
        std::ostringstream json;
        family::write_sample_document(json, {});
        notify_stage_sceneJSONChanged("FamilyScene", json.str());
        engine->advance(3.5);
        notify_stage_setTextChanged("FamilyScene", "${Orvane}", "活动 Activity");
        engine->step(10);
        glFinish();
    }
    ~Home() {
        engine.reset();
        std::cout.rdbuf(previousCout);
        stage::setLogSink({});
    }

    double frame() {
        const auto start = Clock::now();
        engine->step(1);
        glFinish();
        return msSince(start);
    }

    std::ostringstream swallowed;
    std::streambuf* previousCout;
    stage::testing::HostGLContext host;
    FamilyApp app;
    std::unique_ptr<stage::Engine> engine;
    bool launched = false;
};

void BM_SteadyFrame(benchmark::State& state) {
    Home home(state.range(0) == 1, static_cast<int>(state.range(1)));
    if (!home.launched) {
        state.SkipWithError("the home screen did not launch");
        return;
    }
    std::vector<double> frames;
    for (auto _ : state) {
        frames.push_back(home.frame());
        state.SetIterationTime(frames.back() / 1e3);
    }
    state.counters["frame_ms"] = fastTenth(frames);
}
BENCHMARK(BM_SteadyFrame)
    ->ArgsProduct({{0, 1}, {1334, 1920}})
    ->ArgNames({"host", "height"})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_FrameAfterContextLoss(benchmark::State& state) {
    Home home(true, static_cast<int>(state.range(0)));
    if (!home.launched) {
        state.SkipWithError("the home screen did not launch");
        return;
    }
    std::vector<double> frames;
    std::vector<double> remakes;
    for (auto _ : state) {
        state.PauseTiming();
        home.host.replaceContext();
        state.ResumeTiming();
        const auto start = Clock::now();
        home.engine->contextReplaced();
        remakes.push_back(msSince(start));
        frames.push_back(remakes.back() + home.frame());
        state.SetIterationTime(frames.back() / 1e3);
    }
    state.counters["frame_ms"] = fastTenth(frames);
    state.counters["remake_ms"] = fastTenth(remakes);
}
BENCHMARK(BM_FrameAfterContextLoss)
    ->Arg(1334)
    ->Arg(1920)
    ->ArgName("height")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
