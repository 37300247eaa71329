// family-render: launches the home screen headless (or in a window) through the engine's host API, acts as
// the host, plays a session script, and writes snapshots, node-tree dumps, a contact sheet, a film strip and
// a summary.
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
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <type_traits>
#include <variant>
#include <vector>

#include "app/family_app.h"
#include "bridge/notifications.h"
#include "circle/circle.h"
#include "contact_sheet.h"
#include "host_panel.h"
#include "host_side.h"
#include "options.h"
#include "phone_screen.h"
#include "scene/family_scene.h"
#include "script.h"
#include "stage/director.h"
#include "stage/engine.h"
#include "stage/files.h"
#include "stage/host_call.h"
#include "stage/image.h"
#include "stage/log.h"
#include "stage/raster_cache.h"
#include "stage/scene.h"
#include "story.h"
#include "texts.h"
#include "tree_dump.h"
#include "video.h"
#include "view/create_view.h"

namespace {

using host_side::HostSide;
using render_tool::EventKind;
using render_tool::Moment;
using render_tool::Options;
using render_tool::ScriptEvent;

// A time as a short name: 15 -> "15", 2.5 -> "2.5".
std::string timeName(double t) {
    char buf[32];
    // %g keeps six significant digits and drops trailing zeros, so 12.3456789 becomes "12.3457".
    std::snprintf(buf, sizeof buf, "%g", t);
    return buf;
}

// Nearest-rank percentile: for 10 values and p = 0.5, ceil(5) - 1 picks index 4, the fifth
// smallest. The vector is taken by value, so sorting leaves the caller's order alone.
double percentile(std::vector<double> v, double p) {
    if (v.empty())
        return 0.0;
    std::sort(v.begin(), v.end());
    size_t i = static_cast<size_t>(std::ceil(p * static_cast<double>(v.size()))) - 1;
    return v[std::min(i, v.size() - 1)];
}

// Throws when the file cannot be opened, and main() turns that into exit code 2. This also holds
// for a document that a script event names in the middle of a session.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

// Snapshots and tree dumps look at a frame; every other event acts on the session.
bool observes(const ScriptEvent& e) {
    return e.kind == EventKind::Snapshot || e.kind == EventKind::DumpTree;
}

// Why a story moment did not happen, or nothing when it did.
std::optional<std::string> missedMoment(Moment moment, stage::Director& director, const HostSide& host,
                                        bool tappedCircle) {
    auto called = [&host](const char* method) {
        // Searches the calls of the whole session so far. rfind with position 0 matches at the
        // start of the text or not at all, which makes it a prefix test.
        return std::any_of(host.calls().begin(), host.calls().end(),
                           [method](const HostSide::Call& c) { return c.text.rfind(method, 0) == 0; });
    };
    switch (moment) {
        case Moment::Any:
            return std::nullopt;
        case Moment::CirclesShown:
            if (host_side::homeCircles(director).empty())
                return "the home screen has no circle";
            return std::nullopt;
        case Moment::Opening:
            // Needs both a tap that found its circle and interaction switched off at the host;
            // tappedCircle alone stays true long after the opening is over.
            if (!tappedCircle || host.interactionEnabled())
                return "no circle is being opened";
            return std::nullopt;
        case Moment::HostView:
            if (!host.insertedView() || host.engineViewVisible())
                return "the host's view for a circle is not shown";
            return std::nullopt;
        case Moment::Returned:
            // The call list keeps old entries, so the current state is tested too: with a second
            // circle's view inserted, the removal of the first one no longer counts. The bracket
            // in the prefix keeps longer method names from matching.
            if (!called("removeViewFromStageView(") || host.insertedView() || !host.engineViewVisible())
                return "no \"back\" has closed the host's view";
            return std::nullopt;
    }
    return std::nullopt;
}

// The state of one run, shared by the frame loop, the script events and the log sink. It refers to
// the options, engine and host and must not outlive them. Two kinds of trouble are kept apart:
// `failures` counts output that could not be made, `problems` lists where the session left its
// script, and run() gives them different exit codes.
struct Session {
    const Options& options;
    stage::Engine& engine;
    HostSide& host;
    std::vector<host_side::TextChange> texts;  // sent after every rebuild of the circles
    host_side::PhoneScreen screen;
    std::vector<render_tool::Snapshot> snapshots;
    std::vector<int> drawCalls;
    int failures = 0;
    // What did not go as scripted, each "  T s  what", printed after the summary.
    std::vector<std::string> problems;
    // Session time in seconds, set by run() before a frame's events are applied; problem() stamps
    // its lines with it.
    double now = 0.0;
    bool tappedCircle = false;  // a tap-circle found its circle
    // The host's rebuild count when the texts were last sent.
    int rebuildsSeen = 0;
    int picturesMade = 0;  // by the raster cache, over the session

