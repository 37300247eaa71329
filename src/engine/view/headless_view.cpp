/*
 * Renders offscreen through EGL. createHeadlessView checks the frame size and open does the rest:
 * it joins the process-wide display, picks a config, then takes one of two paths, openPbuffer or
 * openFramebuffer, which both end in a GLRenderer that is handed makeCurrent as a callback. Views
 * share the display and its user count under a mutex, while context, surface and renderer belong
 * to one view. A step that fails leaves the earlier results in the members, and the destructor
 * releases just those.
 */
#include "view/headless_view.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES2/gl2.h>

#include <algorithm>
#include <mutex>
#include <vector>

#include "gl/driver_residency.h"
#include "gl/driver_threads.h"
#include "gl/extension_list.h"
#include "gl/gl_framebuffer.h"
#include "gl/gl_renderer.h"
#include "stage/log.h"
#include "view/frame_size.h"

namespace stage {
namespace {

// One EGL display serves every headless view of the process: initialised by the first view and terminated
// after the last, so closing one view never pulls the display from under another.
std::mutex displayMutex;
// Both variables are read and written under displayMutex. sharedDisplay is a real display exactly
// while displayUsers is above 0: with two views open the count is 2, and closing one leaves 1 and
// the display running.
EGLDisplay sharedDisplay = EGL_NO_DISPLAY;
int displayUsers = 0;

// Returns the display with one more user counted, or EGL_NO_DISPLAY with nothing counted, so
// releaseDisplay is due only after a success. The lock is held through the whole initialisation,
// so two threads opening the first view cannot both initialise.
EGLDisplay acquireDisplay() {
    std::lock_guard<std::mutex> lock(displayMutex);
    if (displayUsers > 0) {
        ++displayUsers;
        return sharedDisplay;
    }
    keepDriverOnCallingThreadUnderThreadSanitizer();
    // Queried without a display, EGL lists its client extensions, which have to be known before a
    // platform display can be asked for.
    const char* client = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    if (!hasExtension(client, "EGL_MESA_platform_surfaceless") ||
        !hasExtension(client, "EGL_EXT_platform_base")) {
        log("HeadlessView: EGL is not available or lacks the surfaceless Mesa platform");
        return EGL_NO_DISPLAY;
    }
    // The function belongs to an extension, so it is looked up at run time instead of being
    // linked.
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (!getPlatformDisplay) {
        log("HeadlessView: EGL has no eglGetPlatformDisplayEXT");
        return EGL_NO_DISPLAY;
    }
    EGLDisplay display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, nullptr, nullptr);
    EGLint major = 0;
    EGLint minor = 0;
    if (display == EGL_NO_DISPLAY || eglInitialize(display, &major, &minor) != EGL_TRUE) {
        log("HeadlessView: the surfaceless EGL display does not initialise (EGL error 0x%x)", eglGetError());
        return EGL_NO_DISPLAY;
    }
    keepLoadedLibrariesUntilExit();
    // The count is set only after every check has passed: a failed attempt leaves it at 0, and the
    // next view starts from the beginning.
    sharedDisplay = display;
    displayUsers = 1;
    return display;
}

// Pairs with one successful acquireDisplay. A view calls it after destroying its context and
// surface, because the last call terminates the display those handles belong to.
void releaseDisplay() {
    std::lock_guard<std::mutex> lock(displayMutex);
    if (--displayUsers == 0) {
        eglTerminate(sharedDisplay);
        sharedDisplay = EGL_NO_DISPLAY;
    }
}

// A failed query gives 0, which as a pbuffer limit means that no frame fits.
EGLint configAttrib(EGLDisplay display, EGLConfig config, EGLint name) {
    EGLint value = 0;
    eglGetConfigAttrib(display, config, name, &value);
    return value;
}

// The configs with at least the requested bits, ES 2 renderable, with the surface type asked for (0: any);
// the first whose colour bits match exactly is taken, as larger colour formats sort first.
EGLConfig chooseConfig(EGLDisplay display, const GLContextAttrs& attrs, EGLint surfaceType) {
    // EGL treats these sizes as minimums; a negative request becomes 0, which demands nothing.
    auto bits = [](int b) { return static_cast<EGLint>(std::max(b, 0)); };
    const EGLint wanted[] = {EGL_RED_SIZE,
                             bits(attrs.redBits),
                             EGL_GREEN_SIZE,
                             bits(attrs.greenBits),
                             EGL_BLUE_SIZE,
                             bits(attrs.blueBits),
                             EGL_ALPHA_SIZE,
                             bits(attrs.alphaBits),
                             EGL_DEPTH_SIZE,
                             bits(attrs.depthBits),
                             EGL_STENCIL_SIZE,
                             bits(attrs.stencilBits),
                             EGL_RENDERABLE_TYPE,
                             EGL_OPENGL_ES2_BIT,
                             EGL_SURFACE_TYPE,
                             surfaceType,
                             EGL_NONE};
    EGLint count = 0;
    // The first call only counts the matches, to size the vector. The second fills it, and the
    // count it reports decides how many entries are kept.
    if (eglChooseConfig(display, wanted, nullptr, 0, &count) != EGL_TRUE || count <= 0)
        return nullptr;
    std::vector<EGLConfig> configs(static_cast<size_t>(count));
    eglChooseConfig(display, wanted, configs.data(), count, &count);
    configs.resize(static_cast<size_t>(std::max(count, 0)));
    // Asked for RGBA 5/6/5/0, EGL lists an 8/8/8/8 config ahead of a 5/6/5/0 one; the loop passes
    // over the first and returns the second.
    for (EGLConfig config : configs) {
        if (configAttrib(display, config, EGL_RED_SIZE) == attrs.redBits &&
            configAttrib(display, config, EGL_GREEN_SIZE) == attrs.greenBits &&
            configAttrib(display, config, EGL_BLUE_SIZE) == attrs.blueBits &&
            configAttrib(display, config, EGL_ALPHA_SIZE) == attrs.alphaBits) {
            return config;
        }
    }
    // Without an exact match the first config still has at least the bits asked for: 4/4/4/4 may
    // end up as 8/8/8/8.
    return configs.empty() ? nullptr : configs.front();
}

// Owns one context plus either a pbuffer or a framebuffer object; surface_ stays EGL_NO_SURFACE on
// the framebuffer path. Copying is ruled out because the destructor frees the handles and the
// renderer's callback holds this object's address.
class HeadlessView final : public View {
  public:
    explicit HeadlessView(Size frame) : View(frame) {}
    ~HeadlessView() override;
    HeadlessView(const HeadlessView&) = delete;
    HeadlessView& operator=(const HeadlessView&) = delete;

