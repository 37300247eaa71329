// What the node kinds hand to the renderer: colour and gradient layers, sprites from files, draw-node shapes
// and clipping, checked on a recording renderer (positions in design points, premultiplied colours).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine_fixture.h"
#include "stage/actions.h"
#include "stage/clipping_node.h"
#include "stage/director.h"
#include "stage/draw_node.h"
#include "stage/files.h"
#include "stage/image.h"
#include "stage/layers.h"
#include "stage/sprite.h"

namespace stage {
namespace {

namespace fs = std::filesystem;
using Op = testing::RecordingRenderer::Op;

float distance(const Vertex& v, Vec2 p) {
    return std::hypot(v.x - p.x, v.y - p.y);
}

class DrawingTest : public testing::EngineFixture {
  public:
    // GoogleTest runs the constructor before SetUp, so the flag is already in place when the
    // fixture sets itself up.
    DrawingTest() { recording = true; }

    // Draws one frame with node as the scene's only child and returns the triangle calls.
    std::vector<const testing::RecordingRenderer::Call*> drawOnly(Node* node) {
        scene()->removeAllChildren();
        scene()->addChild(node);
        engine->step(1);
        // The pointers lead into the recorder, so fetch the calls again after another step instead
        // of keeping the old ones.
        return recorder->triangleCalls();
    }
};

TEST_F(DrawingTest, AColourLayerFillsTheWindowWithItsPremultipliedColour) {
    ColorLayer* layer = ColorLayer::create(Color4B{255, 100, 0, 128});
    EXPECT_EQ(layer->getContentSize(), Size(750.f, 1334.f));
    EXPECT_EQ(layer->getOpacity(), 128);
    layer->setAnchorPoint({0.5f, 0.5f});  // ignored: layers sit on their lower-left corner
    auto calls = drawOnly(layer);
    ASSERT_EQ(calls.size(), 1u);
    const auto& v = calls[0]->vertices;
    // A rectangle is sent as two triangles without shared vertices, hence six.
    ASSERT_EQ(v.size(), 6u);
    float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
    for (const Vertex& p : v) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
        EXPECT_EQ(p.r, 128);
        // Premultiplied: 100 * 128 / 255 is 50.2, stored as 50. Red is 255 * 128 / 255 = 128, the
        // same as the alpha.
        EXPECT_EQ(p.g, 50);
        EXPECT_EQ(p.b, 0);
        EXPECT_EQ(p.a, 128);
    }
    // The bounds are compared exactly. Had the anchor point been applied, the layer would start at
    // -375 and -667 instead of 0.
    EXPECT_EQ(minX, 0.f);
    EXPECT_EQ(maxX, 750.f);
    EXPECT_EQ(minY, 0.f);
    EXPECT_EQ(maxY, 1334.f);

