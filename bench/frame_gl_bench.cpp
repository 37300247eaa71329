// Where the home screen's frame goes, on the real FamilyApp rendered headless on EGL (llvmpipe here) at
// 750 x 1334, every frame a whole one (update, render, glFinish). Each GL benchmark also times a plain clear
// of the same view between its frames, so the ratio to a clear is measured side by side, whatever the load of
// the machine:
//   BM_ClearFrame          the reference: a clear of every buffer of the home screen's view;
// The frame benchmarks take a last argument: 0 draws through the raster cache (each settled circle one
// picture, as the app draws), 1 directly (no budget), the same frames side by side in the same run;
// BM_CirclesFrame also 2: through the cache with every picture whole (what is covered not left out).
//   BM_SampleSteadyFrame   the sample document's six circles floating on the backdrop, the label shown;
//   BM_SampleFadeFrame/0   the fade into a focus scene held at its middle (home scene under the black layer
//                          at half opacity, the opened circle grown threefold), the circles floating on;
//   BM_SampleFadeFrame/1   the same frame with the black layer hidden: the home scene's share of it;
//   BM_CirclesFrame/N      N circles made like the sample's (discs and button pictures, two pictures each,
//                          a shadow) spread over the screen, landed and floating;
//   BM_FloorBackdrop       the white ground (a clear) under one translucent pass over the whole frame:
//                          the least the backdrop costs;
//   BM_FloorDiscs/N        N opaque discs at the circles' seats and sizes in one batch: the least the pixels
//                          of N circles cost, without pictures, shadows or clipping;
//   BM_FloorSamplePictures the sample's steady frame without its clipping: every other draw of a real frame
//                          straight through the renderer, the least its pictures cost;
//   BM_IdleUpdate/N        the update step alone of N idle circles (null view), with its heap allocations;
//   BM_SampleLabelFrame    the sample's label changed every iteration: the frame the new label lands in
//                          (land_ms) and the next one (next_ms), against the steady frame (steady_ms); and
//                          one circle's drawing (one_circle_ms): the same unchanged frame with the labelled
//                          circle drawn directly every frame (direct_ms) less that frame without it at all
//                          (without_ms, the circle hidden), taken in turns a few frames each between the
//                          changes, so that all are measured side by side; land_circles is what the landing
//                          frame adds to the steady one in circles' drawings (the goal: at most 1), and
//                          land_update_ms and steady_update_ms the update step of those frames, land_made
//                          the pictures made in the landing frame; each time the one a tenth beat. The change
//                          is sent as the host sends it, on its own thread (here the benchmark's): the text's
//                          work is done in that call, ahead of the frame, which takes the prepared results
//                          (land_served of them, the capsule's size and the label);
//   BM_TextChange/N        a text change reaching N labelled circles (one per frame, as the run loop
//                          delivers them), the home layer hidden; the time is the update time of those
//                          frames, per_circle_ms what the change adds to it, per circle.
// Counters: frame_ms, clear_ms and x_clear (their ratio), and fast_ms of the update and clear benchmarks,
// each the time a tenth of the runs beat (a busy machine only adds to times); update_ms and render_ms (time
// of the frame's steps, means); drawCalls and triangles of a frame; allocs_per_frame (of the frames
// measured, render included); pictures, cache_mb, drawn_cached, drawn_directly and over_budget, the raster
// cache's figures of the last frame, with hidden (pictures left out whole under later opaque ones) and
// left_out_mpx (millions of their frame pixels left out). With LP_NUM_THREADS=0
// llvmpipe rasterises on the calling thread, so the ratios are of the whole work, which a busy machine
// disturbs less than it does the time of its rasteriser threads.
#include <GLES2/gl2.h>
#include <benchmark/benchmark.h>

#include "alloc_counter.h"
#include "frame_timing.h"
#include "host_records.h"
#include "label_text.h"
#include "many_circles.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <boost/property_tree/json_parser.hpp>

