// family-render: launches the home screen headless (or in a window) through the engine's host API, acts as
// the host, plays a session script, and writes snapshots, node-tree dumps, a contact sheet and a summary.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <type_traits>
#include <variant>
#include <vector>

#include "app/family_app.h"
#include "contact_sheet.h"
#include "options.h"
#include "script.h"
#include "stage/director.h"
#include "stage/engine.h"
#include "stage/files.h"
#include "stage/host_call.h"
#include "stage/image.h"
#include "stage/log.h"
#include "tree_dump.h"
#include "view/create_view.h"

namespace {

using render_tool::EventKind;
using render_tool::Options;
using render_tool::ScriptEvent;

// The host side of the session: takes the application's calls to the host activity, logs and counts them.
class RecordingHost : public stage::InProcessHost {
  public:
    void callStaticVoid(const std::string& classPath, const std::string& method, const std::string& signature,
                        const std::vector<stage::HostValue>& args) override {
        std::string text;
        for (const auto& a : args) {
            if (!text.empty())
                text += ", ";
            std::visit(
                [&text](const auto& v) {
                    using T = std::decay_t<decltype(v)>;
                    if constexpr (std::is_same_v<T, std::string>) {
                        text += "\"" + v + "\"";
                    } else if constexpr (std::is_same_v<T, bool>) {
                        text += v ? "true" : "false";
                    } else {
                        text += std::to_string(v);
                    }
                },
                a);
        }
        stage::log("host: %s.%s%s(%s)", classPath.c_str(), method.c_str(), signature.c_str(), text.c_str());
        ++counts[method];
    }
    std::map<std::string, int> counts;
};

// A time as a short name: 15 -> "15", 2.5 -> "2.5".
std::string timeName(double t) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", t);
    return buf;
}

double percentile(std::vector<double> v, double p) {
    if (v.empty())
        return 0.0;
    std::sort(v.begin(), v.end());
    size_t i = static_cast<size_t>(std::ceil(p * static_cast<double>(v.size()))) - 1;
    return v[std::min(i, v.size() - 1)];
}

struct Session {
    const Options& options;
    stage::Engine& engine;
    std::vector<render_tool::Snapshot> snapshots;
    std::vector<int> drawCalls;
    int failures = 0;

    std::string outPath(const std::string& file) const { return options.outDir + "/" + file; }

    void snapshot(const std::string& file, const std::string& label) {
        render_tool::Snapshot s;
        s.label = label;
        if (!engine.readFrame(s.frame.pixels, s.frame.width, s.frame.height)) {
            std::cerr << "family-render: no frame to read back for " << file << "\n";
            ++failures;
            return;
        }
        if (!options.outDir.empty()) {
            std::string error;
            if (!stage::writePng(outPath(file), s.frame.width, s.frame.height, s.frame.pixels.data(),
                                 &error)) {
                std::cerr << "family-render: " << error << "\n";
                ++failures;
            }
        }
        snapshots.push_back(std::move(s));
    }

    void dumpTree(const std::string& file, double time) {
        if (options.outDir.empty())
            return;
        std::ofstream out(outPath(file));
        out << render_tool::dumpTreeJson(engine.director(), time);
        if (!out) {
            std::cerr << "family-render: cannot write " << outPath(file) << "\n";
            ++failures;
        }
    }

    // A touch position in frame pixels from the top-left, as the view delivers it.
    void apply(const ScriptEvent& e) {
        switch (e.kind) {
            case EventKind::Down:
                engine.touch(stage::TouchPhase::Began, 0, {e.x, e.y});
                break;
            case EventKind::Move:
                engine.touch(stage::TouchPhase::Moved, 0, {e.x, e.y});
                break;
            case EventKind::Up:
                engine.touch(stage::TouchPhase::Ended, 0, {e.x, e.y});
                break;
            case EventKind::Cancel:
                engine.touch(stage::TouchPhase::Cancelled, 0, {e.x, e.y});
                break;
            case EventKind::Background:
                engine.enterBackground();
                break;
            case EventKind::Foreground:
                engine.enterForeground();
                break;
            case EventKind::Snapshot:
                snapshot(e.name + ".png", e.name + " (" + timeName(e.time) + " s)");
                break;
            case EventKind::DumpTree:
                dumpTree("tree-" + e.name + ".json", e.time);
                break;
            case EventKind::Document:
            case EventKind::Text:
            case EventKind::Back:
                // The host notifications are not wired into the application yet.
                stage::log(
                    "family-render: line %d: %s accepted, not delivered (host notifications are not built "
                    "yet)",
                    e.line, render_tool::eventKindName(e.kind));
                break;
        }
    }
};

