// The node tree a circle builds when it is born: content size, the mirrored container, the disc stencil, the
// disc or button picture, the image attachments and the shadow, and what happens to pictures that cannot be
// used.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "circle_world.h"
#include "content_tiers.h"
#include "picture_folder.h"
#include "stage/clipping_node.h"
#include "stage/draw_node.h"
#include "stage/sprite.h"

namespace family {
namespace {

using testing::CircleWorld;
using testing::ContentTier;
using testing::kContentTiers;
using testing::kLargeTier;
using testing::PictureFolder;

// The largest distance of a drawn vertex from (0, 0): the radius of a disc drawn around the origin.
float drawn_radius(const stage::Node* node) {
    // A dynamic_cast of a null pointer gives null, so a missing stencil ends here as a test
    // failure instead of a crash.
    const auto* draw = dynamic_cast<const stage::DrawNode*>(node);
    if (!draw) {
        ADD_FAILURE() << "not a draw node";
        // No radius can be negative, so the caller's comparison fails too. ADD_FAILURE is used
        // because the ASSERT macros need a function that returns void.
        return -1.f;
    }
    float radius = 0.f;
    // A disc's farthest vertices lie on its rim, so the maximum is the radius. A draw node without
    // triangles gives 0, which also satisfies the expected radius of the 0.9 × 0.9 case.
    for (const stage::Vertex& v : draw->getTriangles()) {
        radius = std::max(radius, std::hypot(v.x, v.y));
    }
    return radius;
}

// The container must be the circle's one and only child. With no child or a second one the result
// is null, so a stray extra node shows up as a null pointer in the tests.
stage::Node* container_of(Circle* circle) {
    return circle->getChildrenCount() == 1 ? circle->getChildren().front() : nullptr;
}

// Steps one level further down, circle → container → content, with the same rule of exactly one
// child at both levels. The result lies inside the mirrored container, so positions and boxes read
// below it have y pointing down.
stage::Node* content_of(Circle* circle) {
    stage::Node* container = container_of(circle);
    return container && container->getChildrenCount() == 1 ? container->getChildren().front() : nullptr;
}

// The checks are EXPECTs, so one call reports each side that is off. The tolerance of 0.001 design
// units absorbs the float rounding of scale times picture size.
void expect_rect(const stage::Rect& r, float x, float y, float w, float h) {
    EXPECT_NEAR(r.origin.x, x, 1e-3);
    EXPECT_NEAR(r.origin.y, y, 1e-3);
    EXPECT_NEAR(r.size.width, w, 1e-3);
    EXPECT_NEAR(r.size.height, h, 1e-3);
}

// A world at the content-scale tier the app picks for its 750 × 1334 frame, unless a test picks another.
class CircleGeometry : public ::testing::Test {
  protected:
    // The pictures are added before the world that gets their folder as a search path. Their pixel
    // sizes differ from the sizes the records ask for, so a picture left at its own size would
    // fail the box checks.
    CircleGeometry() {
        pictures.add("family/button.png", 64, 32, {0, 0, 255, 255});
        pictures.add("family/shadow.png", 50, 50, {0, 0, 0, 128});
        pictures.add("family/icon.png", 30, 10, {0, 255, 0, 255});
        remake(kLargeTier.factor);
    }

    // A fresh world (the previous one goes first) whose app sets this content scale factor.
    void remake(float content_scale_factor) {
        // Without this reset the assignment below would construct the new world while the old one
        // was still alive, because the old object is released after make_unique returns.
        world.reset();
        CircleWorld::Desc desc;
        desc.search_paths = {pictures.path()};
        desc.content_scale_factor = content_scale_factor;
        world = std::make_unique<CircleWorld>(desc);
    }

