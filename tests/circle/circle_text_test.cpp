// Text attachments: which text changes redraw them, the capsule behind the label measured from the real text,
// the label's log lines, and the life of the text subscription.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "circle/capsule.h"
#include "circle_world.h"
#include "stage/draw_node.h"
#include "stage/rich_text.h"
#include "stage/text.h"

namespace family {
namespace {

using testing::CircleWorld;

// Two text attachments and one image-free circle of 200 × 200.
constexpr const char* kTwoTexts =
    R"({"size": {"width": 200, "height": 200}, "config": {"with": {"id": "card"}},
    "attachments": {
        "text": {"tag": 7, "name": "greeting", "text": "never drawn", "orgin": {"x": 10, "y": -20},
                 "font": {"size": 24}, "color": {"r": 0, "g": 0, "b": 0},
                 "background": {"visible": 1, "color": {"r": 0, "g": 0, "b": 255, "a": 255}},
                 "edge": {"visible": 1, "color": {"r": 0, "g": 255, "b": 0, "a": 255}}},
        "text": {"name": "plain", "orgin": {"x": 0, "y": 30}}}})";

// The box starts inverted, so the first vertex sets all four sides. A node without triangles
// leaves min at 1e9 and max at -1e9.
struct Bounds {
    float min_x = 1e9f, min_y = 1e9f, max_x = -1e9f, max_y = -1e9f;
};

// Walks every triangle vertex and widens the box; the result is in the coordinates the vertices
// were stored in, with no node transform applied.
Bounds bounds_of(const stage::DrawNode* node) {
    Bounds b;
    for (const stage::Vertex& v : node->getTriangles()) {
        b.min_x = std::min(b.min_x, v.x);
        b.min_y = std::min(b.min_y, v.y);
        b.max_x = std::max(b.max_x, v.x);
        b.max_y = std::max(b.max_y, v.y);
    }
    return b;
}

// The content node is the first child of the circle's first child. Neither front() call checks for
// an empty list, so pass only a circle that has been built. The content already holds one child
// before any text is drawn, so text drawings start at index 1.
stage::Node* content_of(Circle* circle) {
    return circle->getChildren().front()->getChildren().front();
}

// The size the circle logged for its last measurement, or (-1, -1).
std::pair<int, int> measured(const stage::testing::LogCapture& logs) {
    // A line that does not match the format leaves size as it was, and a later match overwrites an
    // earlier one, so the last measurement wins. Clear the logs first when an older measurement
    // must not count.
    std::pair<int, int> size{-1, -1};
    for (const std::string& line : logs.lines()) {
        int premultiplied = 0;
        std::sscanf(line.c_str(), "(width, height, hasPremultipliedAlpha) => (%d, %d, %d)", &size.first,
                    &size.second, &premultiplied);
    }
    return size;
}

// Reproduces the measurement outside the circle. Font name and size must equal what the circle
// uses for its label, or the size comparisons in the tests below fail.
stage::TextBitmap render(const std::string& text, int font_size) {
    stage::FontDefinition font;
    font.fontName = "Droid Sans";
    font.fontSize = static_cast<float>(font_size);
    return stage::renderText(text, font);
}

class CircleTexts : public ::testing::Test {
  protected:
    // Pushes a text change the way the host's text bridge does and lets the run loop deliver it.
    void change(const std::string& key, const std::string& value) {
        // Delivery waits for the run loop, so nothing has changed when on_next returns. One circle
        // takes one change per frame, which makes three frames enough for the single circle these
        // tests usually hold.
        world.hub->subject_text_changed.get_subscriber().on_next(Local::TextChanged{key, value});
        world.frames(3);
    }

    // GoogleTest builds a new fixture for each test, so circles, subscriptions and logs do not
    // carry over between tests.
    CircleWorld world;
};

