// Texts prepared ahead of their frame: the frame's renderText and measureText take the prepared result for
// equal arguments only, with the very pixels they would have drawn, once per preparation; bad input and its
// log line stay with the frame; what is kept is bounded. Preparations come from another thread, as the
// host's text changes do (run under the thread sanitizer in CI).
#include "stage/text.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "detail/prepared_text.h"
#include "engine_fixture.h"
#include "stage/log.h"

namespace {

using stage::FontDefinition;
using stage::preparedTextStats;

// The large tier's content scale: labels are drawn at it.
constexpr float kScale = 2048.f / 1334.f;

FontDefinition labelFont() {
    FontDefinition font;
    font.fontName = "Droid Sans";
    font.fontSize = 20.f;
    font.hAlign = stage::TextHAlign::Left;
    font.fillColor = stage::Color3B{10, 20, 30};
    return font;
}

void onAnotherThread(const std::function<void()>& work) {
    std::thread host(work);
    host.join();
}

class PreparedTexts : public ::testing::Test {
  protected:
    void SetUp() override { stage::detail::forgetPreparedTexts(); }
    void TearDown() override { stage::detail::forgetPreparedTexts(); }

    uint64_t served() const { return preparedTextStats().served; }
};

TEST_F(PreparedTexts, ServeTheFrameTheSamePixelsOncePerPreparation) {
    const std::string text = "活动 Activity 7";
    const stage::TextBitmap drawn = stage::renderText(text, labelFont(), kScale);
    ASSERT_GT(drawn.width, 0);

    onAnotherThread([&] {
        stage::prepareText(text, labelFont(), kScale);
        stage::prepareText(text, labelFont(), kScale);  // a second circle with the same look
    });
    EXPECT_EQ(preparedTextStats().kept, 1u) << "the work is done once";
    const uint64_t before = served();
    for (int call = 0; call < 2; ++call) {
        const stage::TextBitmap taken = stage::renderText(text, labelFont(), kScale);
        EXPECT_EQ(taken.width, drawn.width);
        EXPECT_EQ(taken.height, drawn.height);
        EXPECT_EQ(taken.pixels, drawn.pixels);
    }
    EXPECT_EQ(served(), before + 2);
    EXPECT_EQ(preparedTextStats().kept, 0u);
    EXPECT_EQ(preparedTextStats().bytes, 0u);
    stage::renderText(text, labelFont(), kScale);
    EXPECT_EQ(served(), before + 2) << "a third call draws the text itself";
}

TEST_F(PreparedTexts, SizesServeMeasureTextOnly) {
    const std::string text = "Family";
    const stage::TextSize measured = stage::measureText(text, labelFont());
    onAnotherThread([&] { stage::prepareTextSize(text, labelFont()); });
    const uint64_t before = served();
    stage::renderText(text, labelFont());
    EXPECT_EQ(served(), before) << "a size is no bitmap";
    const stage::TextSize taken = stage::measureText(text, labelFont());
    EXPECT_EQ(served(), before + 1);
    EXPECT_EQ(taken.width, measured.width);
    EXPECT_EQ(taken.height, measured.height);
}

// Each case changes one argument of the call from the prepared one: nothing prepared serves it.
struct Difference {
    const char* what;
    std::function<void(std::string&, FontDefinition&, float&)> change;
};

TEST_F(PreparedTexts, OnlyEqualArgumentsAreServed) {
    const std::vector<Difference> differences = {
        {"text", [](std::string& t, FontDefinition&, float&) { t += "!"; }},
        {"scale", [](std::string&, FontDefinition&, float& s) { s = 2.f; }},
        {"font name", [](std::string&, FontDefinition& f, float&) { f.fontName = "Other"; }},
        {"size", [](std::string&, FontDefinition& f, float&) { f.fontSize = 21.f; }},
        {"fill colour", [](std::string&, FontDefinition& f, float&) { f.fillColor.b = 31; }},
        {"fill alpha", [](std::string&, FontDefinition& f, float&) { f.fillAlpha = 128; }},
        {"alignment", [](std::string&, FontDefinition& f, float&) { f.hAlign = stage::TextHAlign::Right; }},
        {"box", [](std::string&, FontDefinition& f, float&) { f.dimensions = stage::Size(100.f, 0.f); }},
        {"shadow", [](std::string&, FontDefinition& f, float&) { f.shadowEnabled = true; }},
        {"stroke size", [](std::string&, FontDefinition& f, float&) { f.strokeSize = 1.f; }},
        {"overflow",
         [](std::string&, FontDefinition& f, float&) { f.overflow = stage::TextOverflow::Shrink; }},
    };
    const std::string text = "Activity";
    onAnotherThread([&] { stage::prepareText(text, labelFont(), kScale); });
    const uint64_t before = served();
    for (const Difference& d : differences) {
        std::string t = text;
        FontDefinition f = labelFont();
        float s = kScale;
        d.change(t, f, s);
        stage::renderText(t, f, s);
        EXPECT_EQ(served(), before) << d.what;
    }
    stage::renderText(text, labelFont(), kScale);
    EXPECT_EQ(served(), before + 1) << "the equal call still is";
}

TEST_F(PreparedTexts, BadInputIsLeftToTheFrameWithItsLogLine) {
    const std::string bad = "bad \xff bytes";
    stage::testing::LogCapture logs;
    onAnotherThread([&] {
        stage::prepareText(bad, labelFont(), kScale);
        stage::prepareTextSize(bad, labelFont());
    });
    EXPECT_TRUE(logs.lines().empty()) << "nothing is logged out of place";
    EXPECT_EQ(preparedTextStats().kept, 0u);
    stage::renderText(bad, labelFont(), kScale);
    EXPECT_EQ(logs.count("renderText: text is not valid UTF-8"), 1u) << "the frame's call logs it";
}

TEST_F(PreparedTexts, WhatIsKeptIsBounded) {
    onAnotherThread([] {
        for (int i = 0; i < 20; ++i) stage::prepareText("label " + std::to_string(i), labelFont(), kScale);
    });
    EXPECT_EQ(preparedTextStats().kept, 16u);
    const uint64_t before = served();
    stage::renderText("label 0", labelFont(), kScale);
    EXPECT_EQ(served(), before) << "the oldest went first";
    stage::renderText("label 19", labelFont(), kScale);
    EXPECT_EQ(served(), before + 1);

    // A bitmap above the whole budget is not kept (one drawn without any fix of its input, so without a log
    // line, which would keep it out too).
    FontDefinition huge = labelFont();
    huge.fontSize = 512.f;
    const std::string wide(6, 'W');
    const stage::TextSize size = stage::measureText(wide, huge);
    ASSERT_LT(size.width, 4096);
    ASSERT_GT(size_t(size.width) * size_t(size.height) * 4, size_t{4} << 20);
    stage::prepareText(wide, huge, 1.f);
    EXPECT_EQ(preparedTextStats().kept, 15u);
    EXPECT_LE(preparedTextStats().bytes, size_t{4} << 20);
}

}  // namespace
