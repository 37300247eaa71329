/*
 * Turns each host call of the application into JSON text and passes it to the page's handler. The
 * base class handles the call first, and the session time sent along comes from its list of calls.
 * Its rebuild count is compared with the last one taken, so a caller can poll for rebuilds.
 */
#include "page_host.h"

#include <emscripten/emscripten.h>

#include <cstdio>
#include <variant>

#include "document/json_string.h"

// A fault in the page's handler is reported on the page's console; it never unwinds into the engine.
EM_JS(void, family_web_host_call, (const char* json), {
    var call = JSON.parse(UTF8ToString(json));
    try {
        if (Module.onHostCall)
            Module.onHostCall(call);
    } catch (e) {
        console.error('onHostCall failed', e);
    }
});

namespace family_web {

std::string jsonString(const std::string& text) {
    return family::document::json_string(text);
}

void PageHost::callStaticVoid(const std::string& classPath, const std::string& method,
                              const std::string& signature, const std::vector<stage::HostValue>& args) {
    HostSide::callStaticVoid(classPath, method, signature, args);
    std::string json = "{\"classPath\":" + jsonString(classPath) + ",\"method\":" + jsonString(method) +
                       ",\"signature\":" + jsonString(signature) + ",\"args\":[";
    for (size_t i = 0; i < args.size(); ++i) {
        if (i > 0)
            json += ',';
        if (const bool* flag = std::get_if<bool>(&args[i])) {
            json += *flag ? "true" : "false";
        } else if (const int* number = std::get_if<int>(&args[i])) {
            json += std::to_string(*number);
        } else if (const float* real = std::get_if<float>(&args[i])) {
            char text[32];
            // Nine significant digits bring any finite float back unchanged: 0.1f goes out as
            // 0.100000001.
            std::snprintf(text, sizeof text, "%.9g", static_cast<double>(*real));
            json += text;
        } else {
            // What is left must be a string; std::get throws otherwise, so another HostValue type
            // needs its own branch above.
            json += jsonString(std::get<std::string>(args[i]));
        }
    }
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.4f", calls().back().time);
    json += "],\"seconds\":";
    json += seconds;
    json += '}';
    family_web_host_call(json.c_str());
}

bool PageHost::takeCircleRebuild() {
    if (rebuildsTaken_ == circleRebuilds())
        return false;
    // Takes the whole count at once: going from 2 to 5 gives one true, then false.
    rebuildsTaken_ = circleRebuilds();
    return true;
}

}  // namespace family_web
