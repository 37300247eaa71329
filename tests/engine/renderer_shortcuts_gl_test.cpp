// The work the GL renderer leaves out must not show: a frame-covering opaque colour done as a clear, discs
// cut into fatter triangles, opaque batches drawn without blending, stencil bits cleared only where their
// shape was drawn and the stencil itself cleared only once the frame first clips all give exactly the pixels
// of the long way (the same triangles handed over one at a time, with a translucent nothing in the batch so
// that it blends), while the counters show the work saved.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "gl_test_support.h"

namespace stage::gltest {
namespace {

constexpr int kW = 120;
constexpr int kH = 90;
const Rect kFrameRect(0.f, 0.f, kW, kH);

// Draws triangles either as given (the short way) or one triangle per call, each batch with a degenerate
// translucent triangle (it covers no pixel) so that it is blended (the long way): no frame cover, no fan,
// no batch without blending.
struct Painter {
    Renderer& renderer;
    bool longWay;

    void triangles(const std::vector<Vertex>& v, const Texture* texture = nullptr) const {
        if (!longWay) {
            renderer.drawTriangles(v.data(), v.size(), texture);
            return;
        }
        for (size_t i = 0; i + 3 <= v.size(); i += 3) {
            renderer.drawTriangles(v.data() + i, 3, texture);
            const Vertex nothing[3] = {{0.f, 0.f, 0.f, 0.f, 0, 0, 0, 1},
                                       {0.f, 0.f, 0.f, 0.f, 0, 0, 0, 1},
                                       {0.f, 0.f, 0.f, 0.f, 0, 0, 0, 1}};
            renderer.drawTriangles(nothing, 3, texture);
        }
    }
    void quad(Rect r, Color4B c, const Texture* texture = nullptr) const {
        std::vector<Vertex> v;
        addQuad(v, r, c);
        triangles(v, texture);
    }
};

// A fan of `segments` triangles around centre, on an ellipse of radii (rx, ry), going round `turns` times.
std::vector<Vertex> fan(Vec2 centre, float rx, float ry, int segments, Color4B c, int turns = 1) {
    std::vector<Vertex> v;
    auto rim = [&](int i) {
        const float a = 6.2831853f * static_cast<float>(turns) * static_cast<float>(i % segments) /
                        static_cast<float>(segments);
        return Vertex{centre.x + rx * std::cos(a), centre.y + ry * std::sin(a), 0.f, 0.f, c.r, c.g, c.b, c.a};
    };
    for (int i = 0; i < segments; ++i) {
        v.push_back({centre.x, centre.y, 0.f, 0.f, c.r, c.g, c.b, c.a});
        v.push_back(rim(i));
        v.push_back(rim(i + 1));
    }
    return v;
}

// A star: every other rim corner pulled halfway in (not convex).
std::vector<Vertex> star(Vec2 centre, float r, int segments, Color4B c) {
    std::vector<Vertex> v = fan(centre, r, r, segments, c);
    for (size_t i = 0; i < v.size(); i += 3) {
        for (size_t k : {i + 1, i + 2}) {
            const size_t corner = k == i + 1 ? i / 3 : i / 3 + 1;
            if (corner % 2 == 1) {
                v[k].x = centre.x + (v[k].x - centre.x) * 0.5f;
                v[k].y = centre.y + (v[k].y - centre.y) * 0.5f;
            }
        }
    }
    return v;
}

struct Sample {
    Vec2 at;  // design point
    Color4B expected;
};

void expectSamples(const Frame& frame, const std::vector<Sample>& samples) {
    for (const Sample& s : samples) {
        EXPECT_TRUE(near(frame.design(s.at.x, s.at.y), s.expected, 0))
            << "at (" << s.at.x << ", " << s.at.y << ")";
    }
}

class RendererShortcutsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        view_ = makeHeadlessView(kW, kH);
        ASSERT_NE(view_, nullptr) << "no headless EGL view";
    }
    Renderer& renderer() { return view_->renderer(); }

    Frame frame(const std::function<void(const Painter&)>& draw, bool longWay, Rect visible = kFrameRect) {
        renderer().beginFrame(visible, Color4F(0.2f, 0.4f, 0.6f, 1.f));
        draw(Painter{renderer(), longWay});
        renderer().endFrame();
        return readFrame(renderer());
    }

