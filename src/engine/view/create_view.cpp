// createView, the one choice point of every build. Null: no GL. Headless, Window and HostSurface: headless
// EGL, an SDL2 window or the host's current context on the desktop; the phone configuration has no window of
// its own (asking for a window fails with a log line); in the web build each is the web view on the page's
// canvas, the only surface a page has.
#include "view/create_view.h"

#include "gl/stats_overlay.h"
#include "stage/director.h"
#include "stage/log.h"
#include "view/frame_size.h"
#if defined(__EMSCRIPTEN__)
#include "web/view/web_view.h"
#else
#include "view/headless_view.h"
#include "view/host_surface_view.h"
#if !defined(STAGE_NO_WINDOW_VIEW)
#include "view/window_view.h"
#endif
#endif

namespace stage {
namespace {

std::unique_ptr<View> createGlView(const ViewDesc& desc) {
#if defined(__EMSCRIPTEN__)
    return createWebView(desc);
#else
    switch (desc.backend) {
        case ViewBackend::Headless:
            return createHeadlessView(desc);
        case ViewBackend::HostSurface:
            return createHostSurfaceView(desc);
        case ViewBackend::Window:
        case ViewBackend::Null:
            break;
    }
#if defined(STAGE_NO_WINDOW_VIEW)
    int width = 0;
    int height = 0;
    if (acceptFrameSize(desc.frame, "createView", width, height))
        log("createView: this build has no window view");
    return nullptr;
#else
    return createWindowView(desc);
#endif
#endif
}

}  // namespace

std::unique_ptr<View> createView(const ViewDesc& desc) {
    switch (desc.backend) {
        case ViewBackend::Null: {
            int width = 0;
            int height = 0;
            if (!acceptFrameSize(desc.frame, "createView", width, height))
                return nullptr;
            return createNullView(Size(static_cast<float>(width), static_cast<float>(height)));
        }
        case ViewBackend::Headless:
        case ViewBackend::Window:
        case ViewBackend::HostSurface: {
            auto view = createGlView(desc);
            if (view)
                Director::getInstance()->setStatsOverlay(drawStatsOverlay);
            return view;
        }
    }
    return nullptr;
}

}  // namespace stage
