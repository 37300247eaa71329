// The action manager. Entries live in a vector of stable heap objects in order of arrival. During update()
// removal only clears slots and retires entries, and everything is compacted after the pass, so nothing that
// update() is walking moves or disappears under it; outside of update() slots are erased at once and retired
// entries are dropped once they make up half of the vector.
#include "stage/action_manager.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "stage/actions.h"
#include "stage/log.h"
#include "stage/node.h"

namespace stage {

struct ActionManager::Slot {
    Action* action;    // retained; null once removed during update()
    uint64_t addedIn;  // the update pass it was added during (0: outside of update); not stepped in that pass
};

struct ActionManager::Entry {
    Node* target;  // retained while live; null once retired
    std::vector<Slot> actions;
    size_t live = 0;  // slots whose action is not null
    bool paused = false;
};

ActionManager::ActionManager() = default;

ActionManager::~ActionManager() {
    // Taken out first, so that whatever the releases below call back into finds an empty manager.
    std::vector<std::unique_ptr<Entry>> entries = std::move(entries_);
    byTarget_.clear();
    for (auto& entry : entries) {
        if (!entry->target) continue;
        for (Slot& slot : entry->actions) {
            if (!slot.action) continue;
            slot.action->stop();
            slot.action->release();
        }
        entry->target->release();
    }
}

ActionManager::Entry* ActionManager::find(const Node* target) const {
    auto it = byTarget_.find(target);
    return it == byTarget_.end() ? nullptr : it->second;
}

void ActionManager::addAction(Action* action, Node* target, bool paused) {
    if (!action || !target) {
        log("ActionManager::addAction: null %s, refused", action ? "target" : "action");
        return;
    }
    if (action->getTarget()) {
        log("ActionManager::addAction: action %p is already running, refused", static_cast<void*>(action));
        return;
    }
    Entry* entry = find(target);
    if (!entry) {
        entries_.push_back(std::make_unique<Entry>());
        entry = entries_.back().get();
        entry->target = target;
        entry->paused = paused;
        target->retain();
        byTarget_.emplace(target, entry);
    }
    action->retain();
    entry->actions.push_back({action, updating_ ? pass_ : 0});
    ++entry->live;
    action->startWithTarget(target);
}

void ActionManager::retire(Entry& entry) {
    byTarget_.erase(entry.target);
    entry.target = nullptr;
    ++retired_;
}

void ActionManager::removeAt(Entry& entry, size_t index) {
    Action* action = entry.actions[index].action;
    if (updating_) {  // update() may be walking these slots: leave a hole
        entry.actions[index].action = nullptr;
        holes_ = true;
    } else {
        entry.actions.erase(entry.actions.begin() + static_cast<std::ptrdiff_t>(index));
    }
    Node* target = entry.target;
    const bool last = --entry.live == 0;
    if (last) retire(entry);
    // Calls out only now that the books are straight: releases may destroy objects that call back in.
    action->stop();
    action->release();
    if (last) target->release();
    compactIfSparse();
}

void ActionManager::removeAction(Action* action) {
    if (!action) return;
    auto removeFrom = [&](Entry& entry) {
        for (size_t i = 0; i < entry.actions.size(); ++i) {
            if (entry.actions[i].action == action) {
                removeAt(entry, i);
                return true;
            }
        }
        return false;
    };
    if (Entry* entry = action->getTarget() ? find(action->getTarget()) : nullptr) {
        if (removeFrom(*entry)) return;
    }
    // An action stopped from outside no longer names its target: look everywhere.
    for (size_t i = 0; i < entries_.size(); ++i) {
        Entry& entry = *entries_[i];
        if (entry.target && removeFrom(entry)) return;
    }
}

void ActionManager::removeAllActionsFromTarget(Node* target) {
    Entry* entry = find(target);
    if (!entry) return;
    std::vector<Slot> doomed;
    doomed.swap(entry->actions);  // an update() walking this entry sees it empty from now on
    entry->live = 0;
    retire(*entry);
    for (Slot& slot : doomed) {
        if (!slot.action) continue;
        slot.action->stop();
        slot.action->release();
    }
    target->release();
    compactIfSparse();
}

void ActionManager::pauseTarget(Node* target) {
    if (Entry* entry = find(target)) entry->paused = true;
}

void ActionManager::resumeTarget(Node* target) {
    if (Entry* entry = find(target)) entry->paused = false;
}

size_t ActionManager::getNumberOfRunningActionsInTarget(const Node* target) const {
    const Entry* entry = find(target);
    return entry ? entry->live : 0;
}

void ActionManager::update(float dt) {
    if (updating_) {
        log("ActionManager::update: called from inside update, ignored");
        return;
    }
    if (!(std::isfinite(dt) && dt >= 0.f)) {
        log("ActionManager::update: dt %g is negative or not finite, using 0", static_cast<double>(dt));
        dt = 0.f;
    }
    updating_ = true;
    ++pass_;
    // Entries added during this pass are at the end and only have actions added during this pass.
    const size_t count = entries_.size();
    for (size_t i = 0; i < count; ++i) {
        // With thousands of targets the pass waits on memory (entry, its slots, the target's count and
        // position, the action, each elsewhere on the heap): ask for those of entries further on while this
        // one is stepped, each a step before it is needed.
        if (i + 16 < count) __builtin_prefetch(entries_[i + 16].get());
        if (i + 8 < count && entries_[i + 8]->target) {
            const Entry& ahead = *entries_[i + 8];
            __builtin_prefetch(ahead.target);
            __builtin_prefetch(reinterpret_cast<const char*>(ahead.target) + 64);
            __builtin_prefetch(ahead.actions.data());
        }
        if (i + 4 < count && !entries_[i + 4]->actions.empty())
            __builtin_prefetch(entries_[i + 4]->actions.front().action);
        // Entry objects stay put during the pass (no compaction), even when entries_ grows.
        Entry& entry = *entries_[i];
        if (!entry.target || entry.paused) continue;
        Node* target = entry.target;
        target->retain();  // the step may take the target out of the scene graph
        for (size_t j = 0; j < entry.actions.size() && !entry.paused; ++j) {
            Action* action = entry.actions[j].action;
            if (!action || entry.actions[j].addedIn == pass_) continue;
            if (!action->getTarget()) {  // stopped from outside: done
                removeAt(entry, j);
                continue;
            }
            action->retain();  // the step may remove it
            action->step(dt);
            if (j < entry.actions.size() && entry.actions[j].action == action && action->isDone()) {
                removeAt(entry, j);
            }
            action->release();
        }
        target->release();
    }
    updating_ = false;
    compact();
}

void ActionManager::compactIfSparse() {
    // Outside of update() only, and amortised: retired entries are dropped once they are half of all.
    if (!updating_ && retired_ > entries_.size() / 2) compact();
}

void ActionManager::compact() {
    if (holes_) {
        holes_ = false;
        for (auto& entry : entries_) {
            auto& slots = entry->actions;
            slots.erase(std::remove_if(slots.begin(), slots.end(), [](const Slot& s) { return !s.action; }),
                        slots.end());
        }
    }
    if (retired_ > 0) {
        retired_ = 0;
        entries_.erase(std::remove_if(entries_.begin(), entries_.end(), [](const auto& e) { return !e->target; }),
                       entries_.end());
    }
}

}  // namespace stage
