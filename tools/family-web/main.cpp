// The web playground's bundle: the home screen and its engine on the page's canvas, the page as the host
// activity. The page (page/playground.js) calls the functions below; frames come from the browser's
// animation callback at the app's 60 Hz on the engine's virtual clock (each frame exactly 1/60 s, as many as
// the real time since the last callback holds, so the pictures are those of the native builds at the same
// session time), or, for tests, only when the page steps them.
#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/family_app.h"
#include "bridge/notifications.h"
#include "circle/circle.h"
#include "lint_bridge.h"
#include "page_host.h"
#include "phone_screen.h"
#include "seats.h"
#include "stage/director.h"
#include "stage/engine.h"
#include "stage/log.h"
#include "stage/raster_cache.h"
#include "stage/scene.h"
#include "texts.h"
#include "view/create_view.h"

EM_JS(void, family_web_log_line, (const char* line), {
    var text = UTF8ToString(line);
    if (Module.onEngineLog)
        Module.onEngineLog(text);
    else
        console.log(text);
});

EM_JS(void, family_web_frames_done, (int frames), {
    if (Module.onFrames)
        Module.onFrames(frames);
});

namespace {

using family_web::jsonString;

// Frames one animation callback may run when the page fell behind (a busy tab, a slow software GL): more
// would only make the next callback later still; the time beyond them is dropped.
constexpr int kMaxFramesPerCallback = 4;

struct Playground {
    family_web::PageHost host;
    std::unique_ptr<stage::Engine> engine;
    std::string sample;      // the sample document the app printed at launch
    bool realTime = true;    // frames from the animation callback
    bool looping = false;    // the animation callback is registered
    double lastMs = -1.0;    // time of the last callback
    double owedSeconds = 0;  // real time not yet run as frames
    bool seatBorn = false;   // the last document was sent without the fly-in
    std::string texts;       // the texts box: its changes follow every document the home screen loads
    int textChangesSent = 0;
    std::vector<uint8_t> frame;
    int frameWidth = 0;
    int frameHeight = 0;
    std::string reply;  // the last text handed to the page (valid until the next call)
};

Playground& playground() {
    static Playground p;
    return p;
}

double interval() {
    return stage::Director::getInstance()->getAnimationInterval();
}

double sessionSeconds(const Playground& p) {
    return p.engine ? static_cast<double>(p.engine->frameCount()) * interval() : 0.0;
}

void sendTexts(Playground& p) {
    for (const auto& change : host_side::latestTexts(host_side::readTexts(p.texts).changes)) {
        notify_stage_setTextChanged("FamilyScene", change.key, change.value);
        ++p.textChangesSent;
    }
}

// Runs n frames, each with the touches the view has queued before it; the host's calls carry the time of the
// frame they happen in. The texts box's changes go after each rebuild of the circles, between frames: a
// change sent before the new circles exist would reach them only if it were the last one. With lastDrawn
// only the last frame is drawn: an animation callback that catches up shows only that one (everything is
// drawn directly, so the frames before leave nothing the last one draws from).
void runFrames(Playground& p, int n, bool lastDrawn) {
    if (!p.engine || n <= 0)
        return;
    for (int i = 0; i < n && p.engine->isRunning(); ++i) {
        p.host.setTime(sessionSeconds(p));
        p.engine->pollEvents();
        p.engine->step(1, lastDrawn && i + 1 < n ? stage::FrameDrawing::None : stage::FrameDrawing::Every);
        if (p.seatBorn)
            family_web::seatBornCircles(p.engine->director());
        if (p.host.takeCircleRebuild())
            sendTexts(p);
    }
    family_web_frames_done(n);
}

EM_BOOL onAnimationFrame(double nowMs, void*) {
    Playground& p = playground();
    if (!p.engine || !p.realTime) {
        p.looping = false;
        p.lastMs = -1.0;
        return EM_FALSE;
    }
    const double step = interval();
    if (p.lastMs < 0.0)
        p.owedSeconds = step;  // the first callback runs one frame
    else
        p.owedSeconds += std::max(0.0, nowMs - p.lastMs) / 1000.0;
    p.lastMs = nowMs;
    int frames = static_cast<int>(std::floor(p.owedSeconds / step + 1e-6));
    if (frames > kMaxFramesPerCallback) {
        frames = kMaxFramesPerCallback;
        p.owedSeconds = 0.0;
    } else {
        p.owedSeconds = std::max(0.0, p.owedSeconds - frames * step);
    }
    runFrames(p, frames, true);
    return EM_TRUE;
}

void startLoop(Playground& p) {
    if (p.looping || !p.realTime || !p.engine)
        return;
    p.looping = true;
    p.lastMs = -1.0;
    emscripten_request_animation_frame_loop(onAnimationFrame, nullptr);
}

std::string number(double value) {
    if (!std::isfinite(value))
        return "null";
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", value);
    return text;
}

std::string point(stage::Vec2 at) {
    return "[" + number(static_cast<double>(at.x)) + "," + number(static_cast<double>(at.y)) + "]";
}

// What the page shows beside the phone and what tests wait on: the session, the scene stack and each circle
// of the home scene with its seat and where it is now, in frame pixels. A circle has settled once it has
// flown in: visible, at its seat's scale, within the small square it floats in.
std::string stateJson(Playground& p) {
    if (!p.engine)
        return "{\"started\":false}";
    stage::Director& director = p.engine->director();
    const stage::View& view = *p.engine->view();
    std::string json = "{\"started\":true,\"running\":";
    json += p.engine->isRunning() ? "true" : "false";
    json += ",\"frames\":" + std::to_string(p.engine->frameCount());
    json += ",\"seconds\":" + number(sessionSeconds(p));
    json += ",\"frameSize\":" + point({view.getFrameSize().width, view.getFrameSize().height});
    json += ",\"textChangesSent\":" + std::to_string(p.textChangesSent);
    json += ",\"realTime\":";
    json += p.realTime ? "true" : "false";
    json += ",\"scenes\":[";
    for (size_t i = 0; i < director.getSceneStackSize(); ++i) {
        if (i > 0)
            json += ',';
        json += jsonString(director.getSceneAt(i)->getName());
    }
    stage::Scene* running = director.getRunningScene();
    json += "],\"runningScene\":" + jsonString(running ? running->getName() : "");
    const bool homeRunning = running && running == director.getSceneAt(0);
    const float range = std::max(1.f, std::floor(director.getWinSize().width * 2.f / 100.f));
    json += ",\"circles\":[";
    bool first = true;
    for (family::Circle* circle : host_side::homeCircles(director)) {
        const stage::Vec2 at = circle->getPosition();
        const stage::Vec2 seat = circle->seat_position;
        const bool settled = homeRunning && circle->isVisible() &&
                             std::fabs(circle->getScaleX() - circle->seat_scale.x) < 1e-3f &&
                             std::fabs(circle->getScaleY() - circle->seat_scale.y) < 1e-3f &&
                             at.x >= seat.x - 0.5f && at.x <= seat.x + range + 0.5f &&
                             at.y >= seat.y - 0.5f && at.y <= seat.y + range + 0.5f;
        if (!first)
            json += ',';
        first = false;
        json += "{\"id\":" + jsonString(circle->id) + ",\"url\":" + jsonString(circle->url);
        json += ",\"seat\":" + point(host_side::worldToFramePixel(view, seat)) +
                ",\"at\":" + point(host_side::worldToFramePixel(view, at));
        json +=
            ",\"radius\":" +
            number(0.5 * static_cast<double>(circle->size.width * circle->seat_scale.x * view.getScale()));
        json += ",\"settled\":";
        json += settled ? "true" : "false";
        json += '}';
    }
    json += "]}";
    return json;
}

const char* reply(Playground& p, std::string text) {
    p.reply = std::move(text);
    return p.reply.c_str();
}

}  // namespace

