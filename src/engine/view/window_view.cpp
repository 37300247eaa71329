/*
 * Shows frames in an SDL window and turns SDL's input into touches. open brings up video, window,
 * context, offscreen framebuffer and renderer in that order, and the destructor takes them down in
 * reverse. The renderer draws into the framebuffer; present copies the result to the window and
 * swaps. pollEvents drains the event queue through handle, which converts positions to frame
 * pixels and keeps the mouse and finger state, so that a move or an end is fed only for a touch
 * that has begun.
 */
#include "view/window_view.h"

#include <SDL.h>

#include <algorithm>
#include <vector>

#include "gl/driver_residency.h"
#include "gl/driver_threads.h"
#include "gl/gl_framebuffer.h"
#include "gl/gl_renderer.h"
#include "stage/log.h"
#include "view/frame_size.h"

namespace stage {
namespace {

class WindowView final : public View {
  public:
    explicit WindowView(Size frame) : View(frame) {}
    ~WindowView() override;
    WindowView(const WindowView&) = delete;
    WindowView& operator=(const WindowView&) = delete;

    bool open(const ViewDesc& desc, int width, int height);
    Renderer& renderer() override { return *renderer_; }
    void present() override;
    bool pollEvents(const TouchFeed& feed) override;
    bool isHeadless() const override { return false; }

  private:
    // Ties SDL's own finger id to the small id given to the feed. The last position is kept so
    // that a cancelled touch can be reported somewhere.
    struct Finger {
        SDL_FingerID finger;
        int id;
        Vec2 at;
    };

    void makeCurrent() const;
    Vec2 windowToFrame(int x, int y) const;
    // SDL reports finger positions as fractions of the window, so the window's size is not needed:
    // x = 0.5 in a frame 640 wide is 320.
    Vec2 fingerToFrame(float x, float y) const { return {x * frame_.width, y * frame_.height}; }
    void handle(const SDL_Event& event, const TouchFeed& feed);
    void cancelTouches(const TouchFeed& feed);
    int freeFingerId() const;