    layer->setOpacity(0);
    engine->step(1);
    EXPECT_TRUE(recorder->triangleCalls().empty()) << "a fully faded layer draws nothing";
}

TEST_F(DrawingTest, ColourLayerSizesAreChecked) {
    logs.clear();
    // A negative size yields null and a log line rather than a layer with a corrected size.
    EXPECT_EQ(ColorLayer::create(Color4B{}, -1.f, 10.f), nullptr);
    EXPECT_EQ(logs.count("ColorLayer::initWithColor: rejected size -1 x 10"), 1u);
    ColorLayer* small = ColorLayer::create(Color4B{}, 10.f, 20.f);
    ASSERT_NE(small, nullptr);
    EXPECT_EQ(small->getContentSize(), Size(10.f, 20.f));
}

struct GradientCase {
    const char* what;
    Vec2 vector;
    // Expected share of the end colour (0 = start, 1 = end) at the lower-left, lower-right, upper-left and
    // upper-right corners of a 100 × 100 layer.
    float corners[4];
};

class GradientDirections : public DrawingTest, public ::testing::WithParamInterface<GradientCase> {};

TEST_P(GradientDirections, RunFromTheStartColourToTheEndColourAlongTheVector) {
    const GradientCase& c = GetParam();
    // Start red, end blue, both opaque, so the premultiplied colour shows the mix directly.
    GradientLayer* layer = GradientLayer::create(Color4B{255, 0, 0, 255}, Color4B{0, 0, 255, 255}, c.vector);
    // The layer is created at window size and resized afterwards, so the colours have to follow
    // the new size; the corner test below works on whole coordinates.
    layer->setContentSize({100.f, 100.f});
    auto calls = drawOnly(layer);
    ASSERT_EQ(calls.size(), 1u);
    // Same order as the expected shares: lower left, lower right, upper left, upper right.
    const Vec2 corners[4] = {{0, 0}, {100, 0}, {0, 100}, {100, 100}};
    for (int i = 0; i < 4; ++i) {
        // A corner can occur more than once, since the triangles of a rectangle share two of them.
        // Each occurrence must have the same colour; vertices elsewhere are skipped.
        for (const Vertex& v : calls[0]->vertices) {
            if (v.x != corners[i].x || v.y != corners[i].y)
                continue;
            // The share of the end colour is read from blue and that of the start colour from red.
            // One step of tolerance covers the rounding to bytes.
            EXPECT_NEAR(v.b, 255.f * c.corners[i], 1.f) << "corner " << i;
            EXPECT_NEAR(v.r, 255.f * (1.f - c.corners[i]), 1.f) << "corner " << i;
        }
    }
}

// A corner's share is its position along the vector, from 0 at the first corner reached to 1 at
// the last. On the diagonal, (100, 0) and (0, 100) lie halfway and get 0.5. A zero vector has no
// direction, so the start colour fills the layer.
INSTANTIATE_TEST_SUITE_P(
    Vectors, GradientDirections,
    ::testing::Values(GradientCase{"down_by_default", {0.f, -1.f}, {1.f, 1.f, 0.f, 0.f}},
                      GradientCase{"right", {1.f, 0.f}, {0.f, 1.f, 0.f, 1.f}},
                      GradientCase{"left", {-1.f, 0.f}, {1.f, 0.f, 1.f, 0.f}},
                      GradientCase{"up_right_diagonal", {0.7071f, 0.7071f}, {0.f, 0.5f, 0.5f, 1.f}},
                      GradientCase{"zero_shows_the_start", {0.f, 0.f}, {0.f, 0.f, 0.f, 0.f}}),
    testing::NameFromWhat());

TEST_F(DrawingTest, AGradientCarriesTheAlphaOfItsColoursAndTheLayerOpacity) {
    GradientLayer* layer =
        GradientLayer::create(Color4B{230, 0, 18, 76}, Color4B{252, 233, 239, 76}, Vec2(1.f, 0.f));
    auto calls = drawOnly(layer);
    ASSERT_EQ(calls.size(), 1u);
    // Both colours have alpha 76, so the mix has it too wherever a vertex lies.
    for (const Vertex& v : calls[0]->vertices) EXPECT_EQ(v.a, 76);
    layer->setOpacity(128);
    engine->step(1);
    // The layer opacity multiplies the colours' alpha: 76 * 128 / 255 is about 38.1.
    for (const Vertex& v : recorder->triangleCalls()[0]->vertices) EXPECT_NEAR(v.a, 76 * 128 / 255.f, 1.f);
}

class SpriteTest : public DrawingTest {
  public:
    void SetUp() override {
        DrawingTest::SetUp();
        // A writable array, because mkdtemp replaces the six X characters in place with the name
        // it made.
        char pattern[] = "/tmp/sprite_test_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root = pattern;
        fs::create_directories(root / "res" / "2x");
        // 40 x 20 pixels of four bytes, all 255: an opaque white picture.
        std::vector<uint8_t> pixels(40 * 20 * 4, 255);
        ASSERT_TRUE(writePng((root / "res" / "2x" / "pic.png").string(), 40, 20, pixels.data()));
        // The temporary stream closes at the end of the statement, so the text is on disk before a
        // sprite tries to read it.
        std::ofstream(root / "res" / "broken.png") << "not a picture";
        // Root, search path and resolution directory are combined, so the plain name "pic.png"
        // leads to res/2x/pic.png.
        FileUtils::getInstance()->setResourceRoot(root.string());
        FileUtils::getInstance()->setSearchPaths({"res"});
        FileUtils::getInstance()->setSearchResolutionsOrder({"2x"});
    }
    void TearDown() override {
        // The engine goes first, so the files are removed after it has been shut down.
        DrawingTest::TearDown();
        fs::remove_all(root);
    }
    fs::path root;
};

TEST_F(SpriteTest, ASpriteIsItsPictureScaledByTheContentScaleFactorAndShareItsTexture) {
    // Set before the sprite is made: the 40 x 20 pixels then become 20 x 10 points.
    director().setContentScaleFactor(2.f);
    Sprite* sprite = Sprite::create("pic.png");
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->getContentSize(), Size(20.f, 10.f));
    EXPECT_EQ(sprite->getAnchorPoint(), Vec2(0.5f, 0.5f));
    Sprite* again = Sprite::create("pic.png");
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->getTexture().get(), sprite->getTexture().get()) << "one texture per file";
    // Two sprites from the same file caused one upload.
    EXPECT_EQ(recorder->texturesMade, 1);

    sprite->setPosition(100.f, 100.f);
    auto calls = drawOnly(sprite);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0]->texture, sprite->getTexture().get());
    // Centred on its position; the picture's top row (v = 0) at the top.
    const Vertex& lowerLeft = calls[0]->vertices[0];
    // Half the size is subtracted from the position: 100 - 20 / 2 = 90 and 100 - 10 / 2 = 95.
    EXPECT_EQ(lowerLeft.x, 90.f);
    EXPECT_EQ(lowerLeft.y, 95.f);
    EXPECT_EQ(lowerLeft.v, 1.f);
    // Flipping leaves the corners in place and swaps the texture rows, so the lower-left corner
    // now shows v = 0, the picture's top row.
    sprite->setFlippedY(true);
    engine->step(1);
    EXPECT_EQ(recorder->triangleCalls()[0]->vertices[0].v, 0.f);
}