TEST_F(CircleTexts, CapsuleOutlineFillAndLabelFromTheMeasuredText) {
    Circle* circle = world.add(kTwoTexts);
    stage::Node* content = content_of(circle);
    world.frames(2);
    // The one child was there before any text. The record's own "text" value adds nothing to it,
    // even after two frames.
    ASSERT_EQ(content->getChildrenCount(), 1u) << "texts draw nothing until a matching change";

    change("greeting", "Hello, circles");
    // One child from before, then outline, fill and label in that order. The order matters because
    // later siblings of equal z-order are drawn over earlier ones, which puts the label on top.
    ASSERT_EQ(content->getChildrenCount(), 4u);
    const auto& children = content->getChildren();
    auto* outline = dynamic_cast<stage::DrawNode*>(children[1]);
    auto* fill = dynamic_cast<stage::DrawNode*>(children[2]);
    auto* label = dynamic_cast<stage::RichText*>(children[3]);
    // A child of another type casts to null, so this stops the test before the pointers are used.
    ASSERT_TRUE(outline && fill && label);

    // The measurement is the real text's size under the label's font definition.
    const stage::TextBitmap text = render("Hello, circles", 24);
    EXPECT_EQ(measured(world.logs), std::make_pair(text.width, text.height));
    // measured() drops the third number, so the whole line is matched here to check the
    // premultiplied flag too.
    EXPECT_TRUE(world.logs.contains("(width, height, hasPremultipliedAlpha) => (" +
                                    std::to_string(text.width) + ", " + std::to_string(text.height) +
                                    ", 1)"));

    // 10 and -20 are the "orgin" of the greeting record, the same point the label is expected at
    // further down.
    const CapsuleLayout capsule = capsule_layout(text.width, text.height, 10, -20);
    const Bounds filled = bounds_of(fill);
    // The end discs are 18-gons: their outermost corner may fall short of the radius by 1 - cos(10°).
    const auto radius = static_cast<float>(capsule.radius);
    // 1 - cos(10°) is about 0.0152, rounded up to 0.016, and 1e-3 absorbs float rounding. With a
    // radius of 20 the corner may fall short by 0.304 and the tolerance is 0.321.
    const double polygon = static_cast<double>(radius) * 0.016 + 1e-3;
    EXPECT_NEAR(filled.min_x, capsule.left_x - radius, polygon);
    EXPECT_NEAR(filled.max_x, capsule.right_x + radius, polygon);
    // Top and bottom are set by the straight edges of the rectangle, not by polygon corners, so
    // the tolerance can be much tighter than on the sides.
    EXPECT_NEAR(filled.min_y, capsule.rect_bottom, 1e-3);
    EXPECT_NEAR(filled.max_y, capsule.rect_top, 1e-3);
    const stage::Vertex& fill_vertex = fill->getTriangles().front();
    EXPECT_EQ(fill_vertex.b, 255);
    EXPECT_EQ(fill_vertex.r, 0);
    EXPECT_FLOAT_EQ(outline->getLineWidth(), 2.f);
    const Bounds edged = bounds_of(outline);
    // Half of the line width of 2 lies outside the edge: a fill starting at x = -50 has an outline
    // starting near -51.
    EXPECT_NEAR(edged.min_x, filled.min_x - 1.f, 0.1) << "a 2-point band centred on the edge";
    EXPECT_EQ(outline->getTriangles().front().g, 255);

    EXPECT_EQ(label->getPosition(), stage::Vec2(10, -20));
    EXPECT_EQ(label->getScaleY(), -1.f);
    EXPECT_EQ(label->getElementCount(), 1u);
    const stage::Size size = label->getContentSize();
    EXPECT_GT(size.width, 0.f);
    // The log is matched digit by digit, so the expected text is formatted the same way: %f prints
    // six decimals, and 120.5 becomes 120.500000.
    char expected[128];
    std::snprintf(expected, sizeof expected, "contentSize: {w=%f, h=%f}", static_cast<double>(size.width),
                  static_cast<double>(size.height));
    EXPECT_TRUE(world.logs.contains(expected)) << expected;
    EXPECT_TRUE(world.logs.contains("boundingBox: {{x="));
}

TEST_F(CircleTexts, WhichChangesRedrawWhat) {
    Circle* circle = world.add(kTwoTexts);
    stage::Node* content = content_of(circle);
    change("greeting", "one");
    ASSERT_EQ(content->getChildrenCount(), 4u);
    // Kept only to compare addresses: the same pointer at index 3 means the drawing was left
    // alone. It must not be dereferenced once a change has matched, since the redraw removes this
    // label.
    stage::Node* label = content->getChildren()[3];

    change("nobody", "two");
    ASSERT_EQ(content->getChildrenCount(), 4u) << "a key that matches no name changes nothing";
    EXPECT_EQ(content->getChildren()[3], label);

    change("", "three");
    EXPECT_EQ(content->getChildren()[3], label) << "an empty key never matches";

    // Drops the measurement logged for "one", which would otherwise satisfy the search for
    // hasPremultipliedAlpha below.
    world.logs.clear();
    change("plain", "four");
    // Outline, fill and label of "greeting" go, and one label without a capsule comes: 4 - 3 + 1 =
    // 2.
    ASSERT_EQ(content->getChildrenCount(), 2u) << "the other attachment's drawing replaces the first";
    EXPECT_EQ(content->getChildren()[1]->getPosition(), stage::Vec2(0, 30));
    EXPECT_FALSE(world.logs.contains("hasPremultipliedAlpha")) << "no capsule, no measurement";

    change("plain", "");
    EXPECT_EQ(content->getChildrenCount(), 1u) << "an empty value removes the drawing and draws nothing";
    change("plain", "");
    EXPECT_EQ(content->getChildrenCount(), 1u) << "running the remover again does nothing";
    // Shows that clearing is not final: a later matching change draws all three nodes again, 1 + 3
    // = 4.
    change("greeting", "five");
    EXPECT_EQ(content->getChildrenCount(), 4u);
}