    // Both ways give the same pixels, to the bit (or within `tolerance`); returns the short way's counters.
    RenderStats expectSamePixels(const std::function<void(const Painter&)>& draw, Rect visible = kFrameRect,
                                 int tolerance = 0) {
        const Frame slow = frame(draw, true, visible);
        const Frame fast = frame(draw, false, visible);
        const RenderStats stats = renderer().stats();
        EXPECT_EQ(fast.width, slow.width);
        EXPECT_EQ(fast.height, slow.height);
        int differing = 0;
        for (size_t i = 0; i < fast.rgba.size() && i < slow.rgba.size(); i += 4) {
            for (size_t c = 0; c < 4; ++c) {
                if (std::abs(fast.rgba[i + c] - slow.rgba[i + c]) > tolerance) {
                    if (++differing <= 3) {
                        const size_t pixel = i / 4;
                        ADD_FAILURE() << "pixel (" << pixel % kW << ", " << pixel / kW << ") differs";
                    }
                    break;
                }
            }
        }
        EXPECT_EQ(differing, 0);
        return stats;
    }

    std::unique_ptr<View> view_;
};

struct CoverCase {
    const char* name;
    std::function<void(RefPtr<Texture> opaque, const Painter&)> draw;
    int drawCalls;  // the short way
};

TEST_F(RendererShortcutsTest, AnOpaqueColourOverTheWholeFrameIsAClear) {
    const Rect shortByOne(0.f, 0.f, kW - 1, kH);
    const Rect beyond(-10.f, -10.f, kW + 20, kH + 20);
    const Color4B translucent{100, 0, 0, 128};
    const Color4B teal{82, 215, 224, 255};
    const std::vector<CoverCase> cases = {
        {"alone", [&](auto, const Painter& p) { p.quad(kFrameRect, teal); }, 0},
        {"over earlier drawing, which it hides (the batch it drops, then a clear)",
         [](auto opaque, const Painter& p) {
             p.quad(Rect(10, 10, 30, 30), kGreen);
             p.quad(Rect(20, 20, 40, 40), kWhite, opaque.get());
             p.quad(kFrameRect, Color4B{30, 77, 140, 255});
         },
         1},
        {"reaching beyond the frame",
         [&](auto, const Painter& p) {
             p.quad(beyond, Color4B{9, 130, 201, 255});
         },
         0},
        {"under translucent drawing",
         [&](auto, const Painter& p) {
             p.quad(kFrameRect, kWhite);
             p.quad(Rect(10, 10, 50, 40), translucent);
         },
         1},
        {"one pixel short: drawn", [&](auto, const Painter& p) { p.quad(shortByOne, kRed); }, 1},
        {"translucent, over earlier drawing: drawn",
         [&](auto, const Painter& p) {
             p.quad(Rect(10, 10, 30, 30), kGreen);
             p.quad(kFrameRect, translucent);
         },
         1},
        {"textured: drawn", [](auto opaque, const Painter& p) { p.quad(kFrameRect, kWhite, opaque.get()); },
         1},
        {"inside a clip: drawn clipped",
         [](auto, const Painter& p) {
             p.renderer.pushClip(0.f, false);
             p.triangles(fan({60.f, 45.f}, 30.f, 30.f, 32, kWhite));
             p.renderer.beginClipContent();
             p.quad(kFrameRect, kRed);
             p.renderer.popClip();
         },
         2},
        {"after a clip closed, over it",
         [&](auto, const Painter& p) {
             p.renderer.pushClip(0.f, false);
             p.triangles(fan({60.f, 45.f}, 30.f, 30.f, 32, kWhite));
             p.renderer.beginClipContent();
             p.quad(kFrameRect, kRed);
             p.renderer.popClip();
             p.quad(kFrameRect, kGreen);
             p.quad(Rect(0, 0, 20, 20), translucent);
         },
         3},
    };
    const uint8_t grey[16] = {90, 90, 90, 255, 200, 200, 200, 255, 200, 200, 200, 255, 90, 90, 90, 255};
    RefPtr<Texture> opaque = renderer().createTexture(2, 2, grey);
    for (const CoverCase& c : cases) {
        SCOPED_TRACE(c.name);
        const RenderStats stats = expectSamePixels([&](const Painter& p) { c.draw(opaque, p); });
        EXPECT_EQ(stats.drawCalls, c.drawCalls);
    }
    // A translucent cover over the bare clear colour is blended with it at its corners: one colour is a
    // clear, a gradient an opaque pass instead of the colour clear, within a rounding step of blending.
    {
        SCOPED_TRACE("translucent, over the clear colour alone");
        EXPECT_EQ(expectSamePixels([&](const Painter& p) { p.quad(kFrameRect, translucent); }).drawCalls, 0);
    }
    {
        SCOPED_TRACE("a translucent gradient over the clear colour alone, under more");
        const Color4B from{200, 0, 14, 230};
        const Color4B to{19, 18, 19, 20};
        const RenderStats stats = expectSamePixels(
            [&](const Painter& p) {
                std::vector<Vertex> v;
                addQuad(v, kFrameRect, from, to, to, from);
                p.triangles(v);
                p.quad(Rect(30, 20, 40, 30), translucent);
            },
            kFrameRect, 1);
        EXPECT_EQ(stats.drawCalls, 1);
    }
    // The visible rectangle need not be the frame: a quad over the visible rectangle covers the frame.
    SCOPED_TRACE("a visible rectangle other than the frame");
    const Rect visible(10.f, 20.f, 60.f, 45.f);
    const RenderStats stats = expectSamePixels([&](const Painter& p) { p.quad(visible, kRed); }, visible);
    EXPECT_EQ(stats.drawCalls, 0);
}

