// Text to pixels: real Pango and fontconfig with the installed fonts. Pixels are checked where they matter
// (where the ink is, its colour, premultiplication), sizes against each other rather than against one font.
#include "stage/text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "stage/log.h"

namespace {

using stage::FontDefinition;
using stage::renderText;
using stage::TextBitmap;
using stage::TextHAlign;
using stage::TextVAlign;

// Collects log lines while alive.
class LogCapture {
  public:
    // Installs a sink that appends to lines_ and keeps the one it replaced, so the destructor can
    // put it back. From here on log lines go to this object, so it has to exist before the call
    // whose messages a test wants to see.
    LogCapture() {
        previous_ = stage::setLogSink([this](const std::string& line) { lines_.push_back(line); });
    }
    // Captures must end in the reverse order of their creation. One that outlived a later capture
    // would find its own sink replaced, and the later one would have restored a sink pointing into
    // it.
    ~LogCapture() { stage::setLogSink(previous_); }
    // The installed lambda holds `this`. A copy would not receive lines itself, and its destructor
    // would restore the previous sink while the original still expects to be collecting.
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // The reference is valid while the capture lives, and the list keeps growing with further log
    // lines. Copy it to keep the lines longer, as TextMeasure does.
    const std::vector<std::string>& lines() const { return lines_; }
    // Looks for `part` inside single lines, so a phrase split over two log lines is not found.
    // Other lines may be present; tests that need an exact number check lines().size().
    bool contains(const std::string& part) const {
        for (const std::string& line : lines_) {
            if (line.find(part) != std::string::npos)
                return true;
        }
        return false;
    }

