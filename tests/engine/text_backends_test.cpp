// The phone's text (FreeType and HarfBuzz) against the desktop's (Pango), on the same labels: Latin, Chinese,
// emoji, mixed, combining marks, joined emoji, right-to-left Hebrew and Arabic, both directions in one label
// (alone and wrapped in a box), and Devanagari (with a phone's font list), at the circles' font sizes and the
// content-scale tiers. The two must measure alike (the circles' capsules are laid out from the size) and put
// their ink in the same places; their pixels are not expected to be the same bit for bit (two rasterisers,
// hinting apart).
//
// Stated tolerance: width and height within 1 pixel; the ink's top and bottom rows within 3 pixels (Pango
// sets an emoji after a leading Chinese character a few pixels higher than elsewhere); across the label, in
// columns half a line wide (at least 6 pixels), each column's ink (the sum of its alpha) within 12 % of the
// mean column's ink plus 8 % of its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "detail/text_backends.h"
#include "phone_fonts.h"

namespace {

using stage::FontDefinition;
using stage::TextBitmap;

constexpr int kSizeTolerance = 1;
constexpr int kInkRowTolerance = 3;
constexpr double kShareOfMeanInk = 0.12;
constexpr double kShareOfColumnInk = 0.08;

struct Label {
    const char* name;
    const char* text;
};

constexpr Label kLabels[] = {
    {"latin", "Hello, World"},
    {"chinese", "你好，世界"},
    {"emoji", "🙂"},
    {"mixed", "活动 Activity 🙂"},
    {"spaces_between_scripts", "Hi 你好 🙂 ok"},
    {"combining_marks", "Cafe\xcc\x81 n\xcc\x83o"},   // e and n with combining acute and tilde
    {"joined_emoji", "👨‍👩‍👧 👍🏽"},  // a family joined by ZWJ, a thumb with a skin tone
    {"digits", "2024-12-26 10:30"},
    {"hebrew", "שלום עולם"},      // right to left: "hello, world"
    {"arabic", "مرحبا بالعالم"},  // right to left and joined
    // Both directions in one label: the runs in visual order, each paragraph in its first strong
    // character's direction.
    {"latin_then_hebrew", "Hello שלום"},
    {"hebrew_then_latin", "שלום Hello"},
    {"arabic_then_latin", "مرحبا Activity"},
    {"latin_then_arabic", "Open مرحبا now"},
    {"digits_in_hebrew", "שלום 2024 עולם"},
    {"digits_in_arabic", "مرحبا 12:30 بالعالم"},
};

struct Setting {
    const char* name;
    float size;
    float scale;
};

// The labels' sizes in documents, at the content-scale factors of the three tiers.
constexpr Setting kSettings[] = {
    {"size20_small", 20.f, 480.f / 1334.f},
    {"size24_medium", 24.f, 1024.f / 1334.f},
    {"size24_large", 24.f, 2048.f / 1334.f},
    {"size32_large", 32.f, 2048.f / 1334.f},
};

double alphaAt(const TextBitmap& b, int x, int y) {
    if (x >= b.width || y >= b.height)
        return 0;
    return b.pixels[(size_t(y) * size_t(b.width) + size_t(x)) * 4 + 3];
}

// The first and last rows that hold ink (alpha above a faint threshold).
struct InkRows {
    int top = -1, bottom = -1;
};

InkRows inkRows(const TextBitmap& b) {
    InkRows rows;
    for (int y = 0; y < b.height; ++y) {
        for (int x = 0; x < b.width; ++x) {
            if (alphaAt(b, x, y) > 32) {
                rows.top = rows.top < 0 ? y : rows.top;
                rows.bottom = y;
                break;
            }
        }
    }
    return rows;
}

struct Case {
    Label label;
    Setting setting;
};

std::vector<Case> allCases() {
    std::vector<Case> cases;
    for (const Label& label : kLabels) {
        for (const Setting& setting : kSettings) cases.push_back({label, setting});
    }
    return cases;
}

// `font` gives the box and alignment; the name and size are the setting's.
void expectAlike(const char* text, const Setting& setting, FontDefinition font = {}) {
    font.fontName = "Droid Sans";  // what documents name; installed on neither, so both fall back
    font.fontSize = setting.size;
    const TextBitmap pango = stage::detail::renderTextPango(text, font, setting.scale);
    const TextBitmap freetype = stage::detail::renderTextFreeType(text, font, setting.scale);
    ASSERT_GT(pango.width, 0);
    EXPECT_TRUE(freetype.premultiplied);
    EXPECT_NEAR(freetype.width, pango.width, kSizeTolerance);
    EXPECT_NEAR(freetype.height, pango.height, kSizeTolerance);

    const InkRows rowsP = inkRows(pango), rowsF = inkRows(freetype);
    EXPECT_NEAR(rowsF.top, rowsP.top, kInkRowTolerance);
    EXPECT_NEAR(rowsF.bottom, rowsP.bottom, kInkRowTolerance);

    const int column = std::max(6, pango.height / 2);
    const int width = std::max(pango.width, freetype.width), height = std::max(pango.height, freetype.height);
    std::vector<double> inkP, inkF;
    for (int left = 0; left < width; left += column) {
        double p = 0, f = 0;
        for (int y = 0; y < height; ++y) {
            for (int x = left; x < std::min(left + column, width); ++x) {
                p += alphaAt(pango, x, y);
                f += alphaAt(freetype, x, y);
            }
        }
        inkP.push_back(p);
        inkF.push_back(f);
    }
    double total = 0;
    for (double p : inkP) total += p;
    ASSERT_GT(total, 0);
    const double mean = total / double(inkP.size());
    for (size_t i = 0; i < inkP.size(); ++i) {
        EXPECT_NEAR(inkF[i], inkP[i], kShareOfMeanInk * mean + kShareOfColumnInk * inkP[i])
            << "column at x " << int(i) * column << ", " << column << " px wide";
    }
}

class TextBackends : public testing::TestWithParam<Case> {};

TEST_P(TextBackends, MeasureAlikeAndPutTheirInkInTheSamePlaces) {
    expectAlike(GetParam().label.text, GetParam().setting);
}

INSTANTIATE_TEST_SUITE_P(Labels, TextBackends, testing::ValuesIn(allCases()),
                         [](const testing::TestParamInfo<Case>& param) {
                             return std::string(param.param.label.name) + "_" + param.param.setting.name;
                         });

// Labels wrapped in a box: a right-to-left paragraph's lines start at the right, so left and right alignment
// swap for it, and its lines break in reading order.
struct BoxedLabel {
    const char* name;
    const char* text;
    stage::TextHAlign align;
};

constexpr BoxedLabel kBoxedLabels[] = {
    {"hebrew_left", "שלום עולם שלום עולם", stage::TextHAlign::Left},
    {"hebrew_right", "שלום עולם שלום עולם", stage::TextHAlign::Right},
    {"arabic_with_latin_left", "مرحبا بالعالم Activity مرحبا", stage::TextHAlign::Left},
    {"latin_with_hebrew_right", "Hello שלום Hello עולם", stage::TextHAlign::Right},
    {"two_paragraphs", "שלום עולם\nHello world", stage::TextHAlign::Left},
};

class TextBackendsInABox : public testing::TestWithParam<BoxedLabel> {};

TEST_P(TextBackendsInABox, WrapAndAlignAlike) {
    FontDefinition font;
    font.dimensions = {130.f, 90.f};
    font.hAlign = GetParam().align;
    for (const Setting& setting : {kSettings[1], kSettings[2]}) {
        SCOPED_TRACE(setting.name);
        expectAlike(GetParam().text, setting, font);
    }
}

INSTANTIATE_TEST_SUITE_P(Labels, TextBackendsInABox, testing::ValuesIn(kBoxedLabels),
                         [](const testing::TestParamInfo<BoxedLabel>& param) {
                             return std::string(param.param.name);
                         });

// With a phone's font list, the FreeType backend takes a Devanagari label from the Devanagari font, as
// fontconfig does for Pango (none of the fixed fonts has Devanagari).
class TextBackendsWithFontList : public testing::TestWithParam<Setting> {
  protected:
    void SetUp() override {
        stage::detail::useFontList(stage::testing::kPhoneFontList, stage::testing::kPhoneFontFolders);
    }
    void TearDown() override { stage::detail::useFontList("", {}); }
};

TEST_P(TextBackendsWithFontList, DevanagariMeasuresAlikeAndPutsItsInkInTheSamePlaces) {
    expectAlike("नमस्ते दुनिया", GetParam());  // conjuncts, and vowel signs that go before their consonant
}

INSTANTIATE_TEST_SUITE_P(Settings, TextBackendsWithFontList, testing::ValuesIn(kSettings),
                         [](const testing::TestParamInfo<Setting>& param) {
                             return std::string(param.param.name);
                         });

// Emoji keep their own colours in both: the smiling face is yellow, whatever the fill colour.
TEST(TextBackendsColour, EmojiAreYellowInBoth) {
    FontDefinition font;
    font.fontSize = 32.f;
    font.fillColor = {255, 255, 255};
    for (const TextBitmap& b : {stage::detail::renderTextPango("🙂", font, 1.f),
                                stage::detail::renderTextFreeType("🙂", font, 1.f)}) {
        long yellow = 0;
        for (size_t i = 0; i + 3 < b.pixels.size(); i += 4) {
            if (b.pixels[i + 3] > 200 && b.pixels[i] > 150 && b.pixels[i + 2] < 100)
                ++yellow;
        }
        EXPECT_GT(yellow, 200);
    }
}

}  // namespace
