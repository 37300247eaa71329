// Internal: the queue of timed work behind a run loop and the current-thread trampoline. Items are ordered by
// due time, ties by order of scheduling, and guarded by the queue's own lock; no lock is held while an item
// runs.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

namespace rxcpp::detail {

using time_point = std::chrono::steady_clock::time_point;

// One piece of queued work: an observe_on delivery, a debounce take-up or timer.
class schedulable {
  public:
    virtual ~schedulable() = default;
    // False once the subscription the work belongs to has ended: the item is then dropped unrun.
    virtual bool is_subscribed() const = 0;
    // Does the work; true asks to run again (more values wait).
    virtual bool run() = 0;
    // The queue was closed (its run loop destroyed) with this item on it: it will never run.
    virtual void abandon() = 0;
};

// Where an item sits in a queue; valid until the item is taken or moved.
struct queue_key {
    time_point due;
    std::uint64_t order;
    bool operator<(const queue_key& other) const {
        return due < other.due || (due == other.due && order < other.order);
    }
};

class timed_queue {
  public:
    enum class taken { nothing, dropped, not_due, item };

    // Queues `what` at `due`, behind every item with the same or an earlier due time. False once closed.
    bool schedule(std::shared_ptr<schedulable> what, time_point due, queue_key* key = nullptr);
    // Moves the item at `key` to `due` in place, without leaving anything behind; false if it is no longer
    // queued there (taken, or the queue closed).
    bool reschedule(queue_key& key, time_point due);
    // Removes the item at `key` without running it, if it is still queued there.
    void remove(const queue_key& key);

    // One step of draining: nothing (empty); dropped (the head's subscription had ended, it was removed);
    // not_due (the head is due later than `now`; `next_due` tells when); item (the head was removed into
    // `out`, `was_last` tells whether the queue is empty now).
    taken take(time_point now, std::shared_ptr<schedulable>& out, bool& was_last,
               time_point* next_due = nullptr);

    // Runs an item that take() returned, with its repeats: at once while it was the last item, otherwise it
    // is queued again, due now, behind the items already due.
    void run_taken(std::shared_ptr<schedulable> item, bool was_last);

    // Drops every item (without running it, abandoning it) and refuses new ones.
    void close();

    std::size_t size() const;
    // True once closed; a cheap read, for checks on every value.
    bool closed() const { return closed_.load(std::memory_order_acquire); }

  private:
    mutable std::mutex lock_;
    std::map<queue_key, std::shared_ptr<schedulable>> items_;
    std::uint64_t next_order_ = 0;
    std::atomic<bool> closed_{false};
};

// The current-thread queue of the calling thread: the queue of the run loop that owns the thread, else the
// trampoline draining on this thread, else null.
std::shared_ptr<timed_queue> current_thread_queue();

// Drains `queue` on the calling thread as its trampoline, waiting on the clock for items not yet due, until
// it is empty (a virtual clock must be advanced by another thread meanwhile). Work scheduled on the current
// thread meanwhile joins it.
void run_trampoline(const std::shared_ptr<timed_queue>& queue);

}  // namespace rxcpp::detail
