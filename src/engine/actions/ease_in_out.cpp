// EaseInOut: the inner action's progress passed through easeInOut.
#include <cmath>

#include "actions/checks.h"
#include "stage/actions.h"
#include "stage/easing.h"
#include "stage/log.h"

namespace stage {

EaseInOut* EaseInOut::create(ActionInterval* action, float rate) {
    if (!actions_detail::presentArg("EaseInOut", "the action", action)) return nullptr;
    if (!(std::isfinite(rate) && rate > 0.f)) {
        log("EaseInOut::create: rate %g is not a positive number, refused", static_cast<double>(rate));
        return nullptr;
    }
    return actions_detail::autoreleased(new EaseInOut(action, rate));
}

EaseInOut::EaseInOut(ActionInterval* inner, float rate)
    : ActionInterval(inner->getDuration()), inner_(inner), rate_(rate) {
    // Held until the destructor, because update() and stop() use the inner action long after
    // create() returned.
    inner_->retain();
}

EaseInOut::~EaseInOut() {
    inner_->release();
}

void EaseInOut::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    // The inner action is started but never stepped: its progress comes only from update() below,
    // so its own clock stays at 0.
    inner_->startWithTarget(target);
}

void EaseInOut::stop() {
    // Must come before the base stop(), which clears target_; a repeated stop() therefore doesn't
    // reach the inner action again.
    if (target_) inner_->stop();
    ActionInterval::stop();
}

void EaseInOut::update(float t) {
    inner_->update(easeInOut(t, rate_));
}

}  // namespace stage