struct FanCase {
    const char* name;
    std::vector<Vertex> triangles;
    int drawnTriangles;  // the short way
};

TEST_F(RendererShortcutsTest, ConvexFansOfOneColourAreCutAgainAndDrawTheSamePixels) {
    const Color4B half{0, 0, 128, 128};  // translucent: a pixel drawn twice or missed would show
    const Color4B teal{82, 215, 224, 255};
    std::vector<Vertex> two = fan({30.f, 40.f}, 25.f, 25.f, 18, half);
    const std::vector<Vertex> other = fan({80.f, 50.f}, 28.f, 20.f, 40, teal);
    two.insert(two.end(), other.begin(), other.end());
    std::vector<Vertex> mixed = fan({60.f, 45.f}, 40.f, 40.f, 24, kRed);
    mixed[1].r = 0;  // one corner of another colour: the fan's colours are blended across its triangles
    std::vector<Vertex> outside = fan({60.f, 45.f}, 20.f, 20.f, 24, half);
    for (size_t i = 0; i < outside.size(); i += 3) outside[i].x = 90.f;  // the centre moved off the disc
    std::vector<Vertex> open = fan({60.f, 45.f}, 40.f, 40.f, 24, half);
    open.resize(open.size() - 3);  // does not close
    const std::vector<FanCase> cases = {
        {"a disc of 128 segments", fan({60.f, 45.f}, 40.5f, 40.5f, 128, half), 126},
        {"off-centre pixel corners", fan({60.37f, 44.81f}, 33.3f, 33.3f, 128, teal), 126},
        {"an ellipse drawn the other way round", fan({60.f, 45.f}, 50.f, -30.f, 64, half), 62},
        {"partly outside the frame", fan({5.f, 80.f}, 40.f, 40.f, 48, half), 46},
        {"two fans in one call", two, 16 + 38},
        {"the smallest fan cut again", fan({60.f, 45.f}, 30.f, 30.f, 4, half), 2},
        {"a star: drawn as given", star({60.f, 45.f}, 40.f, 32, half), 32},
        {"around a point outside its rim: drawn as given", outside, 24},
        {"round twice: drawn as given", fan({60.f, 45.f}, 40.f, 40.f, 32, half, 2), 32},
        {"corners of two colours: drawn as given", mixed, 24},
        {"not closed: drawn as given", open, 23},
    };
    for (const FanCase& c : cases) {
        SCOPED_TRACE(c.name);
        const RenderStats stats = expectSamePixels([&](const Painter& p) { p.triangles(c.triangles); });
        EXPECT_EQ(stats.triangles, c.drawnTriangles);
    }
}

