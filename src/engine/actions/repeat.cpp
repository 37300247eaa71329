// Repeat and RepeatForever: an inner action restarted round after round, with bounded work per step.
#include <algorithm>
#include <cmath>

#include "actions/checks.h"
#include "stage/actions.h"

namespace stage {

Repeat* Repeat::create(FiniteTimeAction* action, unsigned int times) {
    if (!actions_detail::presentArg("Repeat", "the action", action)) return nullptr;
    return actions_detail::autoreleased(new Repeat(action, times));
}

Repeat::Repeat(FiniteTimeAction* inner, unsigned int times)
    : ActionInterval(static_cast<double>(times) * inner->getDuration()), inner_(inner), times_(times) {
    inner_->retain();
}

Repeat::~Repeat() {
    inner_->release();
}

void Repeat::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    round_ = 0;
    if (times_ > 0) inner_->startWithTarget(target);
}

void Repeat::stop() {
    if (target_ && round_ < times_) inner_->stop();  // the inner action runs in every round but after the last
    ActionInterval::stop();
}

void Repeat::update(float t) {
    updateTo(static_cast<double>(t) * getDuration());
}

void Repeat::updateTo(double elapsed) {
    if (round_ >= times_) return;
    const double d = inner_->getDuration();
    // The round that elapsed falls in, and the time within it, computed rather than counted.
    uint64_t round = times_;
    double local = d;
    if (elapsed < getDuration()) {  // then d > 0
        const double e = std::max(0.0, elapsed);
        round = std::min(static_cast<uint64_t>(std::floor(e / d)), times_ - 1);
        local = std::clamp(e - static_cast<double>(round) * d, 0.0, d);
    }
    if (round < round_) return;

    const uint32_t run = runId();
    uint32_t played = 0;
    while (round_ < round) {
        inner_->updateTo(d);
        if (runId() != run) return;  // a call-back stopped (or restarted) this repeat
        inner_->stop();
        ++round_;
        if (++played >= kMaxRoundsPerStep) round_ = round;  // skip the remaining whole rounds
        if (round_ < times_) inner_->startWithTarget(target_);
    }
    if (round_ < times_) inner_->updateTo(local);
}

RepeatForever* RepeatForever::create(ActionInterval* action) {
    if (!actions_detail::presentArg("RepeatForever", "the action", action)) return nullptr;
    return actions_detail::autoreleased(new RepeatForever(action));
}

RepeatForever::RepeatForever(ActionInterval* inner) : inner_(inner) {
    inner_->retain();
}

RepeatForever::~RepeatForever() {
    inner_->release();
}

void RepeatForever::startWithTarget(Node* target) {
    Action::startWithTarget(target);
    roundElapsed_ = 0.0;
    firstTick_ = true;
    inner_->startWithTarget(target);
}

void RepeatForever::stop() {
    if (target_) inner_->stop();
    Action::stop();
}

void RepeatForever::step(float dt) {
    const uint32_t run = runId();
    const double d = inner_->getDuration();
    if (firstTick_) {
        firstTick_ = false;
        roundElapsed_ = 0.0;
    } else {
        roundElapsed_ += static_cast<double>(dt);
    }
    if (d <= 0.0) {  // a zero-length round per step
        inner_->updateTo(0.0);
        if (runId() != run) return;
        inner_->stop();
        inner_->startWithTarget(target_);
        return;
    }
    uint32_t played = 0;
    while (roundElapsed_ >= d) {
        inner_->updateTo(d);
        if (runId() != run) return;  // a call-back stopped (or restarted) this action
        inner_->stop();
        roundElapsed_ -= d;
        if (++played >= Repeat::kMaxRoundsPerStep) roundElapsed_ = std::fmod(roundElapsed_, d);
        inner_->startWithTarget(target_);
    }
    inner_->updateTo(roundElapsed_);
}

void RepeatForever::update(float t) {
    inner_->update(t);
}

}  // namespace stage
