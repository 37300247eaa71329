// observable<T>: the consumer side of a stream. Operators make new observables; subscribe() connects an
// observer and returns the subscription's lifetime. Every observable here is cold: each subscribe() builds
// its own chain of operators, ended together by that lifetime.
#pragma once

#include <chrono>
#include <utility>

#include "rxcpp/composite_subscription.hpp"
#include "rxcpp/detail/debounce.hpp"
#include "rxcpp/detail/filter.hpp"
#include "rxcpp/detail/observe_on.hpp"
#include "rxcpp/run_loop.hpp"
#include "rxcpp/subscriber.hpp"

namespace rxcpp {

template <class T>
class observable {
  public:
    // Internal: an observable that runs `on_subscribe` for each subscriber.
    explicit observable(detail::subscribe_fn<T> on_subscribe) : on_subscribe_(std::move(on_subscribe)) {}

    // The values for which `pred(value)` is true. A throwing predicate errors the stream.
    template <class Pred>
    observable<T> filter(Pred pred) const {
        return observable<T>(detail::filter<T>(on_subscribe_, std::move(pred)));
    }

    // The values followed by `period` of quiet, timed on the current thread (the run loop that owns the
    // subscribing thread, when it emits there).
    template <class Rep, class Period>
    observable<T> debounce(std::chrono::duration<Rep, Period> period) const {
        return observable<T>(detail::debounce<T>(
            on_subscribe_, std::chrono::duration_cast<std::chrono::steady_clock::duration>(period)));
    }

    // The same values, delivered in order from the coordination's run loop.
    observable<T> observe_on(observe_on_one_worker coordination) const {
        return observable<T>(detail::observe_on<T>(on_subscribe_, coordination.queue()));
    }

    // Subscribes with a new lifetime; an exception from `on_next` is passed on to whoever emitted the value.
    template <class OnNext>
    composite_subscription subscribe(OnNext on_next) const {
        return subscribe(composite_subscription(), std::move(on_next), detail::rethrow_error{});
    }
    // Subscribes with a new lifetime; an exception from `on_next` goes to `on_error` and ends the
    // subscription.
    template <class OnNext, class OnError>
    composite_subscription subscribe(OnNext on_next, OnError on_error) const {
        return subscribe(composite_subscription(), std::move(on_next), std::move(on_error));
    }
    // Subscribes for as long as `lifetime` lasts; returns it.
    template <class OnNext, class OnError>
    composite_subscription subscribe(composite_subscription lifetime, OnNext on_next,
                                     OnError on_error) const {
        auto observer = std::make_shared<detail::observer_sink<T, OnNext, OnError>>(
            lifetime, std::move(on_next), std::move(on_error));
        on_subscribe_(subscriber<T>(lifetime, std::move(observer)));
        return lifetime;
    }

  private:
    detail::subscribe_fn<T> on_subscribe_;
};

}  // namespace rxcpp