TEST_F(RendererShortcutsTest, OpaqueBatchesDrawTheSamePixelsWithoutBlending) {
    const uint8_t opaquePixels[16] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 250, 250, 250, 255};
    const uint8_t translucentPixels[16] = {128, 0, 0, 128, 0, 255, 0, 255, 0, 0, 64, 64, 250, 250, 250, 255};
    const uint8_t orange[16] = {200, 100, 50, 255, 200, 100, 50, 255, 200, 100, 50, 255, 200, 100, 50, 255};
    RefPtr<Texture> opaque = renderer().createTexture(2, 2, opaquePixels);
    RefPtr<Texture> translucent = renderer().createTexture(2, 2, translucentPixels);
    RefPtr<Texture> straight = renderer().createTexture(2, 2, opaquePixels, false);
    RefPtr<Texture> plain = renderer().createTexture(2, 2, orange);
    auto draw = [&](const Painter& p) {
        p.quad(Rect(0, 0, 60, 90), kGreen);
        p.triangles(fan({60.f, 45.f}, 30.f, 20.f, 24, kRed));
        p.quad(Rect(10, 10, 50, 50), kWhite, opaque.get());
        p.quad(Rect(30, 30, 50, 50), kWhite, translucent.get());
        p.quad(Rect(70, 10, 40, 40), Color4B{128, 128, 128, 255}, straight.get());
        p.quad(Rect(20, 60, 30, 20), kWhite, plain.get());
        // The same opaque picture through a translucent vertex colour: blended over what is under it.
        p.quad(Rect(0, 64, 10, 10), Color4B{0, 0, 0, 100}, plain.get());
    };
    expectSamePixels(draw);
    const Frame f = frame(draw, false);
    expectSamples(f, {{{25.f, 70.f}, Color4B{200, 100, 50, 255}}});
    EXPECT_TRUE(near(f.design(5.f, 69.f), Color4B{0, 155, 0, 255}, 1)) << describe(f.design(5.f, 69.f));
}

TEST_F(RendererShortcutsTest, TexturesUnderWhiteVerticesDrawTheSamePixelsWithoutTheColour) {
    // Translucent texels of every kind, stretched so that filtering blends them, straight and premultiplied,
    // and as a stencil shape: white vertices (the short way) against a batch that is tinted by its nothing.
    std::vector<uint8_t> texels;
    for (int i = 0; i < 15; ++i) {
        const auto a = static_cast<uint8_t>(17 * i);
        texels.insert(texels.end(), {static_cast<uint8_t>(a * (i % 3) / 2), static_cast<uint8_t>(a / 3),
                                     static_cast<uint8_t>(a - a / 4), a});
    }
    RefPtr<Texture> premultiplied = renderer().createTexture(5, 3, texels.data());
    RefPtr<Texture> straight = renderer().createTexture(5, 3, texels.data(), false);
    const RenderStats stats = expectSamePixels([&](const Painter& p) {
        p.quad(Rect(0, 0, 120, 90), kGreen);
        p.quad(Rect(3, 4, 55, 41), kWhite, premultiplied.get());
        p.quad(Rect(61, 4, 55, 41), kWhite, straight.get());
        p.renderer.pushClip(0.3f, false);
        p.quad(Rect(10, 48, 100, 40), kWhite, straight.get());
        p.renderer.beginClipContent();
        p.quad(Rect(0, 45, 120, 45), kRed);
        p.renderer.popClip();
    });
    EXPECT_GE(stats.drawCalls, 4);
}

TEST_F(RendererShortcutsTest, StencilShapesAboveTheAlphaThresholdClipAsWithTheAlphaTest) {
    // Threshold one half: a shape of alpha 200 lets its content through, one of alpha 100 does not, and one
    // whose alpha runs from 60 to 220 across it lets it through on its upper part only. The first is drawn
    // without the alpha test (no fragment of it could fail), the long way with it.
    const Color4B above{200, 200, 200, 200};
    const Color4B below{100, 100, 100, 100};
    auto clipped = [](const Painter& p, const std::vector<Vertex>& shape, Color4B fill) {
        p.renderer.pushClip(0.5f, false);
        p.triangles(shape);
        p.renderer.beginClipContent();
        p.quad(kFrameRect, fill);
        p.renderer.popClip();
    };
    auto draw = [&](const Painter& p) {
        clipped(p, fan({25.f, 45.f}, 20.f, 20.f, 32, above), kRed);
        clipped(p, fan({60.f, 45.f}, 15.f, 15.f, 32, below), kGreen);
        std::vector<Vertex> ramp;
        addQuad(ramp, Rect(85, 10, 30, 70), Color4B{60, 60, 60, 60}, Color4B{60, 60, 60, 60},
                Color4B{220, 220, 220, 220}, Color4B{220, 220, 220, 220});
        clipped(p, ramp, kBlue);
    };
    expectSamePixels(draw);
    const Color4B ground{51, 102, 153, 255};
    expectSamples(
        frame(draw, false),
        {{{25.f, 45.f}, kRed}, {{60.f, 45.f}, ground}, {{100.f, 75.f}, kBlue}, {{100.f, 15.f}, ground}});
}

