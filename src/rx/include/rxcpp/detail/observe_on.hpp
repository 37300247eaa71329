// Internal: observe_on, carrying values onto a run loop. Values may arrive from any thread; each
// subscription keeps its own queue of pending values under its own lock and has at most one run-loop item
// queued at a time, which delivers one value per run and asks to run again while more wait.
#pragma once

#include <deque>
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
class observe_on_sink final : public sink<T>,
                              public schedulable,
                              public std::enable_shared_from_this<observe_on_sink<T>> {
  public:
    observe_on_sink(subscriber<T> dest, std::shared_ptr<timed_queue> queue)
        : dest_(std::move(dest)), queue_(std::move(queue)) {}

    void on_next(const T& value) override { push(notification{value, nullptr}); }
    void on_error(std::exception_ptr error) override { push(notification{std::nullopt, std::move(error)}); }

    bool is_subscribed() const override { return dest_.is_subscribed(); }

    void abandon() override {
        std::deque<notification> dropped;  // released after the lock
        std::lock_guard<std::mutex> guard(lock_);
        dropped.swap(pending_);
        ended_ = true;
    }

    bool run() override {
        notification next;
        bool more = false;
        {
            std::lock_guard<std::mutex> guard(lock_);
            if (pending_.empty()) {
                scheduled_ = false;
                return false;
            }
            next = std::move(pending_.front());
            pending_.pop_front();
            more = !pending_.empty();
            scheduled_ = more;
            if (next.error) {  // the stream ends here
                pending_.clear();
                ended_ = true;
                scheduled_ = more = false;
            }
        }
        if (next.error)
            dest_.on_error(std::move(next.error));
        else
            dest_.on_next(*next.value);
        return more;
    }

  private:
    struct notification {
        std::optional<T> value;
        std::exception_ptr error;
    };

    void push(notification n) {
        {
            std::lock_guard<std::mutex> guard(lock_);
            if (ended_ || queue_->closed()) {  // the run loop is gone: nothing will deliver
                pending_.clear();
                ended_ = true;
                return;
            }
            pending_.push_back(std::move(n));
            if (scheduled_)
                return;
            scheduled_ = true;
        }
        if (!queue_->schedule(this->shared_from_this(), clock_hook::now())) {
            std::lock_guard<std::mutex> guard(lock_);
            pending_.clear();
            ended_ = true;
        }
    }

    subscriber<T> dest_;
    std::shared_ptr<timed_queue> queue_;
    std::mutex lock_;
    std::deque<notification> pending_;
    bool scheduled_ = false;  // our item is queued on the run loop (or running and will run again)
    bool ended_ = false;      // errored, or the run loop is gone
};

template <class T>
subscribe_fn<T> observe_on(subscribe_fn<T> source, std::shared_ptr<timed_queue> queue) {
    return [source = std::move(source), queue = std::move(queue)](const subscriber<T>& dest) {
        source(subscriber<T>(dest.get_subscription(), std::make_shared<observe_on_sink<T>>(dest, queue)));
    };
}

}  // namespace rxcpp::detail