TEST_F(SpriteTest, APictureThatCannotBeFoundOrDecodedGivesNullAndOneLineNamingIt) {
    logs.clear();
    EXPECT_EQ(Sprite::create("missing.png"), nullptr);
    // This file exists, so it passes the search and fails in decoding, which has its own message.
    // The other two names are reported as not found.
    EXPECT_EQ(Sprite::create("broken.png"), nullptr);
    EXPECT_EQ(Sprite::create("../outside.png"), nullptr);
    EXPECT_EQ(logs.count("Sprite::create: cannot find the picture \"missing.png\""), 1u);
    EXPECT_EQ(logs.count("Sprite::create: cannot decode the picture \"broken.png\""), 1u);
    EXPECT_EQ(logs.count("Sprite::create: cannot find the picture \"../outside.png\""), 1u);
}

TEST_F(DrawingTest, ASolidCircleIsAFanOfItsSegments) {
    DrawNode* node = DrawNode::create();
    node->drawSolidCircle({50.f, 60.f}, 10.f, 0.f, 18, 1.f, 1.f, Color4F(1.f, 0.f, 0.f, 0.5f));
    const auto& t = node->getTriangles();
    // One triangle per segment, made of the centre and two neighbouring corners on the edge.
    ASSERT_EQ(t.size(), 18u * 3u);
    for (size_t i = 0; i < t.size(); i += 3) {
        EXPECT_FLOAT_EQ(distance(t[i], {50.f, 60.f}), 0.f);
        EXPECT_NEAR(distance(t[i + 1], {50.f, 60.f}), 10.f, 1e-4);
        EXPECT_NEAR(distance(t[i + 2], {50.f, 60.f}), 10.f, 1e-4);
    }
    // Half of 255 is 127.5, which is rounded up to 128.
    EXPECT_EQ(t[0].r, 128);  // premultiplied by its alpha
    EXPECT_EQ(t[0].a, 128);
    // The scale stretches the ellipse: a 2 × 0.5 circle reaches x ± 20 and y ± 5.
    node->clear();
    node->drawSolidCircle({0.f, 0.f}, 10.f, 0.f, 4, 2.f, 0.5f, Color4F());
    // With four segments from angle 0, vertex 1 is the corner at 0 degrees, (10 * 2, 0), and
    // vertex 2 the corner at 90 degrees, (0, 10 * 0.5).
    EXPECT_NEAR(node->getTriangles()[1].x, 20.f, 1e-4);
    EXPECT_NEAR(node->getTriangles()[2].y, 5.f, 1e-4);
}

