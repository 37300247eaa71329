// Subjects: streams that code pushes values into. Producers take the subscriber side (get_subscriber()),
// consumers the observable side (get_observable()). on_next may be called from many threads at once; each
// value is delivered on the caller's thread, outside the subject's lock, to the subscribers registered at
// that moment. Once the subject's lifetime ends, values are dropped.
#pragma once

#include <memory>
#include <optional>
#include <utility>

#include "rxcpp/composite_subscription.hpp"
#include "rxcpp/detail/subject_core.hpp"
#include "rxcpp/observable.hpp"
#include "rxcpp/subscriber.hpp"

namespace rxcpp::subjects {

// Passes each value to the current subscribers; a new subscriber sees only later values.
template <class T>
class subject {
  public:
    subject() : subject(composite_subscription()) {}
    // Values are dropped once `lifetime` ends.
    explicit subject(composite_subscription lifetime)
        : lifetime_(std::move(lifetime)), core_(std::make_shared<detail::subject_core<T>>(std::nullopt)) {
        core_->bind(lifetime_);
    }

    // The side to push values into.
    subscriber<T> get_subscriber() const { return subscriber<T>(lifetime_, core_); }
    // The side to subscribe to.
    observable<T> get_observable() const {
        return observable<T>([core = core_](const subscriber<T>& s) { core->add(s); });
    }

  private:
    composite_subscription lifetime_;
    std::shared_ptr<detail::subject_core<T>> core_;
};

// Keeps the latest value (stored under its lock) and hands it to each new subscriber during subscribe, on
// the subscribing thread, before any later value.
template <class T>
class behavior {
  public:
    // Starts with `initial`; values are dropped once `lifetime` ends.
    explicit behavior(T initial, composite_subscription lifetime = composite_subscription())
        : lifetime_(std::move(lifetime)),
          core_(std::make_shared<detail::subject_core<T>>(std::move(initial))) {
        core_->bind(lifetime_);
    }

    // The latest value.
    T get_value() const { return core_->value(); }
    // The side to push values into.
    subscriber<T> get_subscriber() const { return subscriber<T>(lifetime_, core_); }
    // The side to subscribe to.
    observable<T> get_observable() const {
        return observable<T>([core = core_](const subscriber<T>& s) { core->add(s); });
    }

  private:
    composite_subscription lifetime_;
    std::shared_ptr<detail::subject_core<T>> core_;
};

}  // namespace rxcpp::subjects