    bool open(const GLContextAttrs& attrs, int width, int height, HeadlessSurface surface);
    // Valid only once open has returned true; createHeadlessView hands out no view for which it
    // did not.
    Renderer& renderer() override { return *renderer_; }
    void present() override;

  private:
    bool openPbuffer(EGLConfig config, int width, int height);
    bool openFramebuffer(int width, int height);
    bool createContext(EGLConfig config);
    void makeCurrent() const;

    EGLDisplay display_ = EGL_NO_DISPLAY;
    EGLContext context_ = EGL_NO_CONTEXT;
    EGLSurface surface_ = EGL_NO_SURFACE;
    GLFramebuffer framebuffer_;
    std::unique_ptr<GLRenderer> renderer_;
};

// Copes with a view at whatever stage open stopped, as each handle is tested first. The renderer
// and framebuffer go while the context is current, since their GL objects can only be deleted in
// it. The context is then unbound, because EGL puts off destroying one that is still current.
HeadlessView::~HeadlessView() {
    if (context_ != EGL_NO_CONTEXT) {
        makeCurrent();
        renderer_.reset();
        framebuffer_.destroy();
        eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        eglDestroyContext(display_, context_);
    }
    if (surface_ != EGL_NO_SURFACE)
        eglDestroySurface(display_, surface_);
    if (display_ != EGL_NO_DISPLAY)
        releaseDisplay();
}

// Nothing is shown, but the frame must still be finished, as a swap would: without a swap or a read-back,
// Mesa keeps queueing the frames' commands, and with them every vertex buffer the renderer orphaned, frame
// after frame (hundreds of megabytes within a minute). Waiting also keeps at most one frame in flight.
void HeadlessView::present() {
    // glFinish acts on whichever context is current, and another view may have made its own
    // current since the last draw.
    makeCurrent();
    glFinish();
}

// Binds the context with surface_, which may be EGL_NO_SURFACE. The early return spares a rebind
// when nothing changed. A failure is logged but not reported to the caller.
void HeadlessView::makeCurrent() const {
    if (eglGetCurrentContext() == context_)
        return;
    if (eglMakeCurrent(display_, surface_, surface_, context_) != EGL_TRUE) {
        log("HeadlessView: the GL context cannot be made current (EGL error 0x%x)", eglGetError());
    }
}

// eglCreateContext makes a context for the API bound on the calling thread, so OpenGL ES is bound
// first.
bool HeadlessView::createContext(EGLConfig config) {
    eglBindAPI(EGL_OPENGL_ES_API);
    const EGLint attribs[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
    context_ = eglCreateContext(display_, config, EGL_NO_CONTEXT, attribs);
    if (context_ == EGL_NO_CONTEXT) {
        log("HeadlessView: no OpenGL ES 2 context (EGL error 0x%x)", eglGetError());
        return false;
    }
    return true;
}

// Settles on a surface before creating a context, since the two paths need different configs. On
// false the caller drops the view, and the destructor cleans up.
bool HeadlessView::open(const GLContextAttrs& attrs, int width, int height, HeadlessSurface surface) {
    display_ = acquireDisplay();
    if (display_ == EGL_NO_DISPLAY)
        return false;

    bool usePbuffer = false;
    EGLConfig config = nullptr;
    if (surface != HeadlessSurface::Framebuffer) {
        config = chooseConfig(display_, attrs, EGL_PBUFFER_BIT);
        if (config) {
            const EGLint maxW = configAttrib(display_, config, EGL_MAX_PBUFFER_WIDTH);
            const EGLint maxH = configAttrib(display_, config, EGL_MAX_PBUFFER_HEIGHT);
            // With a driver limit of 4096x4096, a 5000x3000 frame does not fit: Auto goes on to
            // the framebuffer path, while Pbuffer gives up here.
            usePbuffer = width <= maxW && height <= maxH;
            if (!usePbuffer && surface == HeadlessSurface::Pbuffer) {
                log("HeadlessView: a pbuffer of %dx%d exceeds the driver's %dx%d", width, height, maxW, maxH);
                return false;
            }
        } else if (surface == HeadlessSurface::Pbuffer) {
            log("HeadlessView: no pbuffer config with the requested bits (RGBA %d%d%d%d, depth %d, stencil "
                "%d)",
                attrs.redBits, attrs.greenBits, attrs.blueBits, attrs.alphaBits, attrs.depthBits,
                attrs.stencilBits);
            return false;
        }
    }
    if (usePbuffer)
        return openPbuffer(config, width, height);

    if (!hasExtension(eglQueryString(display_, EGL_EXTENSIONS), "EGL_KHR_surfaceless_context")) {
        log("HeadlessView: EGL offers neither a pbuffer of %dx%d nor surfaceless contexts", width, height);
        return false;
    }
    // The framebuffer object carries its own depth and stencil, so the config only needs the colour bits.
    GLContextAttrs colourOnly = attrs;
    colourOnly.depthBits = 0;
    colourOnly.stencilBits = 0;
    config = chooseConfig(display_, colourOnly, 0);
    if (!config) {
        log("HeadlessView: no OpenGL ES 2 config with RGBA %d%d%d%d", attrs.redBits, attrs.greenBits,
            attrs.blueBits, attrs.alphaBits);
        return false;
    }
    if (!createContext(config))
        return false;
    // The context must be current before openFramebuffer, which creates GL objects.
    if (eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, context_) != EGL_TRUE) {
        log("HeadlessView: the surfaceless context cannot be made current (EGL error 0x%x)", eglGetError());
        return false;
    }
    return openFramebuffer(width, height);
}

bool HeadlessView::openPbuffer(EGLConfig config, int width, int height) {
    const EGLint attribs[] = {EGL_WIDTH, width, EGL_HEIGHT, height, EGL_NONE};
    surface_ = eglCreatePbufferSurface(display_, config, attribs);
    if (surface_ == EGL_NO_SURFACE) {
        log("HeadlessView: no pbuffer of %dx%d (EGL error 0x%x)", width, height, eglGetError());
        return false;
    }
    if (!createContext(config))
        return false;
    if (eglMakeCurrent(display_, surface_, surface_, context_) != EGL_TRUE) {
        log("HeadlessView: the pbuffer context cannot be made current (EGL error 0x%x)", eglGetError());
        return false;
    }
    // The GL viewport limit is separate from EGL's pbuffer limit and can be read only with a
    // context current. The choice of surface is final by now, so exceeding it ends open under Auto
    // too.
    GLint viewport[2] = {0, 0};
    glGetIntegerv(GL_MAX_VIEWPORT_DIMS, viewport);
    if (width > viewport[0] || height > viewport[1]) {
        log("HeadlessView: frame %dx%d exceeds the GL viewport limit %dx%d", width, height, viewport[0],
            viewport[1]);
        return false;
    }
    // Framebuffer 0 is the pbuffer itself, and there is no colour texture to pass on.
    renderer_ = GLRenderer::create(GLTarget{width, height, 0, 0, [this] { makeCurrent(); }, true});
    return renderer_ != nullptr;
}

// The renderer's target refers to framebuffer_ by id, so framebuffer_ has to outlive the renderer;
// the destructor keeps that order.
bool HeadlessView::openFramebuffer(int width, int height) {
    if (!framebuffer_.create(width, height, "HeadlessView"))
        return false;
    renderer_ = GLRenderer::create(GLTarget{width, height, framebuffer_.id(), framebuffer_.colorTexture(),
                                            [this] { makeCurrent(); }, true});
    return renderer_ != nullptr;
}

}  // namespace

// The view and its GL target get the same rounded size: 799.6x480 becomes 800x480 in both.
std::unique_ptr<View> createHeadlessView(const ViewDesc& desc, HeadlessSurface surface) {
    int width = 0;
    int height = 0;
    if (!acceptFrameSize(desc.frame, "HeadlessView", width, height))
        return nullptr;
    auto view = std::make_unique<HeadlessView>(Size(static_cast<float>(width), static_cast<float>(height)));
    if (!view->open(desc.attrs, width, height, surface))
        return nullptr;
    return view;
}

}  // namespace stage