    // Tells the destructor whether its SDL_QuitSubSystem is due. SDL counts the starts of a
    // subsystem, so an unmatched quit would take away another user's.
    bool videoStarted_ = false;
    SDL_Window* window_ = nullptr;
    SDL_GLContext context_ = nullptr;
    GLFramebuffer framebuffer_;
    std::unique_ptr<GLRenderer> renderer_;
    // Once set it stays set, so pollEvents goes on returning false.
    bool closed_ = false;
    bool mouseDown_ = false;
    Vec2 mouseAt_;
    std::vector<Finger> fingers_;
};

// Each part is tested, as open may have stopped halfway. GL objects are deleted while their
// context is current, then the context goes, and the window it was made for only after that.
WindowView::~WindowView() {
    if (context_) {
        makeCurrent();
        renderer_.reset();
        framebuffer_.destroy();
        SDL_GL_MakeCurrent(window_, nullptr);
        SDL_GL_DeleteContext(context_);
    }
    if (window_)
        SDL_DestroyWindow(window_);
    if (videoStarted_)
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void WindowView::makeCurrent() const {
    if (SDL_GL_GetCurrentContext() == context_)
        return;
    if (SDL_GL_MakeCurrent(window_, context_) != 0) {
        log("WindowView: the GL context cannot be made current (%s)", SDL_GetError());
    }
}

bool WindowView::open(const ViewDesc& desc, int width, int height) {
    keepDriverOnCallingThreadUnderThreadSanitizer();
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        log("WindowView: no video display (%s)", SDL_GetError());
        return false;
    }
    videoStarted_ = true;

    // SDL keeps these attributes for the whole process, so values left from earlier are cleared
    // first. They have to be set before SDL_CreateWindow, which picks the window's pixel format
    // from them.
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, desc.attrs.redBits);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, desc.attrs.greenBits);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, desc.attrs.blueBits);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, desc.attrs.alphaBits);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, desc.attrs.depthBits);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, desc.attrs.stencilBits);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);

    // A phone-sized frame may not fit a desktop screen: keep the aspect, shrink the window.
    int windowW = width;
    int windowH = height;
    SDL_Rect usable{};
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 && usable.h > 0 &&
        (width > usable.w || height > usable.h)) {
        // A 1080x1920 frame on a usable area of 1920x960 gives min(1.78, 0.5) = 0.5, so a window
        // of 540x960. The lower bound of 1 matters for extreme shapes: 8192x1 on the same screen
        // would otherwise truncate to height 0.
        const double scale =
            std::min(static_cast<double>(usable.w) / width, static_cast<double>(usable.h) / height);
        windowW = std::max(1, static_cast<int>(width * scale));
        windowH = std::max(1, static_cast<int>(height * scale));
    }
    window_ = SDL_CreateWindow(desc.name.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, windowW,
                               windowH, SDL_WINDOW_OPENGL);
    if (!window_) {
        log("WindowView: no window of %dx%d (%s)", windowW, windowH, SDL_GetError());
        return false;
    }
    context_ = SDL_GL_CreateContext(window_);
    if (!context_) {
        log("WindowView: no OpenGL ES 2 context (%s)", SDL_GetError());
        return false;
    }
    keepLoadedLibrariesUntilExit();
    makeCurrent();
    SDL_GL_SetSwapInterval(1);  // vsync where the driver has it; without it frames simply come faster

    // Frames are drawn offscreen at the size asked for, whatever the window's, and copied to the window
    // (scaled to it) when presented: the frame is the phone's, with its content scale, a frame can be read
    // back after the swap (which leaves the back buffer undefined) and it always has 8 stencil bits.
    if (!framebuffer_.create(width, height, "WindowView"))
        return false;
    // The callback captures this view, so the renderer must not outlive it.
    renderer_ = GLRenderer::create(GLTarget{width, height, framebuffer_.id(), framebuffer_.colorTexture(),
                                            [this] { makeCurrent(); }, true});
    return renderer_ != nullptr;
}

// The drawable size is in pixels and can differ from the window size on high-density screens, so
// it is asked for at each present. The copy has to come before the swap, which shows what is in
// the back buffer.
void WindowView::present() {
    int drawableW = 0;
    int drawableH = 0;
    SDL_GL_GetDrawableSize(window_, &drawableW, &drawableH);
    renderer_->copyFrameTo(0, drawableW, drawableH);
    SDL_GL_SwapWindow(window_);
}

// Mouse positions come in window units, so they are scaled by the window size, not the drawable
// size: x = 100 in a window 540 wide is 200 in a frame 1080 wide. A window with an empty side
// returns the position unscaled, which avoids dividing by zero.
Vec2 WindowView::windowToFrame(int x, int y) const {
    int w = 0;
    int h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    if (w <= 0 || h <= 0)
        return {static_cast<float>(x), static_cast<float>(y)};
    return {static_cast<float>(x) * frame_.width / static_cast<float>(w),
            static_cast<float>(y) * frame_.height / static_cast<float>(h)};
}

// Gives the smallest id from 1 up that is not in use, as 0 is the mouse. With fingers 1 and 2
// down, lifting 1 makes the next finger 1 again.
int WindowView::freeFingerId() const {
    int id = 1;
    while (std::any_of(fingers_.begin(), fingers_.end(), [id](const Finger& f) { return f.id == id; })) ++id;
    return id;
}

// A touch in progress when the window loses focus never sees its end: it is cancelled instead.
void WindowView::cancelTouches(const TouchFeed& feed) {
    if (mouseDown_)
        feed(TouchPhase::Cancelled, 0, mouseAt_);
    mouseDown_ = false;
    for (const Finger& f : fingers_) feed(TouchPhase::Cancelled, f.id, f.at);
    // With the list emptied and mouseDown_ false, a late move or release of these touches finds no
    // match in handle and is dropped, so nothing follows their Cancelled.
    fingers_.clear();
}