// Corner directions are shared between circles of the same start angle and segment count (a few kinds kept,
// the oldest dropped): every fan is still, to the bit, the fan of corners center + radius · (cos, sin) ·
// scale, whichever kinds were drawn before and whether its kind was dropped meanwhile.
TEST_F(DrawingTest, SolidCirclesAreTheSameFanToTheBitWhateverWasDrawnBefore) {
    struct Disc {
        Vec2 center;
        float radius;
        float angle;
        unsigned int segments;
        float sx, sy;
    };
    // A kind is a start angle together with a segment count. The first two discs share one and
    // differ in radius; the list holds nine kinds before it comes back to the first two, and the
    // return to 128 segments also mirrors y with a scale of -1.
    const Disc discs[] = {
        {{0.f, 0.f}, 95.f, 360.f, 128, 1.f, 1.f},    {{0.f, 0.f}, 95.5f, 360.f, 128, 1.f, 1.f},
        {{-30.7f, 12.f}, 15.f, 360.f, 18, 1.f, 1.f}, {{3.f, 4.f}, 7.f, 0.f, 18, 2.f, 0.5f},
        {{1.f, 2.f}, 8.f, 1.f, 3, 1.f, 1.f},         {{1.f, 2.f}, 8.f, 2.f, 5, 1.f, 1.f},
        {{1.f, 2.f}, 8.f, 3.f, 6, 1.f, 1.f},         {{1.f, 2.f}, 8.f, 4.f, 7, 1.f, 1.f},
        {{1.f, 2.f}, 8.f, 5.f, 9, 1.f, 1.f},         {{1.f, 2.f}, 8.f, 6.f, 10, 1.f, 1.f},
        {{0.f, 0.f}, 60.f, 360.f, 128, 1.f, -1.f},  // the first kinds again, after others pushed them out
        {{-30.7f, 12.f}, 15.f, 360.f, 18, 1.f, 1.f},
    };
    // Fractions of 255 with full alpha, so the bytes must come back as exactly 82, 215 and 224.
    const Color4F colour(82 / 255.f, 215 / 255.f, 224 / 255.f, 1.f);
    for (const Disc& d : discs) {
        // Names the radius and segment count in a failure, as the assertions below print just the
        // index.
        SCOPED_TRACE(std::to_string(d.radius) + " " + std::to_string(d.segments));
        DrawNode* node = DrawNode::create();
        node->drawSolidCircle(d.center, d.radius, d.angle, d.segments, d.sx, d.sy, colour);
        const auto& t = node->getTriangles();
        ASSERT_EQ(t.size(), d.segments * 3u);
        auto corner = [&](unsigned int i) {
            // The angle is added in radians as it stands, so 360 is not a full turn: the fan
            // starts about 1.86 rad beyond a whole number of turns. Converting it from degrees
            // here would no longer match the drawn corners.
            float a = d.angle + 6.28318530718f * static_cast<float>(i) / static_cast<float>(d.segments);
            // The factors are multiplied from left to right. Another grouping can change the last
            // bit of a float, and the comparison below is exact.
            return Vec2(d.center.x + d.radius * std::cos(a) * d.sx,
                        d.center.y + d.radius * std::sin(a) * d.sy);
        };
        for (unsigned int i = 0; i < d.segments; ++i) {
            const Vec2 from = corner(i);
            // The last triangle closes on the first corner itself. Computing it at a full turn
            // further could differ in the last bit and leave a hairline gap.
            const Vec2 to = i + 1 == d.segments ? corner(0) : corner(i + 1);
            const Vertex* v = &t[i * 3];
            ASSERT_EQ(Vec2(v[0].x, v[0].y), d.center) << i;
            ASSERT_EQ(Vec2(v[1].x, v[1].y), from) << i;
            ASSERT_EQ(Vec2(v[2].x, v[2].y), to) << i;
            for (int k = 0; k < 3; ++k) {
                ASSERT_EQ(v[k].r, 82);
                ASSERT_EQ(v[k].g, 215);
                ASSERT_EQ(v[k].b, 224);
                ASSERT_EQ(v[k].a, 255);
                // The shape has no texture, so both texture coordinates stay zero.
                ASSERT_EQ(v[k].u, 0.f);
                ASSERT_EQ(v[k].v, 0.f);
            }
        }
    }
}