#include "app/family_app.h"
#include "bridge/notifications.h"
#include "circle/circle.h"
#include "document/lookup.h"
#include "focus/transition_fade.h"
#include "scene/sample_document.h"
#include "signals/local.h"
#include "stage/action_manager.h"
#include "stage/application.h"
#include "stage/director.h"
#include "stage/engine.h"
#include "stage/files.h"
#include "stage/layers.h"
#include "stage/log.h"
#include "stage/raster_cache.h"
#include "stage/scene.h"
#include "stage/scheduler.h"
#include "stage/text.h"
#include "stage/transition_scene.h"
#include "view/create_view.h"

namespace {

using bench::Clock;
using bench::fastTenth;
using bench::msSince;
using boost::property_tree::ptree;

using family::testing::manyCirclesDocument;
using family::testing::manyCirclesTree;

// The real home screen, with log lines dropped (or counted when they end with `counted`) and standard output
// (the printed sample document, the focus lines) swallowed while it lives. It starts from no host records:
// the document an earlier benchmark sent (1,000 circles) must not reach it.
struct HomeScreen {
    explicit HomeScreen(stage::ViewBackend backend)
        : gl(backend != stage::ViewBackend::Null), previousCout(std::cout.rdbuf(swallowed.rdbuf())) {
        family::testing::forgetHostRecords();
        stage::setLogSink([this](const std::string& line) {
            if (!counted.empty() && line.size() >= counted.size() &&
                line.compare(line.size() - counted.size(), counted.size(), counted) == 0) {
                ++countedLines;
            }
        });
        stage::EngineDesc d;
        d.view.frame = stage::Size(750.f, 1334.f);
        d.view.backend = backend;
        d.resourceRoot = FAMILY_SOURCE_DIR;
        if (backend != stage::ViewBackend::Null)
            d.makeView = [](const stage::ViewDesc& v) { return stage::createView(v); };
        engine = std::make_unique<stage::Engine>(d);
        launched = engine->launch(app);
        engine->step(2);
    }
    ~HomeScreen() {
        engine.reset();  // its teardown leaves the scenes, which logs and prints
        std::cout.rdbuf(previousCout);
        stage::setLogSink({});
    }

    // Sends a document through the host bridge, lets every circle land (fly-ins take up to 3 s) and every
    // circle's text subscription take the current text (one circle per frame, as the scene's pump hands them
    // over). The home layer is hidden meanwhile, so that those frames cost their update alone.
    void load(const std::string& json, int circles) {
        srand(7);
        notify_stage_sceneJSONChanged("FamilyScene", json);
        stage::Node* home = layer();
        if (home)
            home->setVisible(false);
        engine->advance(3.5);
        engine->step(circles);
        if (home)
            home->setVisible(true);
        engine->step(3);
        if (gl)
            glFinish();  // frames stepped without it may still be queued
    }

    // The sample document the app prints, every circle landed; its first circle's label shown when asked.
    void loadSample(bool labelShown) {
        std::ostringstream json;
        family::write_sample_document(json, {});
        load(json.str(), 6);
        if (labelShown) {
            notify_stage_setTextChanged("FamilyScene", "${Orvane}", "活动 Activity");
            engine->step(6 + 2);  // each circle's subscription takes the text, one per frame (and logs it)
        }
    }

    stage::Node* layer() const {
        stage::Scene* scene = engine->director().getRunningScene();
        return scene && !scene->getChildren().empty() ? scene->getChildren().front() : nullptr;
    }

    family::Circle* largestCircle() const {
        family::Circle* largest = nullptr;
        for (family::Circle* circle : family::circles_among(*layer())) {
            if (!largest || circle->size.width > largest->size.width)
                largest = circle;
        }
        return largest;
    }

