// A GL context owned by the test, as an Android GLSurfaceView owns one: an EGL display of Mesa's surfaceless
// platform (EGL_DEFAULT_DISPLAY needs X here), a pbuffer surface of the frame size and an OpenGL ES 2
// context, current on the calling thread. The host-surface view draws into it; the test loses the context
// (destroys it and makes a fresh one current, as the platform does when an activity is paused) and resizes
// the surface (a new pbuffer, the same context). Used by the C++ tests and by the JVM test's native helper.
#pragma once

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <cstdio>

#include "gl/driver_residency.h"
#include "gl/driver_threads.h"

namespace stage::testing {

class HostGLContext {
  public:
    HostGLContext() = default;
    HostGLContext(const HostGLContext&) = delete;
    HostGLContext& operator=(const HostGLContext&) = delete;
    // Leaves the display initialised: Mesa hands every user of the platform the same display, and the
    // process may still draw on it.
    ~HostGLContext() { close(); }

    // Makes the display, a width × height pbuffer with RGBA 8888, depth 24 and stencil 8, and the context,
    // current on this thread. False (with a line on stderr) when EGL cannot.
    bool open(int width, int height) {
        stage::keepDriverOnCallingThreadUnderThreadSanitizer();
        auto getPlatformDisplay =
            reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
        if (!getPlatformDisplay)
            return fail("no eglGetPlatformDisplayEXT");
        display_ = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, nullptr, nullptr);
        if (display_ == EGL_NO_DISPLAY || eglInitialize(display_, nullptr, nullptr) != EGL_TRUE)
            return fail("the surfaceless display does not initialise");
        stage::keepLoadedLibrariesUntilExit();
        const EGLint wanted[] = {EGL_RED_SIZE,
                                 8,
                                 EGL_GREEN_SIZE,
                                 8,
                                 EGL_BLUE_SIZE,
                                 8,
                                 EGL_ALPHA_SIZE,
                                 8,
                                 EGL_DEPTH_SIZE,
                                 24,
                                 EGL_STENCIL_SIZE,
                                 8,
                                 EGL_SURFACE_TYPE,
                                 EGL_PBUFFER_BIT,
                                 EGL_RENDERABLE_TYPE,
                                 EGL_OPENGL_ES2_BIT,
                                 EGL_NONE};
        EGLint count = 0;
        if (eglChooseConfig(display_, wanted, &config_, 1, &count) != EGL_TRUE || count < 1)
            return fail("no RGBA 8888 pbuffer config with depth 24 and stencil 8");
        eglBindAPI(EGL_OPENGL_ES_API);
        return makeSurface(width, height) && makeContext();
    }

    // The context is lost: it is destroyed, with every object in it, and a new one is made current.
    bool replaceContext() {
        eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        eglDestroyContext(display_, context_);
        context_ = EGL_NO_CONTEXT;
        return makeContext();
    }

    // The surface gets a new size; the context stays.
    bool resize(int width, int height) {
        EGLSurface old = surface_;
        if (!makeSurface(width, height))
            return false;
        const bool current = eglMakeCurrent(display_, surface_, surface_, context_) == EGL_TRUE;
        eglDestroySurface(display_, old);
        return current || fail("the resized surface cannot be made current");
    }

    // Shows the frame, as GLSurfaceView does after onDrawFrame; false once the display was ended under us.
    bool swap() const { return eglSwapBuffers(display_, surface_) == EGL_TRUE; }
    // The display still makes surfaces (it was not terminated by somebody else).
    bool displayUsable() const {
        const EGLint attribs[] = {EGL_WIDTH, 4, EGL_HEIGHT, 4, EGL_NONE};
        EGLSurface probe = eglCreatePbufferSurface(display_, config_, attribs);
        if (probe == EGL_NO_SURFACE)
            return false;
        eglDestroySurface(display_, probe);
        return true;
    }
    EGLContext context() const { return context_; }

    void close() {
        if (display_ == EGL_NO_DISPLAY)
            return;
        eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        if (context_ != EGL_NO_CONTEXT)
            eglDestroyContext(display_, context_);
        if (surface_ != EGL_NO_SURFACE)
            eglDestroySurface(display_, surface_);
        context_ = EGL_NO_CONTEXT;
        surface_ = EGL_NO_SURFACE;
        display_ = EGL_NO_DISPLAY;
    }

  private:
    bool makeSurface(int width, int height) {
        const EGLint attribs[] = {EGL_WIDTH, width, EGL_HEIGHT, height, EGL_NONE};
        surface_ = eglCreatePbufferSurface(display_, config_, attribs);
        return surface_ != EGL_NO_SURFACE || fail("no pbuffer of that size");
    }
    bool makeContext() {
        const EGLint attribs[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
        context_ = eglCreateContext(display_, config_, EGL_NO_CONTEXT, attribs);
        if (context_ == EGL_NO_CONTEXT)
            return fail("no OpenGL ES 2 context");
        return eglMakeCurrent(display_, surface_, surface_, context_) == EGL_TRUE ||
               fail("the context cannot be made current");
    }
    static bool fail(const char* why) {
        std::fprintf(stderr, "HostGLContext: %s (EGL error 0x%x)\n", why, eglGetError());
        return false;
    }

    EGLDisplay display_ = EGL_NO_DISPLAY;
    EGLConfig config_ = nullptr;
    EGLSurface surface_ = EGL_NO_SURFACE;
    EGLContext context_ = EGL_NO_CONTEXT;
};

}  // namespace stage::testing
