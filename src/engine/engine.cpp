/*
 * Ties an application, a view and the shared director into one object that a host drives. The
 * constructor sets up resources and the clock, launch makes the view and starts the application,
 * and step or advance then run frames through Director::mainLoop while touches and lifecycle
 * events are passed on. Calls made too early are logged and refused, or in a few cases answered
 * with a default. The engine owns the view, while the director and the platform's view factory
 * hold plain pointers to it, which fixes the order of the teardown.
 */
#include "stage/engine.h"

#include <cmath>

#include "detail/engine_thread_owner.h"
#include "stage/application.h"
#include "stage/files.h"
#include "stage/log.h"
#include "stage/raster_cache.h"
#include "stage/touch.h"

namespace stage {
namespace {

// Serves only the warning below; a second engine is still built and shares the director.
bool g_engineAlive = false;

}  // namespace

Engine::Engine(EngineDesc desc) : desc_(std::move(desc)) {
    if (g_engineAlive)
        log("Engine: another Engine is alive; both drive the same director");
    g_engineAlive = true;
    FileUtils::getInstance()->setResourceRoot(desc_.resourceRoot);
    // Backends shown live follow real time; the others get the virtual clock, where every frame
    // lasts exactly one interval. A clock given in the description overrides both.
    const bool wallClock =
        desc_.view.backend == ViewBackend::Window || desc_.view.backend == ViewBackend::HostSurface;
    Clock::Mode mode = desc_.clock.value_or(wallClock ? Clock::Mode::Steady : Clock::Mode::Virtual);
    Clock& clock = Director::getInstance()->getClock();
    clock.setMode(mode);
    clock.install();
    timings_.reserve(kFrameTimingsKept);  // so that keeping a frame's timing never allocates
}

Engine::~Engine() {
    // Work handed over for frames that will not come is dropped before the scenes go.
    detail::releaseEngineThread();
    // The director goes first: its nodes hold textures of the view's renderer. Its clock leaves the hook.
    Director::destroyInstance();
    // The factory set in launch captures the plain view pointer, so it is emptied before view_ is
    // reset.
    setPlatformViewFactory({});
    FileUtils::getInstance()->reset();
    Application::setGLContextAttrs(GLContextAttrs{});
    view_.reset();
    g_engineAlive = false;
}

bool Engine::launch(Application& app) {
    if (launched_) {
        log("Engine::launch: the engine was already launched");
        return false;
    }
    // Makes the calling thread the engine thread; handed-over work is accepted from here on, so
    // the application can already use it while it launches.
    detail::claimEngineThread();
    // Must come before the view is made, because the attributes the application sets here are
    // copied into its description.
    app.initGLContextAttrs();
    ViewDesc viewDesc = desc_.view;
    viewDesc.attrs = Application::getGLContextAttrs();
    view_ = desc_.makeView ? desc_.makeView(viewDesc) : createNullView(viewDesc.frame);
    if (!view_) {
        log("Engine::launch: could not make the view (%g x %g)", static_cast<double>(viewDesc.frame.width),
            static_cast<double>(viewDesc.frame.height));
        return false;
    }
    // The platform's view is the one made here, also when the application asks for it by name.
    View* view = view_.get();
    setPlatformViewFactory([view](const std::string&) { return view; });
    Director::getInstance()->setOpenGLView(view);
    app_ = &app;
    // Set before the application's own launch code runs, so that code may already call methods
    // that check it; taken back if the launch fails.
    launched_ = true;
    if (!app.applicationDidFinishLaunching()) {
        log("Engine::launch: the application's launch failed");
        launched_ = false;
        return false;
    }
    return true;
}

// Every frame updates, but drawing may be left out: three frames with FrameDrawing::Last update
// three times and draw only the third.
void Engine::step(int frames, FrameDrawing drawing) {
    if (frames < 0) {
        log("Engine::step: rejected %d frames", frames);
        return;
    }
    if (!launched_) {
        log("Engine::step: the engine is not launched");
        return;
    }
    Director* director = Director::getInstance();
    for (int i = 0; i < frames; ++i) {
        uint64_t before = director->getTotalFrames();
        const bool draw =
            drawing == FrameDrawing::Every || (drawing == FrameDrawing::Last && i == frames - 1);
        director->mainLoop(draw);
        if (director->getTotalFrames() == before)
            break;  // stopped or ended: no frame ran
        ++frames_;
        // Drops the older half at once, so the remaining entries are moved once in many frames
        // rather than on each one, and the vector stays within its reserved size.
        if (timings_.size() == kFrameTimingsKept)
            timings_.erase(timings_.begin(), timings_.begin() + kFrameTimingsKept / 2);
        timings_.push_back(director->getLastFrameTiming());
    }
}

void Engine::advance(double seconds, FrameDrawing drawing) {
    if (!std::isfinite(seconds) || seconds < 0.0) {
        log("Engine::advance: rejected %g seconds", seconds);
        return;
    }
    // Rounds to the nearest whole frame: at an interval of 0.02 s, 0.05 s or so gives 2 or 3
    // frames, and less than 0.01 s gives none.
    double frames = std::round(seconds / Director::getInstance()->getAnimationInterval());
    // Keeps the cast to int below in range; a quotient that overflowed to infinity is caught here
    // too.
    if (frames > 1e9) {
        log("Engine::advance: rejected %g seconds (too many frames)", seconds);
        return;
    }
    step(static_cast<int>(frames), drawing);
}

void Engine::touch(TouchPhase phase, int id, Vec2 framePixel) {
    if (!view_) {
        log("Engine::touch: the engine has no view yet");
        return;
    }
    if (!std::isfinite(framePixel.x) || !std::isfinite(framePixel.y)) {
        log("Engine::touch: rejected a non-finite position for touch %d", id);
        return;
    }
    // Positions arrive in frame pixels and leave in design coordinates, the space the scenes work
    // in.
    Director::getInstance()->getEventDispatcher()->handleTouch(phase, id, view_->frameToDesign(framePixel));
}

bool Engine::contextReplaced() {
    if (!launched_) {
        log("Engine::contextReplaced: the engine is not launched");
        return false;
    }
    if (!view_->contextReplaced())
        return false;
    // Pictures drawn into render targets of the old context are gone with it: drawn again when next needed.
    Director::getInstance()->getRasterCache().dropPictures();
    return true;
}

bool Engine::resizeFrame(Size frame) {
    if (!launched_) {
        log("Engine::resizeFrame: the engine is not launched");
        return false;
    }
    return view_->resize(frame);
}

// Touches found while polling go through touch, and so get the same checks and conversion as those
// a host sends itself.
bool Engine::pollEvents() {
    if (!view_)
        return true;
    return view_->pollEvents([this](TouchPhase phase, int id, Vec2 p) { touch(phase, id, p); });
}

void Engine::enterBackground() {
    if (!app_) {
        log("Engine::enterBackground: the engine is not launched");
        return;
    }
    app_->applicationDidEnterBackground();
}

void Engine::enterForeground() {
    if (!app_) {
        log("Engine::enterForeground: the engine is not launched");
        return;
    }
    app_->applicationWillEnterForeground();
}

bool Engine::readFrame(std::vector<uint8_t>& rgba, int& width, int& height) {
    if (!view_) {
        log("Engine::readFrame: the engine has no view yet");
        return false;
    }
    return view_->renderer().readFrame(rgba, width, height);
}

// Turns false after the last scene is popped, but only once the next frame has carried out the
// end.
bool Engine::isRunning() const {
    return launched_ && !Director::getInstance()->isEnded();
}

}  // namespace stage
