/*
 * Keeps the actions to run at the end of a lifetime in one list behind a mutex; the subscribed
 * flag, changed under that mutex, decides whether a new action joins the list or runs at once.
 */
#include "rxcpp/composite_subscription.hpp"

#include <exception>

namespace rxcpp {

composite_subscription::composite_subscription() : state_(std::make_shared<state>()) {}

void composite_subscription::add(composite_subscription inner) const {
    if (inner.state_ == state_)
        return;  // a lifetime cannot end itself twice
    add_action([inner = std::move(inner)] { inner.unsubscribe(); });
}

void composite_subscription::add_action(std::function<void()> action) const {
    {
        std::lock_guard<std::mutex> guard(state_->lock);
        if (state_->subscribed.load(std::memory_order_relaxed)) {
            state_->actions.push_back(std::move(action));
            return;
        }
    }
    action();
}

void composite_subscription::unsubscribe() const {
    std::vector<std::function<void()>> actions;
    {
        std::lock_guard<std::mutex> guard(state_->lock);
        if (!state_->subscribed.load(std::memory_order_relaxed))
            return;
        // Clearing the flag and taking the list under one lock means a concurrent add_action()
        // either lands in this list or sees the flag cleared, so its action is neither lost nor
        // run twice.
        state_->subscribed.store(false, std::memory_order_release);
        actions.swap(state_->actions);
    }
    // Every action runs even if one throws; the first exception is passed on afterwards.
    std::exception_ptr first;
    // The lock is released by now, so an action may call add() or unsubscribe() on this same
    // lifetime without deadlock.
    for (auto& action : actions) {
        try {
            action();
        } catch (...) {
            if (!first)
                first = std::current_exception();
        }
    }
    if (first)
        std::rethrow_exception(first);
}

}  // namespace rxcpp
