// Timing for the frame benchmarks: milliseconds since a moment on the steady clock, and the time that a tenth
// of the runs beat.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <vector>

namespace bench {

using Clock = std::chrono::steady_clock;

inline double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The time that a tenth of the runs beat: what the work takes when the machine lets it, since a busy machine
// only ever adds to a time (other processes take the cores and the memory), and it adds most to the times
// of the rasteriser's threads.
inline double fastTenth(std::vector<double> values) {
    if (values.empty())
        return 0.0;
    const size_t at = values.size() / 10;
    std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(at), values.end());
    return values[at];
}

}  // namespace bench