TEST_F(RendererShortcutsTest, AClosedClipLeavesNoStencilBehind) {
    // Each level draws its shape, fills the frame inside it and closes. Shapes are off pixel centres, partly
    // outside the frame, nested, and one has a corner that is not a number (its level is cleared over the
    // whole frame). Last come a level and a nested level whose shapes are small discs elsewhere, filling the
    // frame: their colours must cover exactly the pixels of those discs, as in a frame of them alone, with
    // no stencil bit of an earlier level letting them through anywhere else.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Color4B magenta{255, 0, 255, 255};
    const Color4B cyan{0, 255, 255, 255};
    auto clipped = [](const Painter& p, const std::vector<Vertex>& shape, Color4B fill) {
        p.renderer.pushClip(0.f, false);
        p.triangles(shape);
        p.renderer.beginClipContent();
        p.quad(kFrameRect, fill);
        p.renderer.popClip();
    };
    auto last = [&](const Painter& p) {
        clipped(p, fan({100.f, 80.f}, 6.f, 6.f, 24, kWhite), magenta);
        p.renderer.pushClip(0.f, false);
        p.quad(kFrameRect, kWhite);
        p.renderer.beginClipContent();
        clipped(p, fan({100.f, 10.f}, 5.f, 5.f, 24, kWhite), cyan);
        p.renderer.popClip();
    };
    std::vector<Vertex> broken = fan({90.f, 20.f}, 15.f, 15.f, 16, kWhite);
    broken.push_back({nan, 0.f, 0.f, 0.f, 255, 255, 255, 255});
    broken.push_back({0.f, nan, 0.f, 0.f, 255, 255, 255, 255});
    broken.push_back({1.f, 1.f, 0.f, 0.f, 255, 255, 255, 255});
    const Frame f = frame(
        [&](const Painter& p) {
            clipped(p, fan({20.3f, 30.7f}, 17.9f, 17.9f, 48, kWhite), kRed);
            clipped(p, fan({-5.f, 85.f}, 25.f, 25.f, 48, kWhite), kGreen);  // partly outside
            clipped(p, broken, kBlue);
            // Nested: the outer level's content again after an inner one closed.
            p.renderer.pushClip(0.f, false);
            p.triangles(fan({70.f, 60.f}, 25.f, 25.f, 48, kWhite));
            p.renderer.beginClipContent();
            clipped(p, fan({60.f, 60.f}, 8.f, 8.f, 24, kWhite), kBlack);
            p.quad(Rect(85, 50, 20, 20), kWhite);
            p.renderer.popClip();
            last(p);
        },
        false);
    const Color4B ground{51, 102, 153, 255};
    expectSamples(f, {{{20.f, 30.f}, kRed},
                      {{20.f, 52.f}, ground},
                      {{3.f, 80.f}, kGreen},
                      {{90.f, 20.f}, kBlue},
                      {{60.f, 60.f}, kBlack},
                      {{90.f, 60.f}, kWhite},
                      {{75.f, 60.f}, ground},
                      {{50.f, 10.f}, ground}});
    const Frame alone = frame(last, false);
    for (Color4B colour : {magenta, cyan}) {
        int drawn = 0;
        for (int row = 0; row < kH; ++row) {
            for (int col = 0; col < kW; ++col) {
                const bool here = near(f.pixel(col, row), colour, 0);
                EXPECT_EQ(here, near(alone.pixel(col, row), colour, 0)) << "(" << col << ", " << row << ")";
                drawn += here;
            }
        }
        EXPECT_GT(drawn, 50) << describe(colour);
    }
}

