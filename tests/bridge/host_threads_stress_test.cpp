// Host-thread stress through the real notification functions: eight host threads push documents and text
// changes for a while (FAMILY_STRESS_SECONDS, 3 s by default; 30 s for the long run) while the engine thread
// runs frames of the real home scene, taps a circle, waits for its focus scene and sends the back
// notification, round after round. No frame shows a torn document, every host call and the back notification
// are on the engine thread, each opened circle is closed again, a document sent after all the others wins,
// and after a final burst of text changes from all threads the last one of each key is shown. Meant for the
// thread sanitizer.
//
// The host threads pace themselves by the engine's frame count: the home scene's run loop runs one item per
// frame, and a text change costs one item per circle, so a host that pushed without pause would only grow a
// backlog that the engine drains long after the test.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "bridge/notifications.h"
#include "circle/circle.h"
#include "family_fixture.h"
#include "label_text.h"
#include "signals/global.h"
#include "stage/host_call.h"
#include "stage/log.h"

namespace {

using family::testing::label_of;
using family::testing::LaunchedApp;

constexpr int kThreads = 8;
constexpr int kFramesPerPush = 96;  // each host thread's pace, in engine frames
constexpr float kFrameHeight = 1334.f;

// Records every host call with whether it came on the engine thread.
class ThreadCheckingHost final : public stage::InProcessHost {
  public:
    explicit ThreadCheckingHost(std::thread::id engine) : engine_(engine) {
        previous_ = stage::setInProcessHost(this);
    }
    ~ThreadCheckingHost() override { stage::setInProcessHost(previous_); }
    ThreadCheckingHost(const ThreadCheckingHost&) = delete;
    ThreadCheckingHost& operator=(const ThreadCheckingHost&) = delete;

    void callStaticVoid(const std::string&, const std::string& method, const std::string&,
                        const std::vector<stage::HostValue>& args) override {
        std::lock_guard<std::mutex> lock(mutex_);
        if (std::this_thread::get_id() != engine_)
            ++off_engine_thread_;
        std::string text = method;
        if (method == "insertViewIntoStageView" || method == "removeViewFromStageView")
            text += " " + std::get<std::string>(args.at(1));
        calls_.push_back(text);
    }
    std::vector<std::string> calls() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return calls_;
    }
    int offEngineThread() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return off_engine_thread_;
    }

  private:
    mutable std::mutex mutex_;
    std::thread::id engine_;
    std::vector<std::string> calls_;
    int off_engine_thread_ = 0;
    stage::InProcessHost* previous_ = nullptr;
};

// A document of eight circles in a row, circle k labelled by the key "k<k>"; ids "<name>/<k>". Seated where
// they are born and not floating, so that a tap finds them where they are drawn.
std::string document(const std::string& name) {
    std::string members;
    for (int k = 0; k < kThreads; ++k) {
        const std::string x = std::to_string(60 + 90 * k);
        members +=
            std::string(members.empty() ? "" : ", ") +
            "\"circle\": {\"size\": {\"width\": 80, \"height\": 80}, \"position\": {\"born\": {\"x\": " + x +
            ", \"y\": 600}, \"seat\": {\"x\": " + x + ", \"y\": 600}}, \"config\": {\"with\": {\"id\": \"" +
            name + "/" + std::to_string(k) + "\", \"url\": \"https://example.org/" + std::to_string(k) +
            "\", \"idle\": false}}, \"attachments\": {\"text\": {\"name\": \"k" + std::to_string(k) +
            "\", \"font\": {\"size\": 20}}}}";
    }
    return "{\"canvas\": {\"size\": {\"width\": 750, \"height\": 1334}}, \"circles\": {" + members + "}}";
}

// The document a circle comes from: its id without "/<k>".
std::string document_of(const family::Circle* circle) {
    return circle->id.substr(0, circle->id.rfind('/'));
}

bool showing(const LaunchedApp& app, const char* name) {
    stage::Scene* scene = app.engine.director().getRunningScene();
    return scene && !scene->isTransition() && scene->getName() == name;
}

// The focus round trip, one step per frame: tap the first circle, wait for its focus scene, come back.
struct RoundTrip {
    enum class Phase { Idle, Pressed, Waiting, Returning } phase = Phase::Idle;
    int frames = 0;  // in the current phase
    stage::Vec2 pixel;
    int completed = 0;
    int interrupted = 0;  // the tapped circle left with a new document before it opened
    std::string tapped;   // the document of the tapped circle

    bool tapping = true;  // off: only what is under way is finished

