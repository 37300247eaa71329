// Internal: debounce on the current thread. A value is taken up by an item on the current-thread queue (the
// run loop that owns the thread, else a trampoline run right here); the take-up starts the timer, and the
// value is delivered when the timer falls due unless a newer value has been taken up meanwhile.
// At most one take-up item and one timer are queued per subscription: a newer value replaces the pending
// one, and a new take-up moves the live timer in place, so superseded timers never reach the head of the
// queue (where they would use up a dispatch) and a burst of values cannot build a backlog.
#pragma once

#include <chrono>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include "rxcpp/clock_hook.hpp"
#include "rxcpp/detail/timed_queue.hpp"
#include "rxcpp/subscriber.hpp"

namespace rxcpp::detail {

template <class T>
class debounce_sink final : public sink<T>, public std::enable_shared_from_this<debounce_sink<T>> {
  public:
    debounce_sink(std::chrono::steady_clock::duration period, subscriber<T> dest)
        : period_(period), dest_(std::move(dest)) {}

    void on_next(const T& value) override {
        std::shared_ptr<timed_queue> trampoline;
        {
            std::lock_guard<std::mutex> guard(lock_);
            pending_ = value;
            if (take_up_queued_)
                return;  // the queued take-up will find the newer value
            auto queue = current_thread_queue();
            if (!queue)
                queue = trampoline = std::make_shared<timed_queue>();
            take_up_queued_ = queue->schedule(take_up_item(), clock_hook::now());
            if (!take_up_queued_) {
                pending_.reset();
                return;
            }
            take_up_queue_ = std::move(queue);
        }
        if (trampoline)
            run_trampoline(trampoline);
    }

    void on_error(std::exception_ptr error) override {
        {
            std::lock_guard<std::mutex> guard(lock_);
            pending_.reset();
            taken_.reset();
            if (timer_live_)
                timer_queue_->remove(timer_key_);
            timer_live_ = false;
        }
        dest_.on_error(std::move(error));
    }

  private:
    class take_up final : public schedulable {
      public:
        explicit take_up(debounce_sink& owner) : owner_(owner) {}
        bool is_subscribed() const override { return owner_.dest_.is_subscribed(); }
        bool run() override {
            owner_.take_up_pending();
            return false;
        }
        void abandon() override { owner_.abandon(); }

      private:
        debounce_sink& owner_;
    };

    class timer final : public schedulable {
      public:
        timer(std::shared_ptr<debounce_sink> owner, std::uint64_t generation)
            : owner_(std::move(owner)), generation_(generation) {}
        bool is_subscribed() const override { return owner_->dest_.is_subscribed(); }
        bool run() override {
            owner_->fire(generation_);
            return false;
        }
        void abandon() override { owner_->abandon(); }

      private:
        std::shared_ptr<debounce_sink> owner_;
        std::uint64_t generation_;
    };

    std::shared_ptr<schedulable> take_up_item() {
        return std::shared_ptr<schedulable>(this->shared_from_this(), &take_up_);
    }

    // The take-up: the pending value becomes the one the timer delivers, and the timer starts over.
    void take_up_pending() {
        std::lock_guard<std::mutex> guard(lock_);
        take_up_queued_ = false;
        if (!pending_)
            return;
        taken_ = std::move(pending_);
        pending_.reset();
        auto due = clock_hook::now() + period_;
        if (timer_live_ && timer_queue_ == take_up_queue_ && timer_queue_->reschedule(timer_key_, due))
            return;
        // No timer yet, or it is elsewhere (on another thread's queue, or being taken): start a new one; the
        // old one, if it still runs, finds itself superseded.
        if (timer_live_)
            timer_queue_->remove(timer_key_);
        timer_queue_ = take_up_queue_;
        timer_live_ = timer_queue_->schedule(std::make_shared<timer>(this->shared_from_this(), ++generation_),
                                             due, &timer_key_);
        if (!timer_live_)
            taken_.reset();
    }

    // The run loop went away with our take-up or timer on it: the values waiting for them are let go.
    void abandon() {
        std::optional<T> pending, taken;  // released after the lock
        std::lock_guard<std::mutex> guard(lock_);
        pending.swap(pending_);
        taken.swap(taken_);
        take_up_queued_ = timer_live_ = false;
    }

    void fire(std::uint64_t generation) {
        std::optional<T> value;
        {
            std::lock_guard<std::mutex> guard(lock_);
            if (!timer_live_ || generation != generation_)
                return;
            timer_live_ = false;
            value = std::move(taken_);
            taken_.reset();
        }
        if (value)
            dest_.on_next(*value);
    }

    const std::chrono::steady_clock::duration period_;
    subscriber<T> dest_;
    take_up take_up_{*this};

    std::mutex lock_;
    std::optional<T> pending_;  // the newest value, not yet taken up
    bool take_up_queued_ = false;
    std::shared_ptr<timed_queue> take_up_queue_;
    std::optional<T> taken_;  // the value the live timer delivers
    bool timer_live_ = false;
    std::shared_ptr<timed_queue> timer_queue_;
    queue_key timer_key_{};
    std::uint64_t generation_ = 0;  // of the live timer
};

template <class T>
subscribe_fn<T> debounce(subscribe_fn<T> source, std::chrono::steady_clock::duration period) {
    return [source = std::move(source), period](const subscriber<T>& dest) {
        source(subscriber<T>(dest.get_subscription(), std::make_shared<debounce_sink<T>>(period, dest)));
    };
}

}  // namespace rxcpp::detail
