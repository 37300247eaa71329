// What the screen shows while a circle opens, drawn headless with OpenGL ES: the home scene darkening under
// the fade, fully black 1 s after the fade starts, the focus scene running within two frames after that with
// no fade back in, and the home scene again after the host's back; on circles of a test world and on the real
// home screen with the sample document.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "../circle/circle_world.h"
#include "bridge/notifications.h"
#include "family_fixture.h"
#include "recording_host.h"
#include "scene/sample_document.h"
#include "swallowed_cout.h"

namespace family {
namespace {

using testing::CircleWorld;
using testing::SwallowedCout;
using Rgba = std::array<uint8_t, 4>;

int brightest(const Rgba& p) {
    return std::max({p[0], p[1], p[2]});
}

struct Frame {
    const char* what;
    stage::Size window;
};

TEST(FocusFadeRendering, TheScreenIsBlackOneSecondIntoTheFadeAndStaysBlack) {
    const Frame cases[] = {{"750 x 1334", {750, 1334}}, {"1080 x 1920", {1080, 1920}}};
    for (const Frame& c : cases) {
        SCOPED_TRACE(c.what);
        SwallowedCout out;
        CircleWorld::Desc desc;
        desc.window = c.window;
        desc.gl = true;
        CircleWorld world(desc);
        ASSERT_TRUE(world.launched);
        testing::RecordingHost host;
        const stage::Vec2 centre(c.window.width / 2, c.window.height / 2);
        const stage::Vec2 corner(10, 10);
        Circle* circle = world.add(R"({"size": {"width": 200, "height": 200}, "position": {"seat": {"x": 200,
            "y": 300}}, "config": {"with": {"idle": false, "id": "red"}}})");
        world.seconds(3.1);
        world.touch(stage::TouchPhase::Began, circle->seat_position);
        world.frames(6);
        world.touch(stage::TouchPhase::Ended, circle->seat_position);

        stage::Director& director = world.engine->director();
        int waited = 0;
        while (!director.getRunningScene()->isTransition() && waited++ < 200) {
            world.frames(1);
        }
        ASSERT_TRUE(director.getRunningScene()->isTransition());
        // The fade starts: the enlarged red circle at the centre on the white ground.
        Rgba at_centre = world.pixel(centre);
        EXPECT_GT(at_centre[0], 200);
        EXPECT_LT(at_centre[1], 40);
        EXPECT_GT(brightest(world.pixel(corner)), 250);

        world.frames(30);
        const int half = brightest(world.pixel(corner));
        EXPECT_GT(half, 100) << "half way: grey";
        EXPECT_LT(half, 160);

        world.frames(31);  // 1 s of fade: its first step shows opacity 0
        for (const stage::Vec2& p : {centre, corner, stage::Vec2(c.window.width - 5, c.window.height - 5)}) {
            EXPECT_LE(brightest(world.pixel(p)), 1) << "black at (" << p.x << ", " << p.y << ")";
        }
        int handed_over = 0;
        while (director.getRunningScene()->getName() != "FocusScene" && handed_over < 3) {
            world.frames(1);
            ++handed_over;
        }
        EXPECT_LE(handed_over, 2);
        EXPECT_FALSE(director.getRunningScene()->isTransition());
        for (int frame = 0; frame < 30; ++frame) {
            world.frames(1);
            ASSERT_LE(brightest(world.pixel(corner)), 1) << "no fade back in, frame " << frame;
            ASSERT_LE(brightest(world.pixel(centre)), 1) << "no fade back in, frame " << frame;
        }

        notify_stage_backFromFocusScene();
        world.frames(1);
        EXPECT_GT(brightest(world.pixel(corner)), 250) << "the home scene is drawn again";
    }
}

// The brightest channel of every pixel of the frame.
int brightest_in_frame(stage::Engine& engine) {
    std::vector<uint8_t> rgba;
    int width = 0;
    int height = 0;
    if (!engine.readFrame(rgba, width, height)) {
        ADD_FAILURE() << "no frame to read";
        return 255;
    }
    int out = 0;
    for (size_t i = 0; i < rgba.size(); i += 4) {
        out = std::max({out, int(rgba[i]), int(rgba[i + 1]), int(rgba[i + 2])});
    }
    return out;
}

// The real home screen at the app's design size on a phone frame, with the sample document: one second into
// the fade every pixel of the frame is black, and stays so.
TEST(FocusFadeRendering, TheWholeHomeScreenGoesBlack) {
    for (const stage::Size frame : {stage::Size(750, 1334), stage::Size(1080, 1920)}) {
        SCOPED_TRACE(frame.width);
        stage::testing::LogCapture logs;
        testing::RecordingHost host;
        SwallowedCout out;  // the sample document and the focus lines
        testing::LaunchedApp app(frame, stage::ViewBackend::Headless);
        ASSERT_TRUE(app.launched);
        app.engine.step(2);
        std::ostringstream json;
        write_sample_document(json, {});
        notify_stage_sceneJSONChanged("FamilyScene", json.str());
        app.engine.advance(3.5);
        const std::vector<Circle*> circles = app.circles();
        Circle* circle = circles.empty() ? nullptr : circles.back();
        ASSERT_NE(circle, nullptr);
        circle->stopAllActions();  // tapped where it floats
        const stage::View* view = app.engine.view();
        const stage::Vec2 at = circle->getPosition();
        const stage::Vec2 pixel((at.x - view->getVisibleOrigin().x) * view->getScale(),
                                frame.height - (at.y - view->getVisibleOrigin().y) * view->getScale());
        app.engine.touch(stage::TouchPhase::Began, 0, pixel);
        app.engine.step(6);
        app.engine.touch(stage::TouchPhase::Ended, 0, pixel);
        stage::Director& director = app.engine.director();
        int waited = 0;
        while (!director.getRunningScene()->isTransition() && waited++ < 200) {
            app.engine.step(1);
        }
        ASSERT_TRUE(director.getRunningScene()->isTransition());
        EXPECT_EQ(brightest_in_frame(app.engine), 255);
        app.engine.step(61);
        EXPECT_LE(brightest_in_frame(app.engine), 1);
        app.engine.step(30);
        EXPECT_EQ(director.getRunningScene()->getName(), "FocusScene");
        EXPECT_LE(brightest_in_frame(app.engine), 1);
    }
}

}  // namespace
}  // namespace family
