/*
 * Forwards the home screen's requests to static methods of the host activity, logging each with
 * its arguments first. The two interaction calls also record the last request in a flag, which can
 * be asked for without calling the host.
 */
#include "bridge/host_calls.h"

#include "stage/host_call.h"
#include "stage/log.h"

namespace {

// Whether our last request left the host's input disabled (engine thread only, like the calls).
bool g_interact_disabled = false;

}  // namespace

void setStageViewVisible(bool isVisible) {
    stage::log("setStageViewVisible(isVisible = %d)", isVisible ? 1 : 0);
    stage::callStaticVoidMethod(kHostActivityClass, "setStageViewVisible", isVisible);
}

void enable_user_interact() {
    stage::log("enable_user_interact()");
    // The flag is plain state, not a count: after two disable calls, one enable call makes it
    // false again.
    g_interact_disabled = false;
    stage::callStaticVoidMethod(kHostActivityClass, "enableUserInteract");
}

void disable_user_interact() {
    stage::log("disable_user_interact()");
    // Set before the host is called, so it records what was requested, not whether the host
    // carried it out.
    g_interact_disabled = true;
    stage::callStaticVoidMethod(kHostActivityClass, "disableUserInteract");
}

void insertViewIntoStageView(const std::string& scene, const std::string& id, const std::string& url) {
    stage::log("insertViewIntoStageView(scene = \"%s\", ID = \"%s\", URL=\"%s\")", scene.c_str(), id.c_str(),
               url.c_str());
    stage::callStaticVoidMethod(kHostActivityClass, "insertViewIntoStageView", scene, id, url);
}

void removeViewFromStageView(const std::string& scene, const std::string& id, const std::string& url) {
    stage::log("removeViewFromStageView(scene = \"%s\", ID = \"%s\", URL=\"%s\")", scene.c_str(), id.c_str(),
               url.c_str());
    stage::callStaticVoidMethod(kHostActivityClass, "removeViewFromStageView", scene, id, url);
}

bool user_interact_disabled() {
    return g_interact_disabled;
}
