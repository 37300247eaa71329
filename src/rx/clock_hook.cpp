#include "rxcpp/clock_hook.hpp"

#include <atomic>
#include <mutex>
#include <shared_mutex>
#include <utility>

namespace rxcpp::clock_hook {
namespace {

// Readers share the lock while they call the source, so set() waits for calls in flight: an uninstalled
// source (e.g. a clock being destroyed) is never called afterwards. The flag spares the lock when no source
// is installed.
struct Hook {
    std::shared_mutex lock;
    std::function<time_point()> source;
    std::atomic<bool> installed{false};
};

Hook& hook() {
    static Hook instance;
    return instance;
}

}  // namespace

void set(std::function<time_point()> source) {
    Hook& h = hook();
    std::function<time_point()> previous;
    {
        std::unique_lock<std::shared_mutex> guard(h.lock);
        previous = std::exchange(h.source, std::move(source));
        h.installed.store(static_cast<bool>(h.source), std::memory_order_release);
    }
}

time_point now() {
    Hook& h = hook();
    if (!h.installed.load(std::memory_order_acquire))
        return std::chrono::steady_clock::now();
    std::shared_lock<std::shared_mutex> guard(h.lock);
    if (h.source)
        return h.source();
    return std::chrono::steady_clock::now();
}

}  // namespace rxcpp::clock_hook
