// Opening a circle and coming back: the focus animation (to the window centre and back to the seat), the
// front circle, the focus scene pushed under the fade, the host calls and the two lines on standard output,
// touches and text changes while a circle is open, and circles that leave the scene meanwhile.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "bridge/notifications.h"
#include "circle_world.h"
#include "recording_host.h"

namespace family {
namespace {

using stage::TouchPhase;
using testing::CircleWorld;
using ::testing::ElementsAre;
using testing::RecordingHost;

// Standard output, captured while it lives.
class CoutCapture {
  public:
    CoutCapture() : previous_(std::cout.rdbuf(out_.rdbuf())) {}
    ~CoutCapture() { std::cout.rdbuf(previous_); }
    CoutCapture(const CoutCapture&) = delete;
    CoutCapture& operator=(const CoutCapture&) = delete;
    std::string text() const { return out_.str(); }

  private:
    std::ostringstream out_;
    std::streambuf* previous_;
};

// A circle record of size × size at a canvas seat (y down), idle off, optionally with a text named "title".
std::string record(stage::Vec2 canvas_seat, const std::string& id, float size = 100.f, bool text = false) {
    return R"({"size": {"width": )" + std::to_string(size) + R"(, "height": )" + std::to_string(size) +
           R"(}, "position": {"seat": {"x": )" + std::to_string(canvas_seat.x) + R"(, "y": )" +
           std::to_string(canvas_seat.y) + R"(}}, "config": {"with": {"idle": false, "id": ")" + id +
           R"(", "url": "https://example.org/)" + id + "\"}}" +
           (text ? R"(, "attachments": {"text": {"name": "title", "orgin": {"x": 0, "y": 30}}})" : "") + "}";
}

// A tap on a point: press, 100 ms, release.
void tap(CircleWorld& world, stage::Vec2 point) {
    world.touch(TouchPhase::Began, point);
    world.frames(6);
    world.touch(TouchPhase::Ended, point);
}

// Runs frames until done() holds, at most limit; returns the frames run, or -1 when it never held.
template <typename Done>
int frames_until(CircleWorld& world, Done done, int limit = 600) {
    for (int frame = 0; frame <= limit; ++frame) {
        if (done()) {
            return frame;
        }
        world.frames(1);
    }
    return -1;
}

stage::Scene* running(CircleWorld& world) {
    return world.engine->director().getRunningScene();
}

bool focus_shown(CircleWorld& world) {
    stage::Scene* scene = running(world);
    return scene && !scene->isTransition() && scene->getName() == "FocusScene";
}

bool home_shown(CircleWorld& world) {
    stage::Scene* scene = running(world);
    return scene && scene->getName() == "FamilyScene";
}

// Taps the circle on its seat and waits until the focus scene is shown.
void open(CircleWorld& world, const Circle* circle) {
    tap(world, circle->seat_position);
    ASSERT_GE(frames_until(world, [&] { return focus_shown(world); }), 0) << "the focus scene never came";
}

// The host's back notification, then frames until the circle's focus animation has ended.
void come_back(CircleWorld& world, const Circle* circle) {
    notify_stage_backFromFocusScene();
    ASSERT_GE(frames_until(world, [&] { return circle->getNumberOfRunningActions() == 0; }), 0);
}

// The frame of the first log line containing text, or 0.
struct LineFrames {
    void look(const CircleWorld& world, const std::vector<std::string>& texts) {
        for (const std::string& text : texts) {
            if (frames.count(text) == 0 && world.logs.contains(text)) {
                frames[text] = world.frame();
            }
        }
    }
    uint64_t at(const std::string& text) const {
        auto it = frames.find(text);
        return it == frames.end() ? 0 : it->second;
    }
    std::map<std::string, uint64_t> frames;
};

// The lines of the focus scene, the host calls and the back notification, in order.
std::vector<std::string> focus_lines(const CircleWorld& world) {
    std::vector<std::string> out;
    for (const std::string& line : world.logs.lines()) {
        for (const char* text : {"FocusScene", "StageView", "user_interact", "notify_stage", "Focus"}) {
            if (line.find(text) != std::string::npos) {
                out.push_back(line);
                break;
            }
        }
    }
    return out;
}

class CircleFocus : public ::testing::Test {
  protected:
    CoutCapture out;
    CircleWorld world;
    RecordingHost host;
};

// One tap: interaction off, the focus scene created and entered as the fade starts, told about 1 s later
// that the fade has finished (host view in, engine view hidden); on the host's back: engine view shown, host
// view removed, and once the circle is back on its seat interaction on. The two focus lines go to standard
// output only.
TEST_F(CircleFocus, OpeningAndComingBack) {
    Circle* circle = world.add(record({375, 667}, "card-7"));
    world.seconds(3.1);
    auto began = world.watch(world.hub->subject_focus_in_began);
    world.logs.clear();
    const std::vector<std::string> marks = {"FocusScene::createScene 1", "void FocusScene::onEnter()",
                                            "void FocusScene::onEnterTransitionDidFinish()"};
    LineFrames seen;
    tap(world, circle->seat_position);
    ASSERT_GE(frames_until(world,
                           [&] {
                               seen.look(world, marks);
                               return focus_shown(world);
                           }),
              0);
    ASSERT_EQ(began->size(), 1u);
    const uint64_t opened = began->front().frame;
    EXPECT_GE(seen.at(marks[0]), opened + 60) << "the focus scene is made when the circle reached the centre";
    EXPECT_LE(seen.at(marks[0]), opened + 61);
    EXPECT_LE(seen.at(marks[1]), seen.at(marks[0]) + 1) << "entered as the fade starts";
    EXPECT_GE(seen.at(marks[2]), seen.at(marks[1]) + 60) << "the fade took about 1 s";
    EXPECT_LE(seen.at(marks[2]), seen.at(marks[1]) + 63);
    EXPECT_EQ(out.text(), "FocusIn动画播放结束\n");
    EXPECT_THAT(host.texts(),
                ElementsAre("disableUserInteract()",
                            "insertViewIntoStageView(FocusScene, card-7, https://example.org/card-7)",
                            "setStageViewVisible(false)"));

    world.seconds(5.0);
    come_back(world, circle);
    EXPECT_EQ(out.text(), "FocusIn动画播放结束\nFocusOut动画播放结束\n");
    EXPECT_THAT(host.texts(),
                ElementsAre("disableUserInteract()",
                            "insertViewIntoStageView(FocusScene, card-7, https://example.org/card-7)",
                            "setStageViewVisible(false)", "setStageViewVisible(true)",
                            "removeViewFromStageView(FocusScene, card-7, https://example.org/card-7)",
                            "enableUserInteract()"));
    const std::string quoted = R"((scene = "FocusScene", ID = "card-7", URL="https://example.org/card-7"))";
    const std::vector<std::string> lines = focus_lines(world);
    ASSERT_EQ(lines.size(), 13u) << ::testing::PrintToString(lines);
    EXPECT_EQ(lines[0], "disable_user_interact()");
    EXPECT_EQ(lines[1], "FocusScene::createScene 1");
    EXPECT_EQ(lines[2].rfind("FocusScene::createScene 2, scene->name = FocusScene, scene=0x", 0), 0u)
        << lines[2];
    EXPECT_THAT(
        std::vector<std::string>(lines.begin() + 3, lines.end()),
        ElementsAre("void FocusScene::onEnter()", "void FocusScene::onEnterTransitionDidFinish()",
                    "insertViewIntoStageView" + quoted, "setStageViewVisible(isVisible = 0)",
                    "notify_stage_backFromFocusScene()", "void FocusScene::onExitTransitionDidStart()",
                    "setStageViewVisible(isVisible = 1)", "removeViewFromStageView" + quoted,
                    "void FocusScene::onExit()", "enable_user_interact()"));
    EXPECT_FALSE(world.logs.contains("动画播放结束")) << "the focus lines are not engine log lines";

    // Back on the seat at scale 1, taking touches, still the front circle.
    EXPECT_EQ(circle->getPosition(), circle->seat_position);
    EXPECT_FLOAT_EQ(circle->getScaleX(), 1.f);
    EXPECT_TRUE(circle->touch_enabled);
    EXPECT_EQ(circle->getLocalZOrder(), 10);
    EXPECT_EQ(world.hub->subject_front_circle.get_value().get(), circle);
    EXPECT_TRUE(home_shown(world));
    EXPECT_EQ(world.engine->director().getSceneStackSize(), 1u);
}

// A record without config.with.id and config.with.url opens with the defaults: "UnknownID" and "".
TEST_F(CircleFocus, ARecordWithoutIdOrUrlOpensWithTheDefaults) {
    Circle* circle = world.add(R"({"size": {"width": 100, "height": 100}, "position": {"seat": {"x": 375,
        "y": 667}}, "config": {"with": {"idle": false}}})");
    world.seconds(3.1);
    open(world, circle);
    come_back(world, circle);
    EXPECT_THAT(host.texts(),
                ElementsAre("disableUserInteract()", "insertViewIntoStageView(FocusScene, UnknownID, )",
                            "setStageViewVisible(false)", "setStageViewVisible(true)",
                            "removeViewFromStageView(FocusScene, UnknownID, )", "enableUserInteract()"));
    EXPECT_TRUE(
        world.logs.contains(R"(insertViewIntoStageView(scene = "FocusScene", ID = "UnknownID", URL=""))"));
}