    void frame(LaunchedApp& app) {
        ++frames;
        switch (phase) {
            case Phase::Idle: {
                if (interrupted > 0 && showing(app, "FocusScene")) {
                    // A trip given up opened after all (its release was carried out after a new document had
                    // put its circles where the tapped ones were): the host comes back from it, as from any.
                    --interrupted;
                    notify_stage_backFromFocusScene();
                    enter(Phase::Returning);
                    return;
                }
                const std::vector<family::Circle*> circles = app.circles();
                if (!tapping || frames < 30 || circles.empty() || !showing(app, "FamilyScene"))
                    return;
                const stage::Size& size = circles.front()->getContentSize();
                const stage::Vec2 centre =
                    circles.front()->convertToWorldSpace({size.width / 2.f, size.height / 2.f});
                pixel = {centre.x, kFrameHeight - centre.y};
                tapped = document_of(circles.front());
                app.engine.touch(stage::TouchPhase::Began, 0, pixel);
                enter(Phase::Pressed);
                return;
            }
            case Phase::Pressed:
                if (frames == 6) {
                    app.engine.touch(stage::TouchPhase::Ended, 0, pixel);
                    enter(Phase::Waiting);
                }
                return;
            case Phase::Waiting:
                if (showing(app, "FocusScene")) {
                    notify_stage_backFromFocusScene();  // the host comes back, on the engine thread
                    enter(Phase::Returning);
                } else if ((frames > 400 && !shows(app, tapped)) || frames > 4000) {
                    // The tapped circle is gone with a new document. While it is still there its open may
                    // only be late (the debounced release waits in the run loop behind the host's pushes):
                    // a trip given up too early would leave a focus scene that nobody comes back from.
                    ++interrupted;
                    enter(Phase::Idle);
                }
                return;
            case Phase::Returning:
                if (showing(app, "FamilyScene")) {
                    ++completed;
                    enter(Phase::Idle);
                }
                return;
        }
    }
    static bool shows(const LaunchedApp& app, const std::string& document) {
        const std::vector<family::Circle*> circles = app.circles();
        return !circles.empty() && document_of(circles.front()) == document;
    }
    void enter(Phase next) {
        phase = next;
        frames = 0;
    }
};

double stress_seconds() {
    const char* requested = std::getenv("FAMILY_STRESS_SECONDS");
    return requested ? std::max(1.0, std::atof(requested)) : 3.0;
}