// Nodes that draw the very same solid circle and nothing else share its vertices; a node that draws more, or
// is cleared, goes its own way and leaves the others' vertices as they were.
TEST_F(DrawingTest, NodesOfTheSameSolidCircleShareItsVerticesUntilOneDrawsMore) {
    const Color4F red(1.f, 0.f, 0.f, 1.f);
    // The references keep the nodes alive when the pool is drained further down.
    RefPtr<DrawNode> a(DrawNode::create());
    RefPtr<DrawNode> b(DrawNode::create());
    RefPtr<DrawNode> other(DrawNode::create());
    a->drawSolidCircle({0.f, 0.f}, 95.f, 360.f, 128, 1.f, 1.f, red);
    b->drawSolidCircle({0.f, 0.f}, 95.f, 360.f, 128, 1.f, 1.f, red);
    // Differs from the first two circles in its alpha alone, which is enough to rule out sharing,
    // as the colour is stored in the vertices.
    other->drawSolidCircle({0.f, 0.f}, 95.f, 360.f, 128, 1.f, 1.f, Color4F(1.f, 0.f, 0.f, 0.5f));
    // Compares addresses, not contents: both nodes must return the very same vector.
    EXPECT_EQ(&a->getTriangles(), &b->getTriangles());
    EXPECT_NE(&a->getTriangles(), &other->getTriangles()) << "another colour";
    // A copy, not a reference, so that later changes to the shared vertices would be noticed.
    const std::vector<Vertex> disc = a->getTriangles();

    // Drawing more has to give this node its own vertices first; appending in place would put the
    // rectangle into the other node as well. The rectangle adds six vertices.
    b->drawSolidRect({0.f, 0.f}, {10.f, 10.f}, red);
    EXPECT_NE(&a->getTriangles(), &b->getTriangles());
    EXPECT_EQ(b->getTriangles().size(), disc.size() + 6u);
    ASSERT_EQ(a->getTriangles().size(), disc.size());
    EXPECT_EQ(std::memcmp(a->getTriangles().data(), disc.data(), disc.size() * sizeof(Vertex)), 0);

    // A second circle drawn into a node that shares its first one.
    RefPtr<DrawNode> c(DrawNode::create());
    c->drawSolidCircle({0.f, 0.f}, 95.f, 360.f, 128, 1.f, 1.f, red);
    c->drawSolidCircle({5.f, 0.f}, 10.f, 360.f, 18, 1.f, 1.f, red);
    EXPECT_EQ(c->getTriangles().size(), disc.size() + 18u * 3u);
    EXPECT_EQ(a->getTriangles().size(), disc.size());
    // Clearing must let go of the shared circle rather than empty it, since the first node still
    // shows it.
    c->clear();
    EXPECT_TRUE(c->getTriangles().empty());
    EXPECT_EQ(a->getPrimitives().size(), 1u);

    // A node alone with a shared circle that draws more (as a capsule draws its second end) does not change
    // the circle the next node gets.
    RefPtr<DrawNode> capsule(DrawNode::create());
    capsule->drawSolidCircle({-30.f, 0.f}, 15.f, 360.f, 18, 1.f, 1.f, red);
    // Copied while the node holds nothing but its first circle, to compare with what the next node
    // gets.
    const std::vector<Vertex> end = capsule->getTriangles();
    capsule->drawSolidCircle({30.f, 0.f}, 15.f, 360.f, 18, 1.f, 1.f, red);
    capsule->drawSolidRect({-30.f, -15.f}, {30.f, 15.f}, red);
    // Two circles of 18 triangles and a rectangle of 2 make 38.
    EXPECT_EQ(capsule->getTriangles().size(), 38u * 3u);
    RefPtr<DrawNode> next(DrawNode::create());
    // Exactly the capsule's first circle again. Had the capsule appended to the shared vertices,
    // this node would get 38 triangles instead of 18.
    next->drawSolidCircle({-30.f, 0.f}, 15.f, 360.f, 18, 1.f, 1.f, red);
    ASSERT_EQ(next->getTriangles().size(), end.size());
    EXPECT_EQ(std::memcmp(next->getTriangles().data(), end.data(), end.size() * sizeof(Vertex)), 0);

    // Once every node of a circle is gone, the next one draws it anew, the same.
    a = nullptr;
    // Dropping the reference is not enough: create returned an autoreleased node, so the pool may
    // hold it until it is drained. The second node has drawn more and the third was cleared, so
    // neither shares the circle by now.
    AutoreleasePool::current().drain();
    RefPtr<DrawNode> d(DrawNode::create());
    d->drawSolidCircle({0.f, 0.f}, 95.f, 360.f, 128, 1.f, 1.f, red);
    ASSERT_EQ(d->getTriangles().size(), disc.size());
    EXPECT_EQ(std::memcmp(d->getTriangles().data(), disc.data(), disc.size() * sizeof(Vertex)), 0);
}