    // A plain clear of this view, as a frame of nothing: the reference of every ratio. It clears every
    // buffer of the surface (colour, depth and stencil), as every frame did before the renderer came to
    // leave depth and stencil alone in frames that do not clip, so the ratios stay of the same unit.
    double clearFrame() {
        stage::Director& director = engine->director();
        stage::Renderer& renderer = *director.getRenderer();
        const stage::Rect visible(director.getVisibleOrigin().x, director.getVisibleOrigin().y,
                                  director.getVisibleSize().width, director.getVisibleSize().height);
        const auto start = Clock::now();
        renderer.beginFrame(visible, stage::Color4F(1.f, 1.f, 1.f, 1.f));
        glStencilMask(0xFF);
        glClearStencil(0);
        glDepthMask(GL_TRUE);
        glClearDepthf(1.f);
        glClear(GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);  // the view's framebuffer, bound by beginFrame
        renderer.endFrame();
        glFinish();
        return msSince(start);
    }

    const bool gl;
    FamilyApp app;
    std::unique_ptr<stage::Engine> engine;
    bool launched = false;
    std::string counted;
    int countedLines = 0;
    std::ostringstream swallowed;
    std::streambuf* previousCout;
};

// Times whole frames (manual time) and, between them, clears of the same view.
void measureFrames(benchmark::State& state, HomeScreen& home) {
    stage::Director& director = home.engine->director();
    std::vector<double> clears;
    std::vector<double> frames;
    double update = 0.0;
    double render = 0.0;
    size_t allocated = 0;
    for (auto _ : state) {
        clears.push_back(home.clearFrame());
        const size_t before = bench::allocations;
        const auto start = Clock::now();
        home.engine->step(1);
        glFinish();
        const double frame = msSince(start);
        allocated += bench::allocations - before;
        state.SetIterationTime(frame / 1e3);
        frames.push_back(frame);
        update += director.getLastFrameTiming().update * 1e3;
        render += director.getLastFrameTiming().render * 1e3;
    }
    const auto n = static_cast<double>(state.iterations());
    const double clear = fastTenth(clears);
    state.counters["clear_ms"] = clear;
    state.counters["frame_ms"] = fastTenth(frames);
    state.counters["x_clear"] = clear > 0.0 ? fastTenth(frames) / clear : 0.0;
    state.counters["update_ms"] = update / n;
    state.counters["render_ms"] = render / n;
    state.counters["drawCalls"] = director.getRenderer()->stats().drawCalls;
    state.counters["triangles"] = director.getRenderer()->stats().triangles;
    state.counters["allocs_per_frame"] = static_cast<double>(allocated) / n;
    state.counters["pictures"] = static_cast<double>(director.getRasterCache().stats().pictures);
    state.counters["cache_mb"] = static_cast<double>(director.getRasterCache().stats().bytes) / 1e6;
    state.counters["drawn_cached"] = director.getRasterCache().stats().drawnCached;
    state.counters["drawn_directly"] = director.getRasterCache().stats().drawnDirectly;
    state.counters["over_budget"] = director.getRasterCache().stats().overBudget;
    state.counters["hidden"] = director.getRasterCache().stats().hidden;
    state.counters["left_out_mpx"] = director.getRasterCache().stats().pixelsLeftOut / 1e6;
}

// The last argument of a frame benchmark: 1 draws directly (the raster cache without a budget), 2 through
// the cache with every picture drawn whole (nothing left out under later opaque ones).
void chooseDrawing(benchmark::State& state, HomeScreen& home, int argument) {
    if (state.range(argument) == 1)
        home.engine->director().getRasterCache().setBudget(0);
    if (state.range(argument) == 2)
        home.engine->director().getRasterCache().setLeavingOutCovered(false);
}

void BM_ClearFrame(benchmark::State& state) {
    HomeScreen home(stage::ViewBackend::Headless);
    if (!home.launched) {
        state.SkipWithError("the home screen did not launch headless");
        return;
    }
    std::vector<double> clears;
    for (auto _ : state) {
        clears.push_back(home.clearFrame());
        state.SetIterationTime(clears.back() / 1e3);
    }
    state.counters["fast_ms"] = fastTenth(clears);
}
BENCHMARK(BM_ClearFrame)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_SampleSteadyFrame(benchmark::State& state) {
    HomeScreen home(stage::ViewBackend::Headless);
    if (!home.launched) {
        state.SkipWithError("the home screen did not launch headless");
        return;
    }
    chooseDrawing(state, home, 0);
    home.loadSample(true);
    measureFrames(state, home);
}
BENCHMARK(BM_SampleSteadyFrame)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_SampleLabelFrame(benchmark::State& state) {
    HomeScreen home(stage::ViewBackend::Headless);
    if (!home.launched) {
        state.SkipWithError("the home screen did not launch headless");
        return;
    }
    home.loadSample(true);
    family::Circle* labelled = nullptr;
    for (family::Circle* circle : family::circles_among(*home.layer())) {
        if (!family::testing::label_of(circle).empty())
            labelled = circle;
    }
    if (!labelled) {
        state.SkipWithError("no labelled circle");
        return;
    }
    stage::Director& director = home.engine->director();
    auto timedFrame = [&] {
        const auto start = Clock::now();
        home.engine->step(1);
        glFinish();
        return msSince(start);
    };
    // The three ways the labelled circle is in an unchanged frame, each a few frames in a row: as its
    // picture (steady), drawn directly every frame (not cacheable), and not at all (hidden).
    std::vector<double> steady;
    std::vector<double> direct;
    std::vector<double> without;
    std::vector<double> steadyUpdate;
    constexpr int kFramesEach = 4;
    auto steadyFrames = [&] {
        for (int i = 0; i < kFramesEach; ++i) {
            steady.push_back(timedFrame());
            steadyUpdate.push_back(director.getLastFrameTiming().update * 1e3);
        }
    };
    auto directFrames = [&] {
        labelled->setRasterCacheable(false);
        for (int i = 0; i < kFramesEach; ++i) direct.push_back(timedFrame());
        labelled->setRasterCacheable(true);
        home.engine->step(3);  // its picture made again, and settled
    };
    auto framesWithout = [&] {
        labelled->setVisible(false);
        for (int i = 0; i < kFramesEach; ++i) without.push_back(timedFrame());
        labelled->setVisible(true);
        home.engine->step(3);
    };
    const std::array<std::function<void()>, 3> ways = {steadyFrames, directFrames, framesWithout};
    std::vector<double> landing;
    std::vector<double> landingUpdate;
    std::vector<double> next;
    int madeOnLanding = 0;
    uint64_t servedOnLanding = 0;
    int round = 0;
    for (auto _ : state) {
        ++round;
        const std::string text = (round % 2 ? "家庭 Family " : "活动 Activity ") + std::to_string(round);
        notify_stage_setTextChanged("FamilyScene", "${Orvane}", text);
        const uint64_t served = stage::preparedTextStats().served;
        double frame = 0.0;
        for (int i = 0; i < 30 && family::testing::label_of(labelled) != text; ++i) frame = timedFrame();
        servedOnLanding += stage::preparedTextStats().served - served;
        state.SetIterationTime(frame / 1e3);
        landing.push_back(frame);
        landingUpdate.push_back(director.getLastFrameTiming().update * 1e3);
        madeOnLanding += director.getRasterCache().stats().made;
        next.push_back(timedFrame());
        home.engine->step(3);  // settled again
        for (size_t i = 0; i < ways.size(); ++i) ways[(i + static_cast<size_t>(round)) % ways.size()]();
    }
    const double steadyMs = fastTenth(steady);
    const double oneCircle = fastTenth(direct) - fastTenth(without);
    state.counters["steady_ms"] = steadyMs;
    state.counters["land_ms"] = fastTenth(landing);
    state.counters["next_ms"] = fastTenth(next);
    state.counters["direct_ms"] = fastTenth(direct);
    state.counters["without_ms"] = fastTenth(without);
    state.counters["one_circle_ms"] = oneCircle;
    state.counters["land_circles"] = oneCircle > 0.0 ? (fastTenth(landing) - steadyMs) / oneCircle : 0.0;
    state.counters["land_update_ms"] = fastTenth(landingUpdate);
    state.counters["steady_update_ms"] = fastTenth(steadyUpdate);
    state.counters["land_made"] = static_cast<double>(madeOnLanding) / static_cast<double>(round);
    state.counters["land_served"] = static_cast<double>(servedOnLanding) / static_cast<double>(round);
}
BENCHMARK(BM_SampleLabelFrame)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_SampleFadeFrame(benchmark::State& state) {
    HomeScreen home(stage::ViewBackend::Headless);
    if (!home.launched) {
        state.SkipWithError("the home screen did not launch headless");
        return;
    }
    chooseDrawing(state, home, 1);
    home.loadSample(false);
    family::Circle* opened = home.largestCircle();
    if (!opened) {
        state.SkipWithError("no circle to open");
        return;
    }
    // Tapped where it sits; the fade starts once it reaches the centre.
    opened->stopAllActions();
    const stage::Vec2 at = opened->getPosition();
    const stage::Vec2 pixel(at.x, 1334.f - at.y);  // frame == design size here
    home.engine->touch(stage::TouchPhase::Began, 0, pixel);
    home.engine->step(6);
    home.engine->touch(stage::TouchPhase::Ended, 0, pixel);
    stage::Director& director = home.engine->director();
    stage::Node* fade = nullptr;
    for (int frame = 0; frame < 600 && !fade; ++frame) {
        home.engine->step(1);
        stage::Scene* running = director.getRunningScene();
        if (running && running->isTransition()) {
            stage::Node* layer = running->getChildByTag(ovra::TransitionFade::kFadeLayerTag);
            if (layer && layer->getOpacity() >= 128)
                fade = layer;
        }
    }
    if (!fade) {
        state.SkipWithError("the fade did not reach its middle");
        return;
    }
    director.getActionManager()->pauseTarget(fade);  // held at half opacity
    fade->setVisible(state.range(0) == 0);
    measureFrames(state, home);
    fade->setVisible(true);
    director.getActionManager()->resumeTarget(fade);
}
BENCHMARK(BM_SampleFadeFrame)
    ->Args({0, 0})
    ->Args({0, 1})
    ->Args({1, 0})
    ->Args({1, 1})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_CirclesFrame(benchmark::State& state) {
    HomeScreen home(stage::ViewBackend::Headless);
    if (!home.launched) {
        state.SkipWithError("the home screen did not launch headless");
        return;
    }
    chooseDrawing(state, home, 1);
    home.load(manyCirclesDocument(static_cast<int>(state.range(0)), false), static_cast<int>(state.range(0)));
    measureFrames(state, home);
}
BENCHMARK(BM_CirclesFrame)
    ->Args({100, 0})
    ->Args({100, 1})
    ->Args({100, 2})
    ->Args({1000, 0})
    ->Args({1000, 1})
    ->Args({1000, 2})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// ---- Floors: the least the pixels cost, drawn straight through the renderer on the same view ----

// Times frames of `draw` between beginFrame and endFrame (manual time) and, between them, clears.
void measureRendererFrames(benchmark::State& state, HomeScreen& home,
                           const std::function<void(stage::Renderer&)>& draw) {
    stage::Director& director = home.engine->director();
    stage::Renderer& renderer = *director.getRenderer();
    const stage::Rect visible(director.getVisibleOrigin().x, director.getVisibleOrigin().y,
                              director.getVisibleSize().width, director.getVisibleSize().height);
    std::vector<double> clears;
    std::vector<double> frames;
    for (auto _ : state) {
        clears.push_back(home.clearFrame());
        const auto start = Clock::now();
        renderer.beginFrame(visible, stage::Color4F(1.f, 1.f, 1.f, 1.f));
        draw(renderer);
        renderer.endFrame();
        glFinish();
        const double frame = msSince(start);
        state.SetIterationTime(frame / 1e3);
        frames.push_back(frame);
    }
    const double clear = fastTenth(clears);
    state.counters["clear_ms"] = clear;
    state.counters["frame_ms"] = fastTenth(frames);
    state.counters["x_clear"] = clear > 0.0 ? fastTenth(frames) / clear : 0.0;
    state.counters["drawCalls"] = renderer.stats().drawCalls;
}

// The white ground (the clear) under one translucent pass over the whole frame in the backdrop gradient's
// colours: what the backdrop cannot do with less.
void BM_FloorBackdrop(benchmark::State& state) {
    HomeScreen home(stage::ViewBackend::Headless);
    if (!home.launched) {
        state.SkipWithError("the home screen did not launch headless");
        return;
    }
    const uint8_t a = 76;
    auto premultiplied = [a](uint8_t r, uint8_t g, uint8_t b) {
        auto c = [a](uint8_t v) { return static_cast<uint8_t>((v * a + 127) / 255); };
        return std::array<uint8_t, 4>{c(r), c(g), c(b), a};
    };
    const auto from = premultiplied(230, 0, 18);
    const auto to = premultiplied(252, 233, 239);
    const stage::Vertex ll{0.f, 0.f, 0.f, 0.f, from[0], from[1], from[2], from[3]};
    const stage::Vertex lr{750.f, 0.f, 0.f, 0.f, to[0], to[1], to[2], to[3]};
    const stage::Vertex ul{0.f, 1334.f, 0.f, 0.f, from[0], from[1], from[2], from[3]};
    const stage::Vertex ur{750.f, 1334.f, 0.f, 0.f, to[0], to[1], to[2], to[3]};
    const stage::Vertex quad[6] = {ll, lr, ul, ul, lr, ur};
    measureRendererFrames(state, home, [&](stage::Renderer& r) { r.drawTriangles(quad, 6, nullptr); });
}
BENCHMARK(BM_FloorBackdrop)->UseManualTime()->Unit(benchmark::kMillisecond);

// N circles reduced to one opaque disc each (128 corners, the circles' seats and sizes), in one batch: the
// pixels of N circles without their pictures, shadows or clipping.
void BM_FloorDiscs(benchmark::State& state) {
    HomeScreen home(stage::ViewBackend::Headless);
    if (!home.launched) {
        state.SkipWithError("the home screen did not launch headless");
        return;
    }
    std::vector<stage::Vertex> discs;
    const ptree tree = manyCirclesTree(static_cast<int>(state.range(0)), false);
    for (const auto& [key, record] : tree.get_child("circles")) {
        const float x = family::document::get_float(record, "position.seat.x", 0.f);
        const float y = 1334.f - family::document::get_float(record, "position.seat.y", 0.f);
        const float radius = family::document::get_float(record, "size.width", 0.f) / 2.f;
        const auto shade = static_cast<uint8_t>(discs.size() % 200);
        for (int i = 0; i < 128; ++i) {
            const float a0 = 6.2831853f * static_cast<float>(i) / 128.f;
            const float a1 = 6.2831853f * static_cast<float>((i + 1) % 128) / 128.f;
            discs.push_back({x, y, 0.f, 0.f, shade, 120, 200, 255});
            discs.push_back(
                {x + radius * std::cos(a0), y + radius * std::sin(a0), 0.f, 0.f, shade, 120, 200, 255});
            discs.push_back(
                {x + radius * std::cos(a1), y + radius * std::sin(a1), 0.f, 0.f, shade, 120, 200, 255});
        }
    }
    measureRendererFrames(state, home, [&](stage::Renderer& r) {
        for (size_t i = 0; i < discs.size(); i += 128 * 3)
            r.drawTriangles(discs.data() + i, 128 * 3, nullptr);
    });
}
BENCHMARK(BM_FloorDiscs)->Arg(1000)->UseManualTime()->Unit(benchmark::kMillisecond);

// Keeps the drawing of a frame that is not a stencil shape: what the pictures of a scene are without their
// clipping. Counts the area (frame pixels here: the view is its design size) of textured triangles.
class ContentRecorder final : public stage::Renderer {
  public:
    struct Draw {
        std::vector<stage::Vertex> vertices;
        const stage::Texture* texture;
    };
    std::vector<Draw> draws;
    double texturedArea = 0.0;

