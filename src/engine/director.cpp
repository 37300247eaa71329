/*
 * Runs the frame loop and the scene stack on which it depends. Scene calls such as pushScene and
 * popScene only change the stack and note what comes next; mainLoop carries the switch out after
 * the scheduler's update, then draws the running scene and drains the autorelease pool. The
 * running scene is held by a reference of its own, apart from the stack's, so it outlives being
 * popped until the switch. Time comes from the director's clock, and drawing goes to the view's
 * renderer, or to a null renderer while there is no view.
 */
#include "stage/director.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "detail/engine_thread_owner.h"
#include "nodes/texture_cache.h"
#include "stage/action_manager.h"
#include "stage/log.h"
#include "stage/raster_cache.h"
#include "stage/scene.h"
#include "stage/touch.h"
#include "stage/view.h"

namespace stage {
namespace {

// Made by the first getInstance and null again after destroyInstance, so a later getInstance
// builds a fresh director. No lock guards it.
Director* g_director = nullptr;

// Upper bound of a measured dt, so a stall does not make animations jump.
constexpr double kMaxDeltaTime = 0.25;

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

Director* Director::getInstance() {
    if (!g_director)
        g_director = new Director;
    return g_director;
}

// Gives null where getInstance would create a director, for code that may run before the first one
// or after the last.
Director* Director::existingInstance() {
    return g_director;
}

// Scenes end while the scheduler, dispatcher and action manager still work, since their exit and
// cleanup handlers may use them. Does nothing when there is no director.
void Director::destroyInstance() {
    if (!g_director)
        return;
    g_director->endScenes();
    // Destructors may autorelease more objects; a few rounds empty the pool.
    for (int round = 0; round < 16 && AutoreleasePool::current().size() > 0; ++round) {
        AutoreleasePool::current().drain();
    }
    g_director->scheduler_->unscheduleAll();
    g_director->eventDispatcher_->removeAllEventListeners();
    // Nodes that die while the director itself is destroyed (targets the action manager still holds) must
    // not reach it any more.
    Director* dying = g_director;
    g_director = nullptr;
    delete dying;
}

Director::Director()
    : scheduler_(std::make_unique<Scheduler>()),
      eventDispatcher_(std::make_unique<EventDispatcher>()),
      actionManager_(std::make_unique<ActionManager>()),
      textureCache_(std::make_unique<TextureCache>()),
      rasterCache_(std::make_unique<RasterCache>()) {
    // Actions advance through the scheduler: each scheduler update calls this hook. It captures a
    // plain pointer, so the scheduler must not be updated once the action manager is gone.
    ActionManager* actions = actionManager_.get();
    scheduler_->setSystemUpdate([actions](float dt) { actions->update(dt); });
}

Director::~Director() = default;

// The director does not own the view; whoever passes it must keep it alive until another is set or
// the director is destroyed.
void Director::setOpenGLView(View* view) {
    if (view == view_)
        return;
    view_ = view;
    // Textures belong to the renderer that made them.
    textureCache_->clear();
    rasterCache_->dropPictures();
}

// Never null, so callers can draw without asking whether a view exists.
Renderer* Director::getRenderer() {
    return view_ ? &view_->renderer() : &nullRenderer_;
}

Size Director::getWinSize() const {
    return view_ ? view_->getDesignResolutionSize() : Size();
}

Size Director::getVisibleSize() const {
    return view_ ? view_->getVisibleSize() : Size();
}

Vec2 Director::getVisibleOrigin() const {
    return view_ ? view_->getVisibleOrigin() : Vec2();
}

Size Director::getFrameSize() const {
    return view_ ? view_->getFrameSize() : Size();
}

void Director::setContentScaleFactor(float factor) {
    if (!std::isfinite(factor) || factor <= 0.f) {
        log("Director::setContentScaleFactor: rejected factor %g", static_cast<double>(factor));
        return;
    }
    contentScaleFactor_ = factor;
}

void Director::setAnimationInterval(double seconds) {
    if (!std::isfinite(seconds) || seconds <= 0.0) {
        log("Director::setAnimationInterval: rejected interval %g s", seconds);
        return;
    }
    animationInterval_ = seconds;
}

void Director::stopAnimation() {
    animating_ = false;
}

// restarted_ makes the next frame take one nominal interval as its dt instead of the time spent
// stopped.
void Director::startAnimation() {
    if (animating_)
        return;
    animating_ = true;
    restarted_ = true;
}

// Only queues the scene; it is entered in the next mainLoop. Clearing ended_ lets mainLoop run
// again after an earlier run has ended.
void Director::runWithScene(Scene* scene) {
    if (!scene) {
        log("Director::runWithScene: rejected a null scene");
        return;
    }
    if (!stack_.empty()) {
        log("Director::runWithScene: a scene is already on the stack (use replaceScene)");
        return;
    }
    stack_.emplace_back(scene);
    nextScene_ = scene;
    sendCleanupToScene_ = true;  // a scene left over from an ended run is dropped for good
    endPending_ = false;
    ended_ = false;
}

void Director::pushScene(Scene* scene) {
    if (!scene) {
        log("Director::pushScene: rejected a null scene");
        return;
    }
    stack_.emplace_back(scene);
    nextScene_ = scene;
    // The covered scene will exit but keeps its actions and updates, ready for the pop that brings
    // it back.
    sendCleanupToScene_ = false;
    endPending_ = false;
    ended_ = false;
}

void Director::popScene() {
    if (stack_.empty()) {
        log("Director::popScene: the scene stack is empty");
        return;
    }
    // This drops the stack's reference only; the running scene lives on until setNextScene or
    // endScenes releases it.
    stack_.pop_back();
    sendCleanupToScene_ = true;
    if (stack_.empty()) {
        nextScene_ = nullptr;
        endPending_ = true;
    } else {
        nextScene_ = stack_.back().get();
    }
}

// Swaps the top of the stack only; scenes below it stay. With an empty stack it acts as
// runWithScene.
void Director::replaceScene(Scene* scene) {
    if (!scene) {
        log("Director::replaceScene: rejected a null scene");
        return;
    }
    if (stack_.empty()) {
        runWithScene(scene);
        return;
    }
    stack_.back() = RefPtr<Scene>(scene);
    nextScene_ = scene;
    sendCleanupToScene_ = true;
    endPending_ = false;
}

bool Director::isSceneInStack(const Scene* scene) const {
    return std::any_of(stack_.begin(), stack_.end(),
                       [scene](const RefPtr<Scene>& s) { return s.get() == scene; });
}

// Requires a non-null nextScene_. The pending fields are read and reset first, so a handler that
// changes the stack during the switch queues another one for the next frame instead of having its
// request wiped.
void Director::setNextScene() {
    Scene* next = nextScene_;
    nextScene_ = nullptr;
    bool cleanupRunning = sendCleanupToScene_;
    sendCleanupToScene_ = false;
    // Pushing a scene and popping it within one frame ends here: the running scene sees neither
    // exit nor enter.
    if (next == runningScene_)
        return;

    RefPtr<Scene> hold(next);  // the running scene's handlers may change the stack meanwhile
    Scene* running = runningScene_;
    bool runningIsTransition = running && running->isTransition();
    // When the incoming scene is a transition, the outgoing one is neither exited nor cleaned up
    // here and goes on running under it.
    if (running && !next->isTransition()) {
        if (running->isRunning()) {
            running->onExitTransitionDidStart();
            running->onExit();
        }
        if (cleanupRunning)
            running->cleanup();
    }
    if (running)
        running->release();
    runningScene_ = next;
    next->retain();
    // A transition that ends has already entered its incoming scene; any other scene is entered here (also
    // one that comes back when a transition is dropped before it finished).
    if (!runningIsTransition || !next->isRunning()) {
        next->onEnter();
        next->onEnterTransitionDidFinish();
    }
}

void Director::endScenes() {
    nextScene_ = nullptr;
    endPending_ = false;
    if (Scene* running = runningScene_) {
        if (running->isRunning()) {
            running->onExitTransitionDidStart();
            running->onExit();
        }
        running->cleanup();
    }
    // Scenes below were left when they were pushed over; drop their actions and updates too.
    for (RefPtr<Scene>& scene : stack_) {
        if (scene.get() != runningScene_)
            scene->cleanup();
    }
    // The member is cleared before the release, so code run by the scene's destruction finds no
    // running scene.
    if (runningScene_) {
        Scene* running = runningScene_;
        runningScene_ = nullptr;
        running->release();
    }
    stack_.clear();
    ended_ = true;
}

// In virtual mode each call moves the clock by exactly one interval, so runs are repeatable.
// Otherwise dt is the time since the last frame, held to 0 to 0.25 s: a stall of 3 s counts as
// 0.25.
float Director::takeDeltaTime() {
    auto interval = static_cast<float>(animationInterval_);
    if (clock_.mode() == Clock::Mode::Virtual) {
        clock_.advance(animationInterval_);
        restarted_ = false;
        return interval;
    }
    Clock::time_point now = clock_.now();
    float dt = interval;
    if (!restarted_) {
        double measured = std::chrono::duration<double>(now - lastFrame_).count();
        dt = static_cast<float>(std::clamp(measured, 0.0, kMaxDeltaTime));
    }
    restarted_ = false;
    lastFrame_ = now;
    return dt;
}

// Does nothing while stopped or ended, and then leaves totalFrames_ alone; Engine::step relies on
// that to notice that no frame ran. With draw false everything but the rendering still happens.
void Director::mainLoop(bool draw) {
    if (!animating_ || ended_)
        return;
    auto start = std::chrono::steady_clock::now();
    detail::runHandedOverWork();
    deltaTime_ = takeDeltaTime();
    scheduler_->update(deltaTime_);
    // The switch waits until the update is over, so a callback that replaces its own scene does
    // not have it torn down underneath it. The new scene is drawn in this same frame.
    if (endPending_) {
        endScenes();
    } else if (nextScene_) {
        setNextScene();
    }
    lastTiming_.update = secondsSince(start);

    auto renderStart = std::chrono::steady_clock::now();
    if (draw && runningScene_)
        render();
    lastTiming_.render = secondsSince(renderStart);

    AutoreleasePool::current().drain();
    ++totalFrames_;

    fpsAccumulated_ += static_cast<double>(deltaTime_);
    ++fpsFrames_;
    // Averages over at least half a second of dt: 16 frames of 1/32 s add up to 0.5 and give 32.
    // As dt is clamped, long stalls count only in part.
    if (fpsAccumulated_ >= 0.5) {
        fps_ = static_cast<float>(fpsFrames_ / fpsAccumulated_);
        fpsAccumulated_ = 0.0;
        fpsFrames_ = 0;
    }
}

void Director::render() {
    Renderer& renderer = *getRenderer();
    Rect visible(getVisibleOrigin().x, getVisibleOrigin().y, getVisibleSize().width, getVisibleSize().height);
    // Read before the new frame begins, since this frame's count is not complete when the overlay
    // is drawn.
    int previousDrawCalls = renderer.stats().drawCalls;
    renderer.beginFrame(visible, clearColor_);
    // Through the raster cache's run, which holds its pictures back to leave out what later ones cover.
    Renderer& drawing = rasterCache_->beginFrame(renderer, visible);
    runningScene_->visit(drawing, Affine{});
    // The cache's run ends before the overlay draws straight to the renderer; pictures still held
    // back could otherwise land on top of it.
    rasterCache_->endFrame();
    if (displayStats_ && statsOverlay_)
        statsOverlay_(renderer, visible, fps_, previousDrawCalls);
    renderer.endFrame();
    if (view_)
        view_->present();
}

}  // namespace stage