  private:
    stage::LogSink previous_;
    std::vector<std::string> lines_;
};

// Pixels are four bytes each, row after row without padding, with alpha last. In a bitmap 300
// wide, the pixel at x 2, y 1 has its alpha at (1 * 300 + 2) * 4 + 3 = 1211. Nothing is checked
// here, so x and y must lie inside the bitmap.
uint8_t alphaAt(const TextBitmap& b, int x, int y) {
    return b.pixels[(static_cast<size_t>(y) * static_cast<size_t>(b.width) + static_cast<size_t>(x)) * 4 + 3];
}

// Columns and rows that hold ink (alpha above a faint threshold).
struct Ink {
    // The bounds are inclusive, and -1 stands for no ink. Check empty() before computing with
    // them.
    int left = -1, right = -1, top = -1, bottom = -1;
    long pixels = 0;
    bool empty() const { return pixels == 0; }
    // The + 1 is there because `right` is itself an inked column: ink in columns 10 to 19 covers
    // the span from 10 to 20, whose centre is 15, not 14.5.
    double centreX() const { return (left + right + 1) / 2.0; }
    double centreY() const { return (top + bottom + 1) / 2.0; }
};

Ink inkOf(const TextBitmap& b) {
    Ink ink;
    for (int y = 0; y < b.height; ++y) {
        for (int x = 0; x < b.width; ++x) {
            if (alphaAt(b, x, y) <= 32)
                continue;
            // The first inked pixel sets all four bounds. Starting the minimums from their initial
            // -1 would leave left and top at -1 for good.
            if (ink.pixels++ == 0) {
                ink.left = ink.right = x;
                ink.top = ink.bottom = y;
            }
            ink.left = std::min(ink.left, x);
            ink.right = std::max(ink.right, x);
            ink.top = std::min(ink.top, y);
            ink.bottom = std::max(ink.bottom, y);
        }
    }
    return ink;
}

FontDefinition font(float size = 32.f) {
    FontDefinition f;
    f.fontSize = size;
    return f;
}

// A fatal failure here leaves this helper alone; the calling test carries on with its next
// statement. The helper does not suit empty text, which gives a bitmap of no size.
void expectWellFormed(const TextBitmap& b) {
    ASSERT_GT(b.width, 0);
    ASSERT_GT(b.height, 0);
    // Ties the buffer to the dimensions: four bytes per pixel and no row padding, which the index
    // arithmetic in alphaAt and in the pixel loops relies on.
    ASSERT_EQ(b.pixels.size(), static_cast<size_t>(b.width) * static_cast<size_t>(b.height) * 4);
    EXPECT_TRUE(b.premultiplied);
}

// `name` becomes the suffix of the test's name, so it must be unique in its suite and made of
// letters, digits and underscores, as GoogleTest requires.
struct ScriptCase {
    const char* name;
    const char* text;
};

class Scripts : public testing::TestWithParam<ScriptCase> {};

TEST_P(Scripts, RenderVisibleInk) {
    TextBitmap b = renderText(GetParam().text, font());
    expectWellFormed(b);
    Ink ink = inkOf(b);
    // Fatal, because the height check below would otherwise compute with the -1 bounds of an empty
    // Ink.
    ASSERT_FALSE(ink.empty());
    // Ink fills a good part of the line, not a stray hex box or a dot.
    EXPECT_GT(ink.bottom - ink.top, b.height / 3);
}

INSTANTIATE_TEST_SUITE_P(Text, Scripts,
                         testing::Values(ScriptCase{"latin", "Hello, World"},
                                         ScriptCase{"chinese", "你好，世界"}, ScriptCase{"emoji", "🙂"},
                                         ScriptCase{"mixed", "Hi 你好 🙂"}),
                         [](const testing::TestParamInfo<ScriptCase>& param) {
                             return std::string(param.param.name);
                         });

TEST(Text, EmojiKeepTheirOwnColours) {
    FontDefinition f = font();
    // With a white fill, text drawn in the fill colour has equal red and blue, so a pixel with
    // much red and little blue can only have its colour from the emoji glyph.
    f.fillColor = {255, 255, 255};
    TextBitmap b = renderText("🙂", f);
    expectWellFormed(b);
    bool coloured = false;
    for (size_t i = 0; i + 3 < b.pixels.size(); i += 4) {
        // The smiling face is yellow: much more red than blue, unlike white or grey text.
        if (b.pixels[i + 3] > 200 && b.pixels[i] > 150 && b.pixels[i + 2] < 100)
            coloured = true;
    }
    EXPECT_TRUE(coloured);
}

TEST(Text, ChineseGlyphsAreRoughlySquare) {
    // Each of the five characters takes about one em; boxes of missing glyphs or a narrow fallback would not.
    TextBitmap b = renderText("你好，世界", font(40.f));
    expectWellFormed(b);
    // Five characters at 40 px make 200, so widths from 188 to 212 pass.
    EXPECT_NEAR(b.width, 5 * 40, 12);
}

// Every string begins with the one before it, so each step adds characters and must add width.
// Starting from 0 also requires the single "i" to have some.
TEST(Text, WidthGrowsWithTheText) {
    int previous = 0;
    for (const char* text : {"i", "in", "ink", "inkwell", "inkwell and quill", "inkwell and quill, sealed"}) {
        TextBitmap b = renderText(text, font());
        EXPECT_GT(b.width, previous) << text;
        previous = b.width;
    }
}

TEST(Text, SizeFollowsFontSizeAndScale) {
    TextBitmap base = renderText("Scale me", font(20.f));
    TextBitmap doubled = renderText("Scale me", font(40.f));
    TextBitmap scaled = renderText("Scale me", font(20.f), 2.f);
    // Doubling the font size may miss twice the base size by a few pixels, since any rounding in
    // the base is doubled too. Size 20 at scale 2 has no such slack: it must measure exactly like
    // size 40 at scale 1.
    EXPECT_NEAR(doubled.width, 2 * base.width, 3);
    EXPECT_NEAR(doubled.height, 2 * base.height, 3);
    EXPECT_EQ(scaled.width, doubled.width);
    EXPECT_EQ(scaled.height, doubled.height);
}

TEST(Text, MissingFontFallsBackToTheDefaultFace) {
    FontDefinition missing = font();
    missing.fontName = "No Such Font 123";
    FontDefinition droid = font();
    droid.fontName = "Droid Sans";
    TextBitmap fallback = renderText("Fallback text", missing);
    TextBitmap byDefault = renderText("Fallback text", font());
    expectWellFormed(fallback);
    EXPECT_FALSE(inkOf(fallback).empty());
    // An unknown font name must give the very pixels of a definition that names no font. For
    // "Droid Sans" just the presence of ink is checked, so the test holds whether or not that font
    // is installed.
    EXPECT_EQ(fallback.width, byDefault.width);
    EXPECT_EQ(fallback.height, byDefault.height);
    EXPECT_EQ(fallback.pixels, byDefault.pixels);
    EXPECT_FALSE(inkOf(renderText("Fallback text", droid)).empty());
}

TEST(Text, ALabelDrawnAgainAfterManyLargeOnesIsTheSame) {
    // The large alphabets hold more glyph pictures than a glyph cache would keep (about 9 MB at these sizes).
    const std::string label = "Again 再次 🙂";
    const TextBitmap first = renderText(label, font(24.f));
    // Seven sizes, 200, 260 and so on up to 560. The last one lies above the 512 px limit that
    // AbsurdSizes checks, so it is drawn clamped.
    for (float size = 200.f; size <= 560.f; size += 60.f) {
        EXPECT_FALSE(inkOf(renderText("ABCDEFGHIJKLMNOPQRSTUVWXYZ", font(size))).empty());
    }
    const TextBitmap again = renderText(label, font(24.f));
    // Equal width together with an equal number of bytes also means equal height, so height needs
    // no check of its own.
    EXPECT_EQ(again.width, first.width);
    EXPECT_EQ(again.pixels, first.pixels);
}

// Empty text is a valid request with a 0 by 0 result, unlike a lone line break, which has the
// height of a line and must give a real bitmap.
TEST(Text, EmptyTextGivesNothing) {
    TextBitmap b = renderText("", font());
    EXPECT_EQ(b.width, 0);
    EXPECT_EQ(b.height, 0);
    EXPECT_TRUE(b.pixels.empty());
}

TEST(Text, OnlyALineBreakStillGivesPixels) {
    TextBitmap b = renderText("\n", font());
    expectWellFormed(b);
}

TEST(Text, FillColourAndAlphaArePremultiplied) {
    FontDefinition f = font(48.f);
    f.fillColor = {255, 0, 0};
    f.fillAlpha = 128;
    TextBitmap b = renderText("Wide", f);
    expectWellFormed(b);
    int strongest = 0;
    for (size_t i = 0; i + 3 < b.pixels.size(); i += 4) {
        const uint8_t r = b.pixels[i], g = b.pixels[i + 1], bl = b.pixels[i + 2], a = b.pixels[i + 3];
        // In premultiplied pixels no channel can exceed alpha. Green and blue are 0 in the fill,
        // so they stay 0 at any coverage, antialiased edges included.
        ASSERT_LE(r, a);
        ASSERT_EQ(g, 0);
        ASSERT_EQ(bl, 0);
        // Compares red with alpha at each new maximum, which ends at a fully covered pixel. There
        // alpha is the fill's 128 and red is 255 * 128 / 255 = 128, give or take one for rounding.
        if (a > strongest) {
            strongest = a;
            EXPECT_NEAR(r, a, 1);  // red at full strength, scaled by its alpha
        }
    }
    EXPECT_NEAR(strongest, 128, 1);
}

// ---- boxes ----

struct AlignCase {
    const char* name;
    TextHAlign h;
    TextVAlign v;
    double expectedX;  // ink centre as a fraction of the box
    double expectedY;
};

class BoxAlignment : public testing::TestWithParam<AlignCase> {};

TEST_P(BoxAlignment, PlacesTheTextInTheBox) {
    const AlignCase& c = GetParam();
    FontDefinition f = font(24.f);
    f.dimensions = {300.f, 120.f};
    f.hAlign = c.h;
    f.vAlign = c.v;
    TextBitmap b = renderText("Mid", f);
    expectWellFormed(b);
    EXPECT_EQ(b.width, 300);
    EXPECT_EQ(b.height, 120);
    Ink ink = inkOf(b);
    ASSERT_FALSE(ink.empty());
    const double inkW = ink.right - ink.left + 1, inkH = ink.bottom - ink.top + 1;
    // The ink sits at the side asked for, within a few pixels of side bearing and line spacing.
    const double expectedX = c.expectedX * 300.0 + (0.5 - c.expectedX) * inkW;
    // Moves from the box's edge towards its middle by half the ink's size, as far as the alignment
    // asks. For ink 20 px high in the 120 px box, top gives 0 + 0.5 * 20 = 10, centre gives 60,
    // and bottom gives 120 - 0.5 * 20 = 110.
    const double expectedY = c.expectedY * 120.0 + (0.5 - c.expectedY) * inkH;
    EXPECT_NEAR(ink.centreX(), expectedX, 6);
    EXPECT_NEAR(ink.centreY(), expectedY, 12);
}

INSTANTIATE_TEST_SUITE_P(
    Text, BoxAlignment,
    testing::Values(AlignCase{"left_top", TextHAlign::Left, TextVAlign::Top, 0.0, 0.0},
                    AlignCase{"centre", TextHAlign::Center, TextVAlign::Center, 0.5, 0.5},
                    AlignCase{"right_bottom", TextHAlign::Right, TextVAlign::Bottom, 1.0, 1.0},
                    AlignCase{"centre_top", TextHAlign::Center, TextVAlign::Top, 0.5, 0.0}),
    [](const testing::TestParamInfo<AlignCase>& param) { return std::string(param.param.name); });

TEST(TextBox, CentreAndLeftDifferInAWrappedBox) {
    FontDefinition f = font(24.f);
    // A height of 0 leaves the height to the text, while the width still sets the bitmap's width
    // and the space to align in. Centred ink therefore lies around 300 / 2 = 150.
    f.dimensions = {300.f, 0.f};
    f.hAlign = TextHAlign::Left;
    Ink left = inkOf(renderText("Hi", f));
    f.hAlign = TextHAlign::Center;
    Ink centre = inkOf(renderText("Hi", f));
    EXPECT_LT(left.left, 5);
    EXPECT_NEAR(centre.centreX(), 150, 4);
}

TEST(TextBox, LongTextWrapsAtTheBoxWidth) {
    const char* text = "The quick brown fox jumps over the lazy dog";
    TextBitmap line = renderText(text, font(24.f));
    FontDefinition f = font(24.f);
    f.dimensions = {160.f, 0.f};
    TextBitmap wrapped = renderText(text, f);
    EXPECT_EQ(wrapped.width, 160);
    // At least three lines are expected; the 2 px allow for a wrapped block being slightly less
    // high than three separately measured lines.
    EXPECT_GE(wrapped.height, 3 * line.height - 2);
    EXPECT_LE(inkOf(wrapped).right, 159);

    // Without wrapping the box still fixes the width, but the text stays on one line and is cut at
    // the edge, so the height is that of the unboxed line.
    f.wrap = false;
    TextBitmap unwrapped = renderText(text, f);
    EXPECT_EQ(unwrapped.width, 160);
    EXPECT_EQ(unwrapped.height, line.height);
}

TEST(TextBox, ShrinkMakesTheTextFit) {
    FontDefinition f = font(40.f);
    f.dimensions = {120.f, 60.f};
    f.wrap = false;
    f.hAlign = TextHAlign::Left;
    // The reference for the shrunk version: an unwrapped line too long for the box, whose ink
    // reaches the last column, 119 of a 120 px bitmap. If this text fitted by itself, the
    // comparison below would prove nothing.
    Ink cut = inkOf(renderText("Shrinking words", f));
    f.overflow = stage::TextOverflow::Shrink;
    TextBitmap b = renderText("Shrinking words", f);
    Ink shrunk = inkOf(b);
    EXPECT_EQ(cut.right, 119);  // runs into the edge
    EXPECT_LT(shrunk.right, 119);
    EXPECT_GT(shrunk.right, 80);  // but not shrunk to nothing
}

// ---- outline and shadow ----

TEST(TextEffects, StrokeSurroundsTheFillInItsColour) {
    FontDefinition plain = font(40.f);
    FontDefinition stroked = plain;
    stroked.strokeEnabled = true;
    stroked.strokeSize = 3.f;
    stroked.strokeColor = {0, 0, 255};
    TextBitmap p = renderText("O", plain);
    TextBitmap s = renderText("O", stroked);
    // A stroke of 3 px needs 3 px more on every side, hence 6 in each dimension.
    EXPECT_EQ(s.width, p.width + 6);
    EXPECT_EQ(s.height, p.height + 6);
    // Left edge of the ink is blue outline, the middle of the stroke of the O is white fill.
    Ink ink = inkOf(s);
    // At half height the left side of the O runs upright, so a step to the right from the ink's
    // edge crosses the outline squarely. The sample is taken one pixel in, past the antialiased
    // outermost column.
    const int y = static_cast<int>(ink.centreY());
    const size_t edge =
        (static_cast<size_t>(y) * static_cast<size_t>(s.width) + static_cast<size_t>(ink.left + 1)) * 4;
    EXPECT_GT(s.pixels[edge + 2], 150);
    EXPECT_LT(s.pixels[edge + 0], 60);
}

TEST(TextEffects, ShadowFallsBelowAndRightWithoutCuttingTheText) {
    FontDefinition f = font(40.f);
    f.fillColor = {255, 255, 255};
    f.shadowEnabled = true;
    f.shadowOffset = {6.f, -6.f};  // right and down (y grows upward)
    f.shadowOpacity = 1.f;
    TextBitmap plain = renderText("l", font(40.f));
    TextBitmap b = renderText("l", f);
    // The shift needs room on one side only: 6 px to the right for x and 6 px at the bottom for y.
    // Blur, by contrast, widens the bitmap on both sides.
    EXPECT_EQ(b.width, plain.width + 6);
    EXPECT_EQ(b.height, plain.height + 6);
    // Dark, opaque pixels (shadow) exist right of and below the white ones.
    int whiteRight = -1, darkRight = -1, whiteBottom = -1, darkBottom = -1;
    for (int y = 0; y < b.height; ++y) {
        for (int x = 0; x < b.width; ++x) {
            const size_t i =
                (static_cast<size_t>(y) * static_cast<size_t>(b.width) + static_cast<size_t>(x)) * 4;
            // Faint edge pixels are left out, since their premultiplied red is low even where the
            // glyph is white and they would pass for shadow. Opaque pixels with red between 40 and
            // 200 mix fill and shadow and count as neither.
            if (b.pixels[i + 3] < 200)
                continue;
            if (b.pixels[i] > 200) {
                whiteRight = std::max(whiteRight, x);
                whiteBottom = std::max(whiteBottom, y);
            } else if (b.pixels[i] < 40) {
                darkRight = std::max(darkRight, x);
                darkBottom = std::max(darkBottom, y);
            }
        }
    }
    ASSERT_GE(whiteRight, 0);
    // The shadow is the same glyph moved by 6 px, so its last column and row lie 6 beyond those of
    // the white glyph; one pixel is allowed for the soft edges.
    EXPECT_NEAR(darkRight - whiteRight, 6, 1);
    EXPECT_NEAR(darkBottom - whiteBottom, 6, 1);
}

TEST(TextEffects, BlurredShadowIsNotCutAtTheEdges) {
    FontDefinition f = font(40.f);
    f.shadowEnabled = true;
    f.shadowBlur = 6.f;
    f.shadowOpacity = 1.f;
    TextBitmap plain = renderText("HI", font(40.f));
    TextBitmap b = renderText("HI", f);
    // A blur of 6 px adds a margin of 6 on each side, 12 in each dimension. That margin is also
    // the 6 added to the plain glyph's left edge further down.
    EXPECT_EQ(b.width, plain.width + 12);
    EXPECT_EQ(b.height, plain.height + 12);
    int edge = 0;
    for (int x = 0; x < b.width; ++x)
        edge = std::max({edge, int(alphaAt(b, x, 0)), int(alphaAt(b, x, b.height - 1))});
    for (int y = 0; y < b.height; ++y)
        edge = std::max({edge, int(alphaAt(b, 0, y)), int(alphaAt(b, b.width - 1, y))});
    EXPECT_LT(edge, 8);  // the shadow has faded out before the bitmap ends
    // But it does reach into the margin: some alpha left of where the glyphs begin.
    const int glyphsBegin = 6 + inkOf(plain).left;
    // Starts past the last column, so a bitmap without any alpha fails the check below instead of
    // passing it.
    int firstAlpha = b.width;
    for (int y = 0; y < b.height; ++y) {
        for (int x = 0; x < b.width; ++x) {
            if (alphaAt(b, x, y) > 0)
                firstAlpha = std::min(firstAlpha, x);
        }
    }
    // Any alpha above 0 counts here, unlike in inkOf, because the fading end of the blur is what
    // is looked for. If the plain ink began at column 3, the glyphs would begin at 9 and the
    // shadow would have to reach column 5 or further left.
    EXPECT_LE(firstAlpha, glyphsBegin - 4);
}

// ---- bad input ----

struct AbsurdSize {
    const char* name;
    float size;
    const char* logged;  // part of the one log line
};

class AbsurdSizes : public testing::TestWithParam<AbsurdSize> {};

TEST_P(AbsurdSizes, RenderAtASaneSizeAndSaySo) {
    const AbsurdSize& c = GetParam();
    LogCapture log;
    TextBitmap b = renderText("Size", font(c.size));
    expectWellFormed(b);
    EXPECT_FALSE(inkOf(b).empty());
    EXPECT_LE(b.height, 512 * 2);  // line height of a 512 px font at most
    // Exactly one line: a corrected size must be reported, and reported once. Being fatal, it also
    // guards the index in the next check.
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_NE(log.lines()[0].find(c.logged), std::string::npos) << log.lines()[0];
}

// Two kinds of correction: zero, negative and NaN sizes are replaced by the default size, while
// sizes above 512 px, infinity included, are clamped to that limit.
INSTANTIATE_TEST_SUITE_P(
    Text, AbsurdSizes,
    testing::Values(AbsurdSize{"zero", 0.f, "font size 0 is not usable, drawing at the default 18 points"},
                    AbsurdSize{"negative", -12.f, "font size -12 is not usable"},
                    AbsurdSize{"nan", std::numeric_limits<float>::quiet_NaN(), "font size nan is not usable"},
                    AbsurdSize{"huge", 1e6f, "font size of 1e+06 px is clamped to 512 px"},
                    AbsurdSize{"infinite", std::numeric_limits<float>::infinity(), "clamped to 512 px"}),
    [](const testing::TestParamInfo<AbsurdSize>& param) { return std::string(param.param.name); });

TEST(TextBadInput, DefaultSizeStandsInForAnUnusableOne) {
    LogCapture log;
    TextBitmap zero = renderText("Size", font(0.f));
    // Takes the default from FontDefinition itself, so this test follows a change of it. The
    // "zero" case of AbsurdSizes spells out 18 points in its expected message and would need
    // changing by hand.
    TextBitmap normal = renderText("Size", font(FontDefinition{}.fontSize));
    EXPECT_EQ(zero.width, normal.width);
    EXPECT_EQ(zero.height, normal.height);
}

TEST(TextBadInput, HugeScaleIsClampedLikeAHugeSize) {
    LogCapture log;
    // The limit applies to the size after scaling: 18 * 1000 = 18000 px is clamped, although 18 by
    // itself is an ordinary size.
    TextBitmap b = renderText("Size", font(18.f), 1000.f);
    TextBitmap clamped = renderText("Size", font(512.f));
    EXPECT_EQ(b.width, clamped.width);
    EXPECT_TRUE(log.contains("clamped to 512 px"));
}

TEST(TextBadInput, UnusableScaleAndBoxFallBack) {
    LogCapture log;
    FontDefinition f = font(20.f);
    // Each unusable dimension is dropped and logged on its own, and the text is then laid out as
    // if without a box. With the NaN scale replaced by 1, the result must measure like the plain
    // label.
    f.dimensions = {std::numeric_limits<float>::quiet_NaN(), -4.f};
    TextBitmap b = renderText("Box", f, std::numeric_limits<float>::quiet_NaN());
    TextBitmap plain = renderText("Box", font(20.f));
    EXPECT_EQ(b.width, plain.width);
    EXPECT_EQ(b.height, plain.height);
    EXPECT_TRUE(log.contains("scale nan is not usable, using 1"));
    EXPECT_TRUE(log.contains("box width nan is not usable"));
    EXPECT_TRUE(log.contains("box height -4 is not usable"));
}

TEST(TextBadInput, ThousandsOfCharactersAreCutToTheLargestBitmap) {
    LogCapture log;
    std::string text;
    for (int i = 0; i < 5000; ++i) text += "word ";
    TextBitmap b = renderText(text, font());
    expectWellFormed(b);
    // 25000 characters on one line are far wider than the limit, so the width must be the limit
    // itself.
    EXPECT_EQ(b.width, 4096);
    EXPECT_TRUE(log.contains("is cut to 4096 x")) << (log.lines().empty() ? "" : log.lines()[0]);

    // Wrapped into a box it becomes many lines, cut at the same limit.
    FontDefinition boxed = font();
    boxed.dimensions = {400.f, 0.f};
    TextBitmap tall = renderText(text, boxed);
    EXPECT_EQ(tall.width, 400);
    EXPECT_EQ(tall.height, 4096);
}

TEST(TextBadInput, OversizedTextIsShortenedWithALogLine) {
    LogCapture log;
    // The limit of 65536 bytes falls inside the three bytes of 你: the cut goes back to the character's
    // start.
    std::string text = std::string(65535, 'x') + "你" + std::string(100000, 'y');
    TextBitmap b = renderText(text, font(4.f));
    expectWellFormed(b);
    // The text has 65535 + 3 + 100000 = 165538 bytes. Byte 65536 would be the first of the three
    // of the Chinese character, so one byte less is kept than the limit allows.
    EXPECT_TRUE(log.contains("text of 165538 bytes is cut to its first 65535 bytes"));
    // A cut through the character would leave a broken sequence at the end, which would be
    // reported as invalid UTF-8.
    EXPECT_FALSE(log.contains("UTF-8"));
}

TEST(TextBadInput, BrokenUtf8IsDrawnWithReplacements) {
    LogCapture log;
    // The length is given because the text holds a zero byte: built from the pointer alone, the
    // string would end before "more". It counts 2 letters, 2 invalid bytes, 5 for " then", the
    // zero byte and 4 for "more".
    const std::string broken("ok\xff\xfe then\0more", 14);
    TextBitmap b = renderText(broken, font());
    expectWellFormed(b);
    EXPECT_GT(b.width, renderText("ok then", font()).width);
    // The valid "ok then" above was also drawn under this capture, so the single line means that
    // the broken text was reported once and the valid one not at all.
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_NE(log.lines()[0].find("not valid UTF-8"), std::string::npos);
}

// ---- measuring ----

struct Measured {
    const char* name;
    // A std::string rather than a char pointer, so that the case with an embedded zero byte keeps
    // its full length.
    std::string text;
    FontDefinition font;
    float scale;
};

// Works on its own copy and returns it, so a case in the list below can change a few fields within
// one expression. `change` is a plain function pointer, so the lambdas passed to it cannot
// capture.
FontDefinition with(FontDefinition f, void (*change)(FontDefinition&)) {
    change(f);
    return f;
}

std::vector<Measured> measuredCases() {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    std::string thousands;
    for (int i = 0; i < 2000; ++i) thousands += "word ";
    // The capsule's own font: Droid Sans (not installed), 18 points, wrapping without a box.
    FontDefinition capsule = font(18.f);
    capsule.fontName = "Droid Sans";
    return {
        {"capsule_chinese_and_latin", "活动 Activity 1", capsule, 1.f},
        {"capsule_small_tier", "家庭 Family", capsule, 480.f / 1334.f},
        {"capsule_large_tier", "家庭 Family", capsule, 2048.f / 1334.f},
        {"emoji", "🙂 ok", font(), 1.f},
        {"right_to_left", "שלום עולם", font(24.f), 1024.f / 1334.f},
        {"only_a_line_break", "\n", font(), 1.f},
        {"two_lines", "one\ntwo lines", font(), 1.f},
        {"empty", "", font(), 1.f},
        {"broken_utf8", std::string("ok\xff\xfe then\0more", 14), font(), 1.f},
        {"unusable_size", "Size", font(nan), 1.f},
        {"huge_scale", "Size", font(18.f), 1000.f},
        {"unusable_scale_and_box", "Box",
         with(font(20.f),
              [](FontDefinition& f) {
                  // The local `nan` cannot be used here, since this lambda has no captures; hence
                  // a NaN made on the spot.
                  f.dimensions = {std::nanf(""), -4.f};
              }),
         nan},
        {"wrapped_in_a_box", "a long text that wraps at the width of its box",
         with(font(),
              [](FontDefinition& f) {
                  f.dimensions = {200.f, 0.f};
              }),
         1.f},
        {"shrunk_into_a_box", "a long text made to fit",
         with(font(),
              [](FontDefinition& f) {
                  f.dimensions = {120.f, 40.f};
                  f.overflow = stage::TextOverflow::Shrink;
              }),
         1.5f},
        {"outlined_with_a_blurred_shadow", "Shadow",
         with(font(),
              [](FontDefinition& f) {
                  // Stroke, shadow offset and blur each enlarge the bitmap. Here they act together
                  // and at a fractional scale of about 1.54, so measuring has to add up and round
                  // the margins just as drawing does.
                  f.strokeEnabled = true;
                  f.strokeSize = 3.f;
                  f.shadowEnabled = true;
                  f.shadowOffset = {4.f, -6.f};
                  f.shadowBlur = 5.f;
                  f.shadowOpacity = 0.5f;
              }),
         2048.f / 1334.f},
        {"cut_to_the_largest_bitmap", thousands, font(), 1.f},
    };
}

class TextMeasure : public testing::TestWithParam<Measured> {};

// Measuring gives the size of the bitmap drawing gives, with the same log lines for the same fixes.
TEST_P(TextMeasure, GivesTheSizeOfTheRenderedBitmap) {
    const Measured& c = GetParam();
    std::vector<std::string> measuredLines;
    stage::TextSize size;
    {
        // This capture ends with its block, which restores the sink before the second capture is
        // installed. Both then start empty, and neither sees the other's lines.
        LogCapture log;
        size = stage::measureText(c.text, c.font, c.scale);
        // A copy, because the captured list is gone at the end of the block.
        measuredLines = log.lines();
    }
    LogCapture log;
    const TextBitmap drawn = renderText(c.text, c.font, c.scale);
    EXPECT_EQ(size.width, drawn.width);
    EXPECT_EQ(size.height, drawn.height);
    // Compares the number, wording and order of the lines, so a correction that measuring makes
    // silently, or reports differently from drawing, fails here.
    EXPECT_EQ(measuredLines, log.lines());
}

INSTANTIATE_TEST_SUITE_P(Text, TextMeasure, testing::ValuesIn(measuredCases()),
                         [](const testing::TestParamInfo<Measured>& param) {
                             return std::string(param.param.name);
                         });

// ---- threads ----

TEST(TextThreads, ConcurrentCallsGiveTheSamePixels) {
    const TextBitmap expected = renderText("Parallel 并行 🙂", font());
    // Sized before the threads start and not resized afterwards, so the elements stay in place and
    // each thread writes to its own without a lock.
    std::vector<TextBitmap> results(4);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < results.size(); ++i) {
        // `i` is captured by value: the loop goes on changing it while the threads run, and a
        // reference could lead two threads to the same slot.
        threads.emplace_back([&results, i] {
            for (int round = 0; round < 5; ++round) results[i] = renderText("Parallel 并行 🙂", font());
        });
    }
    // Joining comes before the comparison so that every write to `results` is finished and
    // visible. Destroying a thread that was not joined would end the program.
    for (std::thread& t : threads) t.join();
    for (const TextBitmap& r : results) EXPECT_EQ(r.pixels, expected.pixels);
}

}  // namespace