int run(const Options& options) {
    std::vector<ScriptEvent> events;
    if (!options.script.empty())
        events = render_tool::loadScript(options.script);

    std::ofstream logFile;
    if (!options.logFile.empty()) {
        logFile.open(options.logFile, std::ios::trunc);
        if (!logFile)
            throw std::runtime_error("cannot write the log file " + options.logFile);
        stage::setLogSink([&logFile](const std::string& line) { logFile << line << '\n'; });
    }

    RecordingHost host;
    stage::setInProcessHost(&host);

    stage::EngineDesc desc;
    desc.view.frame = {static_cast<float>(options.frameWidth), static_cast<float>(options.frameHeight)};
    desc.view.backend = options.window ? stage::ViewBackend::Window : stage::ViewBackend::Headless;
    desc.view.name = "VelmoraFund";  // the window title the application asks its view for
    desc.resourceRoot = options.resourceRoot;
    desc.makeView = [](const stage::ViewDesc& d) { return stage::createView(d); };
    stage::Engine engine(desc);

    stage_android_app_init(nullptr);
    if (!engine.launch(*g_family_app))
        throw std::runtime_error("the application did not launch (see the log)");
    if (options.stats)
        engine.director().setDisplayStats(true);
    if (options.seed)
        std::srand(*options.seed);

    Session session{options, engine, {}, {}, 0};
    const double interval = engine.director().getAnimationInterval();
    const auto frames = static_cast<long>(std::llround(options.seconds / interval));
    const double eps = interval * 1e-3;
    size_t nextEvent = 0, nextSnapshot = 0, nextDump = 0;
    std::vector<double> snapshotTimes = options.snapshots, dumpTimes = options.dumpTrees;
    std::sort(snapshotTimes.begin(), snapshotTimes.end());
    std::sort(dumpTimes.begin(), dumpTimes.end());

    auto wallStart = std::chrono::steady_clock::now();
    for (long k = 0; k <= frames; ++k) {
        const double t = static_cast<double>(k) * interval;
        while (nextEvent < events.size() && events[nextEvent].time <= t + eps)
            session.apply(events[nextEvent++]);
        if (options.window && !engine.pollEvents())
            break;
        if (!engine.isRunning())
            break;
        uint64_t before = engine.frameCount();
        engine.step(1);
        if (engine.frameCount() != before)
            session.drawCalls.push_back(engine.director().getRenderer()->stats().drawCalls);
        while (nextSnapshot < snapshotTimes.size() && snapshotTimes[nextSnapshot] <= t + eps) {
            double st = snapshotTimes[nextSnapshot++];
            session.snapshot("frame-" + timeName(st) + ".png", timeName(st) + " s");
        }
        while (nextDump < dumpTimes.size() && dumpTimes[nextDump] <= t + eps) {
            double dt = dumpTimes[nextDump++];
            session.dumpTree("tree-" + timeName(dt) + ".json", dt);
        }
        if (options.window)
            std::this_thread::sleep_until(wallStart + std::chrono::duration<double>(t + interval));
    }

    if (!options.outDir.empty() && !session.snapshots.empty()) {
        stage::Image sheet = render_tool::composeContactSheet(session.snapshots);
        std::string error;
        if (!stage::writePng(session.outPath("contact-sheet.png"), sheet.width, sheet.height,
                             sheet.pixels.data(), &error)) {
            std::cerr << "family-render: " << error << "\n";
            ++session.failures;
        }
    }

    // The summary.
    std::vector<double> update, render;
    for (const auto& timing : engine.frameTimings()) {
        update.push_back(timing.update * 1e3);
        render.push_back(timing.render * 1e3);
    }
    double drawMean = 0;
    int drawMax = 0;
    for (int d : session.drawCalls) {
        drawMean += d;
        drawMax = std::max(drawMax, d);
    }
    if (!session.drawCalls.empty())
        drawMean /= static_cast<double>(session.drawCalls.size());
    std::printf("family-render summary\n");
    std::printf("  frames: %llu (%.2f s of session time)\n",
                static_cast<unsigned long long>(engine.frameCount()), options.seconds);
    std::printf("  frame CPU time, update: median %.3f ms, p99 %.3f ms\n", percentile(update, 0.5),
                percentile(update, 0.99));
    std::printf("  frame CPU time, render: median %.3f ms, p99 %.3f ms\n", percentile(render, 0.5),
                percentile(render, 0.99));
    std::printf("  draw calls per frame: mean %.1f, max %d\n", drawMean, drawMax);
    std::printf("  host calls:");
    if (host.counts.empty())
        std::printf(" none");
    for (const auto& [method, n] : host.counts) std::printf(" %s x%d", method.c_str(), n);
    std::printf("\n");
    if (!options.outDir.empty())
        std::printf("  written to %s: %zu snapshots%s\n", options.outDir.c_str(), session.snapshots.size(),
                    session.snapshots.empty() ? "" : " and contact-sheet.png");

    stage::setInProcessHost(nullptr);
    stage::setLogSink({});
    return session.failures == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        Options options = render_tool::parseOptions(argc, argv);
        if (options.help) {
            std::fputs(render_tool::usage(), stdout);
            return 0;
        }
        if (!options.outDir.empty())
            std::filesystem::create_directories(options.outDir);
        return run(options);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "family-render: %s\n", e.what());
        return 2;
    }
}
