// The GL ES 2 renderer on a headless EGL view, checked by sampling the frame it reads back.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "gl_test_support.h"

namespace stage::gltest {
namespace {

// Draws small scenes through the renderer and compares the frame read back, the draw counters and
// the log lines with expected values. Most tests share a fixture that makes a new headless view,
// wraps a drawing callback in beginFrame and endFrame over a white clear, and then reads the
// pixels. The larger groups keep their scenes as callbacks in case tables beside the expected
// results, so one test body serves a whole table. Clip scenes depend on call order: pushClip, the
// stencil shape, beginClipContent, the content, popClip. Expected places are given either as
// design points, with y up, or as frame pixels, with rows counted from the top.
constexpr int kW = 100;
constexpr int kH = 80;
// One design unit is one pixel here, and only the vertical direction flips: design y from 0 to 10
// is rows 70 to 79.
const Rect kFrameRect(0.f, 0.f, kW, kH);

class RendererTest : public ::testing::Test {
  protected:
    // GoogleTest makes a new fixture object for every test and every table row, so no renderer
    // state carries over between them. A fatal failure here also skips the test body, which may
    // therefore use view_ without checking it.
    void SetUp() override {
        view_ = makeHeadlessView(kW, kH);
        ASSERT_NE(view_, nullptr) << "no headless EGL view";
    }
    Renderer& renderer() { return view_->renderer(); }
    // Pixels are RGBA bytes, top row first, and must number w * h * 4; nothing here checks that.
    // The vector is taken by value so that callers can pass a braced list, and its storage is gone
    // once this returns.
    RefPtr<Texture> texture(int w, int h, std::vector<uint8_t> pixels, bool premultiplied = true) {
        return renderer().createTexture(w, h, pixels.data(), premultiplied);
    }
    // Reading back comes after endFrame because batched triangles may not have been flushed before
    // it. The renderer's counters afterwards describe this frame, so a test can check pixels and
    // stats together.
    Frame drawFrame(const std::function<void(Renderer&)>& draw, Rect visible = kFrameRect) {
        renderer().beginFrame(visible, kClearWhite);
        draw(renderer());
        renderer().endFrame();
        return readFrame(renderer());
    }

