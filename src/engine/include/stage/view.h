// The view: the surface the engine draws into (headless EGL, SDL2 window, a host's own, or none) plus the
// screen geometry of the no-border design resolution. Backends differ only in how they make the surface and
// deliver events; the choice of backend is made in one place, createView (engine/view/create_view.h, in the GL
// library).
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "stage/renderer.h"
#include "stage/types.h"

namespace stage {

// Bits the GL surface is asked for (the application object provides them).
struct GLContextAttrs {
    int redBits = 8;
    int greenBits = 8;
    int blueBits = 8;
    int alphaBits = 8;
    int depthBits = 24;
    int stencilBits = 8;
};

// HostSurface: the host owns the EGL display, surface and context (an Android GLSurfaceView) and makes the
// context current on the engine thread; the view draws into its framebuffer 0 and makes no EGL object.
enum class ViewBackend { Null, Headless, Window, HostSurface };

// Creation parameters of a view.
struct ViewDesc {
    Size frame{750.f, 1334.f};              // surface size in pixels
    ViewBackend backend = ViewBackend::Null;
    std::string name = "stage";              // window title
    GLContextAttrs attrs;
};

enum class ResolutionPolicy { NoBorder };

enum class TouchPhase { Began, Moved, Ended, Cancelled };
// Receives one touch as the view saw it: id and position in frame pixels, y down.
using TouchFeed = std::function<void(TouchPhase phase, int id, Vec2 framePixel)>;

class View {
public:
    virtual ~View() = default;

    // Geometry. No-border: scale = max(frame w / design w, frame h / design h); visible size = frame / scale;
    // visible origin = (design − visible) / 2.
    void setDesignResolutionSize(float width, float height, ResolutionPolicy policy);
    Size getDesignResolutionSize() const { return design_; }
    Size getFrameSize() const { return frame_; }
    Size getVisibleSize() const;
    Vec2 getVisibleOrigin() const;
    float getScale() const { return scale_; }
    // Frame pixels (y down) to design points (y up).
    Vec2 frameToDesign(Vec2 framePixel) const;

    // Backend.
    virtual Renderer& renderer() = 0;
    // Shows the drawn frame (swaps buffers in a window; nothing headless).
    virtual void present() {}
    // Delivers pending window events: touches (the mouse acts as touch 0) go to the feed. Returns false once
    // the user has closed the window.
    virtual bool pollEvents(const TouchFeed& feed) {
        (void)feed;
        return true;
    }
    virtual bool isHeadless() const { return true; }
    // A surface the host owns: the host made a new GL context current on this thread (the old one is gone
    // with every object in it), or resized the surface to `frame` pixels (the no-border geometry follows;
    // the design size stays). Views that own their surface refuse both with a log line.
    virtual bool contextReplaced();
    virtual bool resize(Size frame);

protected:
    explicit View(Size frame) : frame_(frame), design_(frame) {}
    // The frame is now `frame` (finite, above zero): the no-border scale follows it.
    void setFrameSize(Size frame);
    Size frame_;
    Size design_;
    float scale_ = 1.f;
};

// A view without GL: the null renderer, the given frame size.
std::unique_ptr<View> createNullView(Size frame);

// The platform's way to make the view when the application asks for one by window name (its launch does so
// when the director has no view yet). The host (a tool, a test, the JNI glue) installs the factory; the
// factory keeps ownership of the views it makes, for as long as the host lives.
using PlatformViewFactory = std::function<View*(const std::string& name)>;
void setPlatformViewFactory(PlatformViewFactory factory);
// Makes a view through the installed factory; without a factory (or when it fails) logs one line and
// returns null.
View* createPlatformView(const std::string& name);

}  // namespace stage
