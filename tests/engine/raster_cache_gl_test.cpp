// The raster cache on the real engine, headless under EGL at 750 x 1334: a cacheable card (a clipped disc, a
// picture and a translucent bar over a white ground) gets a picture once it has drawn the same for a frame,
// keeps it while it moves, changes z-order or pulses, is drawn directly while its scale grows beyond the
// band and gets a picture at that scale once it holds, and makes its picture again after every change of
// its pixels; the cached frame stays within resampling of the
// direct one after each change. Then the budget (over-budget cards drawn directly, the least recently drawn
// picture given up first), a renderer without render targets, dropping every picture (a new context), and
// drawing into a render target inside a frame with the frame's blending.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "engine_fixture.h"
#include "gl_test_support.h"
#include "nearby_frames.h"
#include "stage/clipping_node.h"
#include "stage/draw_node.h"
#include "stage/layers.h"
#include "stage/raster_cache.h"
#include "stage/sprite.h"
#include "view/create_view.h"

namespace stage {
namespace {

using gltest::near;

RefPtr<Texture> solidTexture(int size, Color4B c) {
    std::vector<uint8_t> pixels(static_cast<size_t>(size) * static_cast<size_t>(size) * 4);
    for (size_t i = 0; i < pixels.size(); i += 4) {
        pixels[i] = c.r;
        pixels[i + 1] = c.g;
        pixels[i + 2] = c.b;
        pixels[i + 3] = c.a;
    }
    return Director::getInstance()->getRenderer()->createTexture(size, size, pixels.data());
}

// A card of 200 x 200 points: a disc clipped by a smaller disc, a picture, a translucent bar.
struct Card {
    Node* root = nullptr;
    DrawNode* disc = nullptr;
    Sprite* picture = nullptr;
    DrawNode* bar = nullptr;
};

// `picture`: the card's picture, shared with other cards; null: a picture of its own.
Card makeCard(Vec2 at, const RefPtr<Texture>& picture = nullptr) {
    Card card;
    card.root = Node::create();
    card.root->setContentSize(Size(200.f, 200.f));
    card.root->setAnchorPoint(Vec2(0.5f, 0.5f));
    card.root->setPosition(at);
    card.root->setRasterCacheable(true);
    DrawNode* stencil = DrawNode::create();
    stencil->drawSolidCircle(Vec2(100.f, 100.f), 90.f, 0.f, 96, 1.f, 1.f, Color4F(1.f, 1.f, 1.f, 1.f));
    ClippingNode* clip = ClippingNode::create(stencil);
    card.disc = DrawNode::create();
    card.disc->drawSolidCircle(Vec2(100.f, 100.f), 100.f, 0.f, 96, 1.f, 1.f, Color4F(0.2f, 0.5f, 0.9f, 1.f));
    clip->addChild(card.disc);
    card.root->addChild(clip);
    card.picture =
        Sprite::createWithTexture(picture ? picture : solidTexture(40, Color4B{250, 200, 30, 255}));
    card.picture->setPosition(100.f, 130.f);
    card.root->addChild(card.picture);
    card.bar = DrawNode::create();
    card.bar->drawSolidRect(Vec2(30.f, 60.f), Vec2(170.f, 90.f), Color4F(0.f, 0.f, 0.f, 0.5f));
    card.root->addChild(card.bar);
    return card;
}

class RasterCacheGl : public ::testing::Test {
  protected:
    // samePicture: the cards show one texture, so they draw the same pixels.
    void launch(int cards, ViewBackend backend = ViewBackend::Headless, bool samePicture = false) {
        app_.makeScene = [this, cards, samePicture] {
            Scene* scene = Scene::create();
            scene->addChild(ColorLayer::create(Color4B{255, 255, 255, 255}));
            const RefPtr<Texture> shared =
                samePicture ? solidTexture(40, Color4B{250, 200, 30, 255}) : nullptr;
            for (int i = 0; i < cards; ++i) {
                cards_.push_back(makeCard(Vec2(200.f + 250.f * static_cast<float>(i % 2),
                                               300.f + 300.f * static_cast<float>(i / 2)),
                                          shared));
                scene->addChild(cards_.back().root);
            }
            return scene;
        };
        EngineDesc desc;
        desc.view.frame = {750.f, 1334.f};
        desc.view.backend = backend;
        if (backend != ViewBackend::Null)
            desc.makeView = [](const ViewDesc& d) { return createView(d); };
        engine_ = std::make_unique<Engine>(desc);
        ASSERT_TRUE(engine_->launch(app_));
        engine_->step(1);
    }

