#include "view/create_view.h"

#include "gl/stats_overlay.h"
#include "stage/director.h"
#include "view/frame_size.h"
#include "view/headless_view.h"
#include "view/window_view.h"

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
            auto view =
                desc.backend == ViewBackend::Headless ? createHeadlessView(desc) : createWindowView(desc);
            if (view)
                Director::getInstance()->setStatsOverlay(drawStatsOverlay);
            return view;
        }
    }
    return nullptr;
}

}  // namespace stage