    // Prefixes the session time, padded to eight characters so that the lines of the summary
    // align: 2.5 is printed as 2.500 with three spaces before it.
    void problem(const std::string& what) {
        char time[32];
        std::snprintf(time, sizeof time, "%8.3f s  ", now);
        problems.push_back(time + what);
    }

    // The app's own lines about a document it did not build as written.
    void watchLog(const std::string& line) {
        // The match is on the exact wording of the app's log lines, so a line reworded there would
        // no longer be noticed here. This runs inside the log sink, so logging through
        // stage::log() from here would come straight back in.
        static const std::string refused = "subject_scene_json_string_changed: the document is refused: ";
        if (line.rfind(refused, 0) == 0)
            problem("the document is refused (" + line.substr(refused.size()) +
                    "): the backdrop stays alone until the next document");
        else if (line.rfind("1360, ", 0) == 0)
            problem("the document's load stopped at a circle whose colour is not a plain integer (" +
                    line.substr(6) + "): that circle and the ones after it are not shown");
    }

    // Every text once the circles of a document are built: new circles have only the last change's label.
    void sendTextsAfterRebuild() {
        // Compares counts instead of using a flag, so several rebuilds since the last call lead to
        // one sending of the texts.
        if (host.circleRebuilds() == rebuildsSeen)
            return;
        // Stored before the sending, so a rebuild that happens during it still shows as a
        // difference at the next call.
        rebuildsSeen = host.circleRebuilds();
        for (const host_side::TextChange& change : host_side::latestTexts(texts))
            notify_stage_setTextChanged("FamilyScene", change.key, change.value);
    }

    std::string outPath(const std::string& file) const { return options.outDir + "/" + file; }

    // What the phone shows: the engine's frame, or the host's own view while the engine's view is hidden.
    void snapshot(const std::string& file, const std::string& label) {
        render_tool::Snapshot s;
        s.label = label;
        // A null picture means there is nothing to show; it counts as a failure and leaves no
        // entry for the contact sheet.
        const stage::Image* shown = screen.capture(engine, host);
        if (!shown) {
            std::cerr << "family-render: no frame to read back for " << file << "\n";
            ++failures;
            return;
        }
        // Copied because the contact sheet is composed after the last frame, when the screen has
        // long moved on.
        s.frame = *shown;
        if (!options.outDir.empty()) {
            std::string error;
            if (!stage::writePng(outPath(file), s.frame.width, s.frame.height, s.frame.pixels.data(),
                                 &error)) {
                std::cerr << "family-render: " << error << "\n";
                ++failures;
            }
        }
        // Reached also when the PNG could not be written or no output directory is set: the
        // picture still counts in the summary, and its place on the contact sheet does not depend
        // on its own file.
        snapshots.push_back(std::move(s));
    }

    void dumpTree(const std::string& file, double time) {
        if (options.outDir.empty())
            return;
        std::ofstream out(outPath(file));
        out << render_tool::dumpTreeJson(engine.director(), time);
        // A failed open ends up here too, since writing to a stream that did not open leaves it in
        // the failed state.
        if (!out) {
            std::cerr << "family-render: cannot write " << outPath(file) << "\n";
            ++failures;
        }
    }

