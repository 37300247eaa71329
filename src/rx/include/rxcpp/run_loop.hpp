// run_loop: a queue of timed work served by whoever calls dispatch(), one item per call; the engine thread
// pumps it once per frame. Constructing one makes it the owner of its thread's current-thread queue, so
// current-thread work on that thread (debounce timers) waits here too. observe_on_run_loop() makes the
// coordination that carries values onto it from any thread.
#pragma once

#include <cstddef>
#include <memory>
#include <thread>
#include <utility>

#include "rxcpp/detail/timed_queue.hpp"

namespace rxcpp {

class observe_on_one_worker;
namespace schedulers {
class run_loop;
}
observe_on_one_worker observe_on_run_loop(const schedulers::run_loop& loop);

namespace schedulers {

class run_loop {
  public:
    // Takes over the calling thread's current-thread queue; std::logic_error if a run loop already owns it.
    run_loop();
    // Drops the items still queued and ends the deliveries that depend on this run loop. Must run on the
    // constructing thread: elsewhere it still drops everything, then throws std::logic_error.
    ~run_loop() noexcept(false);
    run_loop(const run_loop&) = delete;
    run_loop& operator=(const run_loop&) = delete;

    // Runs at most one due item (and its immediate repeats while nothing else waits); a cancelled item at
    // the head is removed instead, which also ends the call. Any thread. An exception from an observer
    // subscribed without on_error passes out of here.
    void dispatch() const;
    // True when nothing is queued.
    bool empty() const;
    // Number of queued items, cancelled ones included (our extension, not in RxCpp).
    std::size_t size() const;

  private:
    friend observe_on_one_worker rxcpp::observe_on_run_loop(const run_loop& loop);

    std::shared_ptr<detail::timed_queue> queue_;
    std::thread::id owner_;
};

}  // namespace schedulers

// The coordination for observe_on: delivers each value on the thread that dispatches the run loop.
class observe_on_one_worker {
  public:
    // Internal: the queue deliveries go to.
    const std::shared_ptr<detail::timed_queue>& queue() const { return queue_; }

  private:
    friend observe_on_one_worker observe_on_run_loop(const schedulers::run_loop& loop);
    explicit observe_on_one_worker(std::shared_ptr<detail::timed_queue> queue) : queue_(std::move(queue)) {}

    std::shared_ptr<detail::timed_queue> queue_;
};

// The coordination that observes on `loop`. Values into it after the run loop is gone are dropped.
observe_on_one_worker observe_on_run_loop(const schedulers::run_loop& loop);

}  // namespace rxcpp
