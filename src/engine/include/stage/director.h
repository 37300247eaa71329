// The director: the engine's main controller (a singleton). It holds the view and the screen geometry, the
// frame interval, the scene stack, the scheduler, the action manager, the touch dispatcher and the clock, and
// runs one frame at a time:
//   0. the work other threads handed to the engine thread (stage/engine_thread.h), in order;
//   1. dt: exactly the frame interval on the virtual clock; measured (clamped to 0.25 s) on the steady clock,
//      and the frame interval again for the first frame after startAnimation();
//   2. scheduler update (action manager first, then per-frame updates, then timers);
//   3. scene switch, if a next scene is pending;
//   4. render the running scene (beginFrame ... endFrame, then the view's present);
//   5. drain the autorelease pool.
// Scene switches (run, push, pop, replace) only set the next scene; the switch happens in step 3 of the next
// frame. Popping the last scene ends the engine: frames stop, the stack is emptied and released.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "stage/clock.h"
#include "stage/ref.h"
#include "stage/renderer.h"
#include "stage/scheduler.h"
#include "stage/types.h"

namespace stage {

class ActionManager;
class EventDispatcher;
class RasterCache;
class Scene;
class TextureCache;
class View;

// CPU time of one frame's steps, in seconds (measured for statistics only; it drives nothing).
struct FrameTiming {
    double update = 0.0;  // scheduler update and scene switch
    double render = 0.0;  // visit, draw and present
};

class Director {
  public:
    // The one director, created on first use.
    static Director* getInstance();
    // The director if one exists, else null (for destructors that must not create one).
    static Director* existingInstance();
    // Tears the director down: the scene stack is left and released, the pool drained, every scheduled
    // update, action and listener dropped. The next getInstance() creates a fresh one.
    static void destroyInstance();

    // The view (not owned). Without one, drawing goes to a null renderer and sizes are the design size.
    View* getOpenGLView() const { return view_; }
    void setOpenGLView(View* view);
    // The renderer of the view, or a null renderer when there is no view.
    Renderer* getRenderer();

    // Geometry (design points): window size = design size; visible size and origin of the no-border policy.
    Size getWinSize() const;
    Size getVisibleSize() const;
    Vec2 getVisibleOrigin() const;
    // The frame size in pixels.
    Size getFrameSize() const;
    // Pixels per point of sprites and labels (a picture of w pixels is w / factor points wide). Must be > 0.
    float getContentScaleFactor() const { return contentScaleFactor_; }
    void setContentScaleFactor(float factor);

    // Frame interval in seconds (1/60 by default). Zero, negative or non-finite values are rejected.
    double getAnimationInterval() const { return animationInterval_; }
    void setAnimationInterval(double seconds);
    // The statistics overlay (frames per second, draw calls), drawn by the hook below when on.
    bool isDisplayStats() const { return displayStats_; }
    void setDisplayStats(bool on) { displayStats_ = on; }
    // Draws the statistics overlay into the frame (set by the GL layer): visible rectangle, fps, draw calls
    // of the previous frame.
    using StatsOverlay = std::function<void(Renderer&, const Rect& visible, float fps, int drawCalls)>;
    void setStatsOverlay(StatsOverlay overlay) { statsOverlay_ = std::move(overlay); }
    // The colour the frame is cleared to.
    void setClearColor(Color4F color) { clearColor_ = color; }

    // Enter background / foreground: while stopped, no frame runs at all.
    void stopAnimation();
    void startAnimation();
    bool isAnimating() const { return animating_; }

    // Scene stack. Null scenes are rejected with a log line.
    void runWithScene(Scene* scene);  // the first scene (a stack that is not empty: rejected)
    void pushScene(Scene* scene);     // over the running one, which pauses
    void popScene();                  // back to the one below; the last pop ends the engine
    void replaceScene(Scene* scene);  // replaces the top
    Scene* getRunningScene() const { return runningScene_; }
    bool isSceneInStack(const Scene* scene) const;
    size_t getSceneStackSize() const { return stack_.size(); }
    // The scene at this depth of the stack (0: the bottom), or null.
    Scene* getSceneAt(size_t index) const { return index < stack_.size() ? stack_[index].get() : nullptr; }
    // True once the last scene was popped (until a new runWithScene).
    bool isEnded() const { return ended_; }

    // One frame (does nothing while stopped or ended); with `draw` false, all but step 4: the scenes move on
    // as always, nothing is rendered or presented.
    void mainLoop(bool draw = true);
    // Frames run so far.
    uint64_t getTotalFrames() const { return totalFrames_; }
    // Seconds of the last frame's dt, and the CPU time of its steps.
    float getDeltaTime() const { return deltaTime_; }
    const FrameTiming& getLastFrameTiming() const { return lastTiming_; }

    Scheduler* getScheduler() { return scheduler_.get(); }
    ActionManager* getActionManager() { return actionManager_.get(); }
    EventDispatcher* getEventDispatcher() { return eventDispatcher_.get(); }
    Clock& getClock() { return clock_; }
    // Textures of sprites by full path (emptied when the view changes).
    TextureCache& getTextureCache() { return *textureCache_; }
    // Pictures of the cacheable subtrees (emptied when the view changes).
    RasterCache& getRasterCache() { return *rasterCache_; }

  private:
    Director();
    ~Director();

    float takeDeltaTime();
    void setNextScene();
    void endScenes();
    void render();

    View* view_ = nullptr;
    NullRenderer nullRenderer_;
    float contentScaleFactor_ = 1.f;
    double animationInterval_ = 1.0 / 60.0;
    bool displayStats_ = false;
    StatsOverlay statsOverlay_;
    Color4F clearColor_{0.f, 0.f, 0.f, 1.f};

    bool animating_ = true;
    bool restarted_ = true;  // the next dt is the frame interval
    Clock::time_point lastFrame_{};
    Clock clock_;

    // Declared before the action manager so that it is destroyed after it.
    std::unique_ptr<Scheduler> scheduler_;
    std::unique_ptr<EventDispatcher> eventDispatcher_;
    std::unique_ptr<ActionManager> actionManager_;
    std::unique_ptr<TextureCache> textureCache_;
    std::unique_ptr<RasterCache> rasterCache_;  // after the scenes go: their nodes leave it

    std::vector<RefPtr<Scene>> stack_;
    Scene* runningScene_ = nullptr;  // retained
    Scene* nextScene_ = nullptr;     // not retained: always on the stack
    bool sendCleanupToScene_ = false;
    bool endPending_ = false;
    bool ended_ = false;

    uint64_t totalFrames_ = 0;
    float deltaTime_ = 0.f;
    FrameTiming lastTiming_;
    double fpsAccumulated_ = 0.0;
    int fpsFrames_ = 0;
    float fps_ = 0.f;
};

}  // namespace stage