    // The frame pixel (from the top-left) of the Nth circle's seat, or nothing (with a log line, and a
    // problem for the press).
    std::optional<stage::Vec2> circleSeat(const ScriptEvent& e) {
        // Fetched anew for each touch, because a document can rebuild the circles between a press
        // and its release, and pointers kept from the press would then be stale.
        const std::vector<family::Circle*> circles = host_side::homeCircles(engine.director());
        // Circles are numbered from 1, so circle 3 is index 2. touch() calls this for numbers
        // above 0, which keeps the index below from going negative.
        if (e.circle > static_cast<int>(circles.size())) {
            stage::log(
                "family-render: line %d: there is no circle %d (the home scene has %zu); touch skipped",
                e.line, e.circle, circles.size());
            // The release of a tap comes through here as well; reporting just the press gives one
            // problem for a tap that misses, though both touches are logged.
            if (e.kind == EventKind::Down)
                problem((e.line > 0 ? "line " + std::to_string(e.line) + ": " : std::string()) +
                        "tap-circle " + std::to_string(e.circle) + ": there is no circle " +
                        std::to_string(e.circle) + " (the home scene has " + std::to_string(circles.size()) +
                        "); the tap is skipped");
            return std::nullopt;
        }
        // Set before the touch is delivered and not cleared again in this session; missedMoment()
        // combines it with the host's state to recognise an opening.
        if (e.kind == EventKind::Down)
            tappedCircle = true;
        const stage::Vec2 seat = circles[static_cast<size_t>(e.circle - 1)]->seat_position;
        return host_side::worldToFramePixel(*engine.view(), seat);
    }

    // A touch at its position in frame pixels from the top-left, as the view delivers it, or at a circle's
    // seat.
    void touch(stage::TouchPhase phase, const ScriptEvent& e) {
        // A circle number above 0 takes precedence over x and y. When the circle does not exist,
        // `at` stays empty and no touch reaches the engine.
        std::optional<stage::Vec2> at = e.circle > 0 ? circleSeat(e) : std::optional<stage::Vec2>({e.x, e.y});
        if (at)
            engine.touch(phase, 0, *at);
    }