struct GoInCase {
    const char* what;
    stage::Size window;
    stage::Vec2 canvas_seat;  // y down
};

// Go-in: a jump of height 200 to the window centre while growing to three times the size, in 1 s; a seat at
// the centre makes it a jump in place.
TEST(CircleFocusGoIn, JumpsToTheWindowCentreWhileGrowingThreefold) {
    const GoInCase cases[] = {
        {"seat at the centre, 750 x 1334", {750, 1334}, {375, 667}},
        {"seat at the centre, 1080 x 1920", {1080, 1920}, {540, 960}},
        {"seat near a corner", {750, 1334}, {120, 1200}},
    };
    for (const GoInCase& c : cases) {
        SCOPED_TRACE(c.what);
        CircleWorld::Desc desc;
        desc.window = c.window;
        CoutCapture out;
        CircleWorld world(desc);
        RecordingHost host;
        Circle* circle = world.add(record(c.canvas_seat, "c"));
        world.seconds(3.1);
        const stage::Vec2 centre(c.window.width / 2, c.window.height / 2);
        const stage::Vec2 seat = circle->seat_position;
        stage::Vec2 at_centre;
        float scale_at_centre = 0.f;
        world.hub->subject_focus_in_finished.get_observable().subscribe([&](const NodePtr& node) {
            at_centre = node->getPosition();
            scale_at_centre = node->getScaleX();
        });
        auto began = world.watch(world.hub->subject_focus_in_began);
        tap(world, seat);
        ASSERT_GE(frames_until(world, [&] { return !began->empty(); }), 0);

        float highest = -1e9f;
        float previous_scale = circle->getScaleX();
        for (int frame = 0; frame < 60; ++frame) {
            world.frames(1);
            const stage::Vec2 p = circle->getPosition();
            // Straight line from the seat to the centre, plus the arc.
            const float t = std::abs(centre.x - seat.x) > 1.f ? (p.x - seat.x) / (centre.x - seat.x) : 0.f;
            const float line_y = seat.y + (centre.y - seat.y) * t;
            highest = std::max(highest, p.y - line_y);
            EXPECT_GE(p.y - line_y, -1e-2f);
            if (c.canvas_seat.x * 2 == c.window.width) {
                EXPECT_FLOAT_EQ(p.x, centre.x) << "a jump in place";
            }
            EXPECT_GE(circle->getScaleX(), previous_scale);
            EXPECT_FLOAT_EQ(circle->getScaleY(), circle->getScaleX());
            previous_scale = circle->getScaleX();
        }
        EXPECT_NEAR(highest, 200.f, 2.f) << "one arc of height 200";
        world.frames(2);
        EXPECT_NEAR(at_centre.x, centre.x, 1e-2);
        EXPECT_NEAR(at_centre.y, centre.y, 1e-2);
        EXPECT_FLOAT_EQ(scale_at_centre, 3.f);
    }
}

