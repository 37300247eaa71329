/*
 * Keeps one platform view factory for the whole process and makes views through it, returning null
 * with a log line when none is installed or it fails.
 */
#include "stage/log.h"
#include "stage/view.h"

namespace stage {
namespace {

// A local static is built on first use, so a factory can be installed even during static
// initialization.
PlatformViewFactory& factory() {
    static PlatformViewFactory f;
    return f;
}

}  // namespace

void setPlatformViewFactory(PlatformViewFactory f) {
    factory() = std::move(f);
}

View* createPlatformView(const std::string& name) {
    if (!factory()) {
        log("createPlatformView(\"%s\"): no platform view factory is installed", name.c_str());
        return nullptr;
    }
    View* view = factory()(name);
    if (!view)
        log("createPlatformView(\"%s\"): the platform could not make a view", name.c_str());
    return view;
}

}  // namespace stage
