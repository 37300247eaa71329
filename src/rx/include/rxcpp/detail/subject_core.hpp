// Internal: the shared state of a subject or behavior. The subscriber list is copied on change, so a value is
// delivered, outside the lock and on the caller's thread, to the subscribers registered at that moment.
#pragma once

#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "rxcpp/composite_subscription.hpp"
#include "rxcpp/subscriber.hpp"

namespace rxcpp::detail {

template <class T>
class subject_core final : public sink<T>, public std::enable_shared_from_this<subject_core<T>> {
  public:
    // `current` set: a behavior, which keeps the latest value and replays it to each new subscriber.
    explicit subject_core(std::optional<T> current) : current_(std::move(current)) {}

    // Ends the subject when `lifetime` ends: later values are dropped and the subscribers are let go.
    void bind(const composite_subscription& lifetime) {
        lifetime.add([weak = this->weak_from_this()] {
            if (auto core = weak.lock()) core->end(nullptr);
        });
    }

    void on_next(const T& value) override {
        std::shared_ptr<const list> receivers;
        {
            std::lock_guard<std::mutex> guard(lock_);
            if (ended_) return;
            if (current_) current_ = value;
            receivers = subscribers_;
        }
        deliver(*receivers, [&](const subscriber<T>& s) { s.on_next(value); });
    }

    void on_error(std::exception_ptr error) override { end(std::move(error)); }

    void add(const subscriber<T>& s) {
        if (!s.is_subscribed()) return;
        std::optional<T> replay;
        std::exception_ptr error;
        std::uint64_t id = 0;
        {
            std::lock_guard<std::mutex> guard(lock_);
            if (ended_) {
                error = error_;
            } else {
                id = next_id_++;
                auto grown = std::make_shared<list>(*subscribers_);
                grown->emplace_back(id, s);
                subscribers_ = std::move(grown);
                replay = current_;
            }
        }
        if (error) {
            s.on_error(std::move(error));
            return;
        }
        if (id == 0) return;  // ended without an error
        s.get_subscription().add([weak = this->weak_from_this(), id] {
            if (auto core = weak.lock()) core->remove(id);
        });
        if (replay) s.on_next(*replay);
    }

    T value() const {
        std::lock_guard<std::mutex> guard(lock_);
        return *current_;
    }

  private:
    using list = std::vector<std::pair<std::uint64_t, subscriber<T>>>;

    // Every subscriber is served even if one throws; the first exception goes on to the caller afterwards.
    template <class F>
    static void deliver(const list& receivers, F&& each) {
        std::exception_ptr first;
        for (const auto& entry : receivers) {
            try {
                each(entry.second);
            } catch (...) {
                if (!first) first = std::current_exception();
            }
        }
        if (first) std::rethrow_exception(first);
    }

    void end(std::exception_ptr error) {
        std::shared_ptr<const list> receivers;
        {
            std::lock_guard<std::mutex> guard(lock_);
            if (ended_) return;
            ended_ = true;
            error_ = error;
            receivers = std::exchange(subscribers_, std::make_shared<const list>());
        }
        if (error) deliver(*receivers, [&](const subscriber<T>& s) { s.on_error(error); });
    }

    void remove(std::uint64_t id) {
        std::shared_ptr<const list> old;  // released after the lock: it may hold the last reference to a chain
        std::lock_guard<std::mutex> guard(lock_);
        auto shrunk = std::make_shared<list>();
        shrunk->reserve(subscribers_->size());
        for (const auto& entry : *subscribers_)
            if (entry.first != id) shrunk->push_back(entry);
        old = std::exchange(subscribers_, std::move(shrunk));
    }

    mutable std::mutex lock_;
    std::optional<T> current_;
    std::shared_ptr<const list> subscribers_ = std::make_shared<const list>();
    std::uint64_t next_id_ = 1;
    bool ended_ = false;
    std::exception_ptr error_;
};

}  // namespace rxcpp::detail