    // Carries out one event at the current frame. The caller decides whether it runs before or
    // after the step: run() sends the acting kinds before it and the observing kinds after it.
    void apply(const ScriptEvent& e) {
        switch (e.kind) {
            case EventKind::Down:
                touch(stage::TouchPhase::Began, e);
                break;
            case EventKind::Move:
                // Moves and cancels use the event's own coordinates, without the circle lookup
                // that presses and releases have.
                engine.touch(stage::TouchPhase::Moved, 0, {e.x, e.y});
                break;
            case EventKind::Up:
                touch(stage::TouchPhase::Ended, e);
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
                // The moment is judged now, with the frame already stepped. A snapshot "open" at
                // 2.5 s whose moment was missed is written as frame-2.5.png and labelled "2.5 s,
                // not open", so a file called open.png from this event does show that moment.
                if (auto missed = missedMoment(e.moment, engine.director(), host, tappedCircle)) {
                    // Not named for a moment that did not happen: named for its time instead.
                    const std::string file = "frame-" + timeName(e.time) + ".png";
                    problem("snapshot " + e.name + ": the moment did not happen (" + *missed +
                            "); written as " + file);
                    snapshot(file, timeName(e.time) + " s, not " + e.name);
                } else {
                    snapshot(e.name + ".png", e.name + " (" + timeName(e.time) + " s)");
                }
                break;
            case EventKind::DumpTree:
                // Same rule as for snapshots: a missed moment names the dump for its time, so
                // tree-2.5.json instead of the scripted name.
                if (auto missed = missedMoment(e.moment, engine.director(), host, tappedCircle)) {
                    const std::string file = "tree-" + timeName(e.time) + ".json";
                    problem("dump-tree " + e.name + ": the moment did not happen (" + *missed +
                            "); written as " + file);
                    dumpTree(file, e.time);
                } else {
                    dumpTree("tree-" + e.name + ".json", e.time);
                }
                break;
            // The host's notifications, through the same functions the JNI entry points call.
            case EventKind::Document:
                // A non-empty `text` is a file path and is read when the event is due, so an edit
                // made before then is picked up. With an empty path the document itself is in
                // `body`, which is how run() passes on the document from the options.
                notify_stage_sceneJSONChanged(e.scene, e.text.empty() ? e.body : readFile(e.text));
                break;
            case EventKind::Text:
                notify_stage_setTextChanged(e.scene, e.name, e.text);
                break;
            case EventKind::Back:
                // The problem is just noted; the notification below still goes to the app.
                if (engine.director().getSceneStackSize() < 2)
                    problem(
                        (e.line > 0 ? "line " + std::to_string(e.line) + ": " : std::string()) +
                        "back: there is no focus scene to go back from (the home scene is the only scene)");
                notify_stage_backFromFocusScene();
                break;
        }
    }
};

// Plays one session and returns the exit code: 0 when all went well, 1 when some output could not
// be made, 3 when the session left its script. Errors that prevent the session are thrown and
// become 2 in main(). The order matters: inputs are read first, then the log sink and the host are
// installed, so that both are in place when the engine launches the app.
int run(const Options& options) {
    // Script, document and texts are read before the engine exists, so a wrong path ends the run
    // without a launch.
    std::vector<ScriptEvent> events;
    if (!options.script.empty())
        events = render_tool::loadScript(options.script);
    std::string document;
    if (!options.document.empty())
        document = readFile(options.document);
    host_side::Texts texts;
    if (!options.texts.empty()) {
        texts = host_side::readTexts(readFile(options.texts));
        // These are warnings: the readable changes are used all the same and the exit code is not
        // affected.
        for (const host_side::TextsProblem& p : texts.problems)
            std::cerr << "family-render: " << options.texts << ":" << p.line << ": " << p.message << " ("
                      << p.instead << ")\n";
    }

    std::ofstream logFile;
    if (!options.logFile.empty()) {
        logFile.open(options.logFile, std::ios::trunc);
        if (!logFile)
            throw std::runtime_error("cannot write the log file " + options.logFile);
    }
    // Null during the launch, so a line logged then reaches the log but cannot become a problem of
    // the session.
    Session* watching = nullptr;  // the session, once there is one, reads the app's lines too
    stage::setLogSink([&logFile, &watching](const std::string& line) {
        if (logFile.is_open())
            logFile << line << '\n';
        else
            std::fprintf(stderr, "%s\n", line.c_str());
        if (watching)
            watching->watchLog(line);
    });

    // Declared before the engine and so destroyed after it, which keeps the host alive through the
    // engine's teardown when an exception leaves this function.
    HostSide host;
    stage::setInProcessHost(&host);

    stage::EngineDesc desc;
    desc.view.frame = {static_cast<float>(options.frameWidth), static_cast<float>(options.frameHeight)};
    desc.view.backend = options.window ? stage::ViewBackend::Window : stage::ViewBackend::Headless;
    desc.view.name = "VelmoraFund";  // the window title the application asks its view for
    desc.resourceRoot = options.resourceRoot;
    desc.makeView = [](const stage::ViewDesc& d) { return stage::createView(d); };
    stage::Engine engine(desc);

    // The app prints its sample document on standard output while it launches; the tool keeps it.
    stage_android_app_init(nullptr);
    std::ostringstream printed;
    // Diverts std::cout alone; what is written through C stdio, like the summary below, is not
    // caught by this.
    std::streambuf* standardOutput = std::cout.rdbuf(printed.rdbuf());
    const bool launched = engine.launch(*g_family_app);
    // Put back before the result is checked: the throw below would otherwise leave std::cout
    // writing into a buffer that is gone.
    std::cout.rdbuf(standardOutput);
    if (!launched)
        throw std::runtime_error("the application did not launch (see the log)");
    const std::string sample = printed.str();
    if (!options.outDir.empty())
        std::ofstream(options.outDir + "/sample-document.json", std::ios::binary) << sample;

    // Without a script the built-in story is played, built around the given document or else the
    // app's own sample.
    const bool story = options.script.empty();
    if (story) {
        events = render_tool::storyScript(document.empty() ? sample : document, !options.texts.empty());
    } else if (!document.empty()) {
        ScriptEvent send;
        send.kind = EventKind::Document;
        send.scene = "FamilyScene";
        send.body = document;
        // Events are taken in list order, so the front place sends the document ahead of the
        // script's first event.
        events.insert(events.begin(), send);
    }
    const double seconds = options.seconds.value_or(story ? render_tool::kStorySeconds : 10.0);
    if (options.stats)
        engine.director().setDisplayStats(true);
    if (options.direct)
        engine.director().getRasterCache().setBudget(0);
    // Seeded after the launch, so random numbers drawn while launching do not shift the sequence
    // the session gets.
    if (options.seed)
        std::srand(*options.seed);

    // Filled by position, so the values here must follow the order of the fields in Session;
    // picturesMade, the last one, keeps its default. The text changes are moved in, and
    // texts.changes should not be read after this.
    Session session{options, engine, host, std::move(texts.changes), {}, {}, {}, 0, {}, 0.0, false, 0};
    watching = &session;
    // Declared after the session and so destroyed before it: the sink stops using the pointer
    // while the session still exists.
    struct Unwatch {  // the log sink outlives the session on every way out of this function
        Session*& watching;
        ~Unwatch() { watching = nullptr; }
    } unwatch{watching};
    // The film strip: one video frame per session frame, what the phone shows (a frame that did not run,
    // in the background, repeats the last one so that the video keeps the session's time).
    render_tool::VideoEncoder video;
    std::string videoError;
    if (!options.video.empty()) {
        render_tool::VideoDesc videoDesc;
        videoDesc.path = options.video;
        videoDesc.width = static_cast<int>(engine.view()->getFrameSize().width);
        videoDesc.height = static_cast<int>(engine.view()->getFrameSize().height);
        // Rounded, not cut off: an interval a little over 1/60 s gives a rate just under 60, which
        // a plain cast would turn into 59.
        videoDesc.framesPerSecond =
            static_cast<int>(std::lround(1.0 / engine.director().getAnimationInterval()));
        // A video that cannot be started ends the run here. One that fails later is counted as a
        // failure and the session plays on without it.
        if (!video.open(videoDesc, &videoError))
            throw std::runtime_error("--video: " + videoError);
    }
    bool videoFailed = false;
    const double interval = engine.director().getAnimationInterval();
    // The loop below includes both ends: 10 s at 1/60 s gives 600, and k runs from 0 to 600, which
    // is 601 frames.
    const auto frames = static_cast<long>(std::llround(seconds / interval));
    // A thousandth of a frame. k * interval can fall a hair short of a scripted time such as 2.5,
    // and without this tolerance the event would slip to the next frame.
    const double eps = interval * 1e-3;
    // nextEvent and nextObservation walk the same list separately: the first passes over snapshots
    // and dumps, the second over everything else. That is how events of one time are split around
    // the step.
    size_t nextEvent = 0, nextObservation = 0, nextSnapshot = 0, nextDump = 0;
    std::vector<double> snapshotTimes = options.snapshots, dumpTimes = options.dumpTrees;
    // The loops below stop at the first time that is not yet due, so an unsorted list would hold
    // back earlier times behind a later one.
    std::sort(snapshotTimes.begin(), snapshotTimes.end());
    std::sort(dumpTimes.begin(), dumpTimes.end());

    auto wallStart = std::chrono::steady_clock::now();
    std::optional<double> endedAt;  // the engine ended (or its window was closed) before the session did
    double sessionTime = 0.0;       // the time of the last frame played
    for (long k = 0; k <= frames; ++k) {
        // Multiplied from k instead of summed up, so rounding errors do not grow over a long
        // session.
        const double t = static_cast<double>(k) * interval;
        host.setTime(t);
        // Set before the events, so a problem found while applying them carries this frame's time.
        session.now = t;
        // Touches and host events at t come before the frame of t; snapshots and dumps of t show that frame.
        while (nextEvent < events.size() && events[nextEvent].time <= t + eps) {
            if (!observes(events[nextEvent]))
                session.apply(events[nextEvent]);
            ++nextEvent;
        }
        // Asked after the events, because one of them may have ended the engine. Without a window,
        // pollEvents() is not called at all.
        if ((options.window && !engine.pollEvents()) || !engine.isRunning()) {
            endedAt = k == 0 ? t : sessionTime;  // the frame it ended in
            break;
        }
        // step() may run no frame, for example in the background; comparing the counter before and
        // after tells.
        uint64_t before = engine.frameCount();
        engine.step(1);
        sessionTime = t;
        session.sendTextsAfterRebuild();
        // When no frame ran, the statistics are still those of the last one, and taking them again
        // would count its draw calls and pictures twice.
        if (engine.frameCount() != before) {
            session.drawCalls.push_back(engine.director().getRenderer()->stats().drawCalls);
            session.picturesMade += engine.director().getRasterCache().stats().made;
        }
        if (!options.video.empty() && !videoFailed) {
            const stage::Image* shown = session.screen.capture(engine, host);
            // The first error stops further writing and counts as one failure; without the flag
            // the same error would be reported for each remaining frame.
            if (!shown || !video.write(*shown, &videoError)) {
                std::cerr << "family-render: --video: " << (shown ? videoError : "no frame to read back")
                          << "\n";
                videoFailed = true;
                ++session.failures;
            }
        }
        while (nextObservation < events.size() && events[nextObservation].time <= t + eps) {
            if (observes(events[nextObservation]))
                session.apply(events[nextObservation]);
            ++nextObservation;
        }
        // A time between two frames is served by the later one but keeps its own name: 0.02 s at
        // 60 frames per second shows the frame of 0.0333 s and is written as frame-0.02.png.
        while (nextSnapshot < snapshotTimes.size() && snapshotTimes[nextSnapshot] <= t + eps) {
            double st = snapshotTimes[nextSnapshot++];
            session.snapshot("frame-" + timeName(st) + ".png", timeName(st) + " s");
        }
        while (nextDump < dumpTimes.size() && dumpTimes[nextDump] <= t + eps) {
            double dt = dumpTimes[nextDump++];
            session.dumpTree("tree-" + timeName(dt) + ".json", dt);
        }
        // Waits for a point counted from the start, not for a fixed pause, so one slow frame is
        // caught up instead of delaying the rest. Without a window the session runs as fast as it
        // can.
        if (options.window)
            std::this_thread::sleep_until(wallStart + std::chrono::duration<double>(t + interval));
    }

    // Ends ffmpeg's input and waits for it; a failure already reported while writing is not repeated.
    if (!options.video.empty() && !video.close(&videoError) && !videoFailed) {
        std::cerr << "family-render: --video: " << videoError << "\n";
        videoFailed = true;
        ++session.failures;
    }

    // With no snapshots the composed sheet would be an empty image, so none is written.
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
        // Holds the sum until the division below; if no frame ran, mean and maximum both stay 0.
        drawMean += d;
        drawMax = std::max(drawMax, d);
    }
    if (!session.drawCalls.empty())
        drawMean /= static_cast<double>(session.drawCalls.size());
    std::printf("family-render summary\n");
    std::printf("  frames: %llu (%.2f s of session time)\n",
                static_cast<unsigned long long>(engine.frameCount()), sessionTime);
    std::printf("  frame CPU time, update: median %.3f ms, p99 %.3f ms\n", percentile(update, 0.5),
                percentile(update, 0.99));
    std::printf("  frame CPU time, render: median %.3f ms, p99 %.3f ms\n", percentile(render, 0.5),
                percentile(render, 0.99));
    std::printf("  draw calls per frame: mean %.1f, max %d\n", drawMean, drawMax);
    if (options.stats) {
        const stage::RasterCacheStats& cache = engine.director().getRasterCache().stats();
        std::printf(
            "  raster cache: %zu pictures, %.2f MB of %.2f MB; %d made in the session; last frame %d "
            "cached, %d directly (%d over budget)\n",
            cache.pictures, static_cast<double>(cache.bytes) / 1e6, static_cast<double>(cache.budget) / 1e6,
            session.picturesMade, cache.drawnCached, cache.drawnDirectly, cache.overBudget);
    }
    // Formatted once, so the summary and host-calls.txt show the same text.
    const std::string calls = host_side::formatHostCalls(host.calls());
    std::printf("  host calls, in order:%s\n%s", calls.empty() ? " none" : "", calls.c_str());
    if (!options.outDir.empty()) {
        std::ofstream out(session.outPath("host-calls.txt"), std::ios::binary);
        out << calls;
        if (!out) {
            std::cerr << "family-render: cannot write " << session.outPath("host-calls.txt") << "\n";
            ++session.failures;
        }
    }
    if (!options.video.empty() && videoFailed)
        std::printf("  film strip: %s not written (see the errors above)\n", options.video.c_str());
    else if (!options.video.empty())
        std::printf("  film strip: %s (%ld frames at %d per second, %s)\n", options.video.c_str(),
                    video.framesWritten(),
                    static_cast<int>(std::lround(1.0 / engine.director().getAnimationInterval())),
                    video.codec().c_str());
    if (!options.outDir.empty())
        std::printf("  written to %s: %zu snapshots%s, host-calls.txt, sample-document.json\n",
                    options.outDir.c_str(), session.snapshots.size(),
                    session.snapshots.empty() ? "" : ", contact-sheet.png");