TEST_F(CircleTexts, SameNameTwiceKeepsTheLastDrawing) {
    Circle* circle = world.add(R"({"size": {"width": 100, "height": 100}, "attachments": {
        "text": {"name": "n", "orgin": {"x": -5, "y": 0}},
        "text": {"name": "n", "orgin": {"x": 5, "y": 0}}}})");
    // Both records match the key "n", although they also share the JSON key "text". The second
    // drawing removes the first, so one label remains, at x = 5, instead of two.
    change("n", "twice");
    stage::Node* content = content_of(circle);
    ASSERT_EQ(content->getChildrenCount(), 2u);
    EXPECT_EQ(content->getChildren()[1]->getPosition(), stage::Vec2(5, 0));
}

struct KeyCase {
    const char* what;
    // Raw JSON, pasted in as the value of the "text" attachment.
    const char* text_record;
    int font_size;      // expected measurement font size
    uint8_t fill_red;   // expected capsule fill
    stage::Vec2 label;  // expected label position
};

// Keys of a text attachment are plain ints with defaults: a decimal or a strict-looking 255.0 falls back.
TEST_F(CircleTexts, TextKeysFallBackToTheirDefaults) {
    // Each key falls back on its own: in the last row x = 2.5 gives 0 while y = 7 is still read.
    // Rows that leave out a key expect its default: font size 18, red 255, position (0, 0).
    const KeyCase cases[] = {
        {"font.size 24",
         R"({"name": "k", "font": {"size": 24}, "background": {"visible": 1}})",
         24,
         255,
         {0, 0}},
        {"font.size 18.5 is not an int",
         R"({"name": "k", "font": {"size": 18.5}, "background": {"visible": 1}})",
         18,
         255,
         {0, 0}},
        {"background.color.r 255.0 is the default 255",
         R"({"name": "k", "background": {"visible": 1, "color": {"r": "255.0", "g": 0, "b": 0}}})",
         18,
         255,
         {0, 0}},
        {"background.color.r 0",
         R"({"name": "k", "background": {"visible": 1, "color": {"r": 0}}})",
         18,
         0,
         {0, 0}},
        {"orgin 2.5 is not an int",
         R"({"name": "k", "orgin": {"x": 2.5, "y": 7}, "background": {"visible": 1}})",
         18,
         255,
         {0, 7}},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Without this, a row that logged no measurement would be judged by the one from the row
        // before.
        world.logs.clear();
        Circle* circle =
            world.add(std::string(R"({"size": {"width": 100, "height": 100}, "attachments": {"text": )") +
                      c.text_record + "}}");
        change("k", "Fallback");
        const stage::TextBitmap text = render("Fallback", c.font_size);
        EXPECT_EQ(measured(world.logs), std::make_pair(text.width, text.height));
        stage::Node* content = content_of(circle);
        // These records have no "edge", so there is no outline: the fill sits at index 1 and the
        // label at index 2.
        ASSERT_EQ(content->getChildrenCount(), 3u);
        auto* fill = dynamic_cast<stage::DrawNode*>(content->getChildren()[1]);
        ASSERT_NE(fill, nullptr);
        EXPECT_EQ(fill->getTriangles().front().r, c.fill_red);
        EXPECT_EQ(content->getChildren()[2]->getPosition(), c.label);
        // Every row uses the name "k", so a circle left behind would also react to the next row's
        // change and log a measurement of its own.
        world.layer->removeChild(circle);
    }
}

TEST_F(CircleTexts, ObserverLogLinesAndAnUpdaterThatChangesItsStrings) {
    Circle* circle = world.add(kTwoTexts);
    world.frames(2);
    circle->text_updater = [](std::string& key, std::string& value) {
        key += "!";
        value = "changed";
    };
    change("greeting", "hello");
    EXPECT_TRUE(world.logs.contains("std::this_thread::get_id() = "));
    EXPECT_TRUE(
        world.logs.contains("subject_text_changed 1 for (key, value) = (\"greeting\", \"hello\") card"));
    EXPECT_TRUE(
        world.logs.contains("subject_text_changed 2 for (key, value) = (\"greeting!\", \"changed\") card"));
}