    // Members are destroyed in reverse order, so the world goes before the picture folder it
    // searches. Keep this order.
    PictureFolder pictures;
    std::unique_ptr<CircleWorld> world;
};

// One row of the disc test. The size is the JSON text of the record's size object and doubles as
// the trace label; the other fields are the values expected from it.
struct DiscCase {
    const char* size;
    stage::Size content;
    float stencil_radius;
    float disc_radius;
};

TEST_F(CircleGeometry, ContentSizeStencilAndDisc) {
    // The content size drops fractions: 99.9 becomes 99. The stencil radius is half the larger
    // side without its fraction, so 201 gives 100 and 120 × 200 also gives 100. The disc radius is
    // half the width with the fraction kept, so 201 gives 100.5 and 120 gives 60. At 0.9 × 0.9 the
    // content width is already 0, so the disc radius is 0 and not 0.45.
    const DiscCase cases[] = {
        {R"({"width": 200, "height": 120})", {200, 120}, 100.f, 100.f},
        {R"({"width": 201, "height": 99.9})", {201, 99}, 100.f, 100.5f},
        {R"({"width": 120, "height": 200})", {120, 200}, 100.f, 60.f},
        {R"({"width": 0.9, "height": 0.9})", {0, 0}, 0.f, 0.f},
    };
    for (const DiscCase& c : cases) {
        SCOPED_TRACE(c.size);
        Circle* circle = world->add(std::string(R"({"size": )") + c.size + "}");
        EXPECT_EQ(circle->getContentSize(), c.content);
        stage::Node* container = container_of(circle);
        // An ASSERT returns from the whole test body, so a failure here also ends the remaining
        // cases. It is needed because the container is dereferenced next.
        ASSERT_NE(container, nullptr);
        EXPECT_EQ(container->getPosition(), stage::Vec2(0, 0));
        EXPECT_EQ(container->getScaleX(), 1.f);
        // Scale -1 mirrors y, which lets the content be laid out with y downward as in the
        // records.
        EXPECT_EQ(container->getScaleY(), -1.f);
        auto* clipping = dynamic_cast<stage::ClippingNode*>(content_of(circle));
        ASSERT_NE(clipping, nullptr);
        // A clipping node that is not inverted shows what lies inside its stencil; an inverted one
        // would cut the disc out.
        EXPECT_FALSE(clipping->isInverted());
        EXPECT_NEAR(drawn_radius(clipping->getStencil()), c.stencil_radius, 1e-3);
        // The stencil is held apart from the children, so the single child is the disc.
        ASSERT_EQ(clipping->getChildrenCount(), 1u);
        EXPECT_NEAR(drawn_radius(clipping->getChildren()[0]), c.disc_radius, 1e-3);
    }
}

// Turning the stencil off changes the kind of the content node but not the depth of the tree, so
// content_of still finds it and the disc is still its child.
TEST_F(CircleGeometry, WithoutStencilTheContentIsAPlainNode) {
    Circle* circle = world->add(R"({"size": {"width": 100, "height": 100}, "enabled": {"stencil": 0}})");
    stage::Node* content = content_of(circle);
    ASSERT_NE(content, nullptr);
    EXPECT_EQ(dynamic_cast<stage::ClippingNode*>(content), nullptr);
    ASSERT_EQ(content->getChildrenCount(), 1u);
    EXPECT_NE(dynamic_cast<stage::DrawNode*>(content->getChildren()[0]), nullptr);
}

TEST_F(CircleGeometry, DiscColourIsTheBackgroundColour) {
    // Green is chosen because it differs from the red that a circle has without a background
    // colour, so a colour that was not applied would show.
    Circle* circle = world->add(
        R"({"size": {"width": 100, "height": 100}, "background": {"color": {"r": 0, "g": 255, "b": 0, "a": 255}}})");
    const auto* disc = dynamic_cast<const stage::DrawNode*>(content_of(circle)->getChildren()[0]);
    ASSERT_NE(disc, nullptr);
    // Calling front() on an empty list is undefined, hence the fatal check first.
    ASSERT_FALSE(disc->getTriangles().empty());
    const stage::Vertex& v = disc->getTriangles().front();
    EXPECT_EQ(v.r, 0);
    EXPECT_EQ(v.g, 255);
    EXPECT_EQ(v.b, 0);
    EXPECT_EQ(v.a, 255);
}

// The button picture replaces the disc, mirrored and stretched to the circle's size whatever its pixel size.
TEST_F(CircleGeometry, ButtonPictureInPlaceOfTheDisc) {
    Circle* circle =
        world->add(R"({"size": {"width": 200, "height": 120}, "button": {"file": "family/button.png"}})");
    stage::Node* content = content_of(circle);
    ASSERT_EQ(content->getChildrenCount(), 1u);
    auto* button = dynamic_cast<stage::Sprite*>(content->getChildren()[0]);
    ASSERT_NE(button, nullptr);
    // The container's scale of -1 would turn the picture upside down; the sprite's own flip
    // cancels it.
    EXPECT_TRUE(button->isFlippedY());
    // The picture's size in design units is its pixel size over the content scale factor.
    EXPECT_FLOAT_EQ(button->getScaleX(), 200.f / (64.f / kLargeTier.factor));
    // At a content scale factor f the picture measures 64/f × 32/f design units, so the scales are
    // 3.125f across and 3.75f down. The two differ, so swapped axes would not pass.
    EXPECT_FLOAT_EQ(button->getScaleY(), 120.f / (32.f / kLargeTier.factor));
    // The box is centred on (0, 0): half of 200 × 120 to either side.
    expect_rect(button->getBoundingBox(), -100, -60, 200, 120);
}

// Attachments sit relative to the circle's centre with y downward, stretched to their design size and scaled
// by node size over design size; the shadow comes last, scaled uniformly to the circle's width.
TEST_F(CircleGeometry, AttachmentsAndShadowInPlace) {
    // The record repeats the "image" key on purpose. Both entries must survive parsing and keep
    // their order, with a text between them.
    Circle* circle =
        world->add(R"({"size": {"width": 200, "height": 200}, "shadow": {"file": "family/shadow.png"},
        "attachments": {
            "image": {"file": "family/icon.png", "orgin": {"x": -50, "y": -50}, "size": {"width": 100, "height": 100}},
            "text": {"name": "t"},
            "image": {"file": "family/icon.png", "orgin": {"x": 20, "y": 40}, "size": {"width": 60, "height": 20}}}})");
    stage::Node* content = content_of(circle);
    // The four are the disc, two images and the shadow. The text entry adds no node at this point.
    ASSERT_EQ(content->getChildrenCount(), 4u);
    const auto& children = content->getChildren();
    EXPECT_NE(dynamic_cast<stage::DrawNode*>(children[0]), nullptr);
    auto* centred = dynamic_cast<stage::Sprite*>(children[1]);
    auto* corner = dynamic_cast<stage::Sprite*>(children[2]);
    auto* shadow = dynamic_cast<stage::Sprite*>(children[3]);
    ASSERT_TRUE(centred && corner && shadow);
    EXPECT_TRUE(centred->isFlippedY());
    // An image's position is its centre: -50 + 100 / 2 = 0 on both axes.
    EXPECT_EQ(centred->getPosition(), stage::Vec2(0, 0));
    expect_rect(centred->getBoundingBox(), -50, -50, 100, 100);
    // Here the centre is (20 + 60 / 2, 40 + 20 / 2) = (50, 50), and the box starts at the record's
    // "orgin" again.
    expect_rect(corner->getBoundingBox(), 20, 40, 60, 20);
    // Unlike the images, the shadow has no flip of its own, so the container's mirror applies to
    // it.
    EXPECT_FALSE(shadow->isFlippedY());
    EXPECT_FLOAT_EQ(shadow->getScaleX(), 200.f / (50.f / kLargeTier.factor));
    // The height also uses the circle's width of 200. This circle is square, so telling width from
    // height is left to the 200 × 120 circle in the content-scale test.
    EXPECT_FLOAT_EQ(shadow->getScaleY(), 200.f / (50.f / kLargeTier.factor));
    expect_rect(shadow->getBoundingBox(), -100, -100, 200, 200);
    // What the text entry leaves behind at birth is this updater.
    EXPECT_TRUE(circle->text_updater);
}

// A 201 × 99.9 circle builds with node size 201 × 99 against design size 201 × 99.9.
TEST_F(CircleGeometry, AttachmentsScaleByNodeSizeOverDesignSize) {
    Circle* circle = world->add(R"({"size": {"width": 201, "height": 99.9}, "attachments": {
            "image": {"file": "family/icon.png", "orgin": {"x": 0, "y": 0}, "size": {"width": 100, "height": 50}}}})");
    stage::Node* content = content_of(circle);
    ASSERT_EQ(content->getChildrenCount(), 2u);
    auto* icon = dynamic_cast<stage::Sprite*>(content->getChildren()[1]);
    ASSERT_NE(icon, nullptr);
    // The ratio is about 0.991 and applies to y alone, since the width is 201 in both sizes. The
    // centre moves from 25 to about 24.775 and the height from 50 to about 49.55.
    const float ratio = 99.f / 99.9f;
    EXPECT_NEAR(icon->getPositionX(), 50.f, 1e-4);
    EXPECT_NEAR(icon->getPositionY(), 25.f * ratio, 1e-4);
    expect_rect(icon->getBoundingBox(), 0, 0, 100, 50 * ratio);
}

