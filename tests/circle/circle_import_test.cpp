// Reading circle records: the format's conversions and fallbacks as the circle sees them, the strict colour
// keys, and the mapping of canvas positions onto the visible area.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <typeinfo>
#include <utility>

#include <boost/lexical_cast.hpp>

#include "circle_world.h"

namespace family {
namespace {

using testing::CircleWorld;

// A circle filled from one record (canvas 750 × 1334, the window's size), not born.
stage::RefPtr<Circle> imported(const std::string& record_json, stage::Size canvas = {750.f, 1334.f}) {
    // The smart pointer keeps the circle alive, as it is not added to a layer here. Callers make a
    // CircleWorld first, whose window decides where canvas positions land. The parsed record is a
    // temporary, so the circle must not depend on it after the import.
    stage::RefPtr<Circle> circle(Circle::create());
    circle->import_ptree(document::parse(record_json), canvas);
    return circle;
}

// One record with the fields it should set. An empty optional means the field is not checked in
// that row, so a row names just the values it is about.
struct ImportCase {
    const char* what;
    const char* record;
    std::optional<bool> stencil;
    std::optional<bool> idle;
    std::optional<stage::Color4F> colour;
    std::optional<stage::Vec2> seat;
    std::optional<stage::Size> size;
};

// Opaque red is the colour a circle has before an import, and so the expected value wherever a
// colour is refused. It is defined above the table because variables in one source file are
// initialised from top to bottom.
const stage::Color4F kRed(1.f, 0.f, 0.f, 1.f);

// Marks a flag as not checked, in contrast to an expected false, which is checked.
const std::optional<bool> kAny;
// The two flags convert differently. The stencil goes by number: 0 and "0.0" turn it off, while
// false is no number and leaves it on. Idle goes by text: false and 0 turn it off, while "True"
// and "yes" do not. Colour bytes are divided by 255, so 51 gives 0.2 and 102 gives 0.4. Seat, size
// and colour need their full set of components, or the initial value stays. Seat y is flipped:
// "1e3" gives 1334 - 1000 = 334.
const ImportCase kImportCases[] = {
    {"no keys: every initial value", "{}", true, true, kRed, stage::Vec2(0, 0), stage::Size(0, 0)},
    {"stencil as JSON false stays on", R"({"enabled": {"stencil": false}})", true, kAny, {}, {}, {}},
    {"stencil as the number 0 turns off", R"({"enabled": {"stencil": 0}})", false, kAny, {}, {}, {}},
    {"stencil as the text 0.0 turns off", R"({"enabled": {"stencil": "0.0"}})", false, kAny, {}, {}, {}},
    {"stencil as JSON true stays on", R"({"enabled": {"stencil": true}})", true, kAny, {}, {}, {}},
    {"stencil 2 stays on", R"({"enabled": {"stencil": 2}})", true, kAny, {}, {}, {}},
    {"idle as JSON false turns off", R"({"config": {"with": {"idle": false}}})", kAny, false, {}, {}, {}},
    {"idle as the text false turns off",
     R"({"config": {"with": {"idle": "false"}}})",
     kAny,
     false,
     {},
     {},
     {}},
    {"idle as the number 0 turns off", R"({"config": {"with": {"idle": 0}}})", kAny, false, {}, {}, {}},
    {"idle as yes stays on", R"({"config": {"with": {"idle": "yes"}}})", kAny, true, {}, {}, {}},
    {"idle as True stays on", R"({"config": {"with": {"idle": "True"}}})", kAny, true, {}, {}, {}},
    {"idle 0 then idle 1: the first wins",
     R"({"config": {"with": {"idle": 0}}, "config": {"with": {"idle": 1}}})",
     kAny,
     false,
     {},
     {},
     {}},
    {"all four colour components",
     R"({"background": {"color": {"r": 0, "g": 51, "b": "255", "a": 102}}})",
     kAny,
     kAny,
     stage::Color4F(0.f, 0.2f, 1.f, 0.4f),
     {},
     {}},
    {"a colour without alpha keeps the red disc",
     R"({"background": {"color": {"r": 0, "g": 255, "b": 0}}})",
     kAny,
     kAny,
     kRed,
     {},
     {}},
    {"a seat with only x stays at (0, 0)",
     R"({"position": {"seat": {"x": 100}}})",
     kAny,
     kAny,
     {},
     stage::Vec2(0, 0),
     {}},
    {"a seat in canvas coordinates, y down",
     R"({"position": {"seat": {"x": 375, "y": 0}}})",
     kAny,
     kAny,
     {},
     stage::Vec2(375, 1334),
     {}},
    {"a seat given as texts",
     R"({"position": {"seat": {"x": "100.5", "y": "1e3"}}})",
     kAny,
     kAny,
     {},
     stage::Vec2(100.5f, 334),
     {}},
    {"a size with only a width stays 0 x 0",
     R"({"size": {"width": 200}})",
     kAny,
     kAny,
     {},
     {},
     stage::Size(0, 0)},
    {"a size of two floats",
     R"({"size": {"width": 201, "height": 99.9}})",
     kAny,
     kAny,
     {},
     {},
     stage::Size(201.f, 99.9f)},
    {"a size with a word stays 0 x 0",
     R"({"size": {"width": 200, "height": "tall"}})",
     kAny,
     kAny,
     {},
     {},
     stage::Size(0, 0)},
};

TEST(CircleImport, ConversionsAndFallbacks) {
    // The default window has the canvas's size, so in this test positions are flipped but not
    // stretched.
    CircleWorld world;
    for (const ImportCase& c : kImportCases) {
        SCOPED_TRACE(c.what);
        stage::RefPtr<Circle> circle = imported(c.record);
        // This asks whether a value is expected at all, not whether it is true; an expected false
        // enters the branch as well.
        if (c.stencil) {
            EXPECT_EQ(circle->stencil_enabled, *c.stencil);
        }
        if (c.idle) {
            EXPECT_EQ(circle->idle_enabled, *c.idle);
        }
        if (c.colour) {
            // Components are compared as floats with tolerance, since fractions such as 51 / 255
            // have no exact binary form.
            EXPECT_FLOAT_EQ(circle->background_color.r, c.colour->r);
            EXPECT_FLOAT_EQ(circle->background_color.g, c.colour->g);
            EXPECT_FLOAT_EQ(circle->background_color.b, c.colour->b);
            EXPECT_FLOAT_EQ(circle->background_color.a, c.colour->a);
        }
        if (c.seat) {
            EXPECT_FLOAT_EQ(circle->seat_position.x, c.seat->x);
            EXPECT_FLOAT_EQ(circle->seat_position.y, c.seat->y);
        }
        if (c.size) {
            EXPECT_FLOAT_EQ(circle->size.width, c.size->width);
            EXPECT_FLOAT_EQ(circle->size.height, c.size->height);
        }
    }
}

TEST(CircleImport, InitialValuesBeforeImport) {
    CircleWorld world;
    stage::RefPtr<Circle> circle(Circle::create());
    // These are the values that remain when a record lacks the matching key, so changing one
    // changes what sparse records produce.
    EXPECT_EQ(circle->born_position, stage::Vec2(0, 0));
    EXPECT_EQ(circle->seat_position, stage::Vec2(0, 0));
    EXPECT_EQ(circle->focus_scale, stage::Vec2(1, 1));
    EXPECT_EQ(circle->seat_scale, stage::Vec2(0.1f, 0.1f));
    EXPECT_TRUE(circle->idle_enabled);
    EXPECT_EQ(circle->id, "UnknownID");
    EXPECT_EQ(circle->url, "");
    EXPECT_EQ(circle->size, stage::Size(0, 0));
    // The builder, updater and remover are tested for being set at all; before an import none of
    // them is.
    EXPECT_FALSE(circle->attachments_builder);
    EXPECT_EQ(circle->button_file, "");
    EXPECT_EQ(circle->shadow_file, "");
    EXPECT_TRUE(circle->stencil_enabled);
    EXPECT_TRUE(circle->touch_enabled);
    EXPECT_FALSE(circle->text_updater);
    EXPECT_FALSE(circle->text_remover);
}

TEST(CircleImport, TextsAndTheAttachmentsBuilder) {
    CircleWorld world;
    // The attachments hold neither an image nor a text, yet the builder is expected, so the
    // presence of the subtree decides and its entries do not matter yet.
    stage::RefPtr<Circle> circle = imported(R"({
        "button": {"file": "family/video-1.jpg"}, "shadow": {"file": "family/shadow.png"},
        "config": {"with": {"id": "video", "url": "https://example.org/v?a=1&b=2"}},
        "attachments": {"note": "ignored"}})");
    EXPECT_EQ(circle->button_file, "family/video-1.jpg");
    EXPECT_EQ(circle->shadow_file, "family/shadow.png");
    EXPECT_EQ(circle->id, "video");
    // The address is kept as written, with its query characters untouched.
    EXPECT_EQ(circle->url, "https://example.org/v?a=1&b=2");
    EXPECT_TRUE(circle->attachments_builder);
}

// A colour component that is not a plain integer stops the import at once: nothing after the colour is read.
TEST(CircleImport, StrictColourThrowsBeforeAnythingElse) {
    CircleWorld world;
    // A strict integer conversion refuses a fraction, a leading space, a hexadecimal prefix and a
    // word. Seats and sizes are more lenient and accept texts such as "100.5" or "1e3".
    const char* const bad_components[] = {"255.0", " 255", "0x10", "red", ""};
    for (const char* component : bad_components) {
        SCOPED_TRACE(component);
        // The circle is made here and not through imported(), because the exception would destroy
        // that helper's circle before its fields could be looked at.
        stage::RefPtr<Circle> circle(Circle::create());
        const std::string record = std::string(R"({"background": {"color": {"r": ")") + component +
                                   R"(", "g": 0, "b": 0, "a": 255}}, "button": {"file": "b.png"},
            "size": {"width": 10, "height": 10}, "config": {"with": {"id": "late", "idle": false}},
            "attachments": {}})";
        EXPECT_THROW(circle->import_ptree(document::parse(record), {750.f, 1334.f}), boost::bad_lexical_cast);
        // Green, blue and alpha are valid in the record, so red staying in place shows that a
        // colour is stored whole or not at all.
        EXPECT_EQ(circle->background_color, kRed);
        // The record gives each field checked from here on a value other than its initial one, so
        // reading one of them after the bad colour would show.
        EXPECT_EQ(circle->button_file, "");
        EXPECT_EQ(circle->size, stage::Size(0, 0));
        EXPECT_EQ(circle->id, "UnknownID");
        EXPECT_TRUE(circle->idle_enabled);
        EXPECT_FALSE(circle->attachments_builder);
    }
}

