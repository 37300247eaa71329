// Test support: an in-process host that records every call the home screen makes to the host activity, in
// order, and is installed while it lives (thread-safe).
#pragma once

#include <mutex>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "stage/host_call.h"

namespace family::testing {

// Stands in for the host activity inside the process: constructing one installs it as the
// in-process host, callStaticVoid then appends what it is given to a list, and tests read that
// list back as copies. One mutex guards the list, so calls may arrive on another thread than the
// test's. Hosts nest, because the destructor puts back the host that was replaced; destroy them in
// the reverse order of their construction.
class RecordingHost : public stage::InProcessHost {
  public:
    struct Call {
        std::string classPath;
        std::string method;
        std::string signature;
        std::vector<stage::HostValue> args;
        // "method(arg, ...)" with strings as they are and bools as true/false.
        std::string text() const {
            std::string out = method + "(";
            for (size_t i = 0; i < args.size(); ++i) {
                if (i > 0)
                    out += ", ";
                std::visit(
                    [&out](const auto& v) {
                        using T = std::decay_t<decltype(v)>;
                        // std::to_string would print a bool as 1 or 0, hence its own branch. A
                        // method m with the arguments "a", true and 3 reads m(a, true, 3).
                        if constexpr (std::is_same_v<T, std::string>) {
                            out += v;
                        } else if constexpr (std::is_same_v<T, bool>) {
                            out += v ? "true" : "false";
                        } else {
                            out += std::to_string(v);
                        }
                    },
                    args[i]);
            }
            return out + ")";
        }
    };

    RecordingHost() { previous_ = stage::setInProcessHost(this); }
    ~RecordingHost() override { stage::setInProcessHost(previous_); }
    RecordingHost(const RecordingHost&) = delete;
    RecordingHost& operator=(const RecordingHost&) = delete;

    void callStaticVoid(const std::string& classPath, const std::string& method, const std::string& signature,
                        const std::vector<stage::HostValue>& args) override {
        std::lock_guard<std::mutex> lock(mutex_);
        calls_.push_back({classPath, method, signature, args});
    }

    std::vector<Call> calls() const {
        std::lock_guard<std::mutex> lock(mutex_);
        // The copy is complete before the lock is released, so later calls cannot change it.
        return calls_;
    }
    // Every call as its text(), in order.
    std::vector<std::string> texts() const {
        std::vector<std::string> out;
        // The lock is held only inside calls(); the texts are built from its copy.
        for (const Call& call : calls()) out.push_back(call.text());
        return out;
    }
    void clear() {
        std::lock_guard<std::mutex> lock(mutex_);
        calls_.clear();
    }

  private:
    mutable std::mutex mutex_;
    std::vector<Call> calls_;
    stage::InProcessHost* previous_ = nullptr;
};

}  // namespace family::testing