// Open A, come back, open B: at B's swap A goes back to z-order 0 and B comes up to 10.
TEST_F(CircleFocus, OpeningAnotherCircleLowersThePreviousOne) {
    Circle* a = world.add(record({150, 667}, "a"));
    Circle* b = world.add(record({600, 667}, "b"));
    world.seconds(3.1);
    open(world, a);
    come_back(world, a);
    EXPECT_EQ(a->getLocalZOrder(), 10);
    EXPECT_EQ(b->getLocalZOrder(), 0);

    struct Swap {
        stage::Node* front;
        int a_z, b_z;
    };
    std::vector<Swap> swaps;
    world.hub->subject_front_circle.get_observable().subscribe([&](const NodePtr& node) {
        swaps.push_back({node.get(), a->getLocalZOrder(), b->getLocalZOrder()});
    });
    open(world, b);
    ASSERT_EQ(swaps.size(), 2u) << "the current record, then B's swap";
    EXPECT_EQ(swaps[0].front, a);
    EXPECT_EQ(swaps[1].front, b);
    EXPECT_EQ(swaps[1].a_z, 0);
    EXPECT_EQ(swaps[1].b_z, 10);
    come_back(world, b);
}

// After coming back, a drag anywhere settles the last circle moved off and clears the front circle.
TEST_F(CircleFocus, ADragAfterComingBackClearsTheFrontCircle) {
    Circle* a = world.add(record({150, 667}, "a"));
    world.add(record({600, 667}, "b"));
    world.seconds(3.1);
    open(world, a);
    come_back(world, a);
    ASSERT_EQ(a->getLocalZOrder(), 10);
    world.touch(TouchPhase::Began, {375, 200});
    for (float x = 375; x < 700; x += 25) {
        world.touch(TouchPhase::Moved, {x, 200});
        world.frames(1);
    }
    world.touch(TouchPhase::Ended, {700, 200});
    world.seconds(0.8);
    EXPECT_EQ(a->getLocalZOrder(), 0);
    EXPECT_FALSE(world.hub->subject_front_circle.get_value());
}

