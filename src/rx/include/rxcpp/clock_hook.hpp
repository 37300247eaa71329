// The source of "now" for every due time of the reactive layer (debounce timers, run-loop items).
// Our own extension: real RxCpp has no such hook. The engine installs its one clock here (virtual in headless
// runs and tests, steady in a window), so timed reactions follow the frame loop's time.
#pragma once

#include <chrono>
#include <functional>

namespace rxcpp::clock_hook {

using time_point = std::chrono::steady_clock::time_point;

// Replaces the source of "now"; an empty function restores the default, std::chrono::steady_clock::now().
// Once set() returns, the previous source is no longer being called and never will be again.
void set(std::function<time_point()> source);

// The current time from the installed source. Any thread. The source must not call back into the hook.
time_point now();

}  // namespace rxcpp::clock_hook
