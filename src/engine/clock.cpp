/*
 * Serves time either from the steady clock or from a virtual count that advance() moves, as mode()
 * decides. The release store in advance() pairs with the acquire load in now(). Where the rxcpp
 * hook is compiled in, install() makes it ask now().
 */
#include "stage/clock.h"

#include <cmath>

#include "stage/log.h"

#if defined(FAMILY_OWN_RX)
#include <rxcpp/clock_hook.hpp>
#endif

namespace stage {

Clock::~Clock() {
    uninstall();
}

Clock::time_point Clock::now() const {
    if (mode() == Mode::Steady)
        return std::chrono::steady_clock::now();
    return time_point(std::chrono::nanoseconds(virtualNanos_.load(std::memory_order_acquire)));
}

void Clock::advance(double seconds) {
    if (!std::isfinite(seconds) || seconds < 0.0) {
        log("Clock::advance: rejected %g seconds", seconds);
        return;
    }
    // Sum in double and publish whole nanoseconds, so many small steps do not drift.
    virtualSeconds_ += seconds;
    virtualNanos_.store(std::llround(virtualSeconds_ * 1e9), std::memory_order_release);
}

void Clock::install() {
#if defined(FAMILY_OWN_RX)
    // The hook captures a bare this, so the destructor's uninstall() has to clear it.
    rxcpp::clock_hook::set([this] { return now(); });
#endif
    installed_ = true;
}

void Clock::uninstall() {
    if (!installed_)
        return;
#if defined(FAMILY_OWN_RX)
    rxcpp::clock_hook::set({});
#endif
    installed_ = false;
}

}  // namespace stage