extern "C" {

// Launches the home screen on the page's canvas with a frame of width x height pixels (a running one is
// stopped first). realTime: frames from the browser's animation callback; 0: only family_web_step. True
// once launched; the sample document the app printed is then family_web_sample_document().
EMSCRIPTEN_KEEPALIVE int family_web_start(int width, int height, int realTime) {
    Playground& p = playground();
    p.engine.reset();
    g_family_app.reset();
    stage::setInProcessHost(&p.host);
    stage::setLogSink([](const std::string& line) { family_web_log_line(line.c_str()); });

    stage::EngineDesc desc;
    desc.view.frame = {static_cast<float>(width), static_cast<float>(height)};
    desc.view.backend = stage::ViewBackend::Window;
    desc.view.name = "VelmoraFund";
    desc.resourceRoot = "/";  // res/ is packaged at the root of the page's file system
    desc.makeView = [](const stage::ViewDesc& d) { return stage::createView(d); };
    desc.clock = stage::Clock::Mode::Virtual;
    p.engine = std::make_unique<stage::Engine>(desc);

    // The app prints its sample document on standard output while it launches; the page keeps it.
    stage_android_app_init(nullptr);
    std::ostringstream printed;
    std::streambuf* standardOutput = std::cout.rdbuf(printed.rdbuf());
    const bool launched = p.engine->launch(*g_family_app);
    std::cout.rdbuf(standardOutput);
    if (!launched) {
        stage::log("family-web: the home screen did not launch on a %dx%d frame", width, height);
        p.engine.reset();
        return 0;
    }
    p.sample = printed.str();
    // Every subtree drawn directly: the page's frames are the native renderer's (family-render --direct)
    // pixel for pixel, which pictures of circles resampled at fractions of a pixel would not be.
    p.engine->director().getRasterCache().setBudget(0);
    p.host.setTime(0.0);
    p.realTime = realTime != 0;
    p.seatBorn = false;
    p.textChangesSent = 0;
    p.host.takeCircleRebuild();
    startLoop(p);
    return 1;
}

// Tears the running home screen down (its view, the director, the application object).
EMSCRIPTEN_KEEPALIVE void family_web_stop() {
    Playground& p = playground();
    p.engine.reset();
    g_family_app.reset();
}

EMSCRIPTEN_KEEPALIVE const char* family_web_sample_document() {
    Playground& p = playground();
    return p.sample.c_str();
}

// Reseeds rand(), as the render tool's --seed does after launch.
EMSCRIPTEN_KEEPALIVE void family_web_seed(unsigned int seed) {
    std::srand(seed);
}

// The host's three notifications, through the functions the JNI entry points call. flyIn 0: the circles of
// this document stand on their seats as soon as they are born (see seats.h).
EMSCRIPTEN_KEEPALIVE void family_web_send_document(const char* json, int flyIn) {
    playground().seatBorn = flyIn == 0;
    notify_stage_sceneJSONChanged("FamilyScene", json ? json : "");
}

EMSCRIPTEN_KEEPALIVE void family_web_send_text(const char* key, const char* value) {
    notify_stage_setTextChanged("FamilyScene", key ? key : "", value ? value : "");
}

// The texts box (key=value lines), sent after every document the home screen loads from now on; send 1: its
// changes also go now, in line order.
EMSCRIPTEN_KEEPALIVE void family_web_set_texts(const char* texts, int send) {
    Playground& p = playground();
    p.texts = texts ? texts : "";
    if (send)
        sendTexts(p);
}

EMSCRIPTEN_KEEPALIVE void family_web_back() {
    if (playground().engine)
        notify_stage_backFromFocusScene();
}

// Frames from the animation callback (on) or only from family_web_step (off).
EMSCRIPTEN_KEEPALIVE void family_web_set_real_time(int on) {
    Playground& p = playground();
    p.realTime = on != 0;
    startLoop(p);
}

// Runs frames now (at most 100000 at a time), each drawn (the page's figures measure their drawing); returns
// the frames run since the launch.
EMSCRIPTEN_KEEPALIVE double family_web_step(int frames) {
    Playground& p = playground();
    runFrames(p, std::clamp(frames, 0, 100000), false);
    return p.engine ? static_cast<double>(p.engine->frameCount()) : 0.0;
}

// The state as JSON (see stateJson).
EMSCRIPTEN_KEEPALIVE const char* family_web_state() {
    Playground& p = playground();
    return reply(p, stateJson(p));
}

// Reads the last frame back (RGBA8, rows top to bottom); returns its pixels, null without a frame. The size
// is family_web_frame_width() x family_web_frame_height(). Valid until the next read.
EMSCRIPTEN_KEEPALIVE const uint8_t* family_web_read_frame() {
    Playground& p = playground();
    if (!p.engine || !p.engine->readFrame(p.frame, p.frameWidth, p.frameHeight))
        return nullptr;
    return p.frame.data();
}

EMSCRIPTEN_KEEPALIVE int family_web_frame_width() {
    return playground().frameWidth;
}

EMSCRIPTEN_KEEPALIVE int family_web_frame_height() {
    return playground().frameHeight;
}

// CPU time of the last `count` frames' steps, in milliseconds: JSON {"frames", "update", "render"}, the last
// two as [median, 99th percentile].
EMSCRIPTEN_KEEPALIVE const char* family_web_frame_cost(int count) {
    Playground& p = playground();
    if (!p.engine)
        return reply(p, "{\"frames\":0}");
    const auto& timings = p.engine->frameTimings();
    const size_t n = std::min(timings.size(), static_cast<size_t>(std::max(count, 0)));
    std::vector<double> update, render;
    for (size_t i = timings.size() - n; i < timings.size(); ++i) {
        update.push_back(timings[i].update * 1e3);
        render.push_back(timings[i].render * 1e3);
    }
    auto percentile = [](std::vector<double> v, double q) {
        if (v.empty())
            return 0.0;
        std::sort(v.begin(), v.end());
        const size_t i = static_cast<size_t>(std::ceil(q * static_cast<double>(v.size()))) - 1;
        return v[std::min(i, v.size() - 1)];
    };
    return reply(p, "{\"frames\":" + std::to_string(n) + ",\"update\":[" + number(percentile(update, 0.5)) +
                        "," + number(percentile(update, 0.99)) + "],\"render\":[" +
                        number(percentile(render, 0.5)) + "," + number(percentile(render, 0.99)) + "]}");
}

// The linter's report of a document text and the texts box as JSON (see lint_bridge.h).
EMSCRIPTEN_KEEPALIVE const char* family_web_lint(const char* json, const char* texts) {
    Playground& p = playground();
    return reply(p, family_web::lintJson(json ? json : "", texts ? texts : ""));
}

// The document rewritten by the program's own writer, as JSON (see lint_bridge.h).
EMSCRIPTEN_KEEPALIVE const char* family_web_format(const char* json) {
    Playground& p = playground();
    return reply(p, family_web::formattedJson(json ? json : ""));
}

// The document point (canvas units) drawn at this frame pixel, for this document's canvas: "[x,y]", or
// "null" without a running home screen or a usable canvas.
EMSCRIPTEN_KEEPALIVE const char* family_web_document_point(const char* json, double x, double y) {
    Playground& p = playground();
    if (!p.engine || !p.engine->view())
        return reply(p, "null");
    const auto at = family_web::documentPointAt(*p.engine->view(), json ? json : "",
                                                {static_cast<float>(x), static_cast<float>(y)});
    return reply(p, at ? point(*at) : "null");
}

// 1 when the document reader reads the text, else 0.
EMSCRIPTEN_KEEPALIVE int family_web_readable(const char* json) {
    return family_web::readable(json ? json : "") ? 1 : 0;
}

}  // extern "C"
