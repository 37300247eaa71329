// family-preview: a designer's live view of a home document. The home screen runs in a desktop window at a
// phone's frame, in real time, with the mouse as the finger; the preview plays the host activity: it sends
// the document and the texts file through the host's native entry points, and again each time one of them is
// saved, shows its own view for an opened circle while the engine's view is hidden, and lists on the console
// the calls the app makes to the host, the linter's findings and the app's diagnostics as they happen.
#include <SDL.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <deque>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "app/family_app.h"
#include "bridge/notifications.h"
#include "control.h"
#include "findings.h"
#include "host_panel.h"
#include "host_side.h"
#include "options.h"
#include "overlay.h"
#include "stage/director.h"
#include "stage/engine.h"
#include "stage/host_call.h"
#include "stage/image.h"
#include "stage/log.h"
#include "texts.h"
#include "view/create_view.h"
#include "watch.h"

namespace {

using preview_tool::Command;
using preview_tool::Options;
using preview_tool::TextLine;
using preview_tool::WatchedFile;
using SteadyClock = std::chrono::steady_clock;

constexpr char kScene[] = "FamilyScene";

// One console line, at once (the console may be a pipe).
void say(const std::string& line) {
    std::fputs((line + "\n").c_str(), stdout);
    std::fflush(stdout);
}

// The app's own diagnostics about what it did with a document: shown on the console even without --log.
bool isDiagnostic(const std::string& line) {
    static const char* const kPrefixes[] = {
        "subject_scene_json_string_changed: the document is refused",
        "1360, ",  // a disc colour that stopped the load at its circle
        "attachments: ",
        "born: ",
        "import_ptree: ",
        "FileUtils: ",
        "focus_in_finished: ",
        "WindowView: ",
        "Engine::",
        "notify_stage_backFromFocusScene: ",  // a back ignored or waiting for the focus scene
    };
    for (const char* prefix : kPrefixes) {
        if (line.rfind(prefix, 0) == 0)
            return true;
    }
    return false;
}

std::string frameName(stage::Size frame) {
    return std::to_string(static_cast<int>(frame.width)) + "x" +
           std::to_string(static_cast<int>(frame.height));
}

std::string quoted(const std::string& text) {
    return "\"" + text + "\"";
}

class Preview {
  public:
    explicit Preview(const Options& options)
        : options_(options), document_(options.document), texts_(options.texts), control_(options.control) {}
    ~Preview() { shutDown(); }
    Preview(const Preview&) = delete;
    Preview& operator=(const Preview&) = delete;

    int run();

  private:
    static int watchEvents(void* self, SDL_Event* event);
    void start();
    void shutDown();

    void onHostCall(const host_side::HostSide::Call& call);
    void onTouch(stage::TouchPhase phase, int id, stage::Vec2 at);
    void press(char key);
    void back(const char* how);
    void command(const Command& c);
    void pushClick(float x, float y, bool down);

    void sendDocument(const char* why);
    void lint();
    void readTextsFile(bool report);
    void sendTexts(const std::vector<TextLine>& lines);
    void watchFiles();
    void writeSnapshot(const std::string& path);

    double now() const { return std::chrono::duration<double>(SteadyClock::now() - start_).count(); }

    const Options& options_;
    SteadyClock::time_point start_ = SteadyClock::now();
    std::ofstream logFile_;
    bool watchingEvents_ = false;
    std::unique_ptr<stage::Engine> engine_;
    host_side::HostSide host_;
    std::unique_ptr<preview_tool::PreviewOverlay> overlay_;

    WatchedFile document_;
    WatchedFile texts_;
    preview_tool::ControlFile control_;
    std::vector<TextLine> textLines_;  // the texts file as last read
    std::vector<std::string> lastFindings_;
    bool linted_ = false;

    int rebuildsSeen_ = 0;  // the host's count of circle rebuilds whose new circles got every text