TEST_F(RendererShortcutsTest, StencilIsClearedWhenTheFrameFirstClips) {
    // A frame that ends with a level still open leaves its bit set all over the frame (its shape covers
    // it). The next frame draws unclipped first (its colour clear happens then) and only then opens a level
    // around a small disc: the disc's pixels alone take the clipped colour, as in a frame of that alone.
    auto discClip = [](const Painter& p) {
        p.quad(Rect(0, 0, 40, 30), kRed);
        p.renderer.pushClip(0.f, false);
        p.triangles(fan({80.f, 50.f}, 8.f, 8.f, 24, kWhite));
        p.renderer.beginClipContent();
        p.quad(kFrameRect, kGreen);
        p.renderer.popClip();
    };
    const Frame alone = frame(discClip, false);
    renderer().beginFrame(kFrameRect, Color4F(0.2f, 0.4f, 0.6f, 1.f));
    renderer().pushClip(0.f, false);
    Painter{renderer(), false}.quad(kFrameRect, kWhite);
    renderer().endFrame();  // the level is closed without its bit being cleared
    const Frame after = frame(discClip, false);
    int green = 0;
    for (int row = 0; row < kH; ++row) {
        for (int col = 0; col < kW; ++col) {
            EXPECT_TRUE(near(after.pixel(col, row), alone.pixel(col, row), 0))
                << "(" << col << ", " << row << ")";
            green += near(after.pixel(col, row), kGreen, 0);
        }
    }
    EXPECT_GT(green, 100);
    EXPECT_LT(green, 300);  // the disc, not the frame
    expectSamples(after, {{{20.f, 15.f}, kRed}, {{80.f, 50.f}, kGreen}, {{20.f, 60.f}, {51, 102, 153, 255}}});
}

TEST_F(RendererShortcutsTest, AFrameAfterClippedFramesClipsAsAFirstFrameDoes) {
    // On a target that keeps its stencil, a frame clears it only when an earlier one may have left a bit
    // set: every level closed clears its own. After each kind of earlier frame, a frame clipped to a small
    // disc and filled all over inside it gives the pixels of the same frame drawn first on a new renderer.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    auto level = [](const Painter& p, const std::vector<Vertex>& shape, bool inverted, Color4B fill) {
        p.renderer.pushClip(0.f, inverted);
        p.triangles(shape);
        p.renderer.beginClipContent();
        p.quad(kFrameRect, fill);
        p.renderer.popClip();
    };
    auto discClip = [&](const Painter& p) {
        p.quad(Rect(0, 0, 40, 30), kRed);
        level(p, fan({80.f, 50.f}, 8.f, 8.f, 24, kWhite), false, kGreen);
    };
    const Frame first = frame(discClip, false);
    std::vector<Vertex> broken = fan({90.f, 20.f}, 15.f, 15.f, 16, kWhite);
    broken.push_back({nan, 0.f, 0.f, 0.f, 255, 255, 255, 255});
    broken.push_back({0.f, nan, 0.f, 0.f, 255, 255, 255, 255});
    broken.push_back({1.f, 1.f, 0.f, 0.f, 255, 255, 255, 255});
    RefPtr<Texture> picture = renderer().createRenderTarget(30, 30);
    ASSERT_TRUE(picture);
    const std::pair<const char*, std::function<void(const Painter&)>> earlier[] = {
        {"off pixel centres, partly outside",
         [&](const Painter& p) {
             level(p, fan({20.3f, 30.7f}, 17.9f, 17.9f, 48, kWhite), false, kBlue);
             level(p, fan({-5.f, 85.f}, 25.f, 25.f, 48, kWhite), false, kBlue);
         }},
        {"a corner that is not a number", [&](const Painter& p) { level(p, broken, false, kBlue); }},
        {"inverted",
         [&](const Painter& p) {
             level(p, fan({30.f, 40.f}, 20.f, 20.f, 32, kWhite), true, kBlue);
         }},
        {"nested nine deep",
         [&](const Painter& p) {
             for (int i = 0; i < 9; ++i) {
                 p.renderer.pushClip(0.f, false);
                 p.triangles(fan({60.f, 45.f}, 50.f - 4.f * static_cast<float>(i), 40.f, 32, kWhite));
                 p.renderer.beginClipContent();
             }
             p.quad(kFrameRect, kBlue);
             for (int i = 0; i < 9; ++i) p.renderer.popClip();
         }},
        {"a level open while a picture is made",
         [&](const Painter& p) {
             p.renderer.pushClip(0.f, false);
             p.triangles(fan({60.f, 45.f}, 40.f, 30.f, 32, kWhite));
             p.renderer.beginClipContent();
             ASSERT_TRUE(p.renderer.beginRenderTarget(*picture, Rect(0, 0, 30, 30)));
             level(p, fan({15.f, 15.f}, 12.f, 12.f, 24, kWhite), false, kBlue);
             p.renderer.endRenderTarget();
             p.quad(Rect(10, 10, 30, 30), kWhite, picture.get());
             p.renderer.popClip();
         }},
        {"a level left open",
         [&](const Painter& p) {
             p.renderer.pushClip(0.f, false);
             p.quad(kFrameRect, kWhite);
         }},
        {"no clip at all", [&](const Painter& p) { p.quad(Rect(5, 5, 20, 20), kBlue); }},
    };
    for (const auto& [name, draw] : earlier) {
        frame(draw, false);
        const Frame after = frame(discClip, false);
        int differing = 0;
        for (size_t i = 0; i < after.rgba.size(); i += 4) {
            if (!near(after.pixel(static_cast<int>(i / 4 % kW), static_cast<int>(i / 4 / kW)),
                      first.pixel(static_cast<int>(i / 4 % kW), static_cast<int>(i / 4 / kW)), 0))
                ++differing;
        }
        EXPECT_EQ(differing, 0) << "after a frame with " << name;
    }
}

