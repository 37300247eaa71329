// What a circle looks like, by sampling pixels of frames drawn headless with OpenGL ES: the disc's colour,
// a button picture in its place, pictures at their design sizes at every content scale, clipping to the disc,
// the shadow over the content and the capsule behind the label.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <string>

#include "circle_world.h"
#include "content_tiers.h"
#include "picture_folder.h"

namespace family {
namespace {

using testing::CircleWorld;
using testing::ContentTier;
using testing::kContentTiers;
using testing::kLargeTier;
using testing::PictureFolder;

using Rgba = std::array<uint8_t, 4>;

const stage::Vec2 kCentre(375, 667);  // the seat of every circle here

::testing::AssertionResult near(const Rgba& actual, const Rgba& expected, int tolerance = 3) {
    for (size_t i = 0; i < 3; ++i) {
        if (std::abs(actual[i] - expected[i]) > tolerance) {
            return ::testing::AssertionFailure()
                   << "pixel (" << int(actual[0]) << ", " << int(actual[1]) << ", " << int(actual[2])
                   << ") is not (" << int(expected[0]) << ", " << int(expected[1]) << ", " << int(expected[2])
                   << ")";
        }
    }
    return ::testing::AssertionSuccess();
}

// A world at the content-scale tier the app picks for its 750 × 1334 frame, unless a test picks another.
class CircleRendering : public ::testing::Test {
  protected:
    CircleRendering() {
        pictures.add("family/green.png", 64, 64, {0, 255, 0, 255});
        pictures.add("family/yellow.png", 30, 30, {255, 255, 0, 255});
        pictures.add("family/band.png", 30, 10, {255, 255, 0, 255});
        pictures.add("family/shadow.png", 50, 50, {0, 0, 0, 128});
        remake(kLargeTier.factor);
    }

    // A fresh world (the previous one goes first) whose app sets this content scale factor.
    void remake(float content_scale_factor) {
        world.reset();
        CircleWorld::Desc desc;
        desc.gl = true;
        desc.search_paths = {pictures.path()};
        desc.content_scale_factor = content_scale_factor;
        world = std::make_unique<CircleWorld>(desc);
    }

    // One circle seated at the centre of the window (idle off), drawn once it has landed.
    void show(const std::string& keys) {
        ASSERT_TRUE(world->launched) << "headless EGL is not available";
        world->add(R"({"size": {"width": 200, "height": 200}, "position": {"seat": {"x": 375, "y": 667}},
                       "config": {"with": {"idle": false}}, )" +
                   keys + "}");
        world->seconds(3.1);
    }

    PictureFolder pictures;
    std::unique_ptr<CircleWorld> world;
};

constexpr const char* kBlue = R"("background": {"color": {"r": 0, "g": 0, "b": 255, "a": 255}})";

TEST_F(CircleRendering, DiscColourAtTheCentre) {
    show(kBlue);
    EXPECT_TRUE(near(world->pixel(kCentre), {0, 0, 255, 255}));
    EXPECT_TRUE(near(world->pixel(kCentre + stage::Vec2(0, 95)), {0, 0, 255, 255}));
    EXPECT_TRUE(near(world->pixel(kCentre + stage::Vec2(0, 110)), {255, 255, 255, 255}))
        << "white ground outside";
}

TEST_F(CircleRendering, ButtonPictureInPlaceOfTheDisc) {
    show(std::string(kBlue) + R"(, "button": {"file": "family/green.png"})");
    EXPECT_TRUE(near(world->pixel(kCentre), {0, 255, 0, 255}));
    EXPECT_TRUE(near(world->pixel(kCentre + stage::Vec2(-90, 0)), {0, 255, 0, 255}));
}

struct Sample {
    stage::Vec2 offset;  // from the circle's centre, y up
    Rgba colour;
};

// Whatever the content scale factor, a 64 × 64 button picture covers the 200 × 200 circle and a 30 × 10
// image its 120 × 60 design units. Clipping is off, so a picture drawn too large shows outside the disc.
TEST_F(CircleRendering, PicturesCoverTheirDesignSizesAtEveryContentScale) {
    const Rgba green{0, 255, 0, 255};
    const Rgba yellow{255, 255, 0, 255};
    const Rgba white{255, 255, 255, 255};
    const Sample samples[] = {
        // the button's corners inside and its edges just outside
        {{-95, -95}, green},
        {{95, 95}, green},
        {{-95, 95}, green},
        {{95, -95}, green},
        {{-105, 0}, white},
        {{105, 0}, white},
        {{0, -105}, white},
        {{0, 105}, white},
        // the image's edges just inside and just outside
        {{-55, 0}, yellow},
        {{55, 0}, yellow},
        {{0, -25}, yellow},
        {{0, 25}, yellow},
        {{-65, 0}, green},
        {{65, 0}, green},
        {{0, -35}, green},
        {{0, 35}, green},
    };
    for (const ContentTier& tier : kContentTiers) {
        SCOPED_TRACE(tier.name);
        remake(tier.factor);
        show(R"("enabled": {"stencil": 0}, "button": {"file": "family/green.png"}, "attachments": {"image":
            {"file": "family/band.png", "orgin": {"x": -60, "y": -30}, "size": {"width": 120, "height": 60}}})");
        for (const Sample& s : samples) {
            EXPECT_TRUE(near(world->pixel(kCentre + s.offset), s.colour))
                << "at (" << s.offset.x << ", " << s.offset.y << ")";
        }
    }
}