TEST_F(CircleTexts, ChangeSentBeforeBirthIsDrawnAfterSubscription) {
    // No circle exists yet. The drawing asserted below therefore depends on the subject handing
    // its latest value to a later subscriber.
    world.hub->subject_text_changed.get_subscriber().on_next(Local::TextChanged{"plain", "early"});
    Circle* circle = world.add(kTwoTexts);
    world.frames(3);
    EXPECT_EQ(content_of(circle)->getChildrenCount(), 2u);
}

// Each circle has its own delivery on the run loop, so a change reaches N circles on N frames.
TEST_F(CircleTexts, OneCirclePerFrame) {
    for (int i = 0; i < 3; ++i) {
        world.add(kTwoTexts);
    }
    // Lets the three circles finish subscribing, so that the frames counted below carry only the
    // new change.
    world.frames(5);
    world.logs.clear();
    world.hub->subject_text_changed.get_subscriber().on_next(Local::TextChanged{"plain", "x"});
    for (size_t frame = 1; frame <= 3; ++frame) {
        world.frames(1);
        // The count is cumulative: 1, 2, then 3. Delivery to all circles at once would already
        // show 3 on the first frame.
        EXPECT_EQ(world.logs.count("subject_text_changed 1 for"), frame);
    }
}

// A host thread pushes changes faster than frames pass: each circle receives every one, in order, on the
// engine thread.
TEST_F(CircleTexts, ChangesFromAHostThreadArriveWholeAndInOrder) {
    world.add(kTwoTexts);
    world.add(R"({"config": {"with": {"id": "second"}}, "attachments": {"text": {"name": "plain"}}})");
    // Both circles must be subscribed before the thread starts, or they could miss the first
    // values.
    world.frames(5);
    world.logs.clear();
    constexpr int kChanges = 50;
    std::thread host([this] {
        for (int i = 0; i < kChanges; ++i) {
            world.hub->subject_text_changed.get_subscriber().on_next(
                Local::TextChanged{"plain", "v" + std::to_string(i)});
        }
    });
    // Frames run while the thread may still be pushing, so sending and delivery can overlap.
    for (int frame = 0; frame < 20; ++frame) {
        world.frames(1);
    }
    // Joining first means that an empty run loop below really is the end, as no push can follow.
    // 50 changes for two circles make 100 deliveries, well under the cap of 1000 frames, which
    // only keeps a stuck loop from hanging the test.
    host.join();
    // Two circles take turns on the run loop: one value per frame.
    for (int frame = 0; frame < 1000 && !world.hub->run_loop.empty(); ++frame) {
        world.frames(1);
    }
    std::vector<std::string> sent;
    for (int i = 0; i < kChanges; ++i) {
        sent.push_back("v" + std::to_string(i));
    }
    const std::string prefix = "subject_text_changed 1 for (key, value) = (\"plain\", \"";
    for (const std::string circle : {"card", "second"}) {
        SCOPED_TRACE(circle);
        const std::string suffix = "\") " + circle;
        std::vector<std::string> received;
        for (const std::string& line : world.logs.lines()) {
            // The length check comes first so that prefix and suffix cannot overlap and the
            // subtraction below cannot wrap around. A line ending in v7") card yields "v7".
            if (line.size() > prefix.size() + suffix.size() && line.compare(0, prefix.size(), prefix) == 0 &&
                line.compare(line.size() - suffix.size(), suffix.size(), suffix) == 0) {
                received.push_back(line.substr(prefix.size(), line.size() - prefix.size() - suffix.size()));
            }
        }
        // Comparing whole lists catches a lost, repeated or reordered value as well as a damaged
        // one.
        EXPECT_EQ(received, sent);
    }
}

TEST_F(CircleTexts, CircleWithoutTextsIgnoresChanges) {
    Circle* circle = world.add(R"({"size": {"width": 100, "height": 100}})");
    change("plain", "x");
    // An empty std::function converts to false: without text attachments no updater is installed.
    EXPECT_FALSE(circle->text_updater);
    EXPECT_FALSE(world.logs.contains("subject_text_changed 1"));
}

// A destroyed circle's subscription has ended: later changes reach nobody (run under the address sanitizer).
TEST_F(CircleTexts, NoChangeReachesADestroyedCircle) {
    world.add(kTwoTexts);
    world.frames(2);
    // Removal alone is not enough here, since the circle lives on until the pool drains in the
    // next frame.
    world.layer->removeAllChildren();
    world.frames(1);  // the pool drains: the circle is gone
    world.logs.clear();
    // Together the two changes name both attachments of the destroyed circle, so either one would
    // have matched and logged had a subscription survived.
    change("greeting", "anyone?");
    world.hub->subject_text_changed.get_subscriber().on_next(Local::TextChanged{"plain", "still?"});
    world.frames(3);
    EXPECT_FALSE(world.logs.contains("subject_text_changed 1"));
}

}  // namespace
}  // namespace family
