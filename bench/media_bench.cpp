// Pictures and text: decoding the committed pictures and rendering labels, the work a sprite or a text
// measurement costs the first time (decoded pictures are cached by the texture cache afterwards).
#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "stage/image.h"
#include "stage/log.h"
#include "stage/text.h"

namespace {

std::vector<uint8_t> readResource(const std::string& name) {
    std::ifstream in(std::string(FAMILY_SOURCE_DIR) + "/res/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void decode(benchmark::State& state, const std::string& name) {
    const std::vector<uint8_t> bytes = readResource(name);
    for (auto _ : state) {
        std::optional<stage::Image> image = stage::decodeImage(bytes.data(), bytes.size());
        if (!image) {
            state.SkipWithError(("cannot decode " + name).c_str());
            return;
        }
        benchmark::DoNotOptimize(image->pixels.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
}

// The 390 × 300 logo (PNG with alpha) and the 678 × 678 button picture (JPEG), as found at 3x.
void BM_DecodePng_Logo3x(benchmark::State& state) {
    decode(state, "3x/family/logo.png");
}
void BM_DecodeJpeg_Video3x(benchmark::State& state) {
    decode(state, "3x/family/video-1.jpg");
}
BENCHMARK(BM_DecodePng_Logo3x)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeJpeg_Video3x)->Unit(benchmark::kMillisecond);

// A text attachment's measurement: 32 points at the large tier's content scale, Latin text of the given
// number of characters.
void BM_RenderText(benchmark::State& state) {
    stage::FontDefinition font;
    font.fontName = "Droid Sans";  // the document's default, not installed: the fallback path
    font.fontSize = 32.f;
    const std::string text(static_cast<size_t>(state.range(0)), 'n');
    // 1,000 characters pass the widest bitmap and are cut, with a log line each time.
    stage::LogSink previous = stage::setLogSink([](const std::string&) {});
    for (auto _ : state)
        benchmark::DoNotOptimize(stage::renderText(text, font, 2048.f / 1334.f).pixels.data());
}
BENCHMARK(BM_RenderText)->Arg(1)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

// Chinese text and an emoji, which go through font fallback to the CJK and colour-emoji faces.
void BM_RenderTextChineseEmoji(benchmark::State& state) {
    stage::FontDefinition font;
    font.fontSize = 32.f;
    for (auto _ : state)
        benchmark::DoNotOptimize(
            stage::renderText("你好，世界 🙂", font, 2048.f / 1334.f).pixels.data());
}
BENCHMARK(BM_RenderTextChineseEmoji)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
