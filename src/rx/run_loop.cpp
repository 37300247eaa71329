/*
 * Serves timed work in two ways: dispatch() takes a single step and returns, so its caller sets
 * the pace, while run_trampoline() blocks its thread until the queue is empty. Both take an item
 * under the queue's lock and run it after the lock is released. Two thread-local pointers tell
 * current_thread_queue() where a thread's work goes, and a run loop's queue comes before a
 * trampoline's.
 */
#include "rxcpp/run_loop.hpp"

#include <stdexcept>
#include <thread>
#include <utility>

#include "rxcpp/clock_hook.hpp"

namespace rxcpp {
namespace {

// The queue of the run loop that owns this thread's current-thread queue. Weak, so that a run loop destroyed
// on another thread (an error) leaves nothing dangling here.
thread_local std::weak_ptr<detail::timed_queue> t_owner;
// The trampoline draining on this thread, if any.
thread_local std::shared_ptr<detail::timed_queue> t_trampoline;

// Null also when the owner's queue is closed, so a run loop destroyed on another thread doesn't
// stop a new one from taking over here.
std::shared_ptr<detail::timed_queue> live_owner() {
    auto owner = t_owner.lock();
    if (owner && owner->closed())
        owner.reset();
    return owner;
}

}  // namespace

namespace schedulers {

run_loop::run_loop() : queue_(std::make_shared<detail::timed_queue>()), owner_(std::this_thread::get_id()) {
    if (live_owner())
        throw std::logic_error(
            "rxcpp::schedulers::run_loop: this thread's current-thread queue already belongs to another run "
            "loop; only one run loop may exist per thread");
    t_owner = queue_;
}

run_loop::~run_loop() noexcept(false) {
    // Closed before the thread check, because the destroying thread can't reset another thread's
    // t_owner; the closed state is what makes live_owner() pass over it there.
    queue_->close();
    if (std::this_thread::get_id() != owner_)
        throw std::logic_error(
            "rxcpp::schedulers::run_loop: destroyed on another thread than the one it was created on; its "
            "items were dropped");
    if (t_owner.lock() == queue_)
        t_owner.reset();
}

void run_loop::dispatch() const {
    auto queue = queue_;  // an item may destroy this run loop; the queue outlives the call
    std::shared_ptr<detail::schedulable> item;
    bool was_last = false;
    if (queue->take(clock_hook::now(), item, was_last) != detail::timed_queue::taken::item)
        return;
    queue->run_taken(std::move(item), was_last);
}

bool run_loop::empty() const {
    return queue_->size() == 0;
}

std::size_t run_loop::size() const {
    return queue_->size();
}

}  // namespace schedulers

observe_on_one_worker observe_on_run_loop(const schedulers::run_loop& loop) {
    return observe_on_one_worker(loop.queue_);
}

namespace detail {

// Null when the thread has neither a run loop nor a draining trampoline.
std::shared_ptr<timed_queue> current_thread_queue() {
    if (auto owner = live_owner())
        return owner;
    return t_trampoline;
}

void run_trampoline(const std::shared_ptr<timed_queue>& queue) {
    // Puts the previous trampoline back on every exit, including an exception from an item, so
    // nested drains unwind correctly.
    struct active {
        std::shared_ptr<timed_queue> previous;
        explicit active(const std::shared_ptr<timed_queue>& q) : previous(std::exchange(t_trampoline, q)) {}
        ~active() { t_trampoline = std::move(previous); }
    } guard(queue);

    for (;;) {
        std::shared_ptr<schedulable> item;
        bool was_last = false;
        time_point next_due;
        auto now = clock_hook::now();
        switch (queue->take(now, item, was_last, &next_due)) {
            case timed_queue::taken::nothing:
                return;
            case timed_queue::taken::dropped:
                break;
            case timed_queue::taken::not_due:
                // Measured from the same `now` that take() compared: due at 250 ms with now at 100
                // ms sleeps 150 ms, then the clock is read again.
                std::this_thread::sleep_for(next_due - now);
                break;
            case timed_queue::taken::item:
                queue->run_taken(std::move(item), was_last);
                break;
        }
    }
}

}  // namespace detail
}  // namespace rxcpp