// While the focus scene is shown the home scene is suspended: the circle stays where it was; the rest of its
// way back (about 1 s) runs only after the host's back.
TEST_F(CircleFocus, TheCircleWaitsWhileTheFocusSceneIsShown) {
    Circle* circle = world.add(record({120, 1200}, "c"));
    world.seconds(3.1);
    auto finished = world.watch(world.hub->subject_focus_out_finished);
    open(world, circle);
    const stage::Vec2 where = circle->getPosition();
    const float scale = circle->getScaleX();
    EXPECT_NE(where, circle->seat_position);
    world.seconds(10.0);
    EXPECT_EQ(circle->getPosition(), where);
    EXPECT_EQ(circle->getScaleX(), scale);
    EXPECT_TRUE(finished->empty());
    EXPECT_EQ(out.text().find("FocusOut"), std::string::npos);
    EXPECT_EQ(host.texts().back(), "setStageViewVisible(false)");

    notify_stage_backFromFocusScene();
    const int back_frames = frames_until(
        world, [&] { return !finished->empty(); }, 120);
    EXPECT_GE(back_frames, 50) << "most of the way back is left after the back notification";
    EXPECT_LE(back_frames, 62);
    EXPECT_EQ(circle->getPosition(), circle->seat_position);
    EXPECT_FLOAT_EQ(circle->getScaleX(), 1.f);
    EXPECT_EQ(host.texts().back(), "enableUserInteract()");
    EXPECT_TRUE(circle->touch_enabled);
}

// Only the opened circle stops taking touches: the others react until the host itself blocks input (the
// recording host never does).
TEST_F(CircleFocus, OtherCirclesKeepReactingToTouches) {
    Circle* a = world.add(record({150, 667}, "a"));
    Circle* b = world.add(record({600, 667}, "b"));
    world.seconds(3.1);
    auto pressed = world.watch(world.hub->subject_touch_began);
    auto began = world.watch(world.hub->subject_focus_in_began);
    tap(world, a->seat_position);
    ASSERT_GE(frames_until(world, [&] { return !began->empty(); }), 0);
    world.frames(20);
    ASSERT_EQ(host.texts(), std::vector<std::string>{"disableUserInteract()"});
    EXPECT_FALSE(a->touch_enabled);
    EXPECT_TRUE(b->touch_enabled);
    pressed->clear();
    world.touch(TouchPhase::Began, a->getPosition());
    world.touch(TouchPhase::Ended, {375, 1300});
    world.touch(TouchPhase::Began, b->getPosition());
    world.touch(TouchPhase::Ended, {375, 1300});
    ASSERT_EQ(pressed->size(), 1u);
    EXPECT_EQ(pressed->front().node, b);
    ASSERT_GE(frames_until(world, [&] { return focus_shown(world); }), 0) << "A opens all the same";
}

