// Host threads push documents and text changes through the real notification functions while the engine
// thread runs frames of the real home scene: no document is ever shown torn, the last document wins, and
// every text change reaches its circle whole and in order. Run under the thread sanitizer in CI.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "bridge/notifications.h"
#include "circle/circle.h"
#include "engine_fixture.h"
#include "family_fixture.h"
#include "label_text.h"
#include "recording_host.h"
#include "signals/global.h"

namespace {

using family::testing::label_of;
using family::testing::LaunchedApp;

constexpr int kThreads = 8;

std::string circle(const std::string& id, int x, const std::string& text_key) {
    std::string attachments;
    if (!text_key.empty())
        attachments =
            ", \"attachments\": {\"text\": {\"name\": \"" + text_key + "\", \"font\": {\"size\": 20}}}";
    return "\"circle\": {\"size\": {\"width\": 80, \"height\": 80}, \"position\": {\"seat\": {\"x\": " +
           std::to_string(x) + ", \"y\": 600}}, \"config\": {\"with\": {\"id\": \"" + id + "\"}}" +
           attachments + "}";
}

std::string document(const std::vector<std::string>& circles) {
    std::string members;
    for (const std::string& c : circles) members += (members.empty() ? "" : ", ") + c;
    return "{\"canvas\": {\"size\": {\"width\": 750, \"height\": 1334}}, \"circles\": {" + members + "}}";
}

std::vector<std::string> circle_ids(const LaunchedApp& app) {
    std::vector<std::string> ids;
    for (const family::Circle* c : app.circles()) ids.push_back(c->id);
    return ids;
}

TEST(HostThreads, DocumentsAndTextChangesFromEightThreadsWhileFramesRun) {
    g_global.subject_scene_json_changed.get_subscriber().on_next({"", ""});
    g_global.subject_scene_text_changed.get_subscriber().on_next({"", "", ""});
    stage::testing::LogCapture logs;
    family::testing::RecordingHost host;
    LaunchedApp app({750, 1334});
    ASSERT_TRUE(app.launched);

    // Each thread sends documents of two circles named after it and the round, and text changes in between.
    std::atomic<int> running{kThreads};
    std::vector<std::thread> hosts;
    for (int t = 0; t < kThreads; ++t) {
        hosts.emplace_back([t, &running] {
            for (int round = 0; round < 20; ++round) {
                const std::string name = std::to_string(t) + "-" + std::to_string(round);
                notify_stage_sceneJSONChanged(
                    "FamilyScene", document({circle(name + "-a", 200, ""), circle(name + "-b", 500, "")}));
                for (int i = 0; i < 25; ++i) {
                    notify_stage_setTextChanged("FamilyScene", "k" + std::to_string(t),
                                                name + "." + std::to_string(i));
                    std::this_thread::sleep_for(std::chrono::milliseconds(2));
                }
            }
            --running;
        });
    }
    int torn = 0;
    while (running > 0) {
        app.engine.step(1);
        const std::vector<std::string> ids = circle_ids(app);
        for (const std::string& id : ids) {
            if (id.substr(0, id.size() - 2) != ids.front().substr(0, ids.front().size() - 2))
                ++torn;
        }
    }
    for (std::thread& h : hosts) h.join();
    EXPECT_EQ(torn, 0) << "every frame shows the circles of one document";

    // The last document wins.
    std::vector<std::string> last;
    for (int t = 0; t < kThreads; ++t)
        last.push_back(circle("c" + std::to_string(t), 50 + 80 * t, "k" + std::to_string(t)));
    notify_stage_sceneJSONChanged("FamilyScene", document(last));
    const std::vector<std::string> expected_ids = {"c0", "c1", "c2", "c3", "c4", "c5", "c6", "c7"};
    for (int frame = 0; frame < 20000 && circle_ids(app) != expected_ids; ++frame) app.engine.step(1);
    ASSERT_EQ(circle_ids(app), expected_ids);

    // Every thread's text changes reach its circle in order, and the last one stays shown.
    hosts.clear();
    for (int t = 0; t < kThreads; ++t) {
        hosts.emplace_back([t] {
            for (int i = 1; i <= 50; ++i)
                notify_stage_setTextChanged("FamilyScene", "k" + std::to_string(t),
                                            std::to_string(t) + "/" + std::to_string(i));
        });
    }
    for (std::thread& h : hosts) h.join();
    const std::vector<family::Circle*> circles = app.circles();
    auto all_shown = [&] {
        for (int t = 0; t < kThreads; ++t) {
            if (label_of(circles[static_cast<size_t>(t)]) != std::to_string(t) + "/50")
                return false;
        }
        return true;
    };
    for (int frame = 0; frame < 20000 && !all_shown(); ++frame) app.engine.step(1);
    EXPECT_TRUE(all_shown());

    for (int t = 0; t < kThreads; ++t) {
        const std::string key = "k" + std::to_string(t);
        const std::string id = "c" + std::to_string(t);
        const std::string head = "subject_text_changed 1 for (key, value) = (\"" + key + "\", \"";
        std::vector<std::string> seen;
        for (const std::string& line : logs.lines()) {
            if (line.rfind(head, 0) == 0 && line.size() > id.size() &&
                line.compare(line.size() - id.size(), id.size(), id) == 0 &&
                line.find("/") != std::string::npos)
                seen.push_back(line.substr(head.size(), line.find('"', head.size()) - head.size()));
        }
        std::vector<std::string> expected;
        for (int i = 1; i <= 50; ++i) expected.push_back(std::to_string(t) + "/" + std::to_string(i));
        EXPECT_EQ(seen, expected) << "circle " << id;
    }
}

// Backs from several host threads during round trips (open a circle, the host's back, the circle back on its
// seat): each is handed to the engine thread and carried out there exactly once; one per round leaves the
// focus scene, the others find none (or one still entering) and change nothing. The host's calls stay paired
// and in order, all of them on the engine thread.
TEST(HostThreads, BacksFromFourThreadsDuringRoundTrips) {
    g_global.subject_scene_json_changed.get_subscriber().on_next({"", ""});
    g_global.subject_scene_text_changed.get_subscriber().on_next({"", "", ""});
    stage::testing::LogCapture logs;
    family::testing::RecordingHost host;
    LaunchedApp app({1080, 1920});
    ASSERT_TRUE(app.launched);
    notify_stage_sceneJSONChanged("FamilyScene", document({circle("a", 375, "")}));
    app.engine.advance(3.1);
    ASSERT_EQ(circle_ids(app), std::vector<std::string>{"a"});
    const stage::Vec2 seat(375 * 1.44f, 600 * 1.44f);  // the circle's seat in frame pixels (no-border scale)

    constexpr int kRounds = 3;
    constexpr int kBackThreads = 4;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE(round);
        host.clear();
        app.engine.touch(stage::TouchPhase::Began, 0, seat);
        app.engine.step(6);
        app.engine.touch(stage::TouchPhase::Ended, 0, seat);
        // From the fade on (the first thread may come while the focus scene is still entering), the threads
        // send while the engine thread runs frames.
        for (int frame = 0; frame < 600 && !logs.contains("void FocusScene::onEnter()"); ++frame)
            app.engine.step(1);
        std::atomic<int> sending{kBackThreads};
        std::vector<std::thread> backs;
        for (int t = 0; t < kBackThreads; ++t) {
            backs.emplace_back([t, &sending] {
                std::this_thread::sleep_for(std::chrono::milliseconds(5 * t));
                notify_stage_backFromFocusScene();
                --sending;
            });
        }
        while (sending > 0) app.engine.step(1);
        for (std::thread& b : backs) b.join();
        app.engine.step(1);  // carries out the backs handed over last
        const std::vector<std::string> done = {"disableUserInteract()",
                                               "insertViewIntoStageView(FocusScene, a, )",
                                               "setStageViewVisible(false)",
                                               "setStageViewVisible(true)",
                                               "removeViewFromStageView(FocusScene, a, )",
                                               "enableUserInteract()"};
        for (int frame = 0; frame < 600 && host.texts() != done; ++frame) app.engine.step(1);
        EXPECT_EQ(host.texts(), done);
        EXPECT_EQ(app.engine.director().getSceneStackSize(), 1u);
        EXPECT_TRUE(app.engine.isRunning());
        EXPECT_EQ(logs.count("not the engine thread; handed to the engine thread"), size_t{kBackThreads});
        EXPECT_EQ(logs.count("notify_stage_backFromFocusScene()"), size_t{kBackThreads})
            << "each carried out once";
        logs.clear();
    }
}

}  // namespace
