// The scheduler: per-frame updates and timers, stepped once per frame by the director with the frame's dt.
// Order within one update(dt): the system update (the action manager) first, then per-frame updates by
// priority (negative, zero, positive; ties in the order they were scheduled), then timers and one-shot
// call-backs that are due, in the order they were scheduled. Paused targets are skipped.
// Scheduling during update() takes effect from the next frame; unscheduling takes effect at once (a call-back
// that was unscheduled is never called again, not even later in the same frame, since its target may be
// gone). Targets are identities only (usually a Node*): the scheduler never dereferences them. Engine-thread
// only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace stage {

class Scheduler {
  public:
    // Receives the frame's dt (updates) or the time since the last call (timers), in seconds.
    using Callback = std::function<void(float dt)>;

    Scheduler();
    ~Scheduler();
    Scheduler(const Scheduler&) = delete;
    Scheduler& operator=(const Scheduler&) = delete;

    // The update that runs first in every frame, never paused (the director gives it the action manager).
    void setSystemUpdate(Callback update);

    // Schedules the target's per-frame update (one per target; scheduling again replaces it).
    void scheduleUpdate(const void* target, int priority, bool paused, Callback update);
    void unscheduleUpdate(const void* target);
    bool isUpdateScheduled(const void* target) const;

    // Schedules a repeating timer under key: called once the accumulated time reaches interval (0: every
    // frame) with the time since its last call, then again after the next interval. Same key replaces.
    void schedule(Callback callback, const void* target, float interval, bool paused, const std::string& key);
    // Schedules a one-shot call-back under key, called once after delay seconds (0: the next frame).
    void scheduleOnce(Callback callback, const void* target, float delay, bool paused,
                      const std::string& key);
    void unschedule(const std::string& key, const void* target);
    bool isScheduled(const std::string& key, const void* target) const;

    // Removes the target's update and timers.
    void unscheduleAllForTarget(const void* target);
    // Removes every update and timer (the system update stays).
    void unscheduleAll();

    // Pausing skips the target's update and timers (timers do not accumulate time while paused).
    void pauseTarget(const void* target);
    void resumeTarget(const void* target);
    bool isTargetPaused(const void* target) const;

    // Steps one frame.
    void update(float dt);

    // Number of live per-frame updates and timers (scheduled ones included even before they first run).
    size_t updateCount() const;
    size_t timerCount() const;

  private:
    struct Target;
    struct UpdateEntry;
    struct Timer;

    Target& targetFor(const void* target, bool paused);
    void killUpdate(UpdateEntry& entry);
    void killTimer(Timer& timer);
    void addTimer(Callback callback, const void* target, float interval, bool once, bool paused,
                  const std::string& key);
    Timer* findTimer(const std::string& key, const void* target) const;
    void mergePending();

    Callback system_;
    std::unordered_map<const void*, Target> targets_;
    std::vector<std::unique_ptr<UpdateEntry>> updates_;  // sorted by (priority, sequence)
    std::vector<std::unique_ptr<UpdateEntry>> pendingUpdates_;
    std::vector<std::unique_ptr<Timer>> timers_;  // in scheduling order
    std::vector<std::unique_ptr<Timer>> pendingTimers_;
    uint64_t sequence_ = 0;
    bool updating_ = false;
    bool dirty_ = false;  // dead entries to compact
};

}  // namespace stage
