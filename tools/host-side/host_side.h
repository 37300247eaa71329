// The host side of a session, as a tool plays the host activity: it takes the application's calls to the
// host (the in-process host), keeps them in order with the session time, and follows what a phone would show:
// whether the engine's view is visible and which host view is inserted for an opened circle.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "stage/host_call.h"

namespace host_side {

class HostSide : public stage::InProcessHost {
  public:
    struct Call {
        double time = 0.0;  // session seconds
        std::string text;   // e.g. insertViewIntoStageView("FocusScene", "Orvane", "https://...")
    };
    // The host's own view for an opened circle.
    struct View {
        std::string id;
        std::string url;
    };

    void callStaticVoid(const std::string& classPath, const std::string& method, const std::string& signature,
                        const std::vector<stage::HostValue>& args) override;

    // The session time that calls from now on are stamped with.
    void setTime(double seconds) { now_ = seconds; }
    // Called with each call as it is made (after the host's state has followed it), e.g. to print it live.
    void setListener(std::function<void(const Call&)> listener) { listener_ = std::move(listener); }

    const std::vector<Call>& calls() const { return calls_; }
    bool engineViewVisible() const { return engineViewVisible_; }
    // Whether the app lets the host's input through (disableUserInteract ... enableUserInteract).
    bool interactionEnabled() const { return interactionEnabled_; }
    // How many times the app rebuilt its circles for a document: an enableUserInteract after a
    // disableUserInteract with no host view inserted in between (opening a circle inserts one). The new
    // circles have no label but the last text change's, so a host sends its texts again after each.
    int circleRebuilds() const { return circleRebuilds_; }
    const std::optional<View>& insertedView() const { return inserted_; }

  private:
    double now_ = 0.0;
    std::vector<Call> calls_;
    std::function<void(const Call&)> listener_;
    bool engineViewVisible_ = true;
    bool interactionEnabled_ = true;
    bool insertedSinceDisable_ = false;
    int circleRebuilds_ = 0;
    std::optional<View> inserted_;
};

// One line per call: "  6.417 s  disableUserInteract()".
std::string formatHostCall(const HostSide::Call& call);
std::string formatHostCalls(const std::vector<HostSide::Call>& calls);

}  // namespace host_side