// Whatever the content scale factor, the button covers the circle's w × h, each image its iw × ih and the
// shadow the circle's width, in design units.
TEST_F(CircleGeometry, PicturesCoverTheirDesignSizesAtEveryContentScale) {
    for (const ContentTier& tier : kContentTiers) {
        SCOPED_TRACE(tier.name);
        // The factor is given to a world when it is made, so another tier needs another world, and
        // the circle is added after the call.
        remake(tier.factor);
        Circle* circle =
            world->add(R"({"size": {"width": 200, "height": 120}, "button": {"file": "family/button.png"},
            "shadow": {"file": "family/shadow.png"}, "attachments": {
            "image": {"file": "family/icon.png", "orgin": {"x": -50, "y": -50}, "size": {"width": 100, "height": 100}},
            "image": {"file": "family/icon.png", "orgin": {"x": 20, "y": 40}, "size": {"width": 60, "height": 20}}}})");
        stage::Node* content = content_of(circle);
        ASSERT_NE(content, nullptr);
        const auto& children = content->getChildren();
        ASSERT_EQ(children.size(), 4u);
        // The button takes the disc's place, so a draw node among the children would be an error
        // here.
        for (stage::Node* child : children) {
            ASSERT_NE(dynamic_cast<stage::Sprite*>(child), nullptr);
        }
        expect_rect(children[0]->getBoundingBox(), -100, -60, 200, 120);  // the button
        expect_rect(children[1]->getBoundingBox(), -50, -50, 100, 100);
        expect_rect(children[2]->getBoundingBox(), 20, 40, 60, 20);
        // The circle is 120 high but its shadow is 200, because both sides follow the width; it
        // reaches 40 units past the circle above and below.
        expect_rect(children[3]->getBoundingBox(), -100, -100, 200, 200);  // the shadow
    }
}

