/*
 * Records the application's host calls as text and derives from the method names what the phone
 * would show. Each call is stamped with the time last set, stored, applied to the flags and the
 * inserted view, and only then handed to the listener, which therefore sees the new state. Methods
 * without a branch are logged but change nothing.
 */
#include "host_side.h"

#include <cstdio>
#include <type_traits>
#include <variant>

namespace host_side {
namespace {

std::string argumentText(const stage::HostValue& value) {
    return std::visit(
        [](const auto& v) -> std::string {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::string>) {
                return "\"" + v + "\"";
            } else if constexpr (std::is_same_v<T, bool>) {
                // Bools need their own branch because std::to_string would print them as 1 or 0.
                return v ? "true" : "false";
            } else {
                return std::to_string(v);
            }
        },
        value);
}

const std::string* stringAt(const std::vector<stage::HostValue>& args, size_t i) {
    return i < args.size() ? std::get_if<std::string>(&args[i]) : nullptr;
}

}  // namespace

void HostSide::callStaticVoid(const std::string& /*classPath*/, const std::string& method,
                              const std::string& /*signature*/, const std::vector<stage::HostValue>& args) {
    std::string text = method + "(";
    for (size_t i = 0; i < args.size(); ++i) text += (i ? ", " : "") + argumentText(args[i]);
    calls_.push_back({now_, text + ")"});

    if (method == "setStageViewVisible" && !args.empty()) {
        if (const bool* visible = std::get_if<bool>(&args[0]))
            engineViewVisible_ = *visible;
    } else if (method == "disableUserInteract") {
        interactionEnabled_ = false;
        insertedSinceDisable_ = false;
    } else if (method == "enableUserInteract") {
        // Counts only an enable that ends a disable with no insert between: disable, enable adds
        // one; disable, insert, enable adds none, nor does a second enable in a row.
        if (!interactionEnabled_ && !insertedSinceDisable_)
            ++circleRebuilds_;
        interactionEnabled_ = true;
    } else if (method == "insertViewIntoStageView") {
        // Set before the arguments are looked at, so an insert lacking its strings still keeps the
        // next enable from counting.
        insertedSinceDisable_ = true;
        const std::string* id = stringAt(args, 1);
        const std::string* url = stringAt(args, 2);
        if (id && url)
            inserted_ = View{*id, *url};
    } else if (method == "removeViewFromStageView") {
        inserted_.reset();
    }
    if (listener_)
        listener_(calls_.back());
}

std::string formatHostCall(const HostSide::Call& call) {
    char time[32];
    std::snprintf(time, sizeof time, "%8.3f s  ", call.time);
    return time + call.text;
}

std::string formatHostCalls(const std::vector<HostSide::Call>& calls) {
    std::string out;
    for (const HostSide::Call& call : calls) out += formatHostCall(call) + "\n";
    return out;
}

}  // namespace host_side
