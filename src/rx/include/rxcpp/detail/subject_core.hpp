// Internal: the shared state of a subject or behavior. A value is delivered, outside the lock and on the
// caller's thread, to the subscribers registered at that moment (a list that later changes leave alone).
// A behavior's replay comes first for a new subscriber: values that other threads push while it is being
// replayed are held back and delivered right after it, on the subscribing thread, in the order pushed.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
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
        list receivers;
        {
            std::lock_guard<std::mutex> guard(lock_);
            if (ended_)
                return;
            if (current_)
                current_ = value;
            receivers = subscribers_;
        }
        deliver(receivers, [&](entry& e) { e.next(value); });
    }

    void on_error(std::exception_ptr error) override { end(std::move(error)); }

    void add(const subscriber<T>& s) {
        if (!s.is_subscribed())
            return;
        std::shared_ptr<entry> added;
        std::optional<T> replay;
        std::exception_ptr error;
        {
            std::lock_guard<std::mutex> guard(lock_);
            if (ended_) {
                error = error_;
            } else {
                added = std::make_shared<entry>(next_id_++, s, !current_);
                subscribers_.append(added);
                replay = current_;
            }
        }
        if (!added) {
            if (error)
                s.on_error(std::move(error));
            return;
        }
        s.get_subscription().add([weak = this->weak_from_this(), id = added->id] {
            if (auto core = weak.lock())
                core->remove(id);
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
        entry(std::uint64_t entry_id, subscriber<T> s, bool ready)
            : id(entry_id), sub_(std::move(s)), ready_(ready) {}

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

        const std::uint64_t id;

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
        std::deque<notification> held_;
    };

    // The subscribers registered at one moment: the first `size` slots of a store that successive lists
    // share. A list is copied (under the lock) to deliver outside it and never changes. Adding to the newest
    // list fills the next slot of its store in place while there is room, which no list reads (each reads
    // only up to its own size), and moves to a store of twice the room when it is full: adding is constant
    // time on average instead of a copy of every subscriber, which made N subscriptions cost N² copies.
    // Removing builds a new store.
    class list {
      public:
        std::size_t size() const { return size_; }
        const std::shared_ptr<entry>& operator[](std::size_t i) const { return store_->slots[i]; }

        // Under the subject's lock, on its newest list only.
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
        // Under the subject's lock: a new list of the same subscribers but the one with this id.
        list without(std::uint64_t id) const {
            list shrunk;
            if (size_ == 0)
                return shrunk;
            shrunk.store_ = std::make_shared<store>(size_);
            for (std::size_t i = 0; i < size_; ++i)
                if (store_->slots[i]->id != id)
                    shrunk.store_->slots[shrunk.size_++] = store_->slots[i];
            shrunk.store_->used = shrunk.size_;
            return shrunk;
        }

      private:
        struct store {
            explicit store(std::size_t room) : slots(room) {}
            std::vector<std::shared_ptr<entry>> slots;  // never resized: lists read it outside the lock
            std::size_t used = 0;                       // slots filled, by the newest list
        };
        std::shared_ptr<store> store_;
        std::size_t size_ = 0;
    };

    // Every subscriber is served even if one throws; the first exception goes on to the caller afterwards.
    template <class F>
    static void deliver(const list& receivers, F&& each) {
        std::exception_ptr first;
        for (std::size_t i = 0; i < receivers.size(); ++i) {
            try {
                each(*receivers[i]);
            } catch (...) {
                if (!first)
                    first = std::current_exception();
            }
        }
        if (first)
            std::rethrow_exception(first);
    }

    void end(std::exception_ptr error) {
        list receivers;
        {
            std::lock_guard<std::mutex> guard(lock_);
            if (ended_)
                return;
            ended_ = true;
            error_ = error;
            receivers = std::exchange(subscribers_, list());
        }
        if (error)
            deliver(receivers, [&](entry& e) { e.error(error); });
    }

    void remove(std::uint64_t id) {
        list old;  // released after the lock: it may hold the last reference to a chain
        std::lock_guard<std::mutex> guard(lock_);
        old = std::exchange(subscribers_, subscribers_.without(id));
    }

    mutable std::mutex lock_;
    std::optional<T> current_;
    list subscribers_;
    std::uint64_t next_id_ = 1;
    bool ended_ = false;
    std::exception_ptr error_;
};

}  // namespace rxcpp::detail
