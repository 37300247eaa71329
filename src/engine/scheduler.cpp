/*
 * Calls each target's update in priority order and then the timers that are due, once per
 * update(dt). The lists own the entries, and each entry points at its target's record in targets_,
 * which holds the pause flag and tells what is still live. While updating_ is set, new entries go
 * to the pending lists, and killing an entry only marks it dead. mergePending, at the start of the
 * next update, takes in the pending entries and erases the dead ones, so the lists being walked
 * keep their size and order.
 */
#include "stage/scheduler.h"

#include <algorithm>
#include <cmath>

#include "stage/log.h"

namespace stage {

// Per-target state. Records live in an unordered_map (stable addresses); entries point at their record and
// only dereference it while alive. Dead entries keep their call-back (it may be the one running) until they
// are compacted at the start of the next update; records without live entries are erased then too.
struct Scheduler::Target {
    bool paused = false;
    UpdateEntry* update = nullptr;  // the live update, if any
    // Includes timers still in the pending list. addTimer raises it and killTimer lowers it, so it
    // has to stay in step with the alive flags.
    size_t timers = 0;              // live timers
    size_t live() const { return (update ? 1 : 0) + timers; }
};

struct Scheduler::UpdateEntry {
    const void* target;
    Target* record;
    int priority;
    // Breaks ties: entries of equal priority run in the order they were scheduled.
    uint64_t sequence;
    Callback callback;
    bool alive = true;
};

struct Scheduler::Timer {
    const void* target;
    Target* record;
    std::string key;
    Callback callback;
    double interval;
    bool once;
    // Time since the timer was added or last fired; it stands still while the target is paused.
    double elapsed = 0.0;
    bool alive = true;
};

// Constructor and destructor are defined here because the unique_ptr lists need the complete entry
// types to delete them.
Scheduler::Scheduler() = default;
Scheduler::~Scheduler() = default;

void Scheduler::setSystemUpdate(Callback update) {
    system_ = std::move(update);
}

Scheduler::Target& Scheduler::targetFor(const void* target, bool paused) {
    // Creates the record on first use. The flag belongs to the whole target, so scheduling one
    // more call-back also pauses or resumes those it already has.
    Target& record = targets_[target];
    record.paused = paused;
    return record;
}

void Scheduler::scheduleUpdate(const void* target, int priority, bool paused, Callback update) {
    if (!target || !update) {
        log("Scheduler::scheduleUpdate: rejected a null target or call-back");
        return;
    }
    Target& record = targetFor(target, paused);
    // A target has one live update at most. The old one is killed before the new pointer is
    // stored, because killUpdate resets record.update to null.
    if (record.update)
        killUpdate(*record.update);
    auto entry = std::make_unique<UpdateEntry>(
        UpdateEntry{target, &record, priority, sequence_++, std::move(update), true});
    record.update = entry.get();
    if (updating_) {
        pendingUpdates_.push_back(std::move(entry));
    } else {
        // Keep the list sorted: the new entry has the highest sequence, so it goes after its equals.
        auto at =
            std::upper_bound(updates_.begin(), updates_.end(), priority,
                             [](int p, const std::unique_ptr<UpdateEntry>& e) { return p < e->priority; });
        // With priorities 0, 5, 5, 9 in the list, a new 5 lands just before the 9.
        updates_.insert(at, std::move(entry));
    }
}

void Scheduler::killUpdate(UpdateEntry& entry) {
    if (!entry.alive)
        return;
    // The entry stays in its list, since it may be the one whose call-back is running; dirty_ asks
    // the next merge to erase it.
    entry.alive = false;
    entry.record->update = nullptr;
    dirty_ = true;
}

void Scheduler::unscheduleUpdate(const void* target) {
    auto it = targets_.find(target);
    if (it != targets_.end() && it->second.update)
        killUpdate(*it->second.update);
}

bool Scheduler::isUpdateScheduled(const void* target) const {
    auto it = targets_.find(target);
    return it != targets_.end() && it->second.update;
}

void Scheduler::schedule(Callback callback, const void* target, float interval, bool paused,
                         const std::string& key) {
    addTimer(std::move(callback), target, interval, false, paused, key);
}

void Scheduler::scheduleOnce(Callback callback, const void* target, float delay, bool paused,
                             const std::string& key) {
    addTimer(std::move(callback), target, delay, true, paused, key);
}

void Scheduler::addTimer(Callback callback, const void* target, float interval, bool once, bool paused,
                         const std::string& key) {
    if (!target || !callback) {
        log("Scheduler::schedule: rejected a null target or call-back for key \"%s\"", key.c_str());
        return;
    }
    // Zero passes, and such a timer fires on every update that is not paused.
    if (!std::isfinite(interval) || interval < 0.f) {
        log("Scheduler::schedule: rejected interval %g for key \"%s\"", static_cast<double>(interval),
            key.c_str());
        return;
    }
    // A key is unique among a target's live timers: scheduling it again replaces the old timer and
    // starts counting from zero.
    if (Timer* old = findTimer(key, target))
        killTimer(*old);
    Target& record = targetFor(target, paused);
    ++record.timers;
    auto timer = std::make_unique<Timer>(
        Timer{target, &record, key, std::move(callback), static_cast<double>(interval), once, 0.0, true});
    (updating_ ? pendingTimers_ : timers_).push_back(std::move(timer));
}

Scheduler::Timer* Scheduler::findTimer(const std::string& key, const void* target) const {
    auto it = targets_.find(target);
    if (it == targets_.end() || it->second.timers == 0)
        return nullptr;
    // The pending list is searched too, so a timer added during an update can be found, replaced
    // or removed before it is merged.
    for (const auto* list : {&timers_, &pendingTimers_}) {
        for (const auto& timer : *list) {
            if (timer->alive && timer->target == target && timer->key == key)
                return timer.get();
        }
    }
    return nullptr;
}

void Scheduler::killTimer(Timer& timer) {
    // Without this check a second kill would lower the count twice, and an unsigned count at zero
    // would wrap around.
    if (!timer.alive)
        return;
    timer.alive = false;
    --timer.record->timers;
    dirty_ = true;
}

void Scheduler::unschedule(const std::string& key, const void* target) {
    if (Timer* timer = findTimer(key, target))
        killTimer(*timer);
}

bool Scheduler::isScheduled(const std::string& key, const void* target) const {
    return findTimer(key, target) != nullptr;
}

void Scheduler::unscheduleAllForTarget(const void* target) {
    auto it = targets_.find(target);
    if (it == targets_.end())
        return;
    // The record itself stays until the next merge, because the dead entries still point at it.
    Target& record = it->second;
    if (record.update)
        killUpdate(*record.update);
    if (record.timers == 0)
        return;
    for (auto* list : {&timers_, &pendingTimers_}) {
        for (auto& timer : *list) {
            if (timer->alive && timer->target == target)
                killTimer(*timer);
        }
    }
}

void Scheduler::unscheduleAll() {
    for (auto* list : {&updates_, &pendingUpdates_}) {
        for (auto& entry : *list) killUpdate(*entry);
    }
    for (auto* list : {&timers_, &pendingTimers_}) {
        for (auto& timer : *list) killTimer(*timer);
    }
}

// A target without a record is ignored, so pausing it before anything is scheduled leaves no
// trace; scheduling brings its own flag.
void Scheduler::pauseTarget(const void* target) {
    auto it = targets_.find(target);
    if (it != targets_.end())
        it->second.paused = true;
}

void Scheduler::resumeTarget(const void* target) {
    auto it = targets_.find(target);
    if (it != targets_.end())
        it->second.paused = false;
}

bool Scheduler::isTargetPaused(const void* target) const {
    auto it = targets_.find(target);
    return it != targets_.end() && it->second.paused;
}

size_t Scheduler::updateCount() const {
    size_t n = 0;
    for (const auto* list : {&updates_, &pendingUpdates_}) {
        n += static_cast<size_t>(
            std::count_if(list->begin(), list->end(), [](const auto& e) { return e->alive; }));
    }
    return n;
}

size_t Scheduler::timerCount() const {
    size_t n = 0;
    for (const auto* list : {&timers_, &pendingTimers_}) {
        n += static_cast<size_t>(
            std::count_if(list->begin(), list->end(), [](const auto& t) { return t->alive; }));
    }
    return n;
}

void Scheduler::mergePending() {
    if (!pendingUpdates_.empty()) {
        for (auto& entry : pendingUpdates_) updates_.push_back(std::move(entry));
        pendingUpdates_.clear();
        // The sequence makes every pair of entries comparable, so the result is definite although
        // std::sort is not stable.
        std::sort(updates_.begin(), updates_.end(), [](const auto& a, const auto& b) {
            return a->priority != b->priority ? a->priority < b->priority : a->sequence < b->sequence;
        });
    }
    if (!pendingTimers_.empty()) {
        // Timers are not sorted; they run in the order they were added.
        for (auto& timer : pendingTimers_) timers_.push_back(std::move(timer));
        pendingTimers_.clear();
    }
    if (!dirty_)
        return;
    dirty_ = false;
    updates_.erase(std::remove_if(updates_.begin(), updates_.end(), [](const auto& e) { return !e->alive; }),
                   updates_.end());
    timers_.erase(std::remove_if(timers_.begin(), timers_.end(), [](const auto& t) { return !t->alive; }),
                  timers_.end());
    // Runs after the erasures above: a record with nothing live was referenced only by dead
    // entries, and those are gone by now.
    for (auto it = targets_.begin(); it != targets_.end();) {
        it = it->second.live() == 0 ? targets_.erase(it) : std::next(it);
    }
}

void Scheduler::update(float dt) {
    mergePending();
    updating_ = true;
    // The system update runs ahead of all entries and is not subject to any target's pause.
    if (system_)
        system_(dt);
    // Indices, not iterators: call-backs may kill entries (never erase them) while we walk.
    for (size_t i = 0; i < updates_.size(); ++i) {
        UpdateEntry& entry = *updates_[i];
        // Checked just before the call, so an entry killed or paused by an earlier call-back is
        // skipped in this same pass.
        if (!entry.alive || entry.record->paused)
            continue;
        entry.callback(dt);
    }
    for (size_t i = 0; i < timers_.size(); ++i) {
        Timer& timer = *timers_[i];
        if (!timer.alive || timer.record->paused)
            continue;
        timer.elapsed += static_cast<double>(dt);
        // With an interval of 0.5 and steps of 0.2, the timer fires on the third update and passes
        // about 0.6.
        if (timer.elapsed < timer.interval)
            continue;
        auto since = static_cast<float>(timer.elapsed);
        // The excess is dropped, not carried over, so one long step fires a timer once rather than
        // several times. Resetting comes before the call-back.
        timer.elapsed = 0.0;
        if (timer.once) {
            // Keep the call-back alive while it runs; the timer is already gone for everyone else.
            Callback callback = std::move(timer.callback);
            killTimer(timer);
            callback(since);
        } else {
            // The call-back may unschedule its own timer: that only marks it dead, and the
            // function object stays in place until the next merge.
            timer.callback(since);
        }
    }
    updating_ = false;
}

}  // namespace stage
