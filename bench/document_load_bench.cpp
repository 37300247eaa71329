// The road of a home document on the real home screen (FamilyApp launched): from the host's notification
// (notify_stage_sceneJSONChanged) through the global hub, the JSON bridge and the scene hub's run loop to the
// document handler, which the next frame's pump runs, up to the last circle born. Documents come from a small
// generator of records like the sample's: a disc or a button picture, a shadow, two image attachments, every
// third circle with a text label on a capsule, every value a JSON string as Boost's writer prints them.
//
//   BM_DocumentRoad/N          N circles into a scene that shows its backdrop alone (the first document);
//                              the time is the push plus the one frame that runs the handler (null view).
//   BM_DocumentRoadReplacing/N the same document again over its own N circles, which go first.
//   BM_DocumentRoadClearing/N  a document without circles over N circles: the cost of removing them (the
//                              handler also builds a new backdrop), which must grow linearly with N.
// Counters: handler_ms, the document handler's own span from its first log line to its last;
// allocs, the heap allocations of the push and the frame. Frames are measured by frame_gl_bench.
#include <benchmark/benchmark.h>

#include "alloc_counter.h"

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>

#include "app/family_app.h"
#include "bridge/notifications.h"
#include "circle/circle.h"
#include "scene/family_scene.h"
#include "signals/global.h"
#include "stage/director.h"
#include "stage/engine.h"
#include "stage/log.h"
#include "stage/scene.h"

using bench::allocations;

namespace {

using Clock = std::chrono::steady_clock;

// ---- The document generator ----

std::string str(const std::string& key, const std::string& value) {
    return "\"" + key + "\":\"" + value + "\"";
}
std::string num(const std::string& key, int value) {
    return str(key, std::to_string(value));
}
std::string obj(const std::string& key, const std::string& members) {
    return "\"" + key + "\":{" + members + "}";
}
std::string rgba(int r, int g, int b, int a) {
    return obj("color", num("r", r) + "," + num("g", g) + "," + num("b", b) + "," + num("a", a));
}
std::string image(const std::string& file, int x, int y, int w, int h) {
    return obj("image", str("file", file) + "," + obj("orgin", num("x", x) + "," + num("y", y)) + "," +
                            obj("size", num("width", w) + "," + num("height", h)));
}

// Circle i of a generated document: circles 0-2 of every six draw a disc, 3-5 a button picture; all have a
// shadow and an icon over a caption; every third has a text label keyed "${c<i>}" on a red, outlined capsule.
std::string circle_record(int i) {
    static const char* const kButtons[] = {"family/video-1.jpg", "family/activity.jpg", "family/video-2.jpg"};
    static const char* const kIcons[][2] = {
        {"family/zurivazurode-icon.png", "family/zurivazurode.png"},
        {"family/plan-icon.png", "family/plan.png"},
        {"family/introduce-1.png", "family/introduce-2.png"},
        {"family/play.png", "family/company.png"},
        {"family/gift2.png", "family/gift1.png"},
        {"family/play.png", "family/app.png"},
    };
    const int size = 130 + (i * 47) % 150;
    const int x = 100 + (i * 137) % 550;
    const int y = 150 + (i * 271) % 1030;
    const std::string id = "c" + std::to_string(i);
    const auto& icon = kIcons[i % 6];

    std::string record;
    if (i % 6 < 3) {
        record += obj("background", rgba((i * 53) % 256, (i * 29) % 256, 200, 255)) + ",";
    } else {
        record += obj("button", str("file", kButtons[i % 3])) + ",";
    }
    record += obj("shadow", str("file", "family/shadow.png")) + ",";
    const std::string at = num("x", x) + "," + num("y", y);
    record += obj("position", obj("born", at) + "," + obj("seat", at)) + ",";
    record += obj("size", num("width", size) + "," + num("height", size)) + ",";
    record +=
        obj("config", obj("with", str("id", id) + "," + str("url", "https://home.example/" + id))) + ",";
    std::string attachments = image(icon[0], -size / 8, -size / 4, size / 4, size / 4) + "," +
                              image(icon[1], -size / 3, size / 16, size * 2 / 3, size / 7);
    if (i % 3 == 0) {
        attachments +=
            "," + obj("text", num("tag", 100) + "," + str("name", "${" + id + "}") + "," + str("text", "") +
                                  "," + rgba(255, 255, 255, 255) + "," +
                                  obj("background", num("visible", 1) + "," + rgba(255, 0, 0, 255)) + "," +
                                  obj("edge", num("visible", 1) + "," + rgba(255, 255, 0, 255)) + "," +
                                  obj("font", num("size", 32)) + "," +
                                  obj("orgin", num("x", size / 8) + "," + num("y", -size / 4)));
    }
    record += obj("attachments", attachments);
    return obj("circle", record);
}

std::string home_document(int circles) {
    std::string members;
    for (int i = 0; i < circles; ++i) {
        members += (i ? "," : "") + circle_record(i);
    }
    return "{" + obj("canvas", obj("size", num("width", 750) + "," + num("height", 1334))) + "," +
           obj("circles", members) + "}";
}

// ---- The home screen ----

// The real home screen on the null view, with log lines dropped (the handler's first and
// last lines are timed) and standard output (the printed sample document) swallowed while it lives.
struct HomeScreen {
    HomeScreen() : previous_cout(std::cout.rdbuf(swallowed.rdbuf())) {
        // A neutral latest record: nothing left in the global hub reaches this home scene.
        g_global.subject_scene_json_changed.get_subscriber().on_next({"", ""});
        g_global.subject_scene_text_changed.get_subscriber().on_next({"", "", ""});
        stage::setLogSink([this](const std::string& line) { time_handler(line); });
        engine = std::make_unique<stage::Engine>(desc());
        launched = engine->launch(app);
        engine->step(2);  // the hub's initial empty document
        srand(7);
    }
    ~HomeScreen() {
        engine.reset();  // its teardown leaves the scenes, which logs
        std::cout.rdbuf(previous_cout);
        stage::setLogSink({});
    }

