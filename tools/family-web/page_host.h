// The host activity of the web playground: the page. Each of the application's calls to the host becomes one
// JavaScript call, Module.onHostCall({method, signature, classPath, args, seconds}), with the arguments as
// JSON values (booleans, numbers, strings); the page lists the calls and does what the activity would (hides
// the engine's canvas, lays its panel for the opened circle over it).
#pragma once

#include <string>
#include <vector>

#include "stage/host_call.h"

namespace family_web {

class PageHost : public stage::InProcessHost {
  public:
    void callStaticVoid(const std::string& classPath, const std::string& method, const std::string& signature,
                        const std::vector<stage::HostValue>& args) override;

    // The session time the calls from now on are stamped with.
    void setTime(double seconds) { now_ = seconds; }

    // True once after each document the home screen has loaded (or refused): user interaction enabled again
    // with no host view inserted since it was disabled (the way back from an opened circle inserts one).
    bool takeDocumentLoaded();

  private:
    double now_ = 0.0;
    bool insertedSinceDisable_ = false;
    bool documentLoaded_ = false;
};

// Text as a JSON string literal (quotes, backslashes and control characters escaped; UTF-8 kept).
std::string jsonString(const std::string& text);

}  // namespace family_web
