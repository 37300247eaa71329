#include "page_host.h"

#include <emscripten/emscripten.h>

#include <cstdio>
#include <variant>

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
    std::string out = "\"";
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
            out += escaped;
        } else {
            out += c;
        }
    }
    out += '"';
    return out;
}

void PageHost::callStaticVoid(const std::string& classPath, const std::string& method,
                              const std::string& signature, const std::vector<stage::HostValue>& args) {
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
            std::snprintf(text, sizeof text, "%.9g", static_cast<double>(*real));
            json += text;
        } else {
            json += jsonString(std::get<std::string>(args[i]));
        }
    }
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.4f", now_);
    json += "],\"seconds\":";
    json += seconds;
    json += '}';
    family_web_host_call(json.c_str());
}

}  // namespace family_web