    RasterCache& cache() { return engine_->director().getRasterCache(); }

    // Runs frames; the pictures made meanwhile.
    int step(int frames) {
        int made = 0;
        for (int i = 0; i < frames; ++i) {
            engine_->step(1);
            made += cache().stats().made;
        }
        return made;
    }

    std::vector<uint8_t> frame() {
        std::vector<uint8_t> rgba;
        int w = 0;
        int h = 0;
        EXPECT_TRUE(engine_->readFrame(rgba, w, h));
        return rgba;
    }

    // The last frame, drawn through the cache, against the same frame drawn directly.
    ::testing::AssertionResult cachedMatchesDirect() {
        const std::vector<uint8_t> cached = frame();
        const size_t budget = cache().budget();
        cache().setBudget(0);
        engine_->step(1);
        const std::vector<uint8_t> direct = frame();
        cache().setBudget(budget);
        step(2);
        const family::testing::NearbyDifference d =
            family::testing::compareNearby(cached, direct, 750, 1334, 2);
        if (d.outliers > 50)
            return ::testing::AssertionFailure() << d.outliers << " pixels off (worst " << d.worst << ")";
        return ::testing::AssertionSuccess();
    }

    testing::TestApplication app_;
    std::unique_ptr<Engine> engine_;
    std::vector<Card> cards_;
};

struct Change {
    const char* what;
    std::function<void(Card&)> apply;
    bool newPicture;  // its pixels (or the scale of its picture) changed: a picture is made again
};

void PrintTo(const Change& c, std::ostream* out) {
    *out << c.what;
}

const Change kChanges[] = {
    {"moved by a fraction of a pixel",
     [](Card& c) { c.root->setPosition(c.root->getPosition() + Vec2(10.3f, -4.6f)); }, false},
    {"z-order raised", [](Card& c) { c.root->setLocalZOrder(5); }, false},
    {"own scale in the press pulse", [](Card& c) { c.root->setScale(0.85f); }, false},
    {"own scale grown beyond the band and held", [](Card& c) { c.root->setScale(2.f); }, true},
    {"own opacity (it draws nothing of its own)", [](Card& c) { c.root->setOpacity(100); }, false},
    {"a child's colour",
     [](Card& c) {
         c.disc->clear();
         c.disc->drawSolidCircle(Vec2(100.f, 100.f), 100.f, 0.f, 96, 1.f, 1.f,
                                 Color4F(0.9f, 0.3f, 0.2f, 1.f));
     },
     true},
    {"a child's opacity", [](Card& c) { c.picture->setOpacity(128); }, true},
    {"a child moved", [](Card& c) { c.picture->setPosition(110.f, 130.f); }, true},
    {"a child hidden", [](Card& c) { c.bar->setVisible(false); }, true},
    {"a child added",
     [](Card& c) {
         DrawNode* dot = DrawNode::create();
         dot->drawSolidRect(Vec2(90.f, 20.f), Vec2(110.f, 40.f), Color4F(0.f, 0.6f, 0.f, 1.f));
         c.root->addChild(dot);
     },
     true},
    {"a child removed", [](Card& c) { c.root->removeChild(c.bar); }, true},
    {"its picture reloaded (same pixels, a new texture)",
     [](Card& c) {
         Sprite* again = Sprite::createWithTexture(solidTexture(40, Color4B{250, 200, 30, 255}));
         again->setPosition(c.picture->getPosition());
         c.root->removeChild(c.picture);
         c.root->addChild(again);
         c.picture = again;
     },
     true},
};

class RasterCacheChanges : public RasterCacheGl, public ::testing::WithParamInterface<Change> {};

TEST_P(RasterCacheChanges, OnlyAChangeOfItsPixelsMakesItsPictureAgain) {
    launch(1);
    EXPECT_EQ(step(3), 1) << "one picture once the card has drawn the same for a frame";
    EXPECT_EQ(cache().stats().drawnCached, 1);
    EXPECT_EQ(cache().stats().pictures, 1u);
    EXPECT_TRUE(cachedMatchesDirect());

    GetParam().apply(cards_.front());
    engine_->step(1);
    const RasterCacheStats changed = cache().stats();
    const int made = changed.made + step(3);
    EXPECT_EQ(made, GetParam().newPicture ? 1 : 0);
    EXPECT_EQ(changed.drawnDirectly, GetParam().newPicture ? 1 : 0) << "the frame of the change";
    EXPECT_EQ(cache().stats().drawnCached, 1);
    EXPECT_TRUE(cachedMatchesDirect());
}

INSTANTIATE_TEST_SUITE_P(Changes, RasterCacheChanges, ::testing::ValuesIn(kChanges), testing::NameFromWhat{});

TEST_F(RasterCacheGl, ACardGrowingBeyondTheBandIsDrawnDirectlyUntilItsScaleHolds) {
    launch(1);
    step(3);
    Node* card = cards_.front().root;
    for (int i = 1; i <= 10; ++i) {
        card->setScale(1.f + 0.2f * static_cast<float>(i));
        engine_->step(1);
        EXPECT_EQ(cache().stats().drawnDirectly, 1) << "at scale " << card->getScale();
        EXPECT_EQ(cache().stats().made, 0);
    }
    for (int i = 1; i <= 4; ++i) {
        card->setScale(0.95f - 0.05f * static_cast<float>(i));  // down to 0.75 within the band
        engine_->step(1);
        // The first frame in the band draws what changed, the second makes the picture at its end.
        EXPECT_EQ(cache().stats().drawnCached, i <= 2 ? 0 : 1) << "at scale " << card->getScale();
    }
    EXPECT_TRUE(cachedMatchesDirect());
    card->setScale(3.f);
    EXPECT_EQ(step(3), 1) << "one picture at scale 3 once it held for a frame";
    EXPECT_EQ(cache().stats().drawnCached, 1);
    EXPECT_TRUE(cachedMatchesDirect());
}

TEST_F(RasterCacheGl, ACardTooLargeForTheBudgetWhileGrownIsCachedAgainBackAtItsSize) {
    launch(1);
    step(3);
    cache().setBudget(cache().stats().bytes * 2);
    Node* card = cards_.front().root;
    card->setScale(3.f);
    step(3);
    EXPECT_EQ(cache().stats().drawnDirectly, 1);
    EXPECT_EQ(cache().stats().overBudget, 1);
    EXPECT_EQ(cache().stats().pictures, 0u);
    card->setScale(1.f);
    EXPECT_EQ(step(3), 1);
    EXPECT_EQ(cache().stats().drawnCached, 1);
    EXPECT_EQ(cache().stats().overBudget, 0);
}

TEST_F(RasterCacheGl, CardsBeyondTheBudgetAreDrawnDirectlyAndTheLeastRecentlyDrawnPictureGoesFirst) {
    launch(3);
    step(3);
    const size_t one = cache().stats().bytes / 3;
    ASSERT_GT(one, 0u);
    cache().setBudget(2 * one + one / 2);
    EXPECT_EQ(cache().stats().pictures, 3u) << "figures of the last frame until the next";
    step(1);
    EXPECT_EQ(cache().stats().pictures, 2u) << "the budget dropped one";
    EXPECT_EQ(cache().stats().drawnCached, 2);
    EXPECT_EQ(cache().stats().drawnDirectly, 1);
    EXPECT_EQ(cache().stats().overBudget, 1) << "in use pictures are not given up for it";
    EXPECT_TRUE(cachedMatchesDirect());

    // A card not drawn for two frames gives its place to the one drawn directly.
    Node* direct = nullptr;
    Node* hidden = nullptr;
    for (Card& card : cards_) {
        if (!cache().hasPicture(card.root))
            direct = card.root;
        else if (!hidden)
            hidden = card.root;
    }
    ASSERT_NE(direct, nullptr);
    ASSERT_NE(hidden, nullptr);
    hidden->setVisible(false);
    step(1);
    EXPECT_FALSE(cache().hasPicture(direct)) << "the hidden card's picture was drawn in the last frame";
    step(2);
    EXPECT_TRUE(cache().hasPicture(direct)) << "made at the end of the frame it fell due in";
    EXPECT_FALSE(cache().hasPicture(hidden));
    EXPECT_EQ(cache().stats().pictures, 2u);
    step(1);
    EXPECT_EQ(cache().stats().drawnCached, 2);
    EXPECT_EQ(cache().stats().drawnDirectly, 0);
    EXPECT_LE(cache().stats().bytes, cache().budget());

    cache().setBudget(0);
    step(1);
    EXPECT_EQ(cache().stats().pictures, 0u);
    EXPECT_EQ(cache().stats().bytes, 0u);
    EXPECT_EQ(cache().stats().drawnDirectly, 2);
}

TEST_F(RasterCacheGl, CardsThatDrawTheSamePixelsShareOnePictureUntilOneOfThemChanges) {
    launch(4, ViewBackend::Headless, true);
    EXPECT_EQ(step(3), 1);
    EXPECT_EQ(cache().stats().pictures, 1u);
    EXPECT_EQ(cache().stats().drawnCached, 4);
    // Where they sit, fractions of a pixel included, is not what they draw.
    cards_[1].root->setPosition(cards_[1].root->getPosition() + Vec2(0.37f, -0.61f));
    EXPECT_EQ(step(1), 0);
    EXPECT_TRUE(cachedMatchesDirect());

    cards_[2].picture->setOpacity(128);
    engine_->step(1);
    EXPECT_EQ(cache().stats().drawnCached, 3) << "the others keep the shared picture";
    EXPECT_EQ(cache().stats().drawnDirectly, 1);
    EXPECT_EQ(step(3), 1);
    EXPECT_EQ(cache().stats().pictures, 2u);
    EXPECT_TRUE(cachedMatchesDirect());
    cards_[2].picture->setOpacity(255);
    EXPECT_EQ(step(1), 0) << "the same pixels as the others again: their picture at once";
    EXPECT_EQ(cache().stats().drawnCached, 4);
    EXPECT_EQ(cache().stats().pictures, 1u) << "the other picture went with its last user";
    EXPECT_TRUE(cachedMatchesDirect());

    // The shared picture stays while a card draws it.
    for (int i = 0; i < 3; ++i) cards_[static_cast<size_t>(i)].root->removeFromParent();
    step(1);
    EXPECT_EQ(cache().stats().pictures, 1u);
    EXPECT_EQ(cache().stats().drawnCached, 1);
    cards_[3].root->removeFromParent();
    step(1);
    EXPECT_EQ(cache().stats().pictures, 0u);
    EXPECT_EQ(cache().stats().bytes, 0u);
}

TEST_F(RasterCacheGl, DroppedPicturesAreMadeAgainWhenNextDrawn) {
    launch(2);
    step(3);
    ASSERT_EQ(cache().stats().pictures, 2u);
    cache().dropPictures();
    engine_->step(1);
    EXPECT_EQ(cache().stats().made, 2) << "made again in the next frame, the fingerprints being the same";
    EXPECT_EQ(cache().stats().drawnCached, 2) << "drawn from pictures in the frame before: at once";
    EXPECT_TRUE(cachedMatchesDirect());
}

TEST_F(RasterCacheGl, ARendererWithoutRenderTargetsDrawsEverythingDirectly) {
    launch(2, ViewBackend::Null);
    step(3);
    EXPECT_EQ(cache().stats().pictures, 0u);
    EXPECT_EQ(cache().stats().drawnDirectly, 2);
}

TEST_F(RasterCacheGl, ACardThatGoesAwayLeavesNoPictureBehind) {
    launch(2);
    step(3);
    ASSERT_EQ(cache().stats().pictures, 2u);
    cards_.front().root->removeFromParent();
    step(1);
    EXPECT_EQ(cache().stats().pictures, 1u);
    cards_.back().root->setRasterCacheable(false);
    step(1);
    EXPECT_EQ(cache().stats().pictures, 0u);
    EXPECT_EQ(cache().stats().bytes, 0u);
    EXPECT_EQ(cache().stats().drawnDirectly, 0) << "no longer a cacheable node";
}

// Drawing into a render target inside a frame and the picture drawn back: the same pixels as drawing it
// straight into the frame, translucent overlaps included (premultiplied blending in both), and the frame
// goes on where it was (its clip level still open around the picture).
TEST(RenderTargetGl, APictureDrawnBackEqualsDrawingStraightIntoTheFrame) {
    auto view = gltest::makeHeadlessView(100, 100);
    ASSERT_NE(view, nullptr);
    Renderer& r = view->renderer();
    const Rect frameArea(0.f, 0.f, 100.f, 100.f);
    auto content = [&](Renderer& into) {
        gltest::drawQuad(into, Rect(10.f, 10.f, 50.f, 50.f), Color4B{0, 0, 128, 128});
        gltest::drawQuad(into, Rect(30.f, 30.f, 50.f, 50.f), Color4B{100, 0, 0, 200});
    };
    r.beginFrame(frameArea, gltest::kClearWhite);
    content(r);
    r.endFrame();
    const gltest::Frame straight = gltest::readFrame(r);

    RefPtr<Texture> picture = r.createRenderTarget(100, 100);
    ASSERT_NE(picture, nullptr);
    r.beginFrame(frameArea, gltest::kClearWhite);
    r.pushClip(0.f, false);
    gltest::drawQuad(r, Rect(0.f, 0.f, 100.f, 50.f), gltest::kWhite);
    r.beginClipContent();
    ASSERT_TRUE(r.beginRenderTarget(*picture, frameArea));
    content(r);
    r.endRenderTarget();
    std::vector<Vertex> quad;
    gltest::addQuad(quad, frameArea, gltest::kWhite);
    for (Vertex& v : quad) v.v = 1.f - v.v;  // the target's row 0 is its bottom
    r.drawTriangles(quad.data(), quad.size(), picture.get());
    r.popClip();
    r.endFrame();
    const gltest::Frame viaPicture = gltest::readFrame(r);

    for (int row = 0; row < 100; row += 3) {
        for (int col = 0; col < 100; col += 3) {
            const bool clipped = row < 50;  // rows from the top: the clip kept the lower half
            const Color4B expected = clipped ? gltest::kWhite : straight.pixel(col, row);
            EXPECT_TRUE(near(viaPicture.pixel(col, row), expected, 1)) << "at " << col << "," << row;
        }
    }
}

TEST(RenderTargetGl, MisuseIsRefusedWithOneLogLine) {
    testing::LogCapture log;
    auto view = gltest::makeHeadlessView(64, 64);
    ASSERT_NE(view, nullptr);
    Renderer& r = view->renderer();
    RefPtr<Texture> picture = r.createRenderTarget(16, 16);
    ASSERT_NE(picture, nullptr);
    EXPECT_FALSE(r.beginRenderTarget(*picture, Rect(0.f, 0.f, 16.f, 16.f))) << "outside a frame";
    EXPECT_EQ(log.count("beginRenderTarget needs an open frame"), 1u);
    r.beginFrame(Rect(0.f, 0.f, 64.f, 64.f), gltest::kClearWhite);
    EXPECT_FALSE(r.beginRenderTarget(*picture, Rect(0.f, 0.f, 0.f, 16.f))) << "an empty area";
    EXPECT_EQ(r.createRenderTarget(0, 16), nullptr);
    EXPECT_TRUE(log.contains("render target of 0x16 refused"));
    ASSERT_TRUE(r.beginRenderTarget(*picture, Rect(0.f, 0.f, 16.f, 16.f)));
    EXPECT_FALSE(r.beginRenderTarget(*picture, Rect(0.f, 0.f, 16.f, 16.f))) << "nested";
    r.endFrame();                                                   // ends the picture first
    gltest::drawQuad(r, Rect(0.f, 0.f, 64.f, 64.f), gltest::kRed);  // outside a frame: ignored
    r.beginFrame(Rect(0.f, 0.f, 64.f, 64.f), gltest::kClearWhite);
    gltest::drawQuad(r, Rect(0.f, 0.f, 32.f, 64.f), gltest::kBlue);
    r.endFrame();
    const gltest::Frame f = gltest::readFrame(r);
    EXPECT_TRUE(near(f.pixel(10, 30), gltest::kBlue, 0)) << "the frame after it draws as ever";
    EXPECT_TRUE(near(f.pixel(50, 30), gltest::kWhite, 0));
}

}  // namespace
}  // namespace stage