TEST(HostThreadsStress, EightThreadsPushWhileTheEngineRunsFramesAndOpensCircles) {
    g_global.subject_scene_json_changed.get_subscriber().on_next({"", ""});
    g_global.subject_scene_text_changed.get_subscriber().on_next({"", "", ""});
    // Lines are counted, not kept, while the threads push (every document is logged whole).
    std::atomic<long> lines{0};
    stage::LogSink previous = stage::setLogSink([&lines](const std::string&) { ++lines; });
    ThreadCheckingHost host(std::this_thread::get_id());
    LaunchedApp app({750, 1334});
    ASSERT_TRUE(app.launched);
    app.engine.step(2);

    std::atomic<uint64_t> frame{0};
    std::atomic<bool> stop{false};
    std::vector<std::thread> hosts;
    for (int t = 0; t < kThreads; ++t) {
        hosts.emplace_back([t, &frame, &stop] {
            uint64_t next = static_cast<uint64_t>(t) * kFramesPerPush / kThreads;
            for (int i = 0; !stop; ++i) {
                while (frame.load() < next && !stop) std::this_thread::yield();
                next += kFramesPerPush;
                // Records for the other scene cost the engine nothing (the bridges drop them) but meet the
                // other threads' records in Global's subjects.
                for (int other = 0; other < 4; ++other) {
                    notify_stage_setTextChanged("FocusScene", "k" + std::to_string(t), "elsewhere");
                    notify_stage_sceneJSONChanged("FocusScene", "{}");
                }
                if (i % 8 == 0) {
                    notify_stage_sceneJSONChanged(
                        "FamilyScene", document("t" + std::to_string(t) + "-" + std::to_string(i)));
                } else {
                    notify_stage_setTextChanged("FamilyScene", "k" + std::to_string(t),
                                                std::to_string(t) + ":" + std::to_string(i));
                }
            }
        });
    }

    RoundTrip trip;
    int torn = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(stress_seconds());
    // For the time asked, and at least until two circles have opened and closed (a slow machine runs few
    // frames in that time); a round trip in progress is finished.
    uint64_t overtime = 0;
    auto going_on = [&] {
        if (trip.phase != RoundTrip::Phase::Idle)
            return true;
        if (std::chrono::steady_clock::now() < deadline)
            return true;
        return trip.completed < 2 && ++overtime < 20000;
    };
    while (going_on()) {
        app.engine.step(1);
        frame.fetch_add(1);
        const std::vector<family::Circle*> circles = app.circles();
        for (const family::Circle* circle : circles)
            torn += document_of(circle) != document_of(circles.front());
        trip.frame(app);
    }
    stop = true;
    for (std::thread& h : hosts) h.join();
    const uint64_t frames_run = frame.load();

    // The last document wins: one sent from a host thread after all the others have returned is shown once
    // the home scene has caught up, and stays. (Documents sent at the same moment from two threads have no
    // order: each is delivered on its own thread, outside the subject's lock.)
    const std::string last_name = "last";
    std::thread([&] { notify_stage_sceneJSONChanged("FamilyScene", document(last_name)); }).join();
    auto shows_last = [&] {
        const std::vector<family::Circle*> circles = app.circles();
        return circles.size() == static_cast<size_t>(kThreads) &&
               std::all_of(circles.begin(), circles.end(),
                           [&](const family::Circle* c) { return document_of(c) == last_name; });
    };
    trip.tapping = false;
    for (int f = 0; f < 20000 && !(shows_last() && trip.phase == RoundTrip::Phase::Idle); ++f) {
        app.engine.step(1);
        trip.frame(app);
    }
    const stage::Scene* running = app.engine.director().getRunningScene();
    ASSERT_TRUE(shows_last()) << "running scene " << (running ? running->getName() : std::string("none"))
                              << ", " << app.circles().size() << " circles, trips " << trip.completed
                              << " done and " << trip.interrupted << " given up";
    EXPECT_EQ(torn, 0) << "every frame shows the circles of one document";

    // Each opened circle was closed again, and the host heard it all on the engine thread.
    EXPECT_GE(trip.completed, 2) << "circles opened and closed (" << trip.interrupted
                                 << " taps lost their circle to a new document)";
    int inserted = 0;
    std::string open;
    for (const std::string& call : host.calls()) {
        if (call.rfind("insertViewIntoStageView ", 0) == 0) {
            EXPECT_EQ(open, "") << "a second circle opened before the first was closed";
            open = call.substr(call.find(' ') + 1);
            ++inserted;
        } else if (call.rfind("removeViewFromStageView ", 0) == 0) {
            EXPECT_EQ(call.substr(call.find(' ') + 1), open);
            open.clear();
        }
    }
    EXPECT_EQ(inserted, trip.completed);
    EXPECT_EQ(open, "");
    EXPECT_EQ(host.offEngineThread(), 0) << "host calls off the engine thread";

    // A last burst from all threads at once: each key's last value is shown, and all arrive in order.
    std::mutex arrivals_mutex;
    std::vector<std::string> arrivals;
    stage::setLogSink([&](const std::string& line) {
        if (line.rfind("subject_text_changed 1 for (key, value) = (\"k", 0) == 0) {
            std::lock_guard<std::mutex> lock(arrivals_mutex);
            arrivals.push_back(line);
        }
    });
    hosts.clear();
    for (int t = 0; t < kThreads; ++t) {
        hosts.emplace_back([t] {
            for (int i = 1; i <= 20; ++i)
                notify_stage_setTextChanged("FamilyScene", "k" + std::to_string(t),
                                            std::to_string(t) + "/" + std::to_string(i));
        });
    }
    for (std::thread& h : hosts) h.join();
    auto all_last_shown = [&] {
        const std::vector<family::Circle*> circles = app.circles();
        if (circles.size() != static_cast<size_t>(kThreads))
            return false;
        for (int t = 0; t < kThreads; ++t) {
            if (label_of(circles[static_cast<size_t>(t)]) != std::to_string(t) + "/20")
                return false;
        }
        return true;
    };
    for (int f = 0; f < 20000 && !all_last_shown(); ++f) app.engine.step(1);
    EXPECT_TRUE(all_last_shown());
    EXPECT_TRUE(shows_last()) << "no document came after the last";
    stage::setLogSink(std::move(previous));
    for (int t = 0; t < kThreads; ++t) {
        const std::string head =
            "subject_text_changed 1 for (key, value) = (\"k" + std::to_string(t) + "\", \"";
        const std::string id = last_name + "/" + std::to_string(t);
        std::vector<std::string> seen;
        for (const std::string& line : arrivals) {
            // Values of the burst have a '/'; changes of the first phase may still be arriving (':').
            if (line.rfind(head, 0) == 0 && line.size() > id.size() &&
                line.compare(line.size() - id.size(), id.size(), id) == 0 &&
                line.find('/', head.size()) < line.find('"', head.size()))
                seen.push_back(line.substr(head.size(), line.find('"', head.size()) - head.size()));
        }
        std::vector<std::string> expected;
        for (int i = 1; i <= 20; ++i) expected.push_back(std::to_string(t) + "/" + std::to_string(i));
        EXPECT_EQ(seen, expected) << "circle " << id;
    }
    RecordProperty("frames", static_cast<int>(frames_run));
    RecordProperty("round_trips", trip.completed);
    std::printf(
        "stress: %.0f s, %llu frames, %d focus round trips (%d taps lost their circle), %ld log lines\n",
        stress_seconds(), static_cast<unsigned long long>(frames_run), trip.completed, trip.interrupted,
        lines.load());
}

}  // namespace
