// Nodes as drawn, headless under EGL: a sprite clipped by a disc stencil shows nothing outside the disc, a
// rich-text label renders Chinese text, and a transition's black cover darkens the scenes under it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <tuple>
#include <vector>

#include "engine_fixture.h"
#include "stage/clipping_node.h"
#include "stage/draw_node.h"
#include "stage/layers.h"
#include "stage/rich_text.h"
#include "stage/sprite.h"
#include "stage/transition_scene.h"
#include "view/create_view.h"

namespace {

struct Rgb {
    int r, g, b;
};

class NodeDrawingGl : public ::testing::Test {
  protected:
    // Runs one frame of a scene that makeContent fills (on an opaque white ground), headless, and reads it.
    void render(std::function<void(stage::Scene*)> makeContent) {
        app.makeScene = [makeContent] {
            stage::Scene* scene = stage::Scene::create();
            scene->addChild(stage::ColorLayer::create(stage::Color4B{255, 255, 255, 255}));
            makeContent(scene);
            return scene;
        };
        stage::EngineDesc desc;
        desc.view.frame = {750.f, 1334.f};
        desc.view.backend = stage::ViewBackend::Headless;
        desc.makeView = [](const stage::ViewDesc& d) { return stage::createView(d); };
        engine = std::make_unique<stage::Engine>(desc);
        ASSERT_TRUE(engine->launch(app));
        engine->step(2);
        ASSERT_TRUE(engine->readFrame(rgba, width, height));
    }

    // A pixel at design point (x, y), y up (the frame is the design size here).
    Rgb at(float x, float y) const {
        int px = static_cast<int>(x), py = height - 1 - static_cast<int>(y);
        const uint8_t* p = &rgba[(static_cast<size_t>(py) * width + px) * 4];
        return {p[0], p[1], p[2]};
    }

    static stage::RefPtr<stage::Texture> solidTexture(int size, uint8_t r, uint8_t g, uint8_t b) {
        std::vector<uint8_t> pixels(static_cast<size_t>(size) * size * 4);
        for (size_t i = 0; i < pixels.size(); i += 4) {
            pixels[i] = r;
            pixels[i + 1] = g;
            pixels[i + 2] = b;
            pixels[i + 3] = 255;
        }
        return stage::Director::getInstance()->getRenderer()->createTexture(size, size, pixels.data());
    }

    stage::testing::TestApplication app;
    std::unique_ptr<stage::Engine> engine;
    std::vector<uint8_t> rgba;
    int width = 0, height = 0;
};

TEST_F(NodeDrawingGl, ClippedSpriteShowsNothingOutsideItsDisc) {
    render([](stage::Scene* scene) {
        auto* stencil = stage::DrawNode::create();
        stencil->drawSolidCircle({0, 0}, 100, 0, 128, 1, 1, stage::Color4F(1, 0, 0, 1));
        auto* clip = stage::ClippingNode::create(stencil);
        clip->setPosition(375, 667);
        auto* sprite = stage::Sprite::createWithTexture(solidTexture(64, 0, 0, 255));
        sprite->setScale(400.f / sprite->getContentSize().width);  // a 400-point square around the disc
        clip->addChild(sprite);
        scene->addChild(clip);
    });
    struct Sample {
        float x, y;
        bool inside;
    };
    const Sample samples[] = {{375, 667, true},
                              {375 + 90, 667, true},
                              {375, 667 - 90, true},
                              {375 + 110, 667, false},
                              {375 + 80, 667 + 80, false},  // corner of the square
                              {375 - 190, 667 - 190, false}};
    for (const Sample& s : samples) {
        Rgb p = at(s.x, s.y);
        if (s.inside) {
            EXPECT_LT(p.r, 10) << s.x << "," << s.y;
            EXPECT_GT(p.b, 245) << s.x << "," << s.y;
        } else {
            EXPECT_GT(p.r + p.g + p.b, 3 * 245) << "sprite shows outside the disc at " << s.x << "," << s.y;
        }
    }
}

TEST_F(NodeDrawingGl, LabelRendersChineseText) {
    stage::RichText* label = nullptr;
    render([&label](stage::Scene* scene) {
        label = stage::RichText::create();
        label->pushBackElement(stage::RichElementText::create(1, stage::Color3B{0, 0, 0}, 255, "你好，世界",
                                                              "Droid Sans", 48.f));
        label->setPosition(375, 1000);
        scene->addChild(label);
    });
    ASSERT_NE(label, nullptr);
    stage::Size size = label->getContentSize();
    ASSERT_GT(size.width, 100.f);
    ASSERT_GT(size.height, 20.f);
    // Dark ink inside the label's box, spread over its width (five glyphs, not one box).
    int inkColumns = 0;
    for (int x = 0; x < static_cast<int>(size.width); ++x) {
        bool ink = false;
        for (int y = 0; y < static_cast<int>(size.height) && !ink; ++y) {
            Rgb p = at(375 - size.width / 2 + static_cast<float>(x),
                       1000 - size.height / 2 + static_cast<float>(y));
            ink = p.r + p.g + p.b < 3 * 100;
        }
        inkColumns += ink;
    }
    EXPECT_GT(inkColumns, static_cast<int>(size.width * 0.3f));
}

TEST_F(NodeDrawingGl, ATransitionsBlackCoverDarkensTheScenesUnderIt) {
    // A transition over the scene with a black layer at half opacity above both, as a fade has: drawn as
    // a darkening of the scene (no pass of its own), or, when the layer is more than a quad (it has a
    // child), blended over them; the same pixels either way.
    render([](stage::Scene* scene) {
        auto* sprite = stage::Sprite::createWithTexture(solidTexture(64, 0, 0, 255));
        sprite->setPosition(375, 667);
        scene->addChild(sprite);
    });
    stage::Director& director = engine->director();
    stage::Scene* incoming = stage::Scene::create();
    incoming->setVisible(false);
    stage::RefPtr<stage::TransitionScene> transition(stage::TransitionScene::create(60.f, incoming));
    ASSERT_TRUE(transition);
    auto* cover = stage::ColorLayer::create(stage::Color4B{0, 0, 0, 255});
    cover->setOpacity(128);
    transition->addChild(cover, 2);
    director.pushScene(transition.get());
    engine->step(2);
    ASSERT_EQ(director.getRunningScene(), transition.get());
    ASSERT_TRUE(engine->readFrame(rgba, width, height));
    const int darkenedCalls = director.getRenderer()->stats().drawCalls;
    const std::vector<uint8_t> darkened = rgba;

    cover->addChild(stage::Node::create());  // no longer a plain quad: blended over the scenes
    engine->step(1);
    ASSERT_TRUE(engine->readFrame(rgba, width, height));
    EXPECT_EQ(director.getRenderer()->stats().drawCalls, darkenedCalls + 1);
    int worst = 0;
    for (size_t i = 0; i < rgba.size(); ++i) worst = std::max(worst, std::abs(rgba[i] - darkened[i]));
    EXPECT_LE(worst, 2);
    for (const auto& [x, y, expected] :
         {std::tuple{100.f, 100.f, Rgb{127, 127, 127}}, std::tuple{375.f, 667.f, Rgb{0, 0, 127}}}) {
        const Rgb p = at(x, y);
        EXPECT_NEAR(p.r, expected.r, 2) << x << "," << y;
        EXPECT_NEAR(p.g, expected.g, 2) << x << "," << y;
        EXPECT_NEAR(p.b, expected.b, 2) << x << "," << y;
    }
}

}  // namespace