TEST_F(DrawingTest, OutlinesAreBandsOfTheLineWidthAroundTheEdge) {
    DrawNode* node = DrawNode::create();
    EXPECT_EQ(node->getLineWidth(), 2.f);
    // Half of the width lies on either side of the edge, so a radius of 30 gives rings at 28 and
    // 32.
    node->setLineWidth(4.f);
    node->drawCircle({0.f, 0.f}, 30.f, 360.f, 18, false, 1.f, 1.f, Color4F());
    const auto& ring = node->getTriangles();
    // Each segment is a band of two triangles, six vertices.
    ASSERT_EQ(ring.size(), 18u * 6u);
    for (const Vertex& v : ring) {
        float d = distance(v, {0.f, 0.f});
        EXPECT_TRUE(std::fabs(d - 28.f) < 1e-3f || std::fabs(d - 32.f) < 1e-3f) << d;
    }
    node->clear();
    node->drawCircle({0.f, 0.f}, 30.f, 0.f, 18, true, 1.f, 1.f, Color4F());
    EXPECT_EQ(node->getTriangles().size(), 18u * 6u + 6u) << "plus the spoke to the centre";

    // A rectangle's outline: a frame from 2 points outside to 2 points inside the edge.
    node->clear();
    node->drawRect({10.f, 10.f}, {110.f, 60.f}, Color4F());
    const auto& frame = node->getTriangles();
    // The four sides are drawn as bands of two triangles each.
    ASSERT_EQ(frame.size(), 4u * 6u);
    for (const Vertex& v : frame) {
        EXPECT_GE(v.x, 8.f);
        EXPECT_LE(v.x, 112.f);
        EXPECT_GE(v.y, 8.f);
        EXPECT_LE(v.y, 62.f);
        // The comparisons are strict, so vertices on the inner edge, such as x = 12, pass, while
        // one further inside would mean that the frame is filled.
        bool inside = v.x > 12.f && v.x < 108.f && v.y > 12.f && v.y < 58.f;
        EXPECT_FALSE(inside) << v.x << ", " << v.y;
    }
}

TEST_F(DrawingTest, DrawNodeShapesAreDrawnInWorldSpaceWithTheNodeOpacity) {
    DrawNode* node = DrawNode::create();
    node->drawSolidRect({0.f, 0.f}, {10.f, 10.f}, Color4F(0.f, 1.f, 0.f, 1.f));
    node->setPosition(100.f, 200.f);
    node->setScale(2.f);
    // 51 / 255 is a fifth. As the colours are premultiplied, green falls together with the alpha,
    // from 255 to 51.
    node->setOpacity(51);
    auto calls = drawOnly(node);
    ASSERT_EQ(calls.size(), 1u);
    float maxX = 0.f;
    for (const Vertex& v : calls[0]->vertices) {
        maxX = std::max(maxX, v.x);
        EXPECT_EQ(v.g, 51);
        EXPECT_EQ(v.a, 51);
    }
    // The right edge is scaled and then moved: 10 * 2 + 100 = 120.
    EXPECT_EQ(maxX, 120.f);
}

TEST_F(DrawingTest, DrawNodeRejectsUnusableShapes) {
    DrawNode* node = DrawNode::create();
    logs.clear();
    node->drawSolidCircle({0.f, 0.f}, -1.f, 0.f, 18, 1.f, 1.f, Color4F());
    // Two segments enclose no area; a circle of three is accepted in the tests above.
    node->drawCircle({0.f, 0.f}, 5.f, 0.f, 2, false, 1.f, 1.f, Color4F());
    node->drawSolidRect({0.f, std::nanf("")}, {1.f, 1.f}, Color4F());
    node->setLineWidth(-3.f);
    EXPECT_TRUE(node->getTriangles().empty());
    // The rejected width leaves the default of 2 in place.
    EXPECT_EQ(node->getLineWidth(), 2.f);
    EXPECT_EQ(logs.count("DrawNode::drawSolidCircle: rejected radius -1 with 18 segments"), 1u);
    EXPECT_EQ(logs.count("DrawNode::drawCircle: rejected radius 5 with 2 segments"), 1u);
    EXPECT_EQ(logs.count("DrawNode::drawSolidRect: rejected a non-finite rectangle or colour"), 1u);
    EXPECT_EQ(logs.count("DrawNode::setLineWidth: rejected width -3"), 1u);
}