// Input is off during the fade: no handler sees a touch; afterwards touches reach the circles again.
TEST_F(CircleFocus, TouchesDuringTheFadeReachNobody) {
    Circle* a = world.add(record({150, 667}, "a"));
    Circle* b = world.add(record({600, 667}, "b"));
    world.seconds(3.1);
    tap(world, a->seat_position);
    ASSERT_GE(frames_until(world, [&] { return running(world)->isTransition(); }), 0);
    auto pressed = world.watch(world.hub->subject_touch_began);
    auto moved = world.watch(world.hub->subject_touch_moved);
    auto released = world.watch(world.hub->subject_touch_released);
    world.logs.clear();
    for (int i = 0; i < 4; ++i) {
        world.touch(TouchPhase::Began, b->seat_position);
        world.touch(TouchPhase::Moved, {375, 100});
        world.frames(10);
        world.touch(TouchPhase::Ended, b->seat_position);
        ASSERT_TRUE(running(world)->isTransition() || focus_shown(world));
    }
    ASSERT_GE(frames_until(world, [&] { return focus_shown(world); }), 0);
    world.seconds(1.0);
    EXPECT_FALSE(world.logs.contains("onTouch"));
    EXPECT_FALSE(world.logs.contains("on_released"));
    EXPECT_TRUE(pressed->empty());
    EXPECT_TRUE(moved->empty());
    EXPECT_TRUE(released->empty());
    EXPECT_TRUE(b->touch_enabled);
    EXPECT_EQ(b->getScaleX(), 1.f) << "no press pulse for B";

    come_back(world, a);
    world.touch(TouchPhase::Began, b->seat_position);
    EXPECT_EQ(pressed->size(), 1u);
}

// A text change pushed while the focus scene is shown waits on the suspended run loop and reaches the circle
// after the host's back.
TEST_F(CircleFocus, ATextChangeWaitsForTheReturn) {
    Circle* circle = world.add(record({375, 667}, "c", 200.f, true));
    world.seconds(3.1);
    stage::Node* content = circle->getChildren().front()->getChildren().front();
    const size_t drawn_before = content->getChildrenCount();
    open(world, circle);
    world.logs.clear();
    world.hub->subject_text_changed.get_subscriber().on_next(Local::TextChanged{"title", "欢迎回来"});
    world.seconds(5.0);
    EXPECT_FALSE(world.logs.contains("subject_text_changed 1 for")) << "nothing is pumped meanwhile";
    notify_stage_backFromFocusScene();
    const int delivered = frames_until(
        world,
        [&] {
            return world.logs.contains(
                R"(subject_text_changed 1 for (key, value) = ("title", "欢迎回来") c)");
        },
        10);
    EXPECT_GE(delivered, 1);
    EXPECT_LE(delivered, 2);
    EXPECT_EQ(content->getChildrenCount(), drawn_before + 1) << "the new label";
}

// A node that is not a circle is logged by each reaction and otherwise left alone.
TEST_F(CircleFocus, ANodeThatIsNotACircleIsLeftAlone) {
    world.frames(1);
    stage::Node* plain = stage::Node::create();
    world.layer->addChild(plain);
    world.logs.clear();
    const NodePtr node(plain);
    world.hub->subject_open.get_subscriber().on_next(node);
    world.hub->subject_focus_in_began.get_subscriber().on_next(node);
    world.hub->subject_focus_in_finished.get_subscriber().on_next(node);
    world.hub->subject_focus_out_finished.get_subscriber().on_next(node);
    world.frames(3);
    for (const char* reaction : {"focus_animation", "focus_in_began", "focus_in_finished",
                                 "focus_out_finished_print", "focus_out_finished"}) {
        EXPECT_TRUE(world.logs.contains(std::string(reaction) + ": the node ")) << reaction;
    }
    EXPECT_EQ(world.logs.count("is not a circle; nothing to do"), 5u);
    EXPECT_EQ(plain->getNumberOfRunningActions(), 0u);
    EXPECT_EQ(plain->getLocalZOrder(), 0);
    EXPECT_TRUE(host.calls().empty());
    EXPECT_EQ(out.text(), "");
    EXPECT_TRUE(home_shown(world));
    EXPECT_EQ(world.engine->director().getSceneStackSize(), 1u);
}