    if (endedAt) {
        // The end is noticed at the start of the following frame, whose time `now` already holds.
        // Set back, a window closed during the frame of 5 s is reported at 5.000 s.
        session.now = *endedAt;
        // An engine that still runs means the loop was left because pollEvents() returned false,
        // which is the window being closed.
        session.problem(options.window && engine.isRunning()
                            ? "the window was closed, before the session's end at " + timeName(seconds) + " s"
                            : "the engine ended, before the session's end at " + timeName(seconds) +
                                  " s (see the log)");
    }
    if (session.problems.empty()) {
        std::printf("  the session ran as scripted\n");
    } else {
        std::printf("  did not go as scripted (%zu):\n", session.problems.size());
        for (const std::string& p : session.problems) std::printf("  %s\n", p.c_str());
    }

    // The host and the sink refer to locals of this function, so both are withdrawn before those
    // go. The engine is still alive here and is torn down after this without them.
    stage::setInProcessHost(nullptr);
    stage::setLogSink({});
    // Problems outrank failures: a session that has both returns 3.
    if (!session.problems.empty())
        return 3;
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
        // Created before run(), which writes into it from the launch on. A directory that already
        // exists is no error.
        if (!options.outDir.empty())
            std::filesystem::create_directories(options.outDir);
        return run(options);
    } catch (const std::exception& e) {
        // Catches wrong options, unreadable inputs and a failed launch alike; 2 therefore means
        // that the run broke off, unlike 1 and 3, which follow a printed summary.
        std::fprintf(stderr, "family-render: %s\n", e.what());
        return 2;
    }
}
