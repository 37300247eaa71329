// The application object: the engine calls it when it has launched (the GL surface exists), and when the
// activity goes to the background and comes back. There is one per process; its constructor makes it the
// instance. The GL surface attributes it asks for (initGLContextAttrs) are read by whoever makes the view.
#pragma once

#include "stage/view.h"

namespace stage {

class Application {
  public:
    Application();
    virtual ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    // The application object, or null before one is made.
    static Application* getInstance();

    // Called before the view is made; sets the surface attributes with setGLContextAttrs.
    virtual void initGLContextAttrs() {}
    // Called once on the engine thread when the view exists; false means the launch failed.
    virtual bool applicationDidFinishLaunching() = 0;
    virtual void applicationDidEnterBackground() {}
    virtual void applicationWillEnterForeground() {}

    // The GL surface attributes the next view is made with (RGBA 8888, depth 24, stencil 8 by default).
    static void setGLContextAttrs(const GLContextAttrs& attrs);
    static GLContextAttrs getGLContextAttrs();
};

}  // namespace stage