TEST(CircleImport, ColourOutsideTheByteRangeIsClampedWithALogLine) {
    CircleWorld world;
    stage::RefPtr<Circle> circle =
        imported(R"({"background": {"color": {"r": 300, "g": -5, "b": 0, "a": 255}}})");
    // 300 is clamped to 255 and becomes 1, -5 is clamped to 0. The result equals the initial red,
    // so the log lines below are what tell clamping from a colour that was ignored.
    EXPECT_EQ(circle->background_color, stage::Color4F(1.f, 0.f, 0.f, 1.f));
    EXPECT_TRUE(
        world.logs.contains("import_ptree: background.color component 300 is outside 0..255; clamped"));
    EXPECT_TRUE(
        world.logs.contains("import_ptree: background.color component -5 is outside 0..255; clamped"));
}

// Canvas 750 × 1334 on a visible area of 375 × 667: each axis is stretched on its own, y is flipped.
TEST(CircleImport, SeatAndBornPositionsMapOntoTheVisibleArea) {
    CircleWorld::Desc desc;
    // Half the canvas on both axes, so the expected values are exact in floats and can be compared
    // with plain equality.
    desc.window = {375.f, 667.f};
    CircleWorld world(desc);
    stage::RefPtr<Circle> circle = imported(
        R"({"position": {"seat": {"x": 375, "y": 0}, "born": {"x": 750, "y": 1334}}})", {750.f, 1334.f});
    // x is 375 × 375 / 750 = 187.5. y is (1334 - 0) × 667 / 1334 = 667, the top of the visible
    // area.
    EXPECT_EQ(circle->seat_position, stage::Vec2(187.5f, 667.f));
    // The canvas's bottom right corner lands at the right edge with y = 0.
    EXPECT_EQ(circle->born_position, stage::Vec2(375.f, 0.f));
}

