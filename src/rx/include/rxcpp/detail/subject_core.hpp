// Internal: the shared state of a subject or behavior. A value is delivered, outside the lock and on the
// caller's thread, to the subscribers registered at that moment (a snapshot that later changes leave alone,
// shared by every value until the subscribers change).
// A behavior's replay comes first for a new subscriber: values that other threads push while it is being
// replayed are held back and delivered right after it, on the subscribing thread, in the order pushed.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <list>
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
            if (auto core = weak.lock())
                core->end(nullptr);
        });
    }

    void on_next(const T& value) override {
        snapshot receivers;
        {
            std::lock_guard<std::mutex> guard(lock_);
            if (ended_)
                return;
            if (current_)
                current_ = value;
            receivers = current_snapshot();
        }
        deliver(receivers, [&](entry& e) { e.next(value); });
    }

    void on_error(std::exception_ptr error) override { end(std::move(error)); }

    void add(const subscriber<T>& s) {
        if (!s.is_subscribed())
            return;
        std::shared_ptr<entry> added;
        typename registry::iterator at;
        std::optional<T> replay;
        std::exception_ptr error;
        {
            std::lock_guard<std::mutex> guard(lock_);
            if (ended_) {
                error = error_;
            } else {
                added = std::make_shared<entry>(s, !current_);
                at = subscribers_.insert(subscribers_.end(), added);
                if (snapshot_fresh_)
                    snapshot_.append(added);
                replay = current_;
            }
        }
        if (!added) {
            if (error)
                s.on_error(std::move(error));
            return;
        }
        s.get_subscription().add([weak = this->weak_from_this(), at] {
            if (auto core = weak.lock())
                core->remove(at);
        });
        if (replay)
            added->replay(*replay);
    }

    T value() const {
        std::lock_guard<std::mutex> guard(lock_);
        return *current_;
    }

  private:
    // One subscriber, with the values held back while its replay is delivered.
    class entry {
      public:
        entry(subscriber<T> s, bool ready) : sub_(std::move(s)), ready_(ready) {}

        void next(const T& value) {
            if (!ready_.load(std::memory_order_acquire) && hold(notification{value, nullptr}))
                return;
            sub_.on_next(value);
        }
        void error(const std::exception_ptr& e) {
            if (!ready_.load(std::memory_order_acquire) && hold(notification{std::nullopt, e}))
                return;
            sub_.on_error(e);
        }

        // Delivers the replayed value, then what was held back meanwhile; afterwards values pass straight on.
        void replay(const T& value) {
            try {
                sub_.on_next(value);
                std::unique_lock<std::mutex> guard(lock_);
                while (!held_.empty()) {
                    notification n = std::move(held_.front());
                    held_.pop_front();
                    guard.unlock();
                    if (n.error)
                        sub_.on_error(n.error);
                    else
                        sub_.on_next(*n.value);
                    guard.lock();
                }
                ready_.store(true, std::memory_order_release);
            } catch (...) {
                std::lock_guard<std::mutex> guard(lock_);
                held_.clear();
                ready_.store(true, std::memory_order_release);
                throw;
            }
        }

      private:
        struct notification {
            std::optional<T> value;
            std::exception_ptr error;
        };

        // True if the notification was kept for the replaying thread.
        bool hold(notification n) {
            std::lock_guard<std::mutex> guard(lock_);
            if (ready_.load(std::memory_order_relaxed))
                return false;
            held_.push_back(std::move(n));
            return true;
        }

        subscriber<T> sub_;
        std::atomic<bool> ready_;  // the replay is done (always, for a plain subject)
        std::mutex lock_;
        std::list<notification> held_;  // empty but for a replay: allocates nothing until then
    };

    // Every subscriber, in the order they came. Removing one is constant time wherever it sits, so that N
    // subscribers leaving (the circles of a replaced document) cost N steps, not N².
    using registry = std::list<std::shared_ptr<entry>>;

    // The subscribers registered at one moment: the first `size` slots of a store that successive snapshots
    // share. A value takes a copy of the current snapshot (a reference to its store, under the lock) and
    // delivers outside the lock; a snapshot never changes. Adding to the current snapshot fills the next slot
    // of its store in place while there is room, which no snapshot reads (each reads only up to its own
    // size), and moves to a store of twice the room when it is full. A removal drops it instead, and the
    // next value builds a new one from the registry: one walk for any number of removals in a row.
    class snapshot {
      public:
        snapshot() = default;
        explicit snapshot(const registry& all) : store_(std::make_shared<store>(all.size())) {
            for (const auto& e : all) store_->slots[size_++] = e;
            store_->used = size_;
        }

        // The subscribers, in the order they came.
        const std::shared_ptr<entry>* begin() const { return store_ ? store_->slots.data() : nullptr; }
        const std::shared_ptr<entry>* end() const { return begin() + size_; }

        // Under the subject's lock, on its current snapshot only.
        void append(std::shared_ptr<entry> added) {
            if (!store_ || store_->used != size_ || size_ == store_->slots.size()) {
                auto grown = std::make_shared<store>(std::max<std::size_t>(4, 2 * size_));
                for (std::size_t i = 0; i < size_; ++i) grown->slots[i] = store_->slots[i];
                grown->used = size_;
                store_ = std::move(grown);
            }
            store_->slots[size_] = std::move(added);
            store_->used = ++size_;
        }

      private:
        struct store {
            explicit store(std::size_t room) : slots(room) {}
            std::vector<std::shared_ptr<entry>> slots;  // never resized: snapshots read it outside the lock
            std::size_t used = 0;                       // slots filled, by the current snapshot
        };
        std::shared_ptr<store> store_;
        std::size_t size_ = 0;
    };

    // Under the lock: the snapshot of the registry, built again if a removal has dropped it.
    const snapshot& current_snapshot() {
        if (!snapshot_fresh_) {
            snapshot_ = snapshot(subscribers_);
            snapshot_fresh_ = true;
        }
        return snapshot_;
    }

    // Every subscriber is served even if one throws; the first exception goes on to the caller afterwards.
    template <class F>
    static void deliver(const snapshot& receivers, F&& each) {
        std::exception_ptr first;
        for (const auto& receiver : receivers) {  // the bounds are read once: a delivery may change anything
            try {
                each(*receiver);
            } catch (...) {
                if (!first)
                    first = std::current_exception();
            }
        }
        if (first)
            std::rethrow_exception(first);
    }

    void end(std::exception_ptr error) {
        snapshot receivers;
        registry gone;  // released after the lock, with the snapshot: they may hold the last reference to a chain
        {
            std::lock_guard<std::mutex> guard(lock_);
            if (ended_)
                return;
            ended_ = true;
            error_ = error;
            receivers = current_snapshot();
            gone.swap(subscribers_);
            snapshot_ = snapshot();
        }
        if (error)
            deliver(receivers, [&](entry& e) { e.error(error); });
    }

    // `at` stays valid until this runs: nothing else erases it, and once the subject has ended the registry
    // is no longer read.
    void remove(typename registry::iterator at) {
        registry gone;     // released after the lock: it may hold the last reference to a chain
        snapshot dropped;  // likewise
        std::lock_guard<std::mutex> guard(lock_);
        if (ended_)
            return;
        gone.splice(gone.end(), subscribers_, at);
        dropped = std::exchange(snapshot_, snapshot());
        snapshot_fresh_ = false;
    }

    mutable std::mutex lock_;
    std::optional<T> current_;
    registry subscribers_;
    snapshot snapshot_;
    bool snapshot_fresh_ = true;  // snapshot_ holds every subscriber of the registry
    bool ended_ = false;
    std::exception_ptr error_;
};

}  // namespace rxcpp::detail