    stage::RefPtr<stage::Texture> createTexture(int, int, const uint8_t*, bool, stage::PixelSource) override {
        return nullptr;
    }
    void beginFrame(const stage::Rect&, stage::Color4F) override {}
    void drawTriangles(const stage::Vertex* v, size_t count, const stage::Texture* texture) override {
        if (shapes_ > 0)
            return;
        draws.push_back({std::vector<stage::Vertex>(v, v + count), texture});
        for (size_t i = 0; texture && i + 2 < count; i += 3) {
            const float twice =
                (v[i + 1].x - v[i].x) * (v[i + 2].y - v[i].y) - (v[i + 1].y - v[i].y) * (v[i + 2].x - v[i].x);
            texturedArea += std::fabs(static_cast<double>(twice)) / 2.0;
        }
    }
    void pushClip(float, bool) override { writing_.push_back(true), ++shapes_; }
    void beginClipContent() override {
        if (!writing_.empty() && writing_.back())
            writing_.back() = false, --shapes_;
    }
    void popClip() override {
        if (!writing_.empty() && writing_.back())
            --shapes_;
        if (!writing_.empty())
            writing_.pop_back();
    }
    void endFrame() override {}
    stage::RenderStats stats() const override { return {}; }
    bool readFrame(std::vector<uint8_t>&, int&, int&) override { return false; }

