// The rich-text label: its size right after an element is pushed (Latin and Chinese text), layout of several
// elements, the centre anchor, drawing, and rejected input. Text is rendered by the real text stack.
#include "stage/rich_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine_fixture.h"
#include "stage/director.h"

namespace stage {
namespace {

// Returns whatever RichElementText::create returns, so the result is null for an unusable size
// such as 0 or NaN; RejectsUnusableInput depends on that. The other tests vary only the text, size
// and flags.
RichElementText* element(const std::string& text, float size = 30.f, uint32_t flags = 0) {
    return RichElementText::create(1, Color3B{10, 20, 30}, 255, text, "Droid Sans", size, flags, "",
                                   Color3B{}, -1, Color3B{0, 0, 0}, Size(2.f, -2.f), 0, Color3B{});
}

// Measures one element alone in a fresh label, with no engine step between push and read. The
// multi-element test uses these sizes as its reference instead of fixed numbers, which would
// depend on the font.
Size sizeOf(const std::string& text, float fontSize = 30.f) {
    RichText* label = RichText::create();
    label->pushBackElement(element(text, fontSize));
    return label->getContentSize();
}

class LabelTest : public testing::EngineFixture {
  public:
    LabelTest() { recording = true; }
};

struct TextCase {
    const char* what;
    const char* text;
};

class LabelSize : public LabelTest, public ::testing::WithParamInterface<TextCase> {};

TEST_P(LabelSize, IsTheLaidOutTextRightAfterTheElementIsPushed) {
    RichText* label = RichText::create();
    // An empty label measures zero, so the size read further down can only come from the pushed
    // element.
    EXPECT_EQ(label->getContentSize(), Size(0.f, 0.f));
    label->pushBackElement(element(GetParam().text));
    Size size = label->getContentSize();
    // The bounds are loose because exact glyph metrics depend on the font: at font size 30 the
    // height must lie between 20 and 90.
    EXPECT_GT(size.width, 10.f);
    EXPECT_GT(size.height, 20.f);
    EXPECT_LT(size.height, 90.f);
    // Anchored at its centre: the box is centred on the position, also when mirrored vertically.
    label->setPosition(100.f, 200.f);
    // The negative y scale turns the box over, yet its centre must stay at (100, 200) and its
    // width must not change.
    label->setScale(1.f, -1.f);
    Rect box = label->getBoundingBox();
    EXPECT_FLOAT_EQ(box.origin.x + box.size.width / 2.f, 100.f);
    EXPECT_FLOAT_EQ(box.origin.y + box.size.height / 2.f, 200.f);
    EXPECT_FLOAT_EQ(box.size.width, size.width);
}

INSTANTIATE_TEST_SUITE_P(Texts, LabelSize,
                         ::testing::Values(TextCase{"latin", "Hello"}, TextCase{"chinese", "你好"},
                                           TextCase{"mixed_with_emoji", "你好 world 😀"}),
                         testing::NameFromWhat());

TEST_F(LabelTest, ElementsSitSideBySideOnOneLineUnlessALineWidthIsSet) {
    Size hello = sizeOf("Hello");
    Size big = sizeOf("你好", 60.f);
    RichText* label = RichText::create();
    label->pushBackElement(element("Hello"));
    label->pushBackElement(element("你好", 60.f));
    // With no line width set the elements share one row, so widths add up and the taller element
    // gives the height.
    EXPECT_FLOAT_EQ(label->getContentSize().width, hello.width + big.width);
    EXPECT_FLOAT_EQ(label->getContentSize().height, std::max(hello.height, big.height));

    // One point more than the wider element lets each fit on a row alone but not both together, so
    // the second wraps. The width then reported is that of the widest row, not the limit, and the
    // heights add up.
    label->setMaxLineWidth(std::max(hello.width, big.width) + 1.f);
    EXPECT_FLOAT_EQ(label->getContentSize().width, std::max(hello.width, big.width));
    EXPECT_FLOAT_EQ(label->getContentSize().height, hello.height + big.height);
}

TEST_F(LabelTest, SizeIsInPointsWhateverTheContentScale) {
    Size atOne = sizeOf("Hello world");
    // The second label is built after the change, so its text is laid out at scale 2. A size
    // reported in pixels would be about double; the 2-point tolerance leaves room only for small
    // differences between the layouts.
    director().setContentScaleFactor(2.f);
    Size atTwo = sizeOf("Hello world");
    EXPECT_NEAR(atTwo.width, atOne.width, 2.f);
    EXPECT_NEAR(atTwo.height, atOne.height, 2.f);
}

TEST_F(LabelTest, DrawsOneTexturedQuadPerElementAndBarsForUnderline) {
    RichText* label = RichText::create();
    label->pushBackElement(element("Hello"));
    label->pushBackElement(element("你好", 30.f, RichElementText::Underline));
    label->pushBackElement(element(""));  // nothing to draw
    label->setPosition(375.f, 667.f);
    scene()->addChild(label);
    engine->step(1);
    auto calls = recorder->triangleCalls();
    // Two text quads plus one underline bar make three calls, and the empty element adds none.
    // This must be an ASSERT, since the lines below index into calls.
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_NE(calls[0]->texture, nullptr);
    EXPECT_NE(calls[1]->texture, nullptr);
    EXPECT_EQ(calls[2]->texture, nullptr) << "the underline is a solid bar";
    // The two quads span the label's box, centred on its position.
    float left = calls[0]->vertices[0].x;
    // Relies on the vertex order within a quad: vertex 0 lies on the left edge and vertex 5 on the
    // right edge.
    float right = calls[1]->vertices[5].x;
    EXPECT_NEAR((left + right) / 2.f, 375.f, 1e-3);
    EXPECT_NEAR(right - left, label->getContentSize().width, 1e-3);
}

TEST_F(LabelTest, RejectsUnusableInput) {
    // Clears earlier lines so that each count below covers only the calls made in this test.
    logs.clear();
    EXPECT_EQ(element("x", 0.f), nullptr);
    EXPECT_EQ(element("y", std::nanf("")), nullptr);
    RichText* label = RichText::create();
    label->pushBackElement(nullptr);
    label->setMaxLineWidth(-5.f);
    EXPECT_EQ(logs.count("RichElementText::create: rejected font size 0 for text \"x\""), 1u);
    EXPECT_EQ(logs.count("RichElementText::create: rejected font size nan for text \"y\""), 1u);
    EXPECT_EQ(logs.count("RichText::pushBackElement: rejected a null element"), 1u);
    EXPECT_EQ(logs.count("RichText::setMaxLineWidth: rejected width -5"), 1u);
    EXPECT_EQ(label->getElementCount(), 0u);
}

}  // namespace
}  // namespace stage