TEST_F(DrawingTest, ClippingDrawsTheStencilThenTheContentInsideOneLevelAndNests) {
    DrawNode* outerStencil = DrawNode::create();
    // The colours serve as labels: red for the outer stencil, green for the inner one and blue for
    // the content. The recorded triangles are recognised by them below.
    outerStencil->drawSolidCircle({0.f, 0.f}, 50.f, 0.f, 8, 1.f, 1.f, Color4F(1.f, 0.f, 0.f, 1.f));
    ClippingNode* outer = ClippingNode::create(outerStencil);
    EXPECT_EQ(outer->getStencil(), outerStencil);
    EXPECT_EQ(outer->getAlphaThreshold(), 0.f);
    EXPECT_FALSE(outer->isInverted());
    DrawNode* innerStencil = DrawNode::create();
    innerStencil->drawSolidRect({0.f, 0.f}, {5.f, 5.f}, Color4F(0.f, 1.f, 0.f, 1.f));
    ClippingNode* inner = ClippingNode::create(innerStencil);
    inner->setInverted(true);
    // Set on the inner node alone, so the two clip levels can be told apart by their settings as
    // well.
    inner->setAlphaThreshold(0.5f);
    DrawNode* content = DrawNode::create();
    content->drawSolidRect({0.f, 0.f}, {1.f, 1.f}, Color4F(0.f, 0.f, 1.f, 1.f));
    inner->addChild(content);
    outer->addChild(inner);
    drawOnly(outer);

    std::vector<std::string> ops;
    for (const auto& call : recorder->calls) {
        switch (call.op) {
            case Op::PushClip:
                ops.push_back(std::string("push") + (call.inverted ? " inverted" : "") +
                              (call.alphaThreshold > 0.f ? " 0.5" : ""));
                break;
            case Op::BeginClipContent:
                ops.push_back("content");
                break;
            case Op::PopClip:
                ops.push_back("pop");
                break;
            case Op::Triangles:
                // The first vertex decides: red if its red byte is not zero, then green, otherwise
                // blue.
                ops.push_back(call.vertices[0].r   ? "red stencil"
                              : call.vertices[0].g ? "green stencil"
                                                   : "blue");
                break;
        }
    }
    // The inner node is content of the outer one, so its whole sequence lies between the outer
    // "content" and the last "pop". Each stencil is drawn between its own push and content, and
    // the inner level is closed before the outer.
    EXPECT_THAT(ops, ::testing::ElementsAre("push", "red stencil", "content", "push inverted 0.5",
                                            "green stencil", "content", "blue", "pop", "pop"));
}

TEST_F(DrawingTest, AStencilLivesWithItsClippingNode) {
    DrawNode* stencil = DrawNode::create();
    ClippingNode* clip = ClippingNode::create(stencil);
    // Started before the stencil belongs to a running scene, so it moves only once the clipping
    // node has been entered.
    stencil->runAction(MoveBy::create(1.f, Vec2(60.f, 0.f)));
    scene()->addChild(clip);
    EXPECT_TRUE(stencil->isRunning());
    // The first frame starts the action at zero, so eleven frames at one point each give 10.
    engine->step(11);
    EXPECT_NEAR(stencil->getPosition().x, 10.f, 1e-3);
    // Keeps the stencil alive after the clipping node lets go of it, so the checks after the
    // removal read a living node.
    RefPtr<Node> keep(stencil);
    scene()->removeChild(clip, true);
    EXPECT_FALSE(stencil->isRunning());
    // Removal with cleanup reaches the stencil although it is not among the children, so its
    // action is dropped, not just paused.
    EXPECT_EQ(stencil->getNumberOfRunningActions(), 0u);

    logs.clear();
    Node* parented = Node::create();
    scene()->addChild(parented);
    // The clipping node is still created; what is refused is the stencil. The node has no name,
    // which is why the message shows empty quotes.
    EXPECT_EQ(ClippingNode::create(parented)->getStencil(), nullptr);
    EXPECT_EQ(logs.count("ClippingNode::setStencil: the stencil \"\" already has a parent"), 1u);
}

}  // namespace
}  // namespace stage
