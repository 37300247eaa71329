// Test support: a virtual clock installed as the reactive layer's source of "now", and frames on it the way
// the home scene pumps its run loop (advance the clock by 1/60 s, then dispatch once).
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>

#include <rxcpp/clock_hook.hpp>
#include <rxcpp/rx.hpp>

namespace rxtest {

using time_point = std::chrono::steady_clock::time_point;
using std::chrono::milliseconds;
using std::chrono::nanoseconds;

// 1/60 s in whole nanoseconds (12 frames are 8 ns short of 200 ms, so a 200 ms timer falls due on the 13th).
constexpr nanoseconds kFrame{1'000'000'000 / 60};

class VirtualClock {
  public:
    VirtualClock() {
        rxcpp::clock_hook::set([this] { return now(); });
    }
    ~VirtualClock() { rxcpp::clock_hook::set({}); }
    VirtualClock(const VirtualClock&) = delete;
    VirtualClock& operator=(const VirtualClock&) = delete;

    time_point now() const { return time_point(nanoseconds(nanos_.load(std::memory_order_acquire))); }
    void advance(nanoseconds by) { nanos_.fetch_add(by.count(), std::memory_order_acq_rel); }

  private:
    std::atomic<std::int64_t> nanos_{0};
};

// Frame k (from 1) runs at k/60 s: frame() advances the clock, then dispatches the run loop once.
class Frames {
  public:
    explicit Frames(const rxcpp::schedulers::run_loop& loop) : loop_(loop) {}

    void frame() {
        clock_.advance(kFrame);
        ++number_;
        loop_.dispatch();
    }
    // Moves the clock to the start of the next frame without dispatching (emissions of that frame go here).
    void begin_frame() {
        clock_.advance(kFrame);
        ++number_;
    }
    void end_frame() { loop_.dispatch(); }

    int number() const { return number_; }
    time_point now() const { return clock_.now(); }

  private:
    VirtualClock clock_;
    const rxcpp::schedulers::run_loop& loop_;
    int number_ = 0;
};

}  // namespace rxtest
