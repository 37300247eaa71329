// Spawn: children together, each stopped when its own time is over.
#include <algorithm>

#include "actions/checks.h"
#include "stage/actions.h"
#include "stage/log.h"

namespace stage {

Spawn* Spawn::create(std::initializer_list<FiniteTimeAction*> actions) {
    return fromRange(actions.begin(), actions.end());
}

Spawn* Spawn::create(const std::vector<FiniteTimeAction*>& actions) {
    return fromRange(actions.data(), actions.data() + actions.size());
}

// The spawn lasts as long as its longest child: children of 1 and 3 give 3, an empty list gives 0.
// A refusal returns before any child has been retained.
Spawn* Spawn::fromRange(FiniteTimeAction* const* first, FiniteTimeAction* const* last) {
    std::vector<Child> children;
    children.reserve(static_cast<size_t>(last - first));
    double duration = 0.0;
    for (FiniteTimeAction* const* it = first; it != last; ++it) {
        FiniteTimeAction* action = *it;
        if (!actions_detail::presentArg("Spawn", "a child", action)) return nullptr;
        // One object cannot run twice at the same time.
        if (std::any_of(children.begin(), children.end(), [&](const Child& c) { return c.action == action; })) {
            log("Spawn::create: action %p is given twice, refused", static_cast<void*>(action));
            return nullptr;
        }
        duration = std::max(duration, action->getDuration());
        children.push_back({action, false});
    }
    return actions_detail::autoreleased(new Spawn(std::move(children), duration));
}

Spawn::Spawn(std::vector<Child> children, double duration)
    : ActionInterval(duration), children_(std::move(children)) {
    for (Child& child : children_) child.action->retain();
}

Spawn::~Spawn() {
    for (Child& child : children_) child.action->release();
}

void Spawn::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    for (Child& child : children_) {
        // Cleared on each start, so that a spawn that has run before updates its children again.
        child.finished = false;
        child.action->startWithTarget(target);
    }
}

void Spawn::stop() {
    for (Child& child : children_) {
        // updateTo() has already stopped the children it marked finished. Marking the rest here
        // keeps a second stop() from reaching them again.
        if (!child.finished) child.action->stop();
        child.finished = true;
    }
    ActionInterval::stop();
}

void Spawn::update(float t) {
    updateTo(static_cast<double>(t) * getDuration());
}

void Spawn::updateTo(double elapsed) {
    const uint32_t run = runId();
    for (Child& child : children_) {
        if (child.finished) continue;
        const double d = child.action->getDuration();
        // A child of length 1 in a spawn of length 3, stepped to 1.5, is given exactly 1, then
        // stopped and marked, so later steps skip it.
        child.action->updateTo(std::clamp(elapsed, 0.0, d));
        // Has to come before finished is written: a restart has cleared the flags, and setting one
        // now would leave that child out of the new run.
        if (runId() != run) return;  // a call-back stopped (or restarted) this spawn
        if (elapsed >= d) {
            child.action->stop();
            child.finished = true;
        }
    }
}

}  // namespace stage
