// The one clock of the engine: it drives the frame loop and is the reactive layer's source of "now" (debounce
// timers, due times on the run loop). Steady in a window; virtual in headless runs and tests, where the frame
// loop advances it by exactly the frame interval per frame, so runs are deterministic and faster than real
// time. now() may be read from any thread; advance() belongs to the engine thread.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>

namespace stage {

class Clock {
  public:
    using time_point = std::chrono::steady_clock::time_point;
    enum class Mode { Virtual, Steady };

    explicit Clock(Mode mode = Mode::Virtual) : mode_(mode) {}
    Clock(const Clock&) = delete;
    Clock& operator=(const Clock&) = delete;
    ~Clock();

    Mode mode() const { return mode_.load(std::memory_order_relaxed); }
    // Chosen once, before anything reads the clock (virtual time starts at the steady clock's epoch).
    void setMode(Mode mode) { mode_.store(mode, std::memory_order_relaxed); }
    // The current time: steady_clock::now() or the virtual time.
    time_point now() const;
    // Moves virtual time forward (negative or non-finite amounts are rejected with a log line); no effect on
    // a steady clock.
    void advance(double seconds);

    // Makes this clock the reactive layer's source of "now" (when built with our own reactive layer);
    // uninstall (also done by the destructor) restores the library default.
    void install();
    void uninstall();

  private:
    std::atomic<Mode> mode_;
    std::atomic<int64_t> virtualNanos_{0};  // virtual time since the steady clock's epoch
    double virtualSeconds_ = 0.0;           // exact running sum, engine thread only
    bool installed_ = false;
};

}  // namespace stage
