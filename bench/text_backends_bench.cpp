// The cost of a label change in each text backend, side by side in one run: what a circle's text change
// renders (the measurement for its capsule, then the label), through Pango (the desktop's) and through
// FreeType and HarfBuzz (the phone's), at the large tier's content scale.
//   BM_LabelChange/B/L   backend B (0 Pango, 1 FreeType), label L (0 Latin, 1 Chinese and Latin, 2 with emoji)
#include <benchmark/benchmark.h>

#include <string>

#include "detail/text_backends.h"

namespace {

constexpr const char* kLabels[] = {"Activity", "活动 Activity", "活动 🙂 Activity"};

void BM_LabelChange(benchmark::State& state) {
    auto render = state.range(0) == 0 ? stage::detail::renderTextPango : stage::detail::renderTextFreeType;
    const std::string text = kLabels[state.range(1)];
    stage::FontDefinition font;
    font.fontName = "Droid Sans";  // the document's default, not installed: the fallback path
    font.fontSize = 24.f;
    const float scale = 2048.f / 1334.f;
    for (auto _ : state) {
        benchmark::DoNotOptimize(render(text, font, scale).pixels.data());  // the capsule's measurement
        benchmark::DoNotOptimize(render(text, font, scale).pixels.data());  // the label
    }
    state.SetLabel(state.range(0) == 0 ? "pango" : "freetype");
}
BENCHMARK(BM_LabelChange)->ArgsProduct({{0, 1}, {0, 1, 2}})->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