TEST(CircleImport, SeatBeyondTheSceneIsIgnoredWithALogLine) {
    CircleWorld world;
    // The tiny canvas width makes the stretch enormous: 1e10 × 750 / 1e-30 is about 7.5e42, beyond
    // the largest float of about 3.4e38. The born x of 1 gives about 7.5e32, which still fits, so
    // the two positions are judged separately.
    stage::RefPtr<Circle> circle = imported(
        R"({"position": {"seat": {"x": 1e10, "y": 5}, "born": {"x": 1, "y": 1}}})", {1e-30f, 1334.f});
    EXPECT_EQ(circle->seat_position, stage::Vec2(0, 0));
    EXPECT_TRUE(world.logs.contains(
        "import_ptree: position.seat (10000000000.000000, 5.000000) lies beyond the scene; ignored"));
    // 1334 - 1 = 1333: a refused seat does not stop the import from going on to the next position.
    EXPECT_FLOAT_EQ(circle->born_position.y, 1333.f) << "the born position still maps";
}

TEST(CircleImport, UnusableCanvasLeavesPositionsWithALogLine) {
    CircleWorld world;
    // A zero, a negative and a NaN side. NaN compares false with everything, so a plain "not above
    // zero" check written as <= 0 would let it through to the division.
    const stage::Size canvases[] = {{0.f, 1334.f}, {750.f, -1.f}, {750.f, std::nanf("")}};
    for (const stage::Size& canvas : canvases) {
        world.logs.clear();
        stage::RefPtr<Circle> circle = imported(R"({"position": {"seat": {"x": 10, "y": 10}}})", canvas);
        // The record asks for (10, 10), so staying at (0, 0) means the position was not mapped.
        EXPECT_EQ(circle->seat_position, stage::Vec2(0, 0));
        // The log is cleared per canvas, so this demands one line for one import.
        EXPECT_EQ(world.logs.count("cannot place a circle; its positions stay at (0, 0)"), 1u);
    }
}

