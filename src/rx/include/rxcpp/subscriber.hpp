// subscriber<T>: the producer side of a stream, a lifetime plus the observer it feeds. What subjects hand out
// with get_subscriber(), and what each operator of a chain feeds the next with.
#pragma once

#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <utility>

#include "rxcpp/composite_subscription.hpp"

namespace rxcpp {
namespace detail {

// Where a subscriber's notifications go: a subject, an operator, or the observer given to subscribe().
template <class T>
class sink {
  public:
    virtual ~sink() = default;
    virtual void on_next(const T& value) = 0;
    virtual void on_error(std::exception_ptr error) = 0;
};

}  // namespace detail

template <class T>
class subscriber {
  public:
    // Internal: feeds `dest` while `lifetime` lasts.
    subscriber(composite_subscription lifetime, std::shared_ptr<detail::sink<T>> dest)
        : lifetime_(std::move(lifetime)), dest_(std::move(dest)) {}

    // Passes a value on; dropped once the lifetime has ended.
    void on_next(const T& value) const {
        if (lifetime_.is_subscribed())
            dest_->on_next(value);
    }
    // Passes an error on, which ends the stream; dropped once the lifetime has ended.
    void on_error(std::exception_ptr error) const {
        if (lifetime_.is_subscribed())
            dest_->on_error(std::move(error));
    }
    // True while the lifetime lasts.
    bool is_subscribed() const { return lifetime_.is_subscribed(); }
    // The lifetime.
    const composite_subscription& get_subscription() const { return lifetime_; }

  private:
    composite_subscription lifetime_;
    std::shared_ptr<detail::sink<T>> dest_;
};

namespace detail {

// The observer given to subscribe(). A value whose on_next throws is handed to on_error as an error, and
// the subscription ends after on_error has run (even if on_error throws).
template <class T, class OnNext, class OnError>
class observer_sink final : public sink<T> {
  public:
    observer_sink(composite_subscription lifetime, OnNext on_next, OnError on_error)
        : lifetime_(std::move(lifetime)), on_next_(std::move(on_next)), on_error_(std::move(on_error)) {}

    void on_next(const T& value) override {
        if (ended_.load(std::memory_order_acquire))
            return;
        try {
            on_next_(value);
        } catch (...) {
            on_error(std::current_exception());
        }
    }

    void on_error(std::exception_ptr error) override {
        if (ended_.exchange(true))
            return;  // one error per subscription, even from racing threads
        try {
            on_error_(std::move(error));
        } catch (...) {
            lifetime_.unsubscribe();
            throw;
        }
        lifetime_.unsubscribe();
    }

  private:
    composite_subscription lifetime_;
    OnNext on_next_;
    OnError on_error_;
    std::atomic<bool> ended_{false};
};

// What an observable does when subscribed: connects the subscriber to the source.
template <class T>
using subscribe_fn = std::function<void(const subscriber<T>&)>;

// The error handler of subscribe(on_next): the error goes on to whoever emitted the value.
struct rethrow_error {
    void operator()(std::exception_ptr error) const { std::rethrow_exception(std::move(error)); }
};

}  // namespace detail
}  // namespace rxcpp