// Everything a frame may hold: the clear colour or an opaque gradient over the frame, an opaque texture
// under white corners, a translucent texture of straight colours under tinted ones, a translucent quad,
// clipped content and a picture drawn into a render target in the middle of the frame.
void drawEverything(const Painter& p, const Texture& opaque, const Texture& straight, const Texture& picture,
                    bool ground) {
    std::vector<Vertex> gradient;
    addQuad(gradient, kFrameRect, Color4B{250, 240, 230, 255}, Color4B{20, 120, 200, 255},
            Color4B{20, 120, 200, 255}, Color4B{250, 240, 230, 255});
    if (ground)
        p.triangles(gradient);
    p.quad(Rect(5, 5, 30, 30), kWhite, &opaque);
    p.quad(Rect(60, 8, 25, 25), Color4B{255, 200, 100, 255}, &straight);
    p.quad(Rect(20, 20, 50, 30), Color4B{120, 0, 60, 160});
    p.renderer.pushClip(0.f, false);
    p.triangles(fan({80.f, 50.f}, 20.f, 20.f, 32, kWhite));
    p.renderer.beginClipContent();
    p.quad(kFrameRect, Color4B{0, 150, 0, 255});
    p.renderer.popClip();
    ASSERT_TRUE(p.renderer.beginRenderTarget(picture, Rect(0, 0, 20, 20)));
    p.quad(Rect(0, 0, 20, 20), Color4B{0, 0, 0, 0});
    p.quad(Rect(4, 4, 12, 12), Color4B{200, 180, 0, 255});
    p.renderer.endRenderTarget();
    p.quad(Rect(90, 5, 20, 20), kWhite, &picture);
}