  private:
    std::vector<bool> writing_;  // per open clip level: still drawing its stencil shape
    int shapes_ = 0;
};

// The sample's steady frame as its pictures alone: every draw of a real frame but the stencil shapes, in
// order, straight through the renderer without clipping. What the frame's pixels cost this rasteriser
// (textured pixels above all); the steady frame's excess over it is clipping and the frame's own work.
void BM_FloorSamplePictures(benchmark::State& state) {
    HomeScreen home(stage::ViewBackend::Headless);
    if (!home.launched) {
        state.SkipWithError("the home screen did not launch headless");
        return;
    }
    home.loadSample(true);
    ContentRecorder recorder;
    home.engine->director().getRunningScene()->visit(recorder, stage::Affine{});
    measureRendererFrames(state, home, [&](stage::Renderer& r) {
        for (const ContentRecorder::Draw& d : recorder.draws)
            r.drawTriangles(d.vertices.data(), d.vertices.size(), d.texture);
    });
    state.counters["textured_px"] = recorder.texturedArea;
}
BENCHMARK(BM_FloorSamplePictures)->UseManualTime()->Unit(benchmark::kMillisecond);

// A stand-in for the home scene on the null view: a white layer whose update pumps the scene hub once per
// frame, as the home scene's does. A document of more than a few thousand circles is past the reader's
// limits, so its circles are built here record by record, the way the document loader builds them.
class IdleWorld : public stage::Application {
  public:
    IdleWorld() {
        stage::setLogSink([](const std::string&) {});
        engine = std::make_unique<stage::Engine>();
        launched = engine->launch(*this);
    }
    ~IdleWorld() override {
        engine.reset();
        hub.reset();
        stage::setLogSink({});
    }

