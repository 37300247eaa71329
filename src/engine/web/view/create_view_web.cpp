// createView in the web build: the same one choice point as on the desktop (view/create_view.h). Null: no
// GL. Headless and Window: the web view on the page's canvas, the only surface a page has.
#include "gl/stats_overlay.h"
#include "stage/director.h"
#include "view/create_view.h"
#include "view/frame_size.h"
#include "web/view/web_view.h"

namespace stage {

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
        case ViewBackend::Window: {
            auto view = createWebView(desc);
            if (view)
                Director::getInstance()->setStatsOverlay(drawStatsOverlay);
            return view;
        }
    }
    return nullptr;
}

}  // namespace stage