// Position, scale, content size and kind of a node and of everything under it.
std::string shape(const stage::Node* node) {
    // typeid on a dereferenced node gives its actual class, not the base. The spelling of the name
    // depends on the compiler, so whole shapes are compared with each other and not with fixed
    // text. Numbers are printed with six decimals, so smaller differences are not seen.
    std::string out = std::string(typeid(*node).name()) + "@" + std::to_string(node->getPositionX()) + "," +
                      std::to_string(node->getPositionY()) + "x" + std::to_string(node->getScaleX()) + "," +
                      std::to_string(node->getScaleY()) + "[" + std::to_string(node->getContentSize().width) +
                      "," + std::to_string(node->getContentSize().height) + "](";
    // Children are added in their order and inside the parent's parentheses, so a different order
    // or nesting gives a different string.
    for (const stage::Node* child : node->getChildren()) out += shape(child);
    return out + ")";
}

// The document loader gives each record up to its circle, which takes the attachments subtree over instead of
// copying it: the circle is the same, pictures, label and all, and only the given-up record is left with empty
// attachments.
TEST(CircleImport, ARecordGivenUpBuildsTheSameCircle) {
    // The pictures here come from the project's own resource folders, not from a folder made by
    // the test.
    CircleWorld::Desc desc;
    desc.search_paths = {std::string(FAMILY_SOURCE_DIR) + "/res/3x",
                         std::string(FAMILY_SOURCE_DIR) + "/res/common"};
    CircleWorld world(desc);
    const std::string record_json =
        R"({"size": {"width": 190, "height": 190}, "shadow": {"file": "family/shadow.png"},
        "config": {"with": {"id": "c"}}, "attachments": {
            "image": {"file": "family/plan-icon.png", "orgin": {"x": -35, "y": -85}, "size": {"width": 70, "height": 70}},
            "text": {"tag": 100, "name": "${c}", "background": {"visible": 1}, "font": {"size": 32}},
            "image": {"file": "family/plan.png", "orgin": {"x": -95, "y": 23}, "size": {"width": 194, "height": 32}}}})";
    const stage::Size canvas(750.f, 1334.f);
    boost::property_tree::ptree kept = document::parse(record_json);
    // Copying a property tree copies the whole subtree, so emptying one record cannot touch the
    // other.
    boost::property_tree::ptree given_up = kept;
    Circle* copied = Circle::create();
    Circle* taken = Circle::create();
    world.layer->addChild(copied);
    world.layer->addChild(taken);
    copied->import_ptree(kept, canvas);
    // std::move selects the import that may empty the record; the call above passes a plain
    // variable, which must stay intact.
    taken->import_ptree(std::move(given_up), canvas);  // what is left of it is checked below
    EXPECT_TRUE(kept.get_child_optional("attachments"));
    // get_child throws if the key is missing, so this line demands that the key is still there
    // with nothing under it.
    EXPECT_TRUE(given_up.get_child("attachments").empty());
    EXPECT_EQ(given_up.get<std::string>("config.with.id"), "c") << "only the attachments are taken";
    // The attachments are built at birth, after the import. By then the given-up record no longer
    // holds them, so the builder must have its own data. Both circles share the hub and the
    // canvas, so a difference in shape can come from the import alone.
    copied->born(world.hub, canvas);
    taken->born(world.hub, canvas);
    // The name matches the text entry's "${c}" in both records, so one change reaches both circles
    // and creates their labels.
    world.hub->subject_text_changed.get_subscriber().on_next(Local::TextChanged{"${c}", "活动"});
    world.frames(4);  // each circle's text subscription delivers the change
    EXPECT_EQ(shape(taken), shape(copied));
    // Two trees that both lack their pictures would be equal as well, so the checks below make
    // sure that something was really built.
    const std::string built = shape(taken);
    size_t sprites = 0;
    // The search restarts one character after the last match, so it moves forward and ends at
    // npos. The disc is a draw node and does not count.
    for (size_t at = built.find("Sprite"); at != std::string::npos; at = built.find("Sprite", at + 1))
        ++sprites;
    EXPECT_EQ(sprites, 3u) << "two images and the shadow: " << built;
    EXPECT_NE(built.find("RichText"), std::string::npos) << "the label: " << built;
}

}  // namespace
}  // namespace family