    bool applicationDidFinishLaunching() override {
        stage::Director* director = stage::Director::getInstance();
        director->getOpenGLView()->setDesignResolutionSize(750.f, 1334.f, stage::ResolutionPolicy::NoBorder);
        stage::FileUtils::getInstance()->setSearchPaths({"res", "res/common"});
        stage::FileUtils::getInstance()->setSearchResolutionsOrder({"3x", "2x"});
        stage::Scene* scene = stage::Scene::create();
        layer = stage::ColorLayer::create(stage::Color4B{255, 255, 255, 255});
        scene->addChild(layer);
        hub = std::make_shared<family::Local>();
        family::Local* pumped = hub.get();
        layer->schedule([pumped](float) { pumped->run_loop.dispatch(); }, 0.f, "frame_pump");
        director->runWithScene(scene);
        return true;
    }

    void build(int n) {
        srand(7);
        const stage::Size canvas(750.f, 1334.f);
        const ptree tree = manyCirclesTree(n, false);
        for (const auto& [key, record] : tree.get_child("circles")) {
            family::Circle* circle = family::Circle::create();
            layer->addChild(circle, 0);
            circle->import_ptree(record, canvas);
            circle->born(hub, canvas);
        }
        engine->advance(3.5);  // every circle has landed and floats
        // Each circle's text subscription is handed the current text, one circle per pumped frame: hand
        // them all over now rather than in 10,000 frames.
        while (!hub->run_loop.empty()) hub->run_loop.dispatch();
    }

