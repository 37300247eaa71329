// Internal: filter, passing on the values the predicate keeps. A predicate that throws errors the stream.
#pragma once

#include <exception>
#include <memory>
#include <utility>

#include "rxcpp/subscriber.hpp"

namespace rxcpp::detail {

template <class T, class Pred>
class filter_sink final : public sink<T> {
  public:
    filter_sink(Pred pred, subscriber<T> dest) : pred_(std::move(pred)), dest_(std::move(dest)) {}

    void on_next(const T& value) override {
        bool keep = false;
        // Only the predicate is guarded: an exception from dest_.on_next() below goes back to the
        // caller instead of becoming an on_error().
        try {
            keep = pred_(value);
        } catch (...) {
            dest_.on_error(std::current_exception());
            return;
        }
        if (keep)
            dest_.on_next(value);
    }
    void on_error(std::exception_ptr error) override { dest_.on_error(std::move(error)); }

  private:
    Pred pred_;
    subscriber<T> dest_;
};

template <class T, class Pred>
subscribe_fn<T> filter(subscribe_fn<T> source, Pred pred) {
    return [source = std::move(source), pred = std::move(pred)](const subscriber<T>& dest) {
        // Each subscription gets its own copy of the predicate, so state held in it by value is
        // not shared between subscribers. Handing dest's own subscription to the source puts both
        // under one lifetime, which unsubscribing downstream ends.
        source(subscriber<T>(dest.get_subscription(), std::make_shared<filter_sink<T, Pred>>(pred, dest)));
    };
}

}  // namespace rxcpp::detail
