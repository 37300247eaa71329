// Touches on circles: the hit rectangle, the three handlers and their log lines, the debounced press pulse,
// release-and-open and settle reactions, and what happens to reactions whose circles have left the scene.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "circle_world.h"

namespace family {
namespace {

using stage::TouchPhase;
using testing::CircleWorld;
using testing::Emissions;

// Circles of size × size at canvas seats on the middle row, idle off, already on their seats.
std::vector<Circle*> seat_row(CircleWorld& world, const std::vector<float>& xs, float w, float h) {
    std::string circles;
    for (size_t i = 0; i < xs.size(); ++i) {
        circles += R"("circle": {"size": {"width": )" + std::to_string(w) + R"(, "height": )" +
                   std::to_string(h) + R"(}, "position": {"seat": {"x": )" + std::to_string(xs[i]) +
                   R"(, "y": 667}}, "config": {"with": {"idle": false, "id": "c)" + std::to_string(i) +
                   "\"}}}";
        circles += i + 1 < xs.size() ? "," : "";
    }
    std::vector<Circle*> out =
        world.load(R"({"canvas": {"size": {"width": 750, "height": 1334}}, "circles": {)" + circles + "}}");
    world.seconds(3.1);
    return out;
}

const stage::Vec2 kCentre(375, 667);  // inside a 200 × 200 circle seated at the centre
const stage::Vec2 kInsideToo(400, 700);
const stage::Vec2 kOutside(375, 1000);

struct TouchStep {
    TouchPhase phase;
    stage::Vec2 point;
    int frames_after;
};

struct TouchCase {
    const char* what;
    std::vector<TouchStep> steps;
    size_t is_me;
    bool opened;
    bool settled;
    bool pulsed;
    bool touch_enabled_after;
};

// One world per test; the table tests below make one world per row instead.
class CircleTouch : public ::testing::Test {
  protected:
    CircleWorld world;
};

TEST(CircleTouches, TouchSequences) {
    const TouchCase cases[] = {
        {"a tap",
         {{TouchPhase::Began, kCentre, 6}, {TouchPhase::Ended, kCentre, 0}},
         2,
         true,
         false,
         true,
         false},
        {"a cancelled touch inside",
         {{TouchPhase::Began, kCentre, 6}, {TouchPhase::Cancelled, kCentre, 0}},
         2,
         true,
         false,
         true,
         false},
        {"begins outside, ends inside",
         {{TouchPhase::Began, kOutside, 6}, {TouchPhase::Ended, kCentre, 0}},
         1,
         true,
         false,
         false,
         false},
        {"moves inside, ends inside",
         {{TouchPhase::Began, kCentre, 20},
          {TouchPhase::Moved, kInsideToo, 20},
          {TouchPhase::Ended, kInsideToo, 0}},
         2,
         true,
         false,
         true,
         false},
        {"press, move out, release outside",
         {{TouchPhase::Began, kCentre, 30},
          {TouchPhase::Moved, kOutside, 30},
          {TouchPhase::Ended, kOutside, 0}},
         2,
         false,
         true,
         true,
         true},
        {"press, release outside: the pulse goes on",
         {{TouchPhase::Began, kCentre, 30}, {TouchPhase::Ended, kOutside, 0}},
         1,
         false,
         false,
         true,
         true},
    };
    for (const TouchCase& c : cases) {
        SCOPED_TRACE(c.what);
        CircleWorld local;
        Circle* circle = seat_row(local, {375}, 200, 200)[0];
        auto opens = local.watch(local.hub->subject_open);
        auto fronts = local.watch(local.hub->subject_front_circle);  // replays the empty record first
        local.logs.clear();
        float smallest = 1.f;
        uint64_t released_at = 0;
        for (const TouchStep& step : c.steps) {
            local.touch(step.phase, step.point);
            if (step.phase == TouchPhase::Ended || step.phase == TouchPhase::Cancelled) {
                released_at = local.frame();
            }
            for (int i = 0; i < step.frames_after; ++i) {
                local.frames(1);
                smallest = std::min(smallest, circle->getScaleX());
            }
        }
        for (int i = 0; i < 90; ++i) {
            local.frames(1);
            smallest = std::min(smallest, circle->getScaleX());
        }
        EXPECT_EQ(local.logs.count("isMe"), c.is_me);
        ASSERT_EQ(opens->size(), c.opened ? 1u : 0u);
        if (c.opened) {
            EXPECT_EQ(opens->front().node, circle);
            // 200 ms of debounce, then 0.1 s back to scale 1.
            EXPECT_GE(opens->front().frame, released_at + 18);
            EXPECT_LE(opens->front().frame, released_at + 24);
            EXPECT_FLOAT_EQ(opens->front().scale, 1.f) << "back to scale 1 before it opens";
        }
        // After the replayed record: the swap of an opened circle emits it, a settle emits null.
        const auto cleared = std::count_if(fronts->begin() + 1, fronts->end(),
                                           [](const testing::Emission& e) { return e.node == nullptr; });
        EXPECT_EQ(cleared, c.settled ? 1 : 0);
        EXPECT_EQ(smallest < 0.99f, c.pulsed);
        EXPECT_EQ(circle->touch_enabled, c.touch_enabled_after);
        if (c.pulsed && !c.opened && !c.settled) {
            EXPECT_LT(circle->getScaleX(), 0.95f);
            EXPECT_EQ(circle->getPosition(), circle->seat_position) << "the pulse runs on the seat";
        }
    }
}

// A quick tap: the pulse starts about 200 ms after the press, and about 200 ms after the release it is
// stopped, the circle is back at scale 1 within 0.1 s and opens.
TEST_F(CircleTouch, QuickTapTimeline) {
    Circle* circle = seat_row(world, {375}, 200, 200)[0];
    auto opens = world.watch(world.hub->subject_open);
    world.touch(TouchPhase::Began, kCentre);
    const uint64_t pressed = world.frame();
    uint64_t pulse_seen = 0;
    for (int i = 0; i < 6; ++i) {
        world.frames(1);
    }
    world.touch(TouchPhase::Ended, kCentre);
    const uint64_t released = world.frame();
    float smallest_after_open = 2.f;
    for (int i = 0; i < 40; ++i) {
        world.frames(1);
        if (!pulse_seen && circle->getScaleX() < 1.f) {
            pulse_seen = world.frame();
        }
        if (!opens->empty()) {
            smallest_after_open = std::min(smallest_after_open, circle->getScaleX());
        }
    }
    EXPECT_GE(pulse_seen, pressed + 13);
    EXPECT_LE(pulse_seen, pressed + 16);
    ASSERT_EQ(opens->size(), 1u);
    EXPECT_GE(opens->front().frame, released + 18);
    EXPECT_LE(opens->front().frame, released + 24);
    EXPECT_FLOAT_EQ(smallest_after_open, 1.f) << "the pulse was stopped";
}

// Presses on two circles within 200 ms: only the last one pulses.
TEST_F(CircleTouch, OnlyTheLastPressPulses) {
    std::vector<Circle*> row = seat_row(world, {150, 600}, 100, 100);
    world.touch(TouchPhase::Began, {150, 667});
    world.touch(TouchPhase::Ended, {375, 1000});
    world.frames(6);
    world.touch(TouchPhase::Began, {600, 667});
    world.touch(TouchPhase::Ended, {375, 1000});
    float smallest_first = 1.f;
    for (int i = 0; i < 60; ++i) {
        world.frames(1);
        smallest_first = std::min(smallest_first, row[0]->getScaleX());
    }
    EXPECT_EQ(smallest_first, 1.f) << "the first press was superseded";
    EXPECT_LT(row[1]->getScaleX(), 0.95f);
}

TEST_F(CircleTouch, LogLinesOfTheHandlers) {
    seat_row(world, {375}, 200, 100);
    world.logs.clear();
    world.touch(TouchPhase::Began, {275, 617});
    world.touch(TouchPhase::Moved, {100, 200});
    world.touch(TouchPhase::Ended, {375, 667});
    const auto lines = world.logs.lines();
    const std::vector<std::string> expected = {
        "onTouchBegan location = (275.000000, 617.000000) in boundingBox [(275.000000, 617.000000), "
        "(200.000000, "
        "100.000000)]",
        "isMe",
        "onTouchMoved location = (100.000000, 200.000000) in boundingBox [(275.000000, 617.000000), "
        "(200.000000, "
        "100.000000)]",
        "isMe",
        "on_released location = (375.000000, 667.000000) in boundingBox [(275.000000, 617.000000), "
        "(200.000000, "
        "100.000000)]",
        "isMe",
    };
    EXPECT_EQ(lines, expected);
}

struct HitCase {
    stage::Vec2 point;
    bool hit;
};

// The whole rectangle counts, edges and corners outside the disc included; it scales with the circle.
TEST_F(CircleTouch, CornersOfTheHitRectangle) {
    Circle* circle = seat_row(world, {375}, 200, 100)[0];
    auto began = world.watch(world.hub->subject_touch_began);
    const HitCase at_scale_1[] = {
        {{275, 617}, true},     {{475, 617}, true},     {{275, 717}, true},
        {{475, 717}, true},     {{375, 617}, true},     {{274.5f, 617}, false},
        {{475.5f, 717}, false}, {{375, 616.5f}, false}, {{375, 717.5f}, false},
    };
    const HitCase at_scale_2[] = {
        {{175, 567}, true},
        {{575, 767}, true},
        {{174.5f, 600}, false},
        {{400, 767.5f}, false},
    };
    auto run = [&](const auto& table) {
        for (const HitCase& c : table) {
            SCOPED_TRACE(::testing::Message() << "(" << c.point.x << ", " << c.point.y << ")");
            const size_t before = began->size();
            world.touch(TouchPhase::Began, c.point);
            world.touch(TouchPhase::Cancelled, {0, 0});
            EXPECT_EQ(began->size() - before, c.hit ? 1u : 0u);
        }
    };
    run(at_scale_1);
    circle->stopAllActions();
    circle->setScale(2.f);
    run(at_scale_2);
}

// Every circle that the point is not on emits a move, top-most first; after the debounce only the last one
// emitted settles, and the pressed circle goes on pulsing.
TEST_F(CircleTouch, SeveralCirclesAndTheLastEmitter) {
    std::vector<Circle*> row = seat_row(world, {150, 375, 600}, 100, 100);
    auto moved = world.watch(world.hub->subject_touch_moved);
    auto fronts = world.watch(world.hub->subject_front_circle);
    row[0]->setScale(0.5f);
    row[2]->setScale(0.5f);
    world.touch(TouchPhase::Began, {375, 667});  // on the middle circle
    world.frames(30);
    world.touch(TouchPhase::Moved, {380, 670});  // still on it
    ASSERT_EQ(moved->size(), 2u);
    EXPECT_EQ((*moved)[0].node, row[2]);
    EXPECT_EQ((*moved)[1].node, row[0]);
    world.touch(TouchPhase::Moved, {375, 900});  // off every circle
    ASSERT_EQ(moved->size(), 5u);
    EXPECT_EQ((*moved)[2].node, row[2]);
    EXPECT_EQ((*moved)[3].node, row[1]);
    EXPECT_EQ((*moved)[4].node, row[0]);
    world.frames(60);
    EXPECT_FLOAT_EQ(row[0]->getScaleX(), 1.f) << "the last emitter settled";
    EXPECT_FLOAT_EQ(row[2]->getScaleX(), 0.5f);
    EXPECT_LT(row[1]->getScaleX(), 0.99f) << "the pressed circle still pulses";
    EXPECT_EQ(fronts->size(), 2u) << "one settle cleared the front circle";
}

// A drag across six circles for two seconds: many moves, one settle about 200 ms after the last one.
TEST_F(CircleTouch, DragOverSixCirclesSettlesOnce) {
    std::vector<Circle*> row = seat_row(world, {75, 195, 315, 435, 555, 675}, 100, 100);
    auto fronts = world.watch(world.hub->subject_front_circle);
    for (Circle* circle : row) {
        circle->setScale(0.5f);
    }
    world.touch(TouchPhase::Began, {0, 667});
    for (int frame = 1; frame <= 120; ++frame) {
        world.frames(1);
        world.touch(TouchPhase::Moved, {static_cast<float>(frame) * 6.f, 667});
    }
    const uint64_t last_move = world.frame();
    world.touch(TouchPhase::Ended, {730, 667});
    uint64_t first_change = 0;
    std::vector<Circle*> changed;
    for (int frame = 0; frame < 90; ++frame) {
        world.frames(1);
        for (Circle* circle : row) {
            if (circle->getScaleX() != 0.5f &&
                std::find(changed.begin(), changed.end(), circle) == changed.end()) {
                changed.push_back(circle);
                first_change = first_change ? first_change : world.frame();
            }
        }
    }
    ASSERT_EQ(changed.size(), 1u);
    EXPECT_EQ(changed[0], row[0]) << "the last circle emitted at the last move";
    EXPECT_GE(first_change, last_move + 13);
    EXPECT_LE(first_change, last_move + 17);
    EXPECT_EQ(fronts->size(), 2u);
}

// The settle clears the front circle: its z-order goes back to 0 and the record to null.
TEST_F(CircleTouch, SettleClearsTheFrontCircle) {
    std::vector<Circle*> row = seat_row(world, {150, 600}, 100, 100);
    row[1]->setLocalZOrder(10);
    world.hub->subject_front_circle.get_subscriber().on_next(NodePtr(row[1]));
    world.touch(TouchPhase::Began, {375, 1000});
    world.touch(TouchPhase::Moved, {375, 1010});
    world.frames(60);
    EXPECT_EQ(row[1]->getLocalZOrder(), 0);
    EXPECT_FALSE(world.hub->subject_front_circle.get_value());
}

// Two circles released within the debounce: only the second opens, and the first can be tapped again.
TEST_F(CircleTouch, SupersededReleaseGivesTouchBack) {
    std::vector<Circle*> row = seat_row(world, {150, 600}, 100, 100);
    auto opens = world.watch(world.hub->subject_open);
    world.touch(TouchPhase::Began, {150, 667});
    world.touch(TouchPhase::Ended, {150, 667});
    world.frames(6);
    world.touch(TouchPhase::Began, {600, 667});
    world.touch(TouchPhase::Ended, {600, 667});
    EXPECT_FALSE(row[0]->touch_enabled);
    EXPECT_FALSE(row[1]->touch_enabled);
    world.frames(60);
    ASSERT_EQ(opens->size(), 1u);
    EXPECT_EQ(opens->front().node, row[1]);
    EXPECT_TRUE(row[0]->touch_enabled);
    EXPECT_FALSE(row[1]->touch_enabled);
}

// After a release inside, the circle logs further touches but emits nothing until it is given touch back.
TEST_F(CircleTouch, ReleasedCircleIgnoresTouches) {
    Circle* circle = seat_row(world, {375}, 200, 200)[0];
    auto began = world.watch(world.hub->subject_touch_began);
    world.touch(TouchPhase::Began, kCentre);
    world.touch(TouchPhase::Ended, kCentre);
    world.frames(3);
    world.logs.clear();
    world.touch(TouchPhase::Began, kCentre);
    world.touch(TouchPhase::Moved, kOutside);
    world.touch(TouchPhase::Ended, kCentre);
    EXPECT_EQ(world.logs.count("location = "), 3u);
    EXPECT_EQ(world.logs.count("isMe"), 0u);
    EXPECT_EQ(began->size(), 1u);
    EXPECT_FALSE(circle->touch_enabled);
}

TEST_F(CircleTouch, WithoutTheHubHandlersOnlyLog) {
    seat_row(world, {375}, 200, 200);
    world.layer->unschedule("frame_pump");
    world.hub.reset();
    world.logs.clear();
    world.touch(TouchPhase::Began, kCentre);
    world.touch(TouchPhase::Ended, kCentre);
    EXPECT_EQ(world.logs.count("location = "), 2u);
    EXPECT_EQ(world.logs.count("isMe"), 0u);
}

struct PendingCase {
    const char* what;
    std::vector<TouchStep> steps;
};

// A debounced reaction still pending when a new document removes the circles does nothing once it runs, and
// the circle's memory stays valid until then (run under the address sanitizer).
TEST(CircleTouches, PendingReactionsOfRemovedCirclesDoNothing) {
    const PendingCase cases[] = {
        {"a pending press", {{TouchPhase::Began, kCentre, 1}}},
        {"a pending release", {{TouchPhase::Began, kCentre, 1}, {TouchPhase::Ended, kCentre, 1}}},
        {"a pending settle", {{TouchPhase::Began, kOutside, 1}, {TouchPhase::Moved, kOutside, 1}}},
    };
    for (const PendingCase& c : cases) {
        SCOPED_TRACE(c.what);
        CircleWorld local;
        const stage::RefPtr<Circle> circle(seat_row(local, {375}, 200, 200)[0]);
        auto opens = local.watch(local.hub->subject_open);
        auto fronts = local.watch(local.hub->subject_front_circle);
        for (const TouchStep& step : c.steps) {
            local.touch(step.phase, step.point);
            local.frames(step.frames_after);
        }
        local.layer->removeAllChildren();
        local.frames(60);
        EXPECT_TRUE(opens->empty());
        EXPECT_EQ(fronts->size(), 1u);
        EXPECT_EQ(circle->getNumberOfRunningActions(), 0u) << "no reaction gave the removed circle actions";
        EXPECT_EQ(circle->getScaleX(), 1.f);
    }
}

}  // namespace
}  // namespace family