    std::unique_ptr<stage::Engine> engine;
    bool launched = false;
    stage::Node* layer = nullptr;
    std::shared_ptr<family::Local> hub;
};

void BM_IdleUpdate(benchmark::State& state) {
    IdleWorld world;
    if (!world.launched) {
        state.SkipWithError("the stand-in world did not launch");
        return;
    }
    world.build(static_cast<int>(state.range(0)));
    stage::Scheduler* scheduler = world.engine->director().getScheduler();
    const auto dt = static_cast<float>(world.engine->director().getAnimationInterval());
    size_t allocated = 0;
    std::vector<double> times;  // filled outside the counted span
    for (auto _ : state) {
        const size_t before = bench::allocations;
        const auto start = Clock::now();
        scheduler->update(dt);
        const double took = msSince(start);
        allocated += bench::allocations - before;
        times.push_back(took);
    }
    state.counters["fast_ms"] = fastTenth(times);
    state.counters["allocs_per_frame"] =
        static_cast<double>(allocated) / static_cast<double>(state.iterations());
    state.counters["circles"] = static_cast<double>(world.layer->getChildrenCount());
}
BENCHMARK(BM_IdleUpdate)->Arg(10000)->Unit(benchmark::kMillisecond);

// Each iteration sends one text change and runs frames until every circle has redrawn its label (measuring
// the text, laying it out, making its texture, the capsule's nodes). The home layer is hidden, so that the
// frames cost their update alone; the iteration's time is the update time of those frames.
void BM_TextChange(benchmark::State& state) {
    HomeScreen home(stage::ViewBackend::Headless);
    if (!home.launched) {
        state.SkipWithError("the home screen did not launch headless");
        return;
    }
    const int n = static_cast<int>(state.range(0));
    home.load(manyCirclesDocument(n, true), n);
    stage::Node* layer = home.layer();
    if (!layer) {
        state.SkipWithError("no home layer");
        return;
    }
    layer->setVisible(false);
    stage::Director& director = home.engine->director();
    double steadyUpdate = 0.0;
    for (int i = 0; i < 30; ++i) {
        home.engine->step(1);
        steadyUpdate += director.getLastFrameTiming().update * 1e3 / 30.0;
    }
    home.counted = ") c" + std::to_string(n - 1);  // the last circle's "... 2 for (key, value) = (...) cN"
    double added = 0.0;
    int round = 0;
    for (auto _ : state) {
        home.countedLines = 0;
        ++round;
        const std::string text = (round % 2 ? "活动 Activity " : "Family ") + std::to_string(round);
        notify_stage_setTextChanged("FamilyScene", "title", text);
        int frames = 0;
        double update = 0.0;
        while (home.countedLines < 2 && frames < 4 * n + 10) {
            home.engine->step(1);
            update += director.getLastFrameTiming().update * 1e3;
            ++frames;
        }
        glFinish();
        state.SetIterationTime(update / 1e3);
        added += update - frames * steadyUpdate;
    }
    state.counters["per_circle_ms"] = added / static_cast<double>(state.iterations()) / n;
    layer->setVisible(true);
}
BENCHMARK(BM_TextChange)->Arg(100)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