// One record with one unusable part, the log line that must name it, and the number of nodes that
// remain.
struct SkippedCase {
    const char* what;
    const char* record;
    const char* log_line;
    size_t children;  // of the content node, what was still built
};

TEST_F(CircleGeometry, UnusablePicturesAreSkippedAndTheRestBuilt) {
    // The counts show what survives. A button that fails does not bring the disc back, so the
    // shadow alone gives 1. With a bad shadow the disc alone remains. A bad image followed by a
    // good one gives disc plus image, 2, so the loop goes on after a skip. Images are numbered
    // from 0. Without a size, node size over design size would be 0 / 0, so the images are skipped
    // and the disc of radius 0 remains.
    const SkippedCase cases[] = {
        {"a button that cannot be loaded",
         R"({"config": {"with": {"id": "b"}}, "size": {"width": 100, "height": 100}, "button": {"file": "family/none.png"},
             "shadow": {"file": "family/shadow.png"}})",
         "born: button \"family/none.png\" of circle \"b\" cannot be loaded; skipped", 1},
        {"a shadow that cannot be loaded",
         R"({"config": {"with": {"id": "s"}}, "size": {"width": 100, "height": 100}, "shadow": {"file": "../escape.png"}})",
         "born: shadow \"../escape.png\" of circle \"s\" cannot be loaded; skipped", 1},
        {"an attachment picture that cannot be loaded",
         R"({"config": {"with": {"id": "a"}}, "size": {"width": 100, "height": 100}, "attachments": {
             "image": {"file": "family/none.png", "orgin": {"x": 0, "y": 0}, "size": {"width": 10, "height": 10}},
             "image": {"file": "family/icon.png", "orgin": {"x": 0, "y": 0}, "size": {"width": 10, "height": 10}}}})",
         "attachments: image \"family/none.png\" of circle \"a\" cannot be loaded; skipped", 2},
        {"an attachment without orgin.y",
         R"({"config": {"with": {"id": "k"}}, "size": {"width": 100, "height": 100}, "attachments": {
             "image": {"file": "family/icon.png", "orgin": {"x": 0}, "size": {"width": 10, "height": 10}},
             "image": {"file": "family/icon.png", "orgin": {"x": 0, "y": 0}, "size": {"width": 10, "height": 10}}}})",
         "attachments: image 0 of circle \"k\" has no usable \"orgin.y\"; skipped", 2},
        {"an attachment whose width is a word",
         R"({"config": {"with": {"id": "w"}}, "size": {"width": 100, "height": 100}, "attachments": {
             "image": {"file": "family/icon.png", "orgin": {"x": 0, "y": 0}, "size": {"width": "wide", "height": 10}}}})",
         "attachments: image 0 of circle \"w\" has no usable \"size.width\"; skipped", 1},
        {"an attachment without a file",
         R"({"config": {"with": {"id": "f"}}, "size": {"width": 100, "height": 100}, "attachments": {
             "image": {"orgin": {"x": 0, "y": 0}, "size": {"width": 10, "height": 10}}}})",
         "attachments: image 0 of circle \"f\" has no usable \"file\"; skipped", 1},
        {"attachments of a circle without a size",
         R"({"config": {"with": {"id": "z"}}, "attachments": {
             "image": {"file": "family/icon.png", "orgin": {"x": 0, "y": 0}, "size": {"width": 10, "height": 10}}}})",
         "attachments: circle \"z\" has no usable size (0.000000 x 0.000000); its 1 images are skipped", 1},
    };
    for (const SkippedCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Clearing per case makes the count of exactly one refer to this circle's own record.
        world->logs.clear();
        Circle* circle = world->add(c.record);
        EXPECT_EQ(world->logs.count(c.log_line), 1u);
        stage::Node* content = content_of(circle);
        ASSERT_NE(content, nullptr);
        EXPECT_EQ(content->getChildrenCount(), c.children);
        // A skipped picture must not stop the birth, which leaves one running action on the
        // circle.
        EXPECT_EQ(circle->getNumberOfRunningActions(), 1u) << "the circle is born all the same";
    }
}

}  // namespace
}  // namespace family