void WindowView::handle(const SDL_Event& event, const TouchFeed& feed) {
    const Uint32 ours = SDL_GetWindowID(window_);
    switch (event.type) {
        case SDL_QUIT:
            // Only noted here; pollEvents still handles the rest of the queue before it reports
            // the close.
            closed_ = true;
            break;
        case SDL_WINDOWEVENT:
            if (event.window.windowID != ours)
                break;
            if (event.window.event == SDL_WINDOWEVENT_CLOSE)
                closed_ = true;
            if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST)
                cancelTouches(feed);
            break;
        // Mouse events that SDL synthesises from fingers are skipped: the finger events carry those touches.
        case SDL_MOUSEBUTTONDOWN:
            // Touch 0 follows the left button alone. A press while it is already down is dropped,
            // so Began does not come twice without an end between.
            if (event.button.which == SDL_TOUCH_MOUSEID || event.button.windowID != ours ||
                event.button.button != SDL_BUTTON_LEFT || mouseDown_) {
                break;
            }
            mouseDown_ = true;
            mouseAt_ = windowToFrame(event.button.x, event.button.y);
            feed(TouchPhase::Began, 0, mouseAt_);
            break;
        case SDL_MOUSEMOTION:
            // Movement with no button down is hovering, which a touch has no counterpart for.
            if (event.motion.which == SDL_TOUCH_MOUSEID || event.motion.windowID != ours || !mouseDown_)
                break;
            mouseAt_ = windowToFrame(event.motion.x, event.motion.y);
            feed(TouchPhase::Moved, 0, mouseAt_);
            break;
        case SDL_MOUSEBUTTONUP:
            // The window is not compared here, unlike for a press: touch 0 has to end wherever the
            // button comes up.
            if (event.button.which == SDL_TOUCH_MOUSEID || event.button.button != SDL_BUTTON_LEFT ||
                !mouseDown_) {
                break;
            }
            mouseDown_ = false;
            mouseAt_ = windowToFrame(event.button.x, event.button.y);
            feed(TouchPhase::Ended, 0, mouseAt_);
            break;
        case SDL_FINGERDOWN: {
            // The id is picked before the finger joins the list, and stays with it until the
            // finger lifts or is cancelled.
            Finger f{event.tfinger.fingerId, freeFingerId(), fingerToFrame(event.tfinger.x, event.tfinger.y)};
            fingers_.push_back(f);
            feed(TouchPhase::Began, f.id, f.at);
            break;
        }
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            auto it = std::find_if(fingers_.begin(), fingers_.end(),
                                   [&](const Finger& f) { return f.finger == event.tfinger.fingerId; });
            if (it == fingers_.end())
                break;
            it->at = fingerToFrame(event.tfinger.x, event.tfinger.y);
            const bool up = event.type == SDL_FINGERUP;
            // Fed before the erase below, which invalidates the iterator.
            feed(up ? TouchPhase::Ended : TouchPhase::Moved, it->id, it->at);
            if (up)
                fingers_.erase(it);
            break;
        }
        default:
            break;
    }
}

// An empty feed is replaced by one that does nothing, so the queue is still drained, the touch
// state kept up to date and a close request noticed. The result is false from the first close on.
bool WindowView::pollEvents(const TouchFeed& feed) {
    static const TouchFeed ignore = [](TouchPhase, int, Vec2) {};
    const TouchFeed& deliver = feed ? feed : ignore;
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) handle(event, deliver);
    return !closed_;
}

}  // namespace

// When open fails, the view is destroyed on return, and its destructor gives back whatever had
// been started.
std::unique_ptr<View> createWindowView(const ViewDesc& desc) {
    int width = 0;
    int height = 0;
    if (!acceptFrameSize(desc.frame, "WindowView", width, height))
        return nullptr;
    auto view = std::make_unique<WindowView>(Size(static_cast<float>(width), static_cast<float>(height)));
    if (!view->open(desc, width, height))
        return nullptr;
    return view;
}

}  // namespace stage
