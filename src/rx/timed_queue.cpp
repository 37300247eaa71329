/*
 * Keeps pending items in a map whose first entry is the next to serve. Items leave it under the
 * lock but run, or are abandoned, outside it, since they may call back into this queue and the
 * mutex is not recursive. Once closed, the queue refuses new items.
 */
#include "rxcpp/detail/timed_queue.hpp"

#include <utility>

#include "rxcpp/clock_hook.hpp"

namespace rxcpp::detail {

bool timed_queue::schedule(std::shared_ptr<schedulable> what, time_point due, queue_key* key) {
    std::lock_guard<std::mutex> guard(lock_);
    if (closed_.load(std::memory_order_relaxed))
        return false;
    // The running number keeps apart items with the same due time.
    queue_key at{due, next_order_++};
    items_.emplace(at, std::move(what));
    if (key)
        *key = at;
    return true;
}

// Moves the map node without touching its item and updates the caller's key. False when the item
// was already taken, removed or dropped by close().
bool timed_queue::reschedule(queue_key& key, time_point due) {
    std::lock_guard<std::mutex> guard(lock_);
    auto node = items_.extract(key);
    if (node.empty())
        return false;
    key = queue_key{due, next_order_++};
    node.key() = key;
    items_.insert(std::move(node));
    return true;
}

void timed_queue::remove(const queue_key& key) {
    std::shared_ptr<schedulable> dropped;  // released after the lock
    std::lock_guard<std::mutex> guard(lock_);
    auto at = items_.find(key);
    if (at == items_.end())
        return;
    dropped = std::move(at->second);
    items_.erase(at);
}

timed_queue::taken timed_queue::take(time_point now, std::shared_ptr<schedulable>& out, bool& was_last,
                                     time_point* next_due) {
    std::shared_ptr<schedulable> dropped;  // released after the lock: its destructor may reach this queue
    std::lock_guard<std::mutex> guard(lock_);
    if (items_.empty())
        return taken::nothing;
    auto head = items_.begin();
    // Checked before the due time, so a cancelled head goes at once, even if it is due much later.
    if (!head->second->is_subscribed()) {
        dropped = std::move(head->second);
        items_.erase(head);
        return taken::dropped;
    }
    if (now < head->first.due) {
        if (next_due)
            *next_due = head->first.due;
        return taken::not_due;
    }
    out = std::move(head->second);
    items_.erase(head);
    was_last = items_.empty();
    return taken::item;
}

void timed_queue::run_taken(std::shared_ptr<schedulable> item, bool was_last) {
    while (item->run() && item->is_subscribed()) {
        if (was_last && !closed())
            continue;
        // Requeued as due now, behind items already overdue.
        if (!schedule(item, clock_hook::now()))
            item->abandon();  // closed while it ran
        return;
    }
}

void timed_queue::close() {
    std::map<queue_key, std::shared_ptr<schedulable>> dropped;
    {
        std::lock_guard<std::mutex> guard(lock_);
        // Set under the lock that schedule() holds for its check, so no item can slip in after the
        // swap.
        closed_.store(true, std::memory_order_release);
        dropped.swap(items_);
    }
    for (auto& entry : dropped) entry.second->abandon();
}

std::size_t timed_queue::size() const {
    std::lock_guard<std::mutex> guard(lock_);
    return items_.size();
}

}  // namespace rxcpp::detail
