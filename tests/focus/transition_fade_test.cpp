// The fade into the focus scene: the black layer over both scenes, its opacity over half the duration, the
// hand-over to the incoming scene without fading back in, what runs meanwhile, and the transitions that are
// refused.
#include "focus/transition_fade.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "plain_home.h"

namespace ovra {
namespace {

constexpr int kFadeTag = -86050082;  // 0xFADEFADE as a signed int

using FadeWorld = family::testing::PlainHome;

// A black focus-like scene.
stage::Scene* black_scene() {
    stage::Scene* scene = stage::Scene::create();
    scene->setName("incoming");
    scene->addChild(stage::ColorLayer::create(stage::Color4B{0, 0, 0, 255}));
    return scene;
}

struct DurationCase {
    float duration;
    int fade_frames;  // frames of 1/60 s in half the duration
};

TEST(TransitionFade, DarkensOverHalfTheDurationThenTheIncomingSceneRunsWithoutFadingBack) {
    const DurationCase cases[] = {{2.f, 60}, {0.5f, 15}, {3.f, 90}};
    for (const DurationCase& c : cases) {
        SCOPED_TRACE(c.duration);
        FadeWorld world;
        ASSERT_TRUE(world.launched);
        stage::Scene* incoming = black_scene();
        stage::RefPtr<TransitionFade> transition(TransitionFade::create(c.duration, incoming));
        ASSERT_TRUE(transition);
        EXPECT_EQ(transition->getDuration(), c.duration);
        world.director().pushScene(transition.get());

        // Started on the next frame: a transparent black layer above both scenes, the incoming scene
        // entered but invisible, the home scene drawn and running, touch off.
        world.engine->step(1);
        ASSERT_EQ(world.director().getRunningScene(), transition.get());
        auto* layer = dynamic_cast<stage::ColorLayer*>(transition->getChildByTag(kFadeTag));
        ASSERT_NE(layer, nullptr);
        EXPECT_EQ(transition->getChildrenCount(), 1u);
        EXPECT_EQ(layer->getLocalZOrder(), 2);
        EXPECT_EQ(layer->getOpacity(), 0);
        EXPECT_EQ(layer->getColor().r + layer->getColor().g + layer->getColor().b, 0);
        EXPECT_FALSE(incoming->isVisible());
        EXPECT_TRUE(incoming->isRunning());
        EXPECT_TRUE(world.home->isVisible());
        EXPECT_TRUE(world.home->isRunning());
        EXPECT_FALSE(world.touch_on());

        // Opacity rises linearly to 255 over half the duration; the home scene keeps moving.
        const float x0 = world.mover->getPositionX();
        int opaque_after = 0;
        stage::RefPtr<stage::Node> keep_layer(layer);
        for (int frame = 1; frame <= c.fade_frames + 1 && opaque_after == 0; ++frame) {
            world.engine->step(1);
            // Linear in time: elapsed (frame - 1) / 60 s of duration / 2.
            EXPECT_NEAR(layer->getOpacity(), 255.0 * (frame - 1) / c.fade_frames, 1.0) << "frame " << frame;
            if (layer->getOpacity() == 255) {
                opaque_after = frame;
            }
        }
        EXPECT_EQ(opaque_after, c.fade_frames + 1) << "the first step of the fade applies opacity 0";
        EXPECT_NEAR(world.mover->getPositionX() - x0, static_cast<float>(opaque_after), 1e-2)
            << "the home scene runs during the fade";

        // At once: home hidden and incoming shown (then both reset by finish), and within two frames the
        // incoming scene replaces the transition on the stack.
        int handed_over = 0;
        while (world.director().getRunningScene() != incoming && handed_over < 3) {
            world.engine->step(1);
            ++handed_over;
        }
        EXPECT_LE(handed_over, 2);
        ASSERT_EQ(world.director().getRunningScene(), incoming);
        EXPECT_EQ(world.director().getSceneStackSize(), 2u);
        EXPECT_EQ(world.director().getSceneAt(0), world.home);
        EXPECT_EQ(transition->getChildByTag(kFadeTag), nullptr) << "the black layer went with the transition";
        EXPECT_EQ(layer->getParent(), nullptr);
        EXPECT_FALSE(transition->isRunning());
        EXPECT_TRUE(incoming->isVisible());
        EXPECT_TRUE(world.home->isVisible());
        EXPECT_FALSE(world.home->isRunning()) << "the home scene is paused under the incoming one";
        EXPECT_TRUE(world.touch_on());

        const float x1 = world.mover->getPositionX();
        world.engine->step(30);
        EXPECT_EQ(world.mover->getPositionX(), x1);
        EXPECT_EQ(world.director().getRunningScene(), incoming) << "no way back without a pop";
    }
}

// Popping the incoming scene after the fade brings the home scene back, visible, where it stopped.
TEST(TransitionFade, PopAfterTheFadeResumesTheHomeScene) {
    FadeWorld world;
    ASSERT_TRUE(world.launched);
    stage::Scene* incoming = black_scene();
    world.director().pushScene(TransitionFade::create(2.f, incoming));
    world.engine->step(64);
    ASSERT_EQ(world.director().getRunningScene(), incoming);
    const float x = world.mover->getPositionX();
    world.director().popScene();
    world.engine->step(11);
    EXPECT_EQ(world.director().getRunningScene(), world.home);
    EXPECT_EQ(world.director().getSceneStackSize(), 1u);
    EXPECT_NEAR(world.mover->getPositionX(), x + 10.f, 1e-2);
    EXPECT_TRUE(world.home->isVisible());
}

TEST(TransitionFade, RefusedTransitionsAreNotMade) {
    struct Refused {
        const char* what;
        float duration;
        bool scene;
        const char* line;
    };
    const Refused cases[] = {
        {"no scene", 2.f, false, "rejected a null incoming scene"},
        {"negative duration", -1.f, true, "rejected duration -1"},
        {"not a number", std::numeric_limits<float>::quiet_NaN(), true, "rejected duration nan"},
    };
    FadeWorld world;
    ASSERT_TRUE(world.launched);
    for (const Refused& c : cases) {
        SCOPED_TRACE(c.what);
        world.logs.clear();
        EXPECT_EQ(TransitionFade::create(c.duration, c.scene ? black_scene() : nullptr), nullptr);
        EXPECT_EQ(world.logs.count(c.line), 1u);
    }
    world.engine->step(2);
    EXPECT_EQ(world.director().getRunningScene(), world.home);
}

}  // namespace
}  // namespace ovra
