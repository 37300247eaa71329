// The bases of the action catalogue and the argument checks of create(...).
#include <algorithm>
#include <cmath>

#include "actions/checks.h"
#include "stage/actions.h"
#include "stage/log.h"

namespace stage {

namespace actions_detail {

double durationArg(const char* action, float d) {
    if (std::isfinite(d) && d >= 0.f) return static_cast<double>(d);
    log("%s::create: duration %g is negative or not finite, using 0", action, static_cast<double>(d));
    return 0.0;
}

bool finiteArg(const char* action, const char* name, float v) {
    if (std::isfinite(v)) return true;
    log("%s::create: %s %g is not finite, refused", action, name, static_cast<double>(v));
    return false;
}

bool finiteArg(const char* action, const char* name, const Vec2& v) {
    if (std::isfinite(v.x) && std::isfinite(v.y)) return true;
    log("%s::create: %s (%g, %g) is not finite, refused", action, name, static_cast<double>(v.x),
        static_cast<double>(v.y));
    return false;
}

bool presentArg(const char* action, const char* name, const void* p) {
    if (p) return true;
    log("%s::create: %s is null, refused", action, name);
    return false;
}

}  // namespace actions_detail

void Action::startWithTarget(Node* target) {
    // Bumped by both start and stop, so a caller such as Repeat::updateTo can compare runId()
    // before and after a call-back and notice even a restart on the same node.
    target_ = target;
    ++runId_;
}

void Action::stop() {
    target_ = nullptr;
    ++runId_;
}

void FiniteTimeAction::updateTo(double elapsed) {
    const double d = getDuration();
    // A zero duration counts as complete, which also avoids dividing by zero. With d = 2, elapsed
    // 0.5 gives 0.25 and elapsed 3 gives 1.
    update(d > 0.0 ? static_cast<float>(std::clamp(elapsed / d, 0.0, 1.0)) : 1.f);
}

void ActionInterval::startWithTarget(Node* target) {
    FiniteTimeAction::startWithTarget(target);
    elapsed_ = 0.0;
    firstTick_ = true;
}

void ActionInterval::step(float dt) {
    // The first step discards its dt and shows progress 0. With a 1 s duration and steps of 0.25
    // s, the fifth step reaches the end.
    if (firstTick_) {
        firstTick_ = false;
        elapsed_ = 0.0;
    } else {
        elapsed_ += static_cast<double>(dt);
    }
    updateTo(elapsed_);
}

bool ActionInterval::isDone() const {
    // Without the firstTick_ test a zero-length action would count as done before its only update.
    return !firstTick_ && elapsed_ >= getDuration();
}

void ActionInstant::startWithTarget(Node* target) {
    FiniteTimeAction::startWithTarget(target);
    done_ = false;
}

void ActionInstant::step(float) {
    // Set before update(), so a restart from inside a call-back keeps the false written by
    // startWithTarget().
    done_ = true;
    update(1.f);
}

}  // namespace stage
