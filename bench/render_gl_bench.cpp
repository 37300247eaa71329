// Frame cost of the GL ES 2 renderer on a headless EGL view (llvmpipe on these machines): clearing a
// phone-sized frame, and drawing 1,000 textured quads of one texture. Every frame ends with glFinish, so the
// wall time per iteration is the whole frame, rasterisation included; the counters give the draw calls of a
// frame.
#include <GLES2/gl2.h>
#include <benchmark/benchmark.h>

#include <vector>

#include "stage/renderer.h"
#include "view/create_view.h"

namespace {

std::unique_ptr<stage::View> headlessView(int width, int height) {
    stage::ViewDesc desc;
    desc.frame = stage::Size(static_cast<float>(width), static_cast<float>(height));
    desc.backend = stage::ViewBackend::Headless;
    return stage::createView(desc);
}

void reportFrame(benchmark::State& state, const stage::Renderer& renderer) {
    state.counters["drawCalls"] = renderer.stats().drawCalls;
    state.counters["triangles"] = renderer.stats().triangles;
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void clearFrame(benchmark::State& state, int width, int height) {
    auto view = headlessView(width, height);
    if (!view) {
        state.SkipWithError("no headless EGL view");
        return;
    }
    stage::Renderer& renderer = view->renderer();
    const stage::Rect visible(0, 0, static_cast<float>(width), static_cast<float>(height));
    for (auto _ : state) {
        renderer.beginFrame(visible, stage::Color4F(0.1f, 0.2f, 0.3f, 1.f));
        renderer.endFrame();
        glFinish();
    }
    reportFrame(state, renderer);
}

// Quads of 40×40 points spread over a 750×1334 frame, one drawTriangles call each, as sprites make them.
void BM_QuadsFrame(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    auto view = headlessView(750, 1334);
    if (!view) {
        state.SkipWithError("no headless EGL view");
        return;
    }
    stage::Renderer& renderer = view->renderer();
    std::vector<uint8_t> pixels(64 * 64 * 4);
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>((i * 37) & 0xff);
    stage::RefPtr<stage::Texture> texture = renderer.createTexture(64, 64, pixels.data());

    std::vector<stage::Vertex> quads;
    for (int i = 0; i < count; ++i) {
        const float x = static_cast<float>((i * 53) % 710);
        const float y = static_cast<float>((i * 97) % 1294);
        const uint8_t a = static_cast<uint8_t>(128 + i % 128);
        const stage::Vertex ll{x, y, 0.f, 1.f, a, a, a, a};
        const stage::Vertex lr{x + 40.f, y, 1.f, 1.f, a, a, a, a};
        const stage::Vertex ur{x + 40.f, y + 40.f, 1.f, 0.f, a, a, a, a};
        const stage::Vertex ul{x, y + 40.f, 0.f, 0.f, a, a, a, a};
        quads.insert(quads.end(), {ll, lr, ur, ll, ur, ul});
    }
    const stage::Rect visible(0, 0, 750, 1334);
    for (auto _ : state) {
        renderer.beginFrame(visible, stage::Color4F(0.f, 0.f, 0.f, 1.f));
        for (int i = 0; i < count; ++i) renderer.drawTriangles(quads.data() + i * 6, 6, texture.get());
        renderer.endFrame();
        glFinish();
    }
    reportFrame(state, renderer);
}

const bool registered = [] {
    benchmark::RegisterBenchmark("BM_ClearFrame/750x1334", clearFrame, 750, 1334)
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_ClearFrame/1080x1920", clearFrame, 1080, 1920)
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
    return true;
}();

}  // namespace

BENCHMARK(BM_QuadsFrame)->Arg(1000)->UseRealTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
