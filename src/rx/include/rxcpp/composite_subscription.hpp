// composite_subscription: the lifetime of a subscription chain. A copyable handle on shared state; ending it
// (unsubscribe) ends every subscription made with it, runs the actions added to it and ends the subscriptions
// added to it, once, on the thread that unsubscribes.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <type_traits>
#include <utility>
#include <vector>

namespace rxcpp {

class composite_subscription {
  public:
    // A new, live lifetime.
    composite_subscription();

    // Ends `inner` when this lifetime ends (at once if it has ended already).
    void add(composite_subscription inner) const;
    // Runs `action` when this lifetime ends (at once if it has ended already).
    template <class F, class = std::enable_if_t<!std::is_same_v<std::decay_t<F>, composite_subscription> &&
                                                std::is_invocable_v<std::decay_t<F>&>>>
    void add(F&& action) const {
        add_action(std::function<void()>(std::forward<F>(action)));
    }

    // Ends this lifetime: later calls do nothing.
    void unsubscribe() const;
    // True until unsubscribe() has been called on any copy. Inline: every value passed on asks it.
    bool is_subscribed() const { return state_->subscribed.load(std::memory_order_acquire); }

  private:
    struct state {
        std::mutex lock;
        std::atomic<bool> subscribed{true};
        std::vector<std::function<void()>> actions;  // run once, at unsubscribe
    };
    void add_action(std::function<void()> action) const;

    std::shared_ptr<state> state_;
};

}  // namespace rxcpp
