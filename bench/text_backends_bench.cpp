// The cost of a label change in each text backend, side by side in one run: what a circle's text change
// does with its text (the capsule's measurement, then the label drawn), through Pango (the desktop's) and
// through FreeType and HarfBuzz (the phone's), at the large tier's content scale.
//   BM_LabelChange/B/L/C   backend B (0 Pango, 1 FreeType), label L (0 Latin, 1 Chinese and Latin, 2 with
//                          emoji), caches C: 0 warm (one change right after the other), 1 cold (before each
//                          change the processor's caches are filled with 64 MB of other data, twice the
//                          last-level cache a core of our machines shares, as the frames between two text
//                          changes of the app leave them; that filling is not timed, 300 changes). In the app
//                          a label change meets cold caches.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

#include "detail/text_backends.h"

namespace {

constexpr const char* kLabels[] = {"Activity", "活动 Activity", "活动 🙂 Activity"};

// More than every level of a core's caches holds (the system's own figure for the last level can be the sum
// of all the chip's, which no core uses alone).
constexpr size_t kCacheFillingBytes = size_t{64} << 20;

void BM_LabelChange(benchmark::State& state) {
    const bool pango = state.range(0) == 0;
    auto measure = pango ? stage::detail::measureTextPango : stage::detail::measureTextFreeType;
    auto render = pango ? stage::detail::renderTextPango : stage::detail::renderTextFreeType;
    const std::string text = kLabels[state.range(1)];
    stage::FontDefinition font;
    font.fontName = "Droid Sans";  // the document's default, not installed: the fallback path
    font.fontSize = 24.f;
    const float scale = 2048.f / 1334.f;
    std::vector<char> other(state.range(2) == 1 ? kCacheFillingBytes : 0);
    for (auto _ : state) {
        for (size_t i = 0; i < other.size(); i += 64) other[i] = static_cast<char>(other[i] + 1);
        benchmark::ClobberMemory();
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(measure(text, font, scale).width);          // the capsule's measurement
        benchmark::DoNotOptimize(render(text, font, scale).pixels.data());  // the label
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    state.SetLabel(pango ? "pango" : "freetype");
}
BENCHMARK(BM_LabelChange)->ArgsProduct({{0, 1}, {0, 1, 2}, {0}})->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LabelChange)
    ->ArgsProduct({{0, 1}, {0, 1, 2}, {1}})
    ->Iterations(300)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
