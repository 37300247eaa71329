// The in-process host API: what a tool or a test uses to drive the engine the way a platform would. It makes
// the view, launches the application, steps frames (on the virtual clock: exactly one frame interval each),
// feeds touches in frame pixels, sends the application to the background and back, and reads frames back.
// One Engine at a time; its destructor tears the director down (scene stack, pool, scheduler, touch
// listeners, clock hook, file search settings), so each test can start from a fresh Engine.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "stage/clock.h"
#include "stage/director.h"
#include "stage/view.h"

namespace stage {

class Application;

// Creation parameters of an Engine.
struct EngineDesc {
    ViewDesc view{};                // frame size in pixels, backend, window name
    std::string resourceRoot = "";  // relative search paths are relative to it ("": the current directory)
    // Makes the view (view attributes replaced by the application's GL attributes). Empty: the null view.
    // The GL library's createView fits here.
    std::function<std::unique_ptr<View>(const ViewDesc&)> makeView;
    // The clock: by default virtual, except steady (the wall clock) for a window or a host's surface.
    std::optional<Clock::Mode> clock;
};

// Which of the frames that step() and advance() run are drawn (rendered and presented); the others run their
// updates and scene switches alike. A test that looks at one moment of a story needs only that frame drawn.
enum class FrameDrawing {
    Every,  // as a platform's frame loop does
    Last,   // only the last of them
    None,   // none: the frame read back stays the one drawn before
};

class Engine {
  public:
    explicit Engine(EngineDesc desc = {});
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // Makes this thread the engine thread (stage/engine_thread.h; the destructor gives it up), asks the
    // application for its GL attributes, makes the view, hands it to the director and calls
    // applicationDidFinishLaunching on this thread. False (with a log line) when the view cannot be made,
    // the engine was already launched, or the application's launch fails.
    bool launch(Application& app);

    // Runs frames (none while in the background or after the engine ended).
    void step(int frames = 1, FrameDrawing drawing = FrameDrawing::Every);
    // Runs as many frames as fit in the given time at the frame interval (rounded to the nearest frame).
    void advance(double seconds, FrameDrawing drawing = FrameDrawing::Every);

    // Feeds one touch in frame pixels, y down (as the view sees it).
    void touch(TouchPhase phase, int id, Vec2 framePixel);
    // A host-owned surface (ViewBackend::HostSurface): the host made a new GL context current (every GL
    // object is made again; scenes, actions and state go on as they were), or resized the surface (the
    // no-border geometry follows the frame; the content scale stays as launch set it). False, with a log
    // line, before the launch, for other views, or when the new context or size is not usable.
    bool contextReplaced();
    bool resizeFrame(Size frame);

    // Delivers the view's pending events (window views); false once the window was closed.
    bool pollEvents();

    // The application goes to the background / comes back (its handlers stop and start the frames).
    void enterBackground();
    void enterForeground();

    // Reads the last frame back as RGBA8, rows top to bottom. False without a frame buffer (the null view).
    bool readFrame(std::vector<uint8_t>& rgba, int& width, int& height);

    // Launched, and the last scene has not been popped.
    bool isRunning() const;
    // Frames run since the launch, and the CPU time of the update and render steps of the latest frames, in
    // order: every frame up to kFrameTimingsKept of them; beyond that the oldest half is dropped whenever the
    // list is full, so that a host that runs for hours keeps a bounded list.
    static constexpr size_t kFrameTimingsKept = 3600;  // a minute at 60 frames per second
    uint64_t frameCount() const { return frames_; }
    const std::vector<FrameTiming>& frameTimings() const { return timings_; }

    View* view() const { return view_.get(); }
    Director& director() const { return *Director::getInstance(); }

  private:
    EngineDesc desc_;
    std::unique_ptr<View> view_;
    Application* app_ = nullptr;
    bool launched_ = false;
    uint64_t frames_ = 0;
    std::vector<FrameTiming> timings_;
};

}  // namespace stage
