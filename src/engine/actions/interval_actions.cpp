// The interval actions that change one property of their node over time: move, path of eased moves, scale,
// jump, fade, delay and the float tween.
#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "actions/checks.h"
#include "stage/actions.h"
#include "stage/easing.h"
#include "stage/log.h"
#include "stage/node.h"

namespace stage {
namespace {

// Exact at both ends: lerp(a, b, 0) == a and lerp(a, b, 1) == b.
float lerp(float a, float b, float t) {
    return a * (1.f - t) + b * t;
}

Vec2 lerp(const Vec2& a, const Vec2& b, float t) {
    return {lerp(a.x, b.x, t), lerp(a.y, b.y, t)};
}

}  // namespace

using actions_detail::autoreleased;
using actions_detail::durationArg;
using actions_detail::finiteArg;
using actions_detail::presentArg;

MoveTo* MoveTo::create(float duration, const Vec2& position) {
    const double d = durationArg("MoveTo", duration);
    if (!finiteArg("MoveTo", "position", position)) return nullptr;
    return autoreleased(new MoveTo(d, position));
}

void MoveTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    start_ = target->getPosition();
}

void MoveTo::update(float t) {
    target_->setPosition(lerp(start_, end_, t));
}

MoveToPath* MoveToPath::create(std::vector<Leg> legs, float rate) {
    if (!(std::isfinite(rate) && rate > 0.f)) {
        log("MoveToPath::create: rate %g is not a positive number, refused", static_cast<double>(rate));
        return nullptr;
    }
    // The legs' durations as MoveTo takes them, added up in order as Sequence adds its children's.
    double duration = 0.0;
    for (Leg& leg : legs) {
        if (!(std::isfinite(leg.duration) && leg.duration >= 0.f))
            leg.duration = static_cast<float>(durationArg("MoveToPath", leg.duration));
        if (!(std::isfinite(leg.target.x) && std::isfinite(leg.target.y)) &&
            !finiteArg("MoveToPath", "target", leg.target))
            return nullptr;
        duration += static_cast<double>(leg.duration);
    }
    return autoreleased(new MoveToPath(std::move(legs), duration, rate));
}

MoveToPath::MoveToPath(std::vector<Leg> legs, double duration, float rate)
    : ActionInterval(duration), legs_(std::move(legs)), rate_(rate) {}

void MoveToPath::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    current_ = 0;
    currentStart_ = 0.0;
    currentStarted_ = false;
}

void MoveToPath::stop() {
    currentStarted_ = false;
    ActionInterval::stop();
}

void MoveToPath::update(float t) {
    updateTo(static_cast<double>(t) * getDuration());
}

void MoveToPath::updateTo(double elapsed) {
    // The arithmetic of Sequence, EaseInOut and MoveTo, in the same order, so that every position is the
    // same to the last bit: a leg runs from the sum of the durations before it to that sum plus its own.
    auto place = [this](const Leg& leg, double d, double local) {
        const float t = d > 0.0 ? static_cast<float>(std::clamp(local / d, 0.0, 1.0)) : 1.f;
        target_->setPosition(lerp(from_, leg.target, easeInOut(t, rate_)));
    };
    while (current_ < legs_.size()) {
        const Leg& leg = legs_[current_];
        const double d = static_cast<double>(leg.duration);
        if (!currentStarted_) {
            currentStarted_ = true;
            from_ = target_->getPosition();
        }
        const double end = currentStart_ + d;
        if (elapsed < end) {
            place(leg, d, std::max(0.0, elapsed - currentStart_));
            return;
        }
        // Passed: the leg ends on its target, even when this step jumps past it.
        place(leg, d, d);
        ++current_;
        currentStart_ = end;
        currentStarted_ = false;
    }
}

MoveBy* MoveBy::create(float duration, const Vec2& offset) {
    const double d = durationArg("MoveBy", duration);
    if (!finiteArg("MoveBy", "offset", offset)) return nullptr;
    return autoreleased(new MoveBy(d, offset));
}

void MoveBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    start_ = target->getPosition();
    previous_ = start_;
}

void MoveBy::update(float t) {
    // Whatever else moved the node since the last step moves this action's path along with it.
    start_ = start_ + (target_->getPosition() - previous_);
    previous_ = start_ + offset_ * t;
    target_->setPosition(previous_);
}

ScaleTo* ScaleTo::create(float duration, float scale) {
    return create(duration, scale, scale);
}

ScaleTo* ScaleTo::create(float duration, float scaleX, float scaleY) {
    const double d = durationArg("ScaleTo", duration);
    if (!finiteArg("ScaleTo", "scale x", scaleX) || !finiteArg("ScaleTo", "scale y", scaleY)) return nullptr;
    return autoreleased(new ScaleTo(d, scaleX, scaleY));
}

void ScaleTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    startX_ = target->getScaleX();
    startY_ = target->getScaleY();
}

void ScaleTo::update(float t) {
    target_->setScale(lerp(startX_, endX_, t), lerp(startY_, endY_, t));
}

JumpTo* JumpTo::create(float duration, const Vec2& position, float height, int jumps) {
    const double d = durationArg("JumpTo", duration);
    if (!finiteArg("JumpTo", "position", position) || !finiteArg("JumpTo", "height", height)) return nullptr;
    return autoreleased(new JumpTo(d, position, height, jumps));
}

void JumpTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    start_ = target->getPosition();
}

void JumpTo::update(float t) {
    Vec2 p = lerp(start_, end_, t);
    if (jumps_ > 0) {
        const float x = t * static_cast<float>(jumps_);
        const float f = x - std::floor(x);
        p.y += height_ * 4.f * f * (1.f - f);
    }
    target_->setPosition(p);
}

FadeIn* FadeIn::create(float duration) {
    return autoreleased(new FadeIn(durationArg("FadeIn", duration)));
}

void FadeIn::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    start_ = target->getOpacity();
}

void FadeIn::update(float t) {
    target_->setOpacity(static_cast<uint8_t>(std::lround(lerp(static_cast<float>(start_), 255.f, t))));
}

DelayTime* DelayTime::create(float duration) {
    return autoreleased(new DelayTime(durationArg("DelayTime", duration)));
}

void DelayTime::update(float) {}

ActionFloat* ActionFloat::create(float duration, float from, float to, Callback callback) {
    const double d = durationArg("ActionFloat", duration);
    if (!finiteArg("ActionFloat", "from", from) || !finiteArg("ActionFloat", "to", to)) return nullptr;
    if (!presentArg("ActionFloat", "the call-back", callback ? &callback : nullptr)) return nullptr;
    return autoreleased(new ActionFloat(d, from, to, std::move(callback)));
}

void ActionFloat::update(float t) {
    callback_(lerp(from_, to_, t));
}

}  // namespace stage