TEST_F(RendererShortcutsTest, ADarkeningGivesThePixelsOfABlackCoverDrawnOverTheFrame) {
    const uint8_t grey[16] = {90, 90, 90, 255, 200, 200, 200, 255, 200, 200, 200, 255, 90, 90, 90, 255};
    RefPtr<Texture> opaque = renderer().createTexture(2, 2, grey);
    const uint8_t glass[16] = {250, 40, 40, 90, 40, 250, 40, 200, 40, 40, 250, 30, 250, 250, 250, 140};
    RefPtr<Texture> straight = renderer().createTexture(2, 2, glass, false);
    RefPtr<Texture> picture = renderer().createRenderTarget(20, 20);
    ASSERT_TRUE(picture);
    for (const auto& [alpha, ground] :
         {std::pair<uint8_t, bool>{1, true}, {77, true}, {128, true}, {254, true}, {128, false}}) {
        SCOPED_TRACE(std::to_string(alpha) + (ground ? " over a ground" : " over the clear colour"));
        std::vector<Vertex> cover;
        addQuad(cover, Rect(-5, -5, kW + 10, kH + 10), Color4B{0, 0, 0, alpha});
        const Frame covered = frame(
            [&](const Painter& p) {
                drawEverything(p, *opaque, *straight, *picture, ground);
                p.triangles(cover);
            },
            false);
        const int coveredCalls = renderer().stats().drawCalls;
        bool darkening = false;
        const Frame darkened = frame(
            [&](const Painter& p) {
                darkening = p.renderer.beginDarkening(cover.data(), cover.size());
                drawEverything(p, *opaque, *straight, *picture, ground);
                p.renderer.endDarkening();
            },
            false);
        ASSERT_TRUE(darkening);
        EXPECT_EQ(renderer().stats().drawCalls, coveredCalls - 1) << "no pass of the cover";
        int worst = 0;
        for (size_t i = 0; i < darkened.rgba.size(); ++i)
            worst = std::max(worst, std::abs(darkened.rgba[i] - covered.rgba[i]));
        EXPECT_LE(worst, 2) << "rounding steps apart at most";
    }
}

struct DarkeningRefusal {
    const char* name;
    Color4B colour;
    Rect area;
    std::function<void(Renderer&, RefPtr<Texture>&)> before;  // inside the frame, before it is asked
};

TEST_F(RendererShortcutsTest, ADarkeningIsRefusedUnlessABlackCoverOverAFrameNotDrawnYet) {
    const Rect beyond(-5, -5, kW + 10, kH + 10);
    const Color4B half{0, 0, 0, 128};
    auto nothing = [](Renderer&, RefPtr<Texture>&) {};
    const std::vector<DarkeningRefusal> cases = {
        {"not black", Color4B{20, 0, 0, 128}, beyond, nothing},
        {"opaque: a clear", Color4B{0, 0, 0, 255}, beyond, nothing},
        {"transparent: nothing", Color4B{0, 0, 0, 0}, beyond, nothing},
        {"one pixel short of the frame", half, Rect(0, 0, kW - 1, kH), nothing},
        {"after drawing began", half, beyond,
         [](Renderer& r, RefPtr<Texture>&) {
             std::vector<Vertex> v;
             addQuad(v, Rect(0, 0, 10, 10), kRed);
             r.drawTriangles(v.data(), v.size(), nullptr);
         }},
        {"inside a render target", half, beyond,
         [](Renderer& r, RefPtr<Texture>& picture) {
             picture = r.createRenderTarget(8, 8);
             ASSERT_TRUE(picture);
             ASSERT_TRUE(r.beginRenderTarget(*picture, Rect(0, 0, 8, 8)));
         }},
        {"a second time", half, beyond,
         [&](Renderer& r, RefPtr<Texture>&) {
             std::vector<Vertex> v;
             addQuad(v, beyond, Color4B{0, 0, 0, 64});
             ASSERT_TRUE(r.beginDarkening(v.data(), v.size()));
         }},
    };
    for (const DarkeningRefusal& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Vertex> cover;
        addQuad(cover, c.area, c.colour);
        RefPtr<Texture> picture;
        renderer().beginFrame(kFrameRect, Color4F(1.f, 1.f, 1.f, 1.f));
        c.before(renderer(), picture);
        EXPECT_FALSE(renderer().beginDarkening(cover.data(), cover.size()));
        renderer().endDarkening();
        if (picture)
            renderer().endRenderTarget();
        Painter{renderer(), false}.quad(Rect(40, 40, 20, 20), kWhite);
        renderer().endFrame();
        EXPECT_TRUE(near(readFrame(renderer()).design(50.f, 50.f), kWhite, 0)) << "drawn as it is";
    }
    EXPECT_FALSE(renderer().beginDarkening(nullptr, 0)) << "no cover";
    std::vector<Vertex> cover;
    addQuad(cover, beyond, half);
    EXPECT_FALSE(renderer().beginDarkening(cover.data(), cover.size())) << "outside a frame";
}

}  // namespace
}  // namespace stage::gltest
