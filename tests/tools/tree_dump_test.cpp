// The tree dump of a circle: its identity, seat and touch state, and its text drawing (the capsule's draw
// nodes and the label's text) in its subtree.
#include <gtest/gtest.h>

#include <string>

#include "circle_world.h"
#include "stage/director.h"
#include "tree_dump.h"

namespace {

TEST(TreeDump, ShowsACircleAndItsTextDrawing) {
    family::testing::CircleWorld world;
    ASSERT_TRUE(world.launched);
    family::Circle* circle = world.add(R"({
        "size": {"width": 200, "height": 200},
        "position": {"seat": {"x": 375, "y": 667}},
        "config": {"with": {"id": "Orvane", "url": "https://example.invalid/o"}},
        "attachments": {"text": {"tag": 100, "name": "${Orvane}", "font": {"size": 32},
                                 "background": {"visible": 1}, "edge": {"visible": 1}}}})");
    ASSERT_NE(circle, nullptr);
    world.hub->subject_text_changed.get_subscriber().on_next({"${Orvane}", "你好"});
    world.seconds(1);

    const std::string json = render_tool::dumpTreeJson(*stage::Director::getInstance(), 1.0);
    for (const char* part :
         {"\"kind\":\"family::Circle\"", "\"id\":\"Orvane\"", "\"url\":\"https://example.invalid/o\"",
          "\"touch_enabled\":true", "\"seat_position\":[375,667]", "\"kind\":\"ClippingNode\"",
          "\"stencil\":{", "\"kind\":\"solid_circle\"", "\"kind\":\"circle\"", "\"kind\":\"rect\"",
          "\"kind\":\"solid_rect\"", "\"text\":\"你好\"", "\"tag\":100", "\"font_size\":32"})
        EXPECT_NE(json.find(part), std::string::npos) << part << "\n" << json;
}

}  // namespace