struct ClipCase {
    const char* stencil;
    Rgba outside_disc;
};

// A 300 × 300 picture over a 200 × 200 circle: clipped to the disc, or sticking out of it.
TEST_F(CircleRendering, ClippingOnAndOff) {
    ASSERT_TRUE(world->launched);
    const ClipCase cases[] = {{"1", {255, 255, 255, 255}}, {"0", {255, 255, 0, 255}}};
    for (const ClipCase& c : cases) {
        SCOPED_TRACE(std::string("stencil ") + c.stencil);
        world->layer->removeAllChildren();
        show(std::string(kBlue) + R"(, "enabled": {"stencil": )" + c.stencil + R"(}, "attachments": {"image":
            {"file": "family/yellow.png", "orgin": {"x": -150, "y": -150}, "size": {"width": 300, "height": 300}}})");
        EXPECT_TRUE(near(world->pixel(kCentre), {255, 255, 0, 255}));
        EXPECT_TRUE(near(world->pixel(kCentre + stage::Vec2(80, 80)), c.outside_disc));
        EXPECT_TRUE(near(world->pixel(kCentre + stage::Vec2(-80, -80)), c.outside_disc));
        EXPECT_TRUE(near(world->pixel(kCentre + stage::Vec2(160, 0)), {255, 255, 255, 255}));
    }
}

TEST_F(CircleRendering, ShadowOverTheContent) {
    show(std::string(kBlue) + R"(, "shadow": {"file": "family/shadow.png"})");
    EXPECT_TRUE(near(world->pixel(kCentre), {0, 0, 127, 255}, 4))
        << "half-transparent black over the blue disc";
}

// A text with a gap in its middle: the capsule's green shows in the gap, the black letters over it.
TEST_F(CircleRendering, CapsuleBehindTheLabel) {
    show(std::string(kBlue) + R"(, "attachments": {"text": {"name": "t", "font": {"size": 40},
        "color": {"r": 0, "g": 0, "b": 0}, "background": {"visible": 1, "color": {"r": 0, "g": 255, "b": 0}}}})");
    world->hub->subject_text_changed.get_subscriber().on_next(Local::TextChanged{"t", "HH      HH"});
    world->frames(3);
    EXPECT_TRUE(near(world->pixel(kCentre), {0, 255, 0, 255}));
    int dark = 0;
    for (float dx = -120; dx <= 120; dx += 1) {
        const Rgba p = world->pixel(kCentre + stage::Vec2(dx, 0));
        dark += p[0] < 60 && p[1] < 60 && p[2] < 60 ? 1 : 0;
    }
    EXPECT_GT(dark, 4) << "the letters are drawn over the capsule";
}

}  // namespace
}  // namespace family
