// The host activity of the web playground: the page. Each of the application's calls to the host is followed
// as the tools' host side follows it (host_side::HostSide: the calls with their session time, whether the
// engine's view is shown, the circle rebuilds) and becomes one JavaScript call,
// Module.onHostCall({method, signature, classPath, args, seconds}), with the arguments as JSON values
// (booleans, numbers, strings); the page lists the calls and does what the activity would (hides the
// engine's canvas, lays its panel for the opened circle over it).
#pragma once

#include <string>
#include <vector>

#include "host_side.h"

namespace family_web {

class PageHost : public host_side::HostSide {
  public:
    void callStaticVoid(const std::string& classPath, const std::string& method, const std::string& signature,
                        const std::vector<stage::HostValue>& args) override;

    // True once after each time the app has rebuilt its circles for a document (or refused one): the moment
    // a host sends its texts again.
    bool takeCircleRebuild();

  private:
    int rebuildsTaken_ = 0;
};

// Text as a JSON string literal (quotes, backslashes and control characters escaped; UTF-8 kept).
std::string jsonString(const std::string& text);

}  // namespace family_web
