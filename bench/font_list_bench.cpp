// The phone's font list: reading a configuration of a phone's size (what the first label of a run pays once),
// and a label change drawn through a font list beside one drawn with the fixed fonts.
//   BM_FontListRead          a file of 200 fallback families, 12 named ones of 4 weights with axes, 40
//   aliases BM_LabelChange/F/L       F 0: the fixed fonts, 1: the font list of tests/engine/fonts; label L (0
//   Latin,
//                            1 Chinese and Latin, 2 with emoji), at the large tier's content scale
#include <benchmark/benchmark.h>

#include <string>

#include "backends/font_list_android.h"
#include "detail/text_backends.h"
#include "phone_fonts.h"

namespace {

// Debian's fonts stand for a phone's: every font is found, as on a phone.
std::string phoneSizedFontList() {
    const char* files[] = {"DejaVuSans.ttf",       "DejaVuSerif.ttf",         "DejaVuSansMono.ttf",
                           "Lohit-Devanagari.ttf", "NotoSansCJK-Regular.ttc", "NotoColorEmoji.ttf"};
    std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<familyset version=\"23\">\n";
    for (int f = 0; f < 12; ++f) {
        xml += "  <family name=\"named-" + std::to_string(f) + "\">\n";
        for (int weight = 100; weight <= 900; weight += 200) {
            xml += "    <font weight=\"" + std::to_string(weight) + "\" style=\"normal\">" + files[f % 3] +
                   "\n      <axis tag=\"wght\" stylevalue=\"" + std::to_string(weight) +
                   "\" />\n    </font>\n";
        }
        xml += "  </family>\n";
    }
    for (int a = 0; a < 40; ++a) {
        xml += "  <alias name=\"alias-" + std::to_string(a) + "\" to=\"named-" + std::to_string(a % 12) +
               "\" weight=\"500\" />\n";
    }
    for (int f = 0; f < 200; ++f) {
        xml += "  <family lang=\"und-X" + std::to_string(f) +
               "\">\n    <font weight=\"400\" style=\"normal\">" + files[f % 6] + "</font>\n  </family>\n";
    }
    return xml + "</familyset>\n";
}

void BM_FontListRead(benchmark::State& state) {
    const std::string xml = phoneSizedFontList();
    std::string error;
    for (auto _ : state) {
        auto list = stage::detail::parseFontList(xml, stage::testing::kPhoneFontFolders, &error);
        benchmark::DoNotOptimize(list);
    }
    state.counters["bytes"] = double(xml.size());
}
BENCHMARK(BM_FontListRead)->Unit(benchmark::kMicrosecond);

constexpr const char* kLabels[] = {"Activity", "活动 Activity", "活动 🙂 Activity"};

void BM_LabelChange(benchmark::State& state) {
    if (state.range(0) == 1)
        stage::detail::useFontList(stage::testing::kPhoneFontList, stage::testing::kPhoneFontFolders);
    const std::string text = kLabels[state.range(1)];
    stage::FontDefinition font;
    font.fontName = "Droid Sans";  // the document's default, named by no font list: the fallback path
    font.fontSize = 24.f;
    const float scale = 2048.f / 1334.f;
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            stage::detail::renderTextFreeType(text, font, scale).pixels.data());  // measured
        benchmark::DoNotOptimize(
            stage::detail::renderTextFreeType(text, font, scale).pixels.data());  // drawn
    }
    stage::detail::useFontList("", {});
    state.SetLabel(state.range(0) == 1 ? "font list" : "fixed fonts");
}
BENCHMARK(BM_LabelChange)->ArgsProduct({{0, 1}, {0, 1, 2}})->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