    std::vector<char> keys_;              // pressed since the last frame
    std::set<int> engineTouches_;         // touches that began on the engine's view
    bool backPressed_ = false;            // a touch began on the host view's back button
    std::optional<double> foregroundAt_;  // P: when the app comes back
    struct Release {
        double at;  // seconds since the start
        float x, y;
    };
    std::deque<Release> releases_;        // the ends of clicks from the control file
    std::vector<std::string> snapshots_;  // written after the next frame
    bool quit_ = false;
};

int Preview::watchEvents(void* self, SDL_Event* event) {
    if (event->type == SDL_KEYDOWN && !event->key.repeat) {
        const SDL_Keycode key = event->key.keysym.sym;
        if (key >= 'a' && key <= 'z')
            static_cast<Preview*>(self)->keys_.push_back(static_cast<char>(key - 'a' + 'A'));
    }
    return 1;
}

void Preview::onHostCall(const host_side::HostSide::Call& call) {
    say("host: " + host_side::formatHostCall(call));
}

// The mouse is the finger; while the host's view is shown it gets the touches that begin on it, and its
// back button sends "back" when a click on it ends there.
void Preview::onTouch(stage::TouchPhase phase, int id, stage::Vec2 at) {
    const bool began = phase == stage::TouchPhase::Began;
    if (began && host_.engineViewVisible())
        engineTouches_.insert(id);
    if (engineTouches_.count(id)) {
        engine_->touch(phase, id, at);
        if (!began && phase != stage::TouchPhase::Moved)
            engineTouches_.erase(id);
        return;
    }
    const stage::Size frame = engine_->view()->getFrameSize();
    const host_side::PixelRect button =
        host_side::hostPanelBackButton(static_cast<int>(frame.width), static_cast<int>(frame.height));
    if (began) {
        backPressed_ = button.contains(at.x, at.y);
    } else if (phase == stage::TouchPhase::Ended) {
        if (backPressed_ && button.contains(at.x, at.y))
            back("the host view's back button");
        backPressed_ = false;
    } else if (phase == stage::TouchPhase::Cancelled) {
        backPressed_ = false;
    }
}

// "Back" goes through the host's native entry point, on this thread (the engine's). With no focus scene the
// engine logs it and ignores it, and that line shows on the console.
void Preview::back(const char* how) {
    say("back (" + std::string(how) + "): notify_stage_backFromFocusScene()");
    notify_stage_backFromFocusScene();
}

void Preview::press(char key) {
    switch (key) {
        case 'B':
            back("key B");
            break;
        case 'P':
            if (foregroundAt_) {
                say("key P: the app is already in the background");
                break;
            }
            say("key P: the app goes to the background, and comes back in 1 s");
            engine_->enterBackground();
            foregroundAt_ = now() + 1.0;
            break;
        case 'R':
            sendDocument("key R: sent again");
            break;
        case 'O':
            overlay_->setShown(!overlay_->shown());
            say(std::string("key O: overlays ") +
                (overlay_->shown() ? "on (green: hit rectangles, magenta: seats, bottom right: frame times)"
                                   : "off"));
            break;
        default:
            break;
    }
}

// A mouse button event for the window, at frame pixel (x, y), into SDL's queue as the window would get it.
void Preview::pushClick(float x, float y, bool down) {
    SDL_Window* window = SDL_GL_GetCurrentWindow();
    const stage::Size frame = engine_->view()->getFrameSize();
    int w = 0, h = 0;
    if (window)
        SDL_GetWindowSize(window, &w, &h);
    SDL_Event event{};
    event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    event.button.windowID = window ? SDL_GetWindowID(window) : 0;
    event.button.which = 0;
    event.button.button = SDL_BUTTON_LEFT;
    event.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.button.clicks = 1;
    event.button.x = static_cast<int>(x * static_cast<float>(w > 0 ? w : 1) / frame.width);
    event.button.y = static_cast<int>(y * static_cast<float>(h > 0 ? h : 1) / frame.height);
    SDL_PushEvent(&event);
}

void Preview::command(const Command& c) {
    switch (c.kind) {
        case Command::Kind::Snapshot:
            snapshots_.push_back(c.path);
            break;
        case Command::Kind::Key: {
            SDL_Event event{};
            event.type = SDL_KEYDOWN;
            event.key.state = SDL_PRESSED;
            event.key.keysym.sym = static_cast<SDL_Keycode>(c.key - 'A' + 'a');
            SDL_PushEvent(&event);
            break;
        }
        case Command::Kind::Click:  // pressed now, released 0.1 s later, as a finger taps
            pushClick(c.x, c.y, true);
            releases_.push_back({now() + 0.1, c.x, c.y});
            break;
        case Command::Kind::Quit:
            quit_ = true;
            break;
    }
}

void Preview::sendDocument(const char* why) {
    notify_stage_sceneJSONChanged(kScene, document_.content());
    say("document: " + std::string(why) + " (" + document_.path() + ", " +
        std::to_string(document_.content().size()) + " bytes)");
}

// The findings of the document as it is now (with the texts file), printed when they differ from the last.
void Preview::lint() {
    std::vector<std::string> findings =
        preview_tool::lintDocument(document_.content(), document_.path(), texts_.content(), options_.texts);
    if (linted_ && findings == lastFindings_)
        return;
    linted_ = true;
    lastFindings_ = findings;
    if (findings.empty()) {
        say("lint: " + preview_tool::cleanLine(document_.content(), document_.path()));
        return;
    }
    say("lint: " + document_.path() + ": " + std::to_string(findings.size()) +
        (findings.size() == 1 ? " finding" : " findings"));
    for (const std::string& f : findings) say("lint: " + f);
}

void Preview::readTextsFile(bool report) {
    std::vector<std::string> problems;
    textLines_ = preview_tool::readTexts(texts_.content(), options_.texts, problems);
    if (report) {
        for (const std::string& p : problems) say("texts: " + p);
    }
}

void Preview::sendTexts(const std::vector<TextLine>& lines) {
    for (const TextLine& line : lines) {
        notify_stage_setTextChanged(kScene, line.key, line.value);
        say("texts: sent " + line.key + " = " + quoted(line.value));
    }
}

void Preview::watchFiles() {
    switch (document_.poll()) {
        case WatchedFile::Change::Changed:
            sendDocument("changed, sent");
            lint();
            break;
        case WatchedFile::Change::Unreadable:
            say("document: " + document_.path() + " cannot be read (" + document_.error() +
                "); the home screen keeps the last one");
            break;
        case WatchedFile::Change::None:
            break;
    }
    if (options_.texts.empty())
        return;
    switch (texts_.poll()) {
        case WatchedFile::Change::Changed: {
            const std::vector<TextLine> before = textLines_;
            readTextsFile(true);
            const std::vector<TextLine> changes = preview_tool::changedTexts(before, textLines_);
            if (changes.empty())
                say("texts: " + options_.texts + " changed, no text to send");
            sendTexts(changes);
            lint();
            break;
        }
        case WatchedFile::Change::Unreadable:
            say("texts: " + options_.texts + " cannot be read (" + texts_.error() +
                "); the labels keep theirs");
            break;
        case WatchedFile::Change::None:
            break;
    }
}

void Preview::writeSnapshot(const std::string& path) {
    stage::Image frame;
    std::string error;
    if (!engine_->readFrame(frame.pixels, frame.width, frame.height)) {
        say("snapshot: " + path + " not written: no frame to read back");
    } else if (!stage::writePng(path, frame.width, frame.height, frame.pixels.data(), &error)) {
        say("snapshot: " + path + " not written: " + error);
    } else {
        say("snapshot: " + path + " written");
    }
}

void Preview::start() {
    if (!document_.readNow())
        throw std::runtime_error("cannot read " + options_.document + " (" + document_.error() + ")");
    const bool hasTexts = !options_.texts.empty();
    if (hasTexts && !texts_.readNow())
        say("texts: " + options_.texts + " cannot be read yet (" + texts_.error() + "); watching it");

    // The engine's log goes to --log; the console shows only the app's diagnostics.
    if (!options_.logFile.empty()) {
        logFile_.open(options_.logFile, std::ios::trunc);
        if (!logFile_)
            throw std::runtime_error("cannot write the log file " + options_.logFile);
    }
    stage::setLogSink([this](const std::string& line) {
        if (logFile_.is_open())
            logFile_ << line << '\n' << std::flush;
        if (isDiagnostic(line))
            say("app: " + line);
    });
    host_.setListener([this](const host_side::HostSide::Call& call) { onHostCall(call); });
    stage::setInProcessHost(&host_);

    stage::EngineDesc desc;
    desc.view.frame = {static_cast<float>(options_.frameWidth), static_cast<float>(options_.frameHeight)};
    desc.view.backend = stage::ViewBackend::Window;
    desc.view.name = "family-preview: " + options_.document;
    desc.resourceRoot = options_.resourceRoot;
    desc.makeView = [](const stage::ViewDesc& d) { return stage::createView(d); };
    desc.clock = stage::Clock::Mode::Steady;
    engine_ = std::make_unique<stage::Engine>(desc);

    // The app prints its sample document on standard output while it launches: not for this console.
    stage_android_app_init(nullptr);
    std::ostringstream printed;
    std::streambuf* standardOutput = std::cout.rdbuf(printed.rdbuf());
    const bool launched = engine_->launch(*g_family_app);
    std::cout.rdbuf(standardOutput);
    if (!launched) {
        throw std::runtime_error(
            "the home screen did not start: no window (is there a display? under a bare terminal, run it "
            "through xvfb-run) or the launch failed (see the app: lines above)");
    }

    overlay_ = std::make_unique<preview_tool::PreviewOverlay>(host_);
    stage::Director& director = engine_->director();
    director.setStatsOverlay([this](stage::Renderer& renderer, const stage::Rect& visible, float fps,
                                    int calls) { overlay_->draw(renderer, visible, fps, calls); });
    director.setDisplayStats(true);  // the hook above runs every frame; it draws the statistics with O
    SDL_AddEventWatch(&Preview::watchEvents, this);
    watchingEvents_ = true;

    // The engine draws the phone's frame at its size; the window shows it scaled to fit the screen.
    const stage::Size frame = engine_->view()->getFrameSize();
    int windowW = 0;
    int windowH = 0;
    if (SDL_Window* window = SDL_GL_GetCurrentWindow()) {
        SDL_GetWindowSize(window, &windowW, &windowH);
        const std::string scale = std::to_string(static_cast<int>(
                                      std::lround(100.0 * windowW / static_cast<double>(frame.width)))) +
                                  "%";
        const std::string title =
            "family-preview: " + options_.document + " - " + frameName(frame) + " frame at " + scale;
        SDL_SetWindowTitle(window, title.c_str());
        say("family-preview: " + options_.document + (hasTexts ? " with texts " + options_.texts : "") +
            ", a " + frameName(frame) + " frame shown at " + std::to_string(windowW) + "x" +
            std::to_string(windowH) + " (" + scale + ")");
    }
    say("keys: B back, P background then foreground, R resend the document, O overlays; the mouse is the "
        "finger");

    if (hasTexts)
        readTextsFile(true);
    sendDocument("sent");
    lint();
}

// Undoes what start() set up, in the order it can be undone from wherever start() stopped: the overlay hook
// and its texture before the engine (and its renderer) go, the host and the log sink after.
void Preview::shutDown() {
    if (watchingEvents_)
        SDL_DelEventWatch(&Preview::watchEvents, this);
    watchingEvents_ = false;
    if (engine_)
        engine_->director().setStatsOverlay({});
    if (overlay_)
        overlay_->releaseTextures();
    engine_.reset();
    stage::setInProcessHost(nullptr);
    stage::setLogSink({});
}

int Preview::run() {
    start();
    stage::Director& director = engine_->director();
    const double interval = director.getAnimationInterval();
    SteadyClock::time_point next = SteadyClock::now();
    SteadyClock::time_point previousFrame = next;
    while (!quit_) {
        host_.setTime(now());
        if (!engine_->view()->pollEvents(
                [this](stage::TouchPhase phase, int id, stage::Vec2 at) { onTouch(phase, id, at); })) {
            say("family-preview: the window was closed");
            break;
        }
        for (char key : std::vector<char>(std::move(keys_))) press(key);
        keys_.clear();
        if (!options_.control.empty()) {
            for (const std::string& line : control_.newLines()) {
                std::string error;
                if (auto c = preview_tool::parseCommand(line, &error))
                    command(*c);
                else
                    say("control: " + error);
            }
        }
        while (!releases_.empty() && releases_.front().at <= now()) {
            pushClick(releases_.front().x, releases_.front().y, false);
            releases_.pop_front();
        }
        watchFiles();
        // New circles get every text again; sent from the frame loop, not from inside the app's call.
        if (host_.circleRebuilds() != rebuildsSeen_) {
            rebuildsSeen_ = host_.circleRebuilds();
            sendTexts(host_side::latestTexts(textLines_));
        }
        if (foregroundAt_ && now() >= *foregroundAt_) {
            foregroundAt_.reset();
            say("key P: the app comes back to the foreground");
            engine_->enterForeground();
        }
        if (!engine_->isRunning()) {
            say("family-preview: the engine ended");
            break;
        }

        const uint64_t before = engine_->frameCount();
        engine_->step(1);
        const SteadyClock::time_point frameTime = SteadyClock::now();
        if (engine_->frameCount() != before) {
            const stage::FrameTiming& timing = director.getLastFrameTiming();
            overlay_->addFrameTime(std::chrono::duration<double>(frameTime - previousFrame).count(),
                                   timing.update + timing.render);
            previousFrame = frameTime;
        }
        for (const std::string& path : std::vector<std::string>(std::move(snapshots_))) writeSnapshot(path);
        snapshots_.clear();

        next += std::chrono::duration_cast<SteadyClock::duration>(std::chrono::duration<double>(interval));
        const SteadyClock::time_point wake = SteadyClock::now();
        if (next < wake - std::chrono::milliseconds(100))
            next = wake;  // far behind (a slow frame, the background): start the rhythm again
        std::this_thread::sleep_until(next);
    }

    shutDown();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        const Options options = preview_tool::parseOptions(argc, argv);
        if (options.help) {
            std::fputs(preview_tool::usage(), stdout);
            return 0;
        }
        Preview preview(options);
        return preview.run();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "family-preview: %s\n", e.what());
        return 2;
    }
}
