// A circle's flight: the fly-in from off screen to its seat and the idle float around it, on the virtual
// clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "circle_world.h"
#include "stage/actions.h"

namespace family {
namespace {

using testing::CircleWorld;

std::string record_at(stage::Vec2 canvas_seat, bool idle) {
    return R"({"size": {"width": 100, "height": 100}, "position": {"seat": {"x": )" +
           std::to_string(canvas_seat.x) + R"(, "y": )" + std::to_string(canvas_seat.y) +
           R"(}}, "config": {"with": {"idle": )" + (idle ? "true" : "false") + "}}}";
}

struct FlyInCase {
    const char* what;
    stage::Size window;
    stage::Vec2 canvas_seat;  // y down
    stage::Vec2 born_at;      // expected start, scene coordinates
};

TEST(CircleFlyIn, StartsTwiceTheLargerSideAwayAndLandsOnTheSeat) {
    const FlyInCase cases[] = {
        {"seat at the centre: the circle jumps in place", {750, 1334}, {375, 667}, {375, 667}},
        {"seat straight left of the centre", {750, 1334}, {0, 667}, {375 - 2 * 1334, 667}},
        {"1080 x 1920, seat straight above the centre", {1080, 1920}, {540, 200}, {540, 960 + 3840}},
        {"landscape 1334 x 750, seat to the right", {1334, 750}, {1000, 375}, {667 + 2 * 1334, 375}},
    };
    for (const FlyInCase& c : cases) {
        SCOPED_TRACE(c.what);
        CircleWorld::Desc desc;
        desc.window = c.window;
        CircleWorld world(desc);
        Circle* circle = world.add(record_at(c.canvas_seat, false));
        const stage::Vec2 seat = circle->seat_position;
        EXPECT_FALSE(circle->isVisible());
        EXPECT_EQ(circle->focus_scale, stage::Vec2(3, 3));
        EXPECT_EQ(circle->seat_scale, stage::Vec2(1, 1));
        EXPECT_NEAR(circle->born_position.x, c.born_at.x, 1e-2);
        EXPECT_NEAR(circle->born_position.y, c.born_at.y, 1e-2);

        // Hidden during the random delay (at most 59/60 s), then shown big at the start point.
        int hidden_frames = 0;
        while (!circle->isVisible() && hidden_frames < 120) {
            world.frames(1);
            ++hidden_frames;
        }
        EXPECT_LE(hidden_frames, 61);
        EXPECT_NEAR(circle->getScaleX(), 3.f, 0.01);
        EXPECT_NEAR(circle->getPositionX(), c.born_at.x, 2.f);
        const float start_y_offset = std::abs(circle->getPositionY() - c.born_at.y);
        EXPECT_LT(start_y_offset, 5.f);

        // In flight the circle stays on the line from the start point to the seat (x only changes when the
        // seat is off the vertical through the centre).
        world.seconds(1.0);
        if (c.born_at.x == seat.x) {
            EXPECT_FLOAT_EQ(circle->getPositionX(), seat.x);
        }
        EXPECT_GT(circle->getScaleX(), 1.f);
        world.seconds(1.1);
        EXPECT_NEAR(circle->getPositionX(), seat.x, 1e-2);
        EXPECT_NEAR(circle->getPositionY(), seat.y, 1e-2);
        EXPECT_NEAR(circle->getScaleX(), 1.f, 1e-4);
        EXPECT_NEAR(circle->getScaleY(), 1.f, 1e-4);
    }
}

struct IdleCase {
    const char* what;
    stage::Size window;
    bool idle;
    float range;  // offsets stay in [0, range - 1]
};

// After the fly-in the circle wanders in a square whose lower-left corner is its seat, or stays on it.
TEST(CircleIdle, WandersInsideItsSquareOrStands) {
    const IdleCase cases[] = {
        {"750 wide: range 15", {750, 1334}, true, 15},
        {"1080 wide: range 21", {1080, 1920}, true, 21},
        {"idle off", {750, 1334}, false, 1},
        {"40 wide: 2 % truncates to 0; the range is kept at 1", {40, 80}, true, 1},
    };
    for (const IdleCase& c : cases) {
        SCOPED_TRACE(c.what);
        CircleWorld::Desc desc;
        desc.window = c.window;
        CircleWorld world(desc);
        Circle* circle = world.add(record_at({c.window.width / 4, c.window.height / 4}, c.idle));
        world.seconds(3.0);  // delay and flight are over
        const stage::Vec2 seat = circle->seat_position;
        float largest = 0.f;
        for (int frame = 0; frame < 60 * 30; ++frame) {
            world.frames(1);
            const stage::Vec2 offset = circle->getPosition() - seat;
            ASSERT_GE(offset.x, -1e-2f);
            ASSERT_GE(offset.y, -1e-2f);
            ASSERT_LE(offset.x, c.range - 1 + 1e-2f);
            ASSERT_LE(offset.y, c.range - 1 + 1e-2f);
            largest = std::max({largest, offset.x, offset.y});
        }
        if (c.range > 2) {
            EXPECT_GT(largest, c.range / 2) << "the circle really wanders";
        } else {
            EXPECT_LT(largest, 1e-2f);
        }
    }
}

// The idle action against what it stands for: a repeat of a sequence of 100 move-tos eased with rate 2, each
// from three rand() calls in order (duration, x offset, y offset). Run side by side from the same seed, on
// the circle and on a plain node, the positions are the same to the last bit, frame after frame, and both
// leave rand() at the same point.
TEST(CircleIdle, FloatsExactlyAsOneHundredEasedMoveTos) {
    for (const stage::Size window : {stage::Size(750, 1334), stage::Size(1080, 1920)}) {
        SCOPED_TRACE(window.width);
        CircleWorld::Desc desc;
        desc.window = window;
        CircleWorld world(desc);
        Circle* circle = world.add(record_at({200, 300}, false));
        circle->idle_enabled = true;
        circle->stopAllActions();
        const stage::Vec2 seat = circle->seat_position;
        const unsigned int range = window.width == 750 ? 15u : 21u;

        srand(1234);
        circle->runAction(circle->actionIdle());
        const int after_idle = rand();

        srand(1234);
        std::vector<stage::FiniteTimeAction*> moves;
        for (int i = 0; i < 100; ++i) {
            const auto r1 = static_cast<unsigned int>(rand());
            const auto r2 = static_cast<unsigned int>(rand());
            const auto r3 = static_cast<unsigned int>(rand());
            const stage::Vec2 target(seat.x + static_cast<float>(r2 % range),
                                     seat.y + static_cast<float>(r3 % range));
            moves.push_back(stage::EaseInOut::create(
                stage::MoveTo::create(static_cast<float>((r1 % 60) / 60.0 + 1.0), target), 2.f));
        }
        EXPECT_EQ(rand(), after_idle) << "300 rand() calls, no more, no fewer";
        stage::Node* twin = stage::Node::create();
        twin->setPosition(circle->getPosition());
        world.layer->addChild(twin);
        twin->runAction(stage::Repeat::create(stage::Sequence::create(moves), 4294967294u));

        int moved_frames = 0;
        for (int frame = 0; frame < 60 * 320; ++frame) {  // more than one round of 100 moves
            const stage::Vec2 before = circle->getPosition();
            world.frames(1);
            ASSERT_EQ(circle->getPositionX(), twin->getPositionX()) << "frame " << frame;
            ASSERT_EQ(circle->getPositionY(), twin->getPositionY()) << "frame " << frame;
            moved_frames += circle->getPosition() != before ? 1 : 0;
        }
        EXPECT_GT(moved_frames, 60 * 300) << "the circle floats all along";
    }
}

TEST(CircleIdle, ActionWithoutIdleIsAYearLongWait) {
    CircleWorld world;
    Circle* circle = world.add(record_at({100, 100}, false));
    stage::RefPtr<stage::FiniteTimeAction> idle(circle->actionIdle());
    EXPECT_DOUBLE_EQ(idle->getDuration(), 31536000.0);
    circle->idle_enabled = true;
    stage::RefPtr<stage::FiniteTimeAction> floating(circle->actionIdle());
    EXPECT_GT(floating->getDuration(), 4294967294.0 * 100.0) << "100 moves of 1 to 2 s, 4294967294 rounds";
    EXPECT_LT(floating->getDuration(), 4294967294.0 * 200.0);
}

}  // namespace
}  // namespace family
