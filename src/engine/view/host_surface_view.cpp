#include "view/host_surface_view.h"

#include <EGL/egl.h>

#include "gl/gl_renderer.h"
#include "stage/log.h"
#include "view/frame_size.h"

namespace stage {
namespace {

bool contextIsCurrent(const char* who) {
    if (eglGetCurrentContext() == EGL_NO_CONTEXT) {
        log("%s: no GL context is current on this thread (the host makes it current first)", who);
        return false;
    }
    return true;
}

class HostSurfaceView final : public View {
  public:
    explicit HostSurfaceView(Size frame) : View(frame) {}

    bool open(int width, int height) {
        context_ = eglGetCurrentContext();
        // The host's context is current whenever the engine draws: nothing to make current.
        renderer_ = GLRenderer::create(GLTarget{width, height, 0, 0, [] {}});
        return renderer_ != nullptr;
    }
    Renderer& renderer() override { return *renderer_; }
    // The host swaps the buffers after its frame call returns.
    void present() override {}

    // A host that kept its context (an Android device may preserve it over a pause) may still report it as
    // new: then every object is alive, and making them again would only leak the old ones.
    bool contextReplaced() override {
        if (!contextIsCurrent("HostSurfaceView: context replaced"))
            return false;
        if (eglGetCurrentContext() == context_ && renderer_->objectsAreCurrent()) {
            log("HostSurfaceView: the host kept its GL context; its objects are still there");
            return true;
        }
        context_ = eglGetCurrentContext();
        return renderer_->contextReplaced();
    }

    bool resize(Size frame) override {
        int width = 0;
        int height = 0;
        if (!acceptFrameSize(frame, "HostSurfaceView: resize", width, height))
            return false;
        if (!renderer_->resizeTarget(width, height))
            return false;
        setFrameSize(Size(static_cast<float>(width), static_cast<float>(height)));
        return true;
    }

  private:
    std::unique_ptr<GLRenderer> renderer_;
    EGLContext context_ = EGL_NO_CONTEXT;  // the host's context the objects were made in (only compared)
};

}  // namespace

std::unique_ptr<View> createHostSurfaceView(const ViewDesc& desc) {
    int width = 0;
    int height = 0;
    if (!acceptFrameSize(desc.frame, "HostSurfaceView", width, height) ||
        !contextIsCurrent("HostSurfaceView"))
        return nullptr;
    auto view =
        std::make_unique<HostSurfaceView>(Size(static_cast<float>(width), static_cast<float>(height)));
    if (!view->open(width, height))
        return nullptr;
    return view;
}

}  // namespace stage