// A new document removes the circles during go-in (the loader clears the front circle first): the
// animation ends with the circle, no focus scene comes, and the circle is destroyed.
TEST_F(CircleFocus, ACircleThatLeavesDuringGoInOpensNothing) {
    Circle* circle = world.add(record({375, 667}, "c"));
    world.seconds(3.1);
    stage::RefPtr<Circle> probe(circle);
    auto began = world.watch(world.hub->subject_focus_in_began);
    tap(world, circle->seat_position);
    ASSERT_GE(frames_until(world, [&] { return !began->empty(); }), 0);
    began->clear();  // the record keeps no count of the circle
    world.frames(30);
    world.hub->subject_front_circle.get_subscriber().on_next(NodePtr());
    world.layer->removeAllChildren();
    world.seconds(3.0);
    EXPECT_FALSE(world.logs.contains("FocusScene::createScene"));
    EXPECT_TRUE(home_shown(world));
    EXPECT_EQ(probe->getNumberOfRunningActions(), 0u);
    EXPECT_EQ(probe->referenceCount(), 1u) << "nothing but this test holds the circle";
}

// A loader that does not clear the record: the front circle that left is kept alive by it, lowered at the
// next circle's swap, and let go.
TEST_F(CircleFocus, AFrontCircleThatLeftIsLoweredAndReleasedAtTheNextSwap) {
    Circle* a = world.add(record({375, 667}, "a"));
    world.seconds(3.1);
    open(world, a);
    come_back(world, a);
    stage::RefPtr<Circle> probe(a);
    world.layer->removeAllChildren();
    world.frames(1);
    EXPECT_EQ(probe->referenceCount(), 2u) << "this test and the front-circle record";
    Circle* b = world.add(record({375, 667}, "b"));
    world.seconds(3.1);
    open(world, b);
    EXPECT_EQ(probe->getLocalZOrder(), 0);
    EXPECT_EQ(b->getLocalZOrder(), 10);
    EXPECT_EQ(probe->referenceCount(), 1u);
    come_back(world, b);
}

// B is tapped while A's go-in runs (before a host would block input): B also jumps to the centre, but while
// A's fade or focus scene is over the home scene it pushes no second one. The host gets A's view only, one
// back brings the home scene again, and both circles end on their seats.
TEST_F(CircleFocus, ASecondCircleOpenedMeanwhilePushesNoSecondFocusScene) {
    Circle* a = world.add(record({150, 667}, "a"));
    Circle* b = world.add(record({600, 667}, "b"));
    world.seconds(3.1);
    auto began = world.watch(world.hub->subject_focus_in_began);
    auto centred = world.watch(world.hub->subject_focus_in_finished);
    tap(world, a->seat_position);
    ASSERT_GE(frames_until(world, [&] { return !began->empty(); }), 0);
    world.frames(20);
    tap(world, b->seat_position);
    ASSERT_GE(frames_until(world, [&] { return centred->size() == 2; }), 0);
    EXPECT_EQ(centred->back().node, b);
    EXPECT_TRUE(
        world.logs.contains("focus_in_finished: another scene is over the home scene; no focus scene for b"));
    world.seconds(5.0);
    EXPECT_TRUE(focus_shown(world));
    EXPECT_EQ(world.engine->director().getSceneStackSize(), 2u);
    EXPECT_EQ(world.logs.count("FocusScene::createScene 1"), 1u);
    EXPECT_EQ(out.text(), "FocusIn动画播放结束\nFocusIn动画播放结束\n");

    notify_stage_backFromFocusScene();
    world.seconds(3.0);
    EXPECT_TRUE(home_shown(world));
    EXPECT_EQ(world.engine->director().getSceneStackSize(), 1u);
    EXPECT_THAT(host.texts(), ElementsAre("disableUserInteract()", "disableUserInteract()",
                                          "insertViewIntoStageView(FocusScene, a, https://example.org/a)",
                                          "setStageViewVisible(false)", "setStageViewVisible(true)",
                                          "removeViewFromStageView(FocusScene, a, https://example.org/a)",
                                          "enableUserInteract()", "enableUserInteract()"));
    EXPECT_EQ(a->getPosition(), a->seat_position);
    EXPECT_EQ(b->getPosition(), b->seat_position);
    EXPECT_TRUE(a->touch_enabled);
    EXPECT_TRUE(b->touch_enabled);
    EXPECT_EQ(a->getLocalZOrder(), 0);
    EXPECT_EQ(b->getLocalZOrder(), 10);
}

}  // namespace
}  // namespace family