    // Textures held in a test body are released before this member, as locals go before the
    // fixture. One test resets it early on purpose; renderer() must not be called after that.
    std::unique_ptr<View> view_;
};

struct Sample {
    Vec2 at;  // design point (the visible rectangle is the frame unless a case says otherwise)
    Color4B expected;
};

// Uses non-fatal checks so that one run reports every wrong point, each with its design
// coordinates.
void expectSamples(const Frame& frame, const std::vector<Sample>& samples) {
    for (const Sample& s : samples) {
        EXPECT_TRUE(near(frame.design(s.at.x, s.at.y), s.expected))
            << "at (" << s.at.x << ", " << s.at.y << ")";
    }
}

// --- Geometry: the visible rectangle maps onto the whole frame ---

struct ProjectionCase {
    const char* name;
    Rect visible;
    // In design points, like the visible rectangle, while the two lists below are in frame pixels;
    // the test is the mapping between the two.
    Rect quad;
    std::vector<std::pair<int, int>> red;    // frame pixels (col, row from the top) the quad covers
    std::vector<std::pair<int, int>> white;  // and pixels it must not cover
};

class ProjectionTest : public RendererTest, public ::testing::WithParamInterface<ProjectionCase> {};

// The pixel lists sit on both sides of the quad's edges where they can: for a left half of 50
// columns, column 49 must be red and column 50 white, so a shift of one pixel is caught.
TEST_P(ProjectionTest, QuadLandsWhereTheVisibleRectanglePutsIt) {
    const ProjectionCase& c = GetParam();
    Frame frame = drawFrame([&](Renderer& r) { drawQuad(r, c.quad, kRed); }, c.visible);
    for (auto [col, row] : c.red) EXPECT_TRUE(near(frame.pixel(col, row), kRed)) << col << "," << row;
    for (auto [col, row] : c.white) EXPECT_TRUE(near(frame.pixel(col, row), kWhite)) << col << "," << row;
}

// Worked example, DesignLargerThanFrame: 200 x 160 units on 100 x 80 pixels is two units per
// pixel, so the quad from (100, 80) covers columns 50 to 99 and rows 0 to 39. CroppedNoBorderArea
// goes the other way, two pixels per unit with a negative origin. The last argument turns the name
// into the test's name, so names must be unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Renderer, ProjectionTest,
    ::testing::Values(
        ProjectionCase{"FullFrameQuadCoversEveryCorner",
                       kFrameRect,
                       kFrameRect,
                       {{0, 0}, {kW - 1, 0}, {0, kH - 1}, {kW - 1, kH - 1}, {50, 40}},
                       {}},
        ProjectionCase{"LeftHalf", kFrameRect, Rect(0, 0, 50, kH), {{10, 40}, {49, 0}}, {{50, 40}, {90, 40}}},
        // y is up in design points: the lower half of the design is the lower half of the frame.
        ProjectionCase{"LowerHalfIsBottomRows",
                       kFrameRect,
                       Rect(0, 0, kW, 40),
                       {{50, 79}, {50, 40}},
                       {{50, 39}, {50, 0}}},
        ProjectionCase{
            "OffsetOrigin", Rect(100, 200, kW, kH), Rect(100, 200, 50, 40), {{10, 70}}, {{10, 10}, {90, 70}}},
        ProjectionCase{"DesignLargerThanFrame",
                       Rect(0, 0, 2 * kW, 2 * kH),
                       Rect(kW, kH, kW, kH),
                       {{90, 10}, {51, 39}},
                       {{10, 70}, {49, 10}, {90, 41}}},
        ProjectionCase{"CroppedNoBorderArea",
                       Rect(-25, 10, 50, 40),
                       Rect(-25, 10, 25, 20),
                       {{20, 60}},
                       {{70, 60}, {20, 20}}}),
    [](const auto& p) { return std::string(p.param.name); });

// --- Colours ---

TEST_F(RendererTest, VertexColoursInterpolateAcrossTheQuad) {
    Frame horizontal = drawFrame([](Renderer& r) {
        std::vector<Vertex> v;
        // The corner colours go lower left, lower right, upper right, upper left. Red, blue, blue,
        // red therefore runs from left to right.
        addQuad(v, kFrameRect, kRed, kBlue, kBlue, kRed);
        r.drawTriangles(v.data(), v.size(), nullptr);
    });
    // Colours are taken at pixel centres, so the first column is already half a pixel along: 0.5 /
    // 100 of 255 is about 1.3 away from pure red. The tolerance of 4 leaves room for this and for
    // rounding.
    EXPECT_TRUE(near(horizontal.pixel(0, 40), kRed, 4));
    EXPECT_TRUE(near(horizontal.pixel(kW - 1, 40), kBlue, 4));
    EXPECT_TRUE(near(horizontal.pixel(kW / 2, 40), Color4B{127, 0, 128, 255}, 4));

    Frame vertical = drawFrame([](Renderer& r) {
        std::vector<Vertex> v;
        addQuad(v, kFrameRect, kGreen, kGreen, kRed, kRed);
        r.drawTriangles(v.data(), v.size(), nullptr);
    });
    // With 80 rows the half pixel is worth about 1.6 steps of 255, a little more than across the
    // width.
    EXPECT_TRUE(near(vertical.pixel(50, 0), kRed, 5)) << "top row carries the upper corners' colour";
    EXPECT_TRUE(near(vertical.pixel(50, kH - 1), kGreen, 5));
}

struct BlendCase {
    const char* name;
    Color4B texel;
    // Says how the texel above is to be read: true means its colour is already multiplied by its
    // alpha, false means straight colour.
    bool premultiplied;
    Color4B vertex;  // premultiplied
    // Result of source + background * (1 - alpha) with a background of 255. Half red: 128 + 127 =
    // 255 in red and 0 + 127 in the other channels.
    Color4B overWhite;
};

class BlendTest : public RendererTest, public ::testing::WithParamInterface<BlendCase> {};

// A single texel stretched over the frame gives one colour everywhere, so neither filtering nor
// texture coordinates can affect the result and one sample is enough.
TEST_P(BlendTest, TextureOverWhite) {
    const BlendCase& c = GetParam();
    RefPtr<Texture> t = texture(1, 1, {c.texel.r, c.texel.g, c.texel.b, c.texel.a}, c.premultiplied);
    ASSERT_TRUE(t);
    Frame frame = drawFrame([&](Renderer& r) { drawQuad(r, kFrameRect, c.vertex, t.get()); });
    EXPECT_TRUE(near(frame.pixel(50, 40), c.overWhite));
}

// Straight grey of 128 at alpha 128 becomes 64 once premultiplied, and 64 + 127 gives 191. In
// OpaqueRedAtHalfOpacity the vertex colour scales the texel, alpha included, which makes it the
// same as premultiplied half red.
INSTANTIATE_TEST_SUITE_P(
    Renderer, BlendTest,
    ::testing::Values(
        BlendCase{"HalfRedPremultiplied", {128, 0, 0, 128}, true, kWhite, {255, 127, 127, 255}},
        BlendCase{"HalfRedStraightIsPremultipliedInTheShader",
                  {255, 0, 0, 128},
                  false,
                  kWhite,
                  {255, 127, 127, 255}},
        BlendCase{"HalfGreyStraight", {128, 128, 128, 128}, false, kWhite, {191, 191, 191, 255}},
        BlendCase{
            "OpaqueRedAtHalfOpacity", {255, 0, 0, 255}, true, {128, 128, 128, 128}, {255, 127, 127, 255}},
        BlendCase{"VertexColourTintsTexture", {255, 255, 255, 255}, true, {0, 0, 255, 255}, {0, 0, 255, 255}},
        BlendCase{"TransparentTexelLeavesBackground", {0, 0, 0, 0}, true, kWhite, kWhite},
        BlendCase{"StraightTransparentColourIgnored", {0, 255, 0, 0}, false, kWhite, kWhite}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(RendererTest, TextureRowsRunTopToBottomAndFrameReadsTopRowFirst) {
    // Texture rows are top to bottom: red green / blue white.
    RefPtr<Texture> t = texture(2, 2, {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255});
    Frame frame = drawFrame([&](Renderer& r) { drawQuad(r, kFrameRect, kWhite, t.get()); });
    // Fatal checks, because the pixel lookups below rely on these dimensions.
    ASSERT_EQ(frame.width, kW);
    ASSERT_EQ(frame.height, kH);
    // Four bytes per pixel with no padding between rows.
    ASSERT_EQ(frame.rgba.size(), static_cast<size_t>(kW * kH * 4));
    // Near the corners, where linear filtering has nothing to blend (clamped to the edge).
    EXPECT_TRUE(near(frame.pixel(2, 2), kRed));
    // Stretched over 100 columns, the two texel centres lie at columns 25 and 75, and blending
    // happens only between them; column 97 is well past the second.
    EXPECT_TRUE(near(frame.pixel(kW - 3, 2), kGreen));
    EXPECT_TRUE(near(frame.pixel(2, kH - 3), kBlue));
    EXPECT_TRUE(near(frame.pixel(kW - 3, kH - 3), kWhite));

    // A band along the top of the design is the first rows of the read frame.
    Frame band = drawFrame([](Renderer& r) { drawQuad(r, Rect(0, kH - 10, kW, 10), kRed); });
    EXPECT_TRUE(near(band.pixel(50, 0), kRed));
    EXPECT_TRUE(near(band.pixel(50, 9), kRed));
    // The band is 10 units high and ends exactly at row 9, so this row is the first one that must
    // still show the clear colour.
    EXPECT_TRUE(near(band.pixel(50, 10), kWhite));
    EXPECT_TRUE(near(band.pixel(50, kH - 1), kWhite));
}

// --- Batching ---

struct BatchCase {
    const char* name;
    // Receives two textures with equal pixels, so only a texture's identity, not its content, can
    // be what splits a batch.
    std::function<void(Renderer&, const Texture* a, const Texture* b)> draw;
    int drawCalls;
    // Triangles drawn as stencil shapes count as well, not just visible content.
    int triangles;
};

class BatchTest : public RendererTest, public ::testing::WithParamInterface<BatchCase> {};

// Fills cells of 10 x 8 units from the lower left, ten to a row, so 100 quads tile the frame
// exactly and a larger count would leave it. No single quad covers the frame, which might
// otherwise be turned into a clear. A null texture means plain colour.
void gridQuads(Renderer& r, int count, const std::function<const Texture*(int)>& textureOf) {
    for (int i = 0; i < count; ++i) {
        drawQuad(r, Rect(static_cast<float>(i % 10) * 10.f, static_cast<float>(i / 10) * 8.f, 10.f, 8.f),
                 kRed, textureOf(i));
    }
}

TEST_P(BatchTest, DrawCallsAndTriangles) {
    RefPtr<Texture> a = texture(1, 1, {255, 255, 255, 255});
    RefPtr<Texture> b = texture(1, 1, {255, 255, 255, 255});
    renderer().beginFrame(kFrameRect, kClearWhite);
    GetParam().draw(renderer(), a.get(), b.get());
    renderer().endFrame();
    // The counters are read after endFrame, since a frame still in progress does not show in them.
    EXPECT_EQ(renderer().stats().drawCalls, GetParam().drawCalls);
    EXPECT_EQ(renderer().stats().triangles, GetParam().triangles);
}

INSTANTIATE_TEST_SUITE_P(
    Renderer, BatchTest,
    ::testing::Values(BatchCase{"EmptyFrame", [](Renderer&, const Texture*, const Texture*) {}, 0, 0},
                      BatchCase{"HundredSolidQuadsAreOneCall",
                                [](Renderer& r, const Texture*, const Texture*) {
                                    gridQuads(r, 100, [](int) { return nullptr; });
                                },
                                1, 200},
                      BatchCase{"HundredQuadsOfOneTextureAreOneCall",
                                [](Renderer& r, const Texture* a, const Texture*) {
                                    gridQuads(r, 100, [a](int) { return a; });
                                },
                                1, 200},
                      BatchCase{"AlternatingTexturesBreakEveryQuad",
                                [](Renderer& r, const Texture* a, const Texture* b) {
                                    // Neighbouring quads never share a texture, so each of the 20
                                    // needs its own call; drawing order is kept rather than sorted
                                    // by texture.
                                    gridQuads(r, 20, [a, b](int i) { return i % 2 ? b : a; });
                                },
                                20, 40},
                      BatchCase{"SolidRunThenTexturedRun",
                                [](Renderer& r, const Texture* a, const Texture*) {
                                    // The texture changes once, at quad 50, which gives two calls
                                    // for the 100 quads.
                                    gridQuads(r, 100, [a](int i) { return i < 50 ? nullptr : a; });
                                },
                                2, 200},
                      BatchCase{"ClipLevelsSplitTheBatch",
                                [](Renderer& r, const Texture*, const Texture*) {
                                    gridQuads(r, 10, [](int) { return nullptr; });
                                    // Four calls: the run before the clip, the stencil shape, the
                                    // clipped run and the run after popClip. That is 10 + 1 + 10 +
                                    // 10 = 31 quads, or 62 triangles; clearing the stencil adds to
                                    // neither counter.
                                    r.pushClip(0.f, false);
                                    drawQuad(r, Rect(0, 0, 50, 50), kBlack);
                                    r.beginClipContent();
                                    gridQuads(r, 10, [](int) { return nullptr; });
                                    r.popClip();
                                    gridQuads(r, 10, [](int) { return nullptr; });
                                },
                                4, 62}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(RendererTest, BatchedQuadsEachLandWithTheirOwnColour) {
    // For quads 0 to 99 red climbs to 198 and green falls to 156, so the casts to a byte lose
    // nothing and every quad has its own colour.
    auto colourOf = [](int i) {
        return Color4B{static_cast<uint8_t>(i * 2), static_cast<uint8_t>(255 - i), 40, 255};
    };
    Frame frame = drawFrame([&](Renderer& r) {
        for (int i = 0; i < 100; ++i) {
            drawQuad(r, Rect(static_cast<float>(i % 10) * 10.f, static_cast<float>(i / 10) * 8.f, 10.f, 8.f),
                     colourOf(i));
        }
    });
    // Without this check the samples below could pass with one call per quad and say nothing about
    // batching.
    EXPECT_EQ(renderer().stats().drawCalls, 1);
    for (int i = 0; i < 100; ++i) {
        // Adding 5 and 4 samples the middle of each 10 x 8 cell, away from its neighbours.
        EXPECT_TRUE(near(
            frame.design(static_cast<float>(i % 10) * 10.f + 5.f, static_cast<float>(i / 10) * 8.f + 4.f),
            colourOf(i)))
            << "quad " << i;
    }
}

TEST_F(RendererTest, StatsDescribeTheLastFinishedFrame) {
    RefPtr<Texture> a = texture(1, 1, {255, 255, 255, 255});
    const Rect part(0.f, 0.f, kW / 2, kH / 2);  // not the whole frame, which would be a clear
    renderer().beginFrame(kFrameRect, kClearWhite);
    drawQuad(renderer(), part, kRed);
    // The texture between two plain quads forces three batches, a number the next frame's single
    // call cannot be confused with.
    drawQuad(renderer(), part, kRed, a.get());
    drawQuad(renderer(), part, kRed);
    renderer().endFrame();
    EXPECT_EQ(renderer().stats().drawCalls, 3);

    renderer().beginFrame(kFrameRect, kClearWhite);
    drawQuad(renderer(), part, kRed);
    EXPECT_EQ(renderer().stats().drawCalls, 3) << "a frame in progress does not show yet";
    renderer().endFrame();
    EXPECT_EQ(renderer().stats().drawCalls, 1);
    EXPECT_EQ(renderer().stats().triangles, 2);
}

// --- Clipping ---

struct ClipCase {
    const char* name;
    std::function<void(Renderer&)> draw;
    std::vector<Sample> samples;
    // Null is a check too: the case must then log nothing at all.
    const char* logged = nullptr;  // a line the case must log, if any
};

class ClipTest : public RendererTest, public ::testing::WithParamInterface<ClipCase> {};

TEST_P(ClipTest, ContentShowsOnlyWhereTheStencilAllows) {
    // Capturing starts after SetUp, so lines logged while the view was made do not count against
    // the case.
    LogCapture log;
    Frame frame = drawFrame(GetParam().draw);
    expectSamples(frame, GetParam().samples);
    if (GetParam().logged) {
        EXPECT_NE(log.find(GetParam().logged), "") << "expected a log line with: " << GetParam().logged;
    } else {
        // The streamed text is evaluated only when the check fails, so front() is never called on
        // an empty list.
        EXPECT_TRUE(log.lines().empty()) << log.lines().front();
    }
}

// Leaves the level open: the caller draws the content and must call popClip once for each call.
// The shape is opaque, so its alpha passes the threshold of 0, and its black goes to the stencil
// rather than the picture.
void clipDisc(Renderer& r, Vec2 centre, float radius, bool inverted = false) {
    r.pushClip(0.f, inverted);
    drawDisc(r, centre, radius, kBlack);
    r.beginClipContent();
}

void clipRect(Renderer& r, Rect rect, bool inverted = false) {
    r.pushClip(0.f, inverted);
    drawQuad(r, rect, kBlack);
    r.beginClipContent();
}

// Covers the whole frame, so the outline seen in a clip case comes from the clip alone.
void fill(Renderer& r, Color4B c = kRed) {
    drawQuad(r, kFrameRect, c);
}

// Level i runs from 5i to 100 - 5i, each inside the one before. After eight levels x from 35 to 65
// remains, which is why 36 and 63 are sampled as red and 33 and 67 as white. All levels stay open
// for the caller to pop.
void nestRects(Renderer& r, int levels) {
    for (int i = 0; i < levels; ++i) {
        clipRect(r, Rect(static_cast<float>(i * 5), 0.f, static_cast<float>(kW - i * 10), kH));
    }
}

// Samples keep clear of shape edges, since a disc is made of triangles and its rim is only
// approximate. For the disc of radius 20 at (50, 40), y = 55 is 15 away and inside, y = 65 is 25
// away and outside.
INSTANTIATE_TEST_SUITE_P(
    Renderer, ClipTest,
    ::testing::Values(
        ClipCase{
            "DiscShowsContentInsideOnly",
            [](Renderer& r) {
                clipDisc(r, {50, 40}, 20);
                fill(r);
                r.popClip();
            },
            {{{50, 40}, kRed}, {{50, 55}, kRed}, {{5, 5}, kWhite}, {{50, 65}, kWhite}, {{75, 40}, kWhite}}},
        ClipCase{"InvertedShowsContentOutsideOnly",
                 [](Renderer& r) {
                     clipDisc(r, {50, 40}, 20, true);
                     fill(r);
                     r.popClip();
                 },
                 {{{50, 40}, kWhite}, {{5, 5}, kRed}, {{75, 40}, kRed}}},
        ClipCase{"NestedIsTheIntersection",
                 [](Renderer& r) {
                     clipDisc(r, {40, 40}, 20);
                     // The discs span x from 20 to 60 and from 40 to 80, so 50 lies in both, while
                     // 25 and 75 each lie in only one and must stay white.
                     clipDisc(r, {60, 40}, 20);
                     fill(r);
                     r.popClip();
                     r.popClip();
                 },
                 {{{50, 40}, kRed}, {{25, 40}, kWhite}, {{75, 40}, kWhite}, {{5, 5}, kWhite}}},
        ClipCase{"InvertedInsideNormalIsARing",
                 [](Renderer& r) {
                     clipDisc(r, {50, 40}, 25);
                     // Inside the outer radius of 25 and outside the inner 10: x = 67 is 17 from
                     // the centre and shows, x = 80 is 30 away and does not.
                     clipDisc(r, {50, 40}, 10, true);
                     fill(r);
                     r.popClip();
                     r.popClip();
                 },
                 {{{50, 40}, kWhite}, {{67, 40}, kRed}, {{80, 40}, kWhite}}},
        ClipCase{"NormalInsideInverted",
                 [](Renderer& r) {
                     clipDisc(r, {30, 40}, 15, true);
                     // The point (30, 40) is within this band but in the hole of the inverted
                     // disc, while (70, 10) is outside the disc but below the band; both must stay
                     // white.
                     clipRect(r, Rect(0, 30, kW, 20));
                     fill(r);
                     r.popClip();
                     r.popClip();
                 },
                 {{{30, 40}, kWhite}, {{70, 40}, kRed}, {{70, 10}, kWhite}}},
        ClipCase{"AlphaThresholdKeepsOnlyDenserStencil",
                 [](Renderer& r) {
                     r.pushClip(0.5f, false);
                     std::vector<Vertex> v;
                     const Color4B clear{0, 0, 0, 0};
                     // Alpha rises from 0 at the left edge to 1 at the right and passes the
                     // threshold of 0.5 at x = 50. At 45 it is about 0.45 and is dropped, at 55
                     // about 0.55 and is kept.
                     addQuad(v, kFrameRect, clear, kBlack, kBlack, clear);
                     r.drawTriangles(v.data(), v.size(), nullptr);
                     r.beginClipContent();
                     fill(r);
                     r.popClip();
                 },
                 {{{20, 40}, kWhite}, {{45, 40}, kWhite}, {{55, 40}, kRed}, {{80, 40}, kRed}}},
        ClipCase{"TransparentTexelsOfATextureStencilDoNotCount",
                 [](Renderer& r) {
                     // Left texel transparent, right texel opaque; the texture goes when the frame has used
                     // it.
                     const uint8_t pixels[8] = {0, 0, 0, 0, 255, 255, 255, 255};
                     RefPtr<Texture> stencil = r.createTexture(2, 1, pixels);
                     r.pushClip(0.f, false);
                     // Filtering makes alpha rise from x = 25 to x = 75, and with a threshold of 0
                     // even a little alpha counts. The samples at 10 and 90 stay outside that
                     // stretch.
                     drawQuad(r, kFrameRect, kWhite, stencil.get());
                     r.beginClipContent();
                     fill(r);
                     r.popClip();
                 },
                 {{{10, 40}, kWhite}, {{90, 40}, kRed}}},
        ClipCase{"SiblingLevelsStartFromAClearBit",
                 [](Renderer& r) {
                     clipDisc(r, {25, 40}, 15);
                     fill(r, kRed);
                     r.popClip();
                     // Opens at the same depth as the level just closed. Had that level's stencil
                     // survived, the blue fill would also cover the first disc, which is sampled
                     // as red.
                     clipDisc(r, {75, 40}, 15);
                     fill(r, kBlue);
                     r.popClip();
                 },
                 {{{25, 40}, kRed}, {{75, 40}, kBlue}, {{50, 40}, kWhite}}},
        ClipCase{"DrawingAfterPopIsUnclipped",
                 [](Renderer& r) {
                     clipDisc(r, {50, 40}, 20);
                     fill(r);
                     r.popClip();
                     // The disc spans y from 20 to 60, so this strip lies wholly outside it and
                     // would vanish if the clip were still in force.
                     drawQuad(r, Rect(0, 0, kW, 10), kGreen);
                 },
                 {{{50, 5}, kGreen}, {{5, 5}, kGreen}, {{50, 40}, kRed}, {{5, 40}, kWhite}}},
        ClipCase{
            "EightLevelsNest",
            [](Renderer& r) {
                nestRects(r, 8);
                fill(r);
                for (int i = 0; i < 8; ++i) r.popClip();
            },
            {{{36, 40}, kRed}, {{63, 40}, kRed}, {{33, 40}, kWhite}, {{67, 40}, kWhite}, {{2, 40}, kWhite}}},
        ClipCase{"NinthLevelDrawsUnclippedWithinTheEight",
                 [](Renderer& r) {
                     nestRects(r, 8);
                     // One level too many: it is logged and its disc of radius 3 has no effect, so
                     // (50, 70), 30 units from the disc's centre, is still red. The eight outer
                     // levels keep clipping.
                     clipDisc(r, {50, 40}, 3);
                     fill(r);
                     // The level that was refused still needs its own popClip, so pushes and pops
                     // stay paired for callers however deep they nest.
                     for (int i = 0; i < 9; ++i) r.popClip();
                 },
                 {{{36, 40}, kRed}, {{50, 70}, kRed}, {{33, 40}, kWhite}},
                 "clipping nested deeper than 8 levels"},
        ClipCase{"ClipInsideAStencilShapesIt",
                 [](Renderer& r) {
                     r.pushClip(0.f, false);
                     // Opened while the outer level is still collecting its shape, before its
                     // beginClipContent. It has to be closed again before the outer content
                     // starts.
                     clipDisc(r, {50, 40}, 15);
                     fill(r, kBlack);  // writes the outer stencil, only inside the inner disc
                     r.popClip();
                     r.beginClipContent();
                     fill(r);
                     r.popClip();
                 },
                 {{{50, 40}, kRed}, {{50, 60}, kWhite}, {{5, 5}, kWhite}}}),
    [](const auto& p) { return std::string(p.param.name); });

// --- Bad input: one log line, no crash, and the renderer draws correctly afterwards ---

struct MisuseCase {
    const char* name;
    // Runs with no frame open and must leave none open, so a callback that needs a frame begins
    // and ends it itself.
    std::function<void(Renderer&)> misuse;
    const char* logged;
};

class MisuseTest : public RendererTest, public ::testing::WithParamInterface<MisuseCase> {};

TEST_P(MisuseTest, IsLoggedAndLeavesTheRendererWorking) {
    LogCapture log;
    GetParam().misuse(renderer());
    // Checked before the next frame is drawn, so the line can only come from the misuse.
    EXPECT_NE(log.find(GetParam().logged), "") << "expected a log line with: " << GetParam().logged;

    Frame frame = drawFrame([](Renderer& r) { fill(r); });
    // The four corners and the middle would reveal a clip level or a projection left over from the
    // misuse.
    for (auto [col, row] : {std::pair{0, 0}, {kW - 1, 0}, {0, kH - 1}, {kW - 1, kH - 1}, {50, 40}}) {
        EXPECT_TRUE(near(frame.pixel(col, row), kRed)) << col << "," << row;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Renderer, MisuseTest,
    ::testing::Values(MisuseCase{"EmptyTexture",
                                 [](Renderer& r) { EXPECT_FALSE(r.createTexture(0, 0, nullptr)); },
                                 "texture of 0x0 refused"},
                      MisuseCase{"HugeTexture",
                                 [](Renderer& r) { EXPECT_FALSE(r.createTexture(100000, 1, nullptr)); },
                                 "texture of 100000x1 refused"},
                      MisuseCase{"IncompleteTriangle",
                                 [](Renderer& r) {
                                     r.beginFrame(kFrameRect, kClearWhite);
                                     std::vector<Vertex> v;
                                     addQuad(v, Rect(0, 0, 10, 10), kBlue);
                                     // The quad has six vertices, of which four are passed: the
                                     // first three make the one triangle counted below, and the
                                     // odd vertex is dropped.
                                     r.drawTriangles(v.data(), 4, nullptr);
                                     r.endFrame();
                                     EXPECT_EQ(r.stats().triangles, 1);
                                 },
                                 "not a multiple of 3"},
                      MisuseCase{"ForeignTexture",
                                 [](Renderer& r) {
                                     NullRenderer other;
                                     RefPtr<Texture> foreign = other.createTexture(4, 4, nullptr, true);
                                     r.beginFrame(kFrameRect, kClearWhite);
                                     drawQuad(r, kFrameRect, kRed, foreign.get());
                                     r.endFrame();
                                     // The whole draw is dropped; it does not fall back to the
                                     // plain vertex colour.
                                     EXPECT_EQ(r.stats().drawCalls, 0);
                                 },
                                 "made by another renderer"},
                      MisuseCase{"PopWithoutPush",
                                 [](Renderer& r) {
                                     r.beginFrame(kFrameRect, kClearWhite);
                                     r.popClip();
                                     r.endFrame();
                                 },
                                 "popClip without an open clip level"},
                      MisuseCase{"ContentWithoutPush",
                                 [](Renderer& r) {
                                     r.beginFrame(kFrameRect, kClearWhite);
                                     r.beginClipContent();
                                     r.endFrame();
                                 },
                                 "beginClipContent without a pushClip"},
                      MisuseCase{"FrameEndsWithClipsOpen",
                                 [](Renderer& r) {
                                     r.beginFrame(kFrameRect, kClearWhite);
                                     clipDisc(r, {50, 40}, 5);
                                     // Two levels are left open so that the logged number is
                                     // tested as well. The frame drawn afterwards must be red all
                                     // over, so neither level may reach into it.
                                     clipDisc(r, {50, 40}, 3, true);
                                     r.endFrame();
                                 },
                                 "frame ended with 2 clip levels open"},
                      MisuseCase{"EmptyVisibleRectangle",
                                 [](Renderer& r) {
                                     r.beginFrame(Rect(0, 0, 0, 0), kClearWhite);
                                     r.endFrame();
                                 },
                                 "visible rectangle is empty"},
                      MisuseCase{"DrawOutsideAFrame", [](Renderer& r) { drawQuad(r, kFrameRect, kBlue); },
                                 "outside a frame"}),
    [](const auto& p) { return std::string(p.param.name); });

// Makes its own small view and calls readFrame on the renderer directly, because the returned
// false is what is being tested.
TEST(RendererReadback, FailsBeforeTheFirstFrame) {
    LogCapture log;
    auto view = makeHeadlessView(8, 8);
    ASSERT_NE(view, nullptr);
    std::vector<uint8_t> rgba;
    int w = -1;
    int h = -1;
    EXPECT_FALSE(view->renderer().readFrame(rgba, w, h));
    EXPECT_NE(log.find("readFrame before the first frame"), "");
}

// --- Texture lifetimes ---

TEST_F(RendererTest, TextureReleasedMidFrameIsStillDrawn) {
    Frame frame = drawFrame([&](Renderer& r) {
        // Declared inside the callback so that it goes out of scope when the callback returns,
        // which is before drawFrame calls endFrame.
        RefPtr<Texture> t = texture(1, 1, {0, 0, 255, 255});
        drawQuad(r, kFrameRect, kWhite, t.get());
    });  // the texture's last reference went before the batch was flushed
    EXPECT_TRUE(near(frame.pixel(50, 40), kBlue));
}

TEST_F(RendererTest, TextureWithoutPixelsIsTransparent) {
    // A null pixel pointer with a valid size is allowed and yields a texture, unlike the refused
    // 0x0 one.
    RefPtr<Texture> t = renderer().createTexture(4, 4, nullptr);
    ASSERT_TRUE(t);
    Frame frame = drawFrame([&](Renderer& r) { drawQuad(r, kFrameRect, kWhite, t.get()); });
    EXPECT_TRUE(near(frame.pixel(50, 40), kWhite));
}

TEST_F(RendererTest, TextureMayOutliveItsView) {
    RefPtr<Texture> t = texture(1, 1, {0, 0, 255, 255});
    drawFrame([&](Renderer& r) { drawQuad(r, kFrameRect, kWhite, t.get()); });
    // Reverses the usual order, in which the texture would go before the view. From here on only
    // the texture object itself may be used.
    view_.reset();
    EXPECT_EQ(t->width(), 1);
    t = RefPtr<Texture>();  // its renderer and context are gone: only the name is forgotten
}

}  // namespace
}  // namespace stage::gltest
