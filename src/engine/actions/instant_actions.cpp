// The instant actions: place, show and call-back.
#include "actions/checks.h"
#include "stage/actions.h"
#include "stage/node.h"

namespace stage {

using actions_detail::autoreleased;

Place* Place::create(const Vec2& position) {
    if (!actions_detail::finiteArg("Place", "position", position)) return nullptr;
    return autoreleased(new Place(position));
}

void Place::update(float) {
    // Relies on startWithTarget() having set target_, which stop() clears again.
    target_->setPosition(position_);
}

Show* Show::create() {
    return autoreleased(new Show);
}

void Show::update(float) {
    target_->setVisible(true);
}

CallFunc* CallFunc::create(std::function<void()> function) {
    // An empty function is passed on as null so that presentArg refuses it; calling it later would
    // throw std::bad_function_call.
    if (!actions_detail::presentArg("CallFunc", "the function", function ? &function : nullptr)) return nullptr;
    return autoreleased(new CallFunc(std::move(function)));
}

void CallFunc::update(float) {
    // The function may remove this very action; ActionManager::update holds a reference across the
    // step.
    function_();
}

}  // namespace stage