    static stage::EngineDesc desc() {
        stage::EngineDesc d;
        d.view.frame = stage::Size(750.f, 1334.f);
        d.view.backend = stage::ViewBackend::Null;
        d.resourceRoot = FAMILY_SOURCE_DIR;
        return d;
    }

    void time_handler(const std::string& line) {
        static const std::string kFirst = "subject_scene_json_string_changed的subscribe执行线程ID: ";
        static const std::string kLast = "获取首页动效的JSON配置文件: 成功的创建了首页动效";
        if (line.compare(0, kFirst.size(), kFirst) == 0) {
            handler_began = Clock::now();
        } else if (line == kLast) {
            handler_seconds += std::chrono::duration<double>(Clock::now() - handler_began).count();
            ++loads;
        }
    }

    FamilyScene* layer() const {
        return static_cast<FamilyScene*>(engine->director().getSceneAt(0)->getChildren().front());
    }

    // Runs what the hub's run loop holds, as the frames to come would, one item per frame: each circle's
    // text subscription queues the latest text change, so a document of N circles leaves N items before the
    // next document. pumps bounds the items run.
    void catch_up(int pumps) {
        for (int i = 0; i < pumps; ++i) {
            layer()->frame_pump(0.f);
        }
    }

    // The circles of the home layer.
    size_t circles() const { return family::circles_among(*layer()).size(); }

    FamilyApp app;
    std::unique_ptr<stage::Engine> engine;
    bool launched = false;
    Clock::time_point handler_began;
    double handler_seconds = 0.0;
    int loads = 0;
    std::ostringstream swallowed;
    std::streambuf* previous_cout;
};

// What an iteration times: the first document (into the backdrop alone), the same document over its own
// circles, or a document without circles over them.
enum class Road { first, replacing, clearing };

// Times the push and the frame that runs the handler; before each, with the timer paused, the document the
// scene is to show first is sent (when it changes) and carried.
void measure_road(benchmark::State& state, Road road) {
    const int n = static_cast<int>(state.range(0));
    HomeScreen home;
    if (!home.launched) {
        state.SkipWithError("the home screen did not launch");
        return;
    }
    const std::string many = home_document(n);
    const std::string none = home_document(0);
    const std::string& before = road == Road::clearing ? many : none;
    const std::string& json = road == Road::clearing ? none : many;
    if (road == Road::replacing) {
        notify_stage_sceneJSONChanged("FamilyScene", json);
        home.engine->step(1);
    }
    size_t allocated = 0;
    double handler = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        home.catch_up(n + 8);
        if (road != Road::replacing) {
            notify_stage_sceneJSONChanged("FamilyScene", before);
            home.engine->step(1);
            home.catch_up(n + 8);
        }
        state.ResumeTiming();
        home.handler_seconds = 0.0;
        home.loads = 0;
        const size_t before_allocations = allocations;
        notify_stage_sceneJSONChanged("FamilyScene", json);
        home.engine->step(1);
        allocated += allocations - before_allocations;
        handler += home.handler_seconds;
        if (home.loads != 1) {
            state.SkipWithError("the frame after the push did not load the document");
            return;
        }
    }
    if (home.circles() != (road == Road::clearing ? 0u : static_cast<size_t>(n))) {
        state.SkipWithError("the document did not build all its circles");
        return;
    }
    const auto iterations = static_cast<double>(state.iterations());
    state.counters["handler_ms"] = benchmark::Counter(handler * 1e3 / iterations);
    state.counters["allocs"] = benchmark::Counter(static_cast<double>(allocated) / iterations);
    state.counters["bytes"] = benchmark::Counter(static_cast<double>(json.size()));
}

void BM_DocumentRoad(benchmark::State& state) {
    measure_road(state, Road::first);
}
BENCHMARK(BM_DocumentRoad)->Arg(6)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_DocumentRoadReplacing(benchmark::State& state) {
    measure_road(state, Road::replacing);
}
BENCHMARK(BM_DocumentRoadReplacing)->Arg(6)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_DocumentRoadClearing(benchmark::State& state) {
    measure_road(state, Road::clearing);
}
BENCHMARK(BM_DocumentRoadClearing)->Arg(100)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
