// Sequence: children one after another, driven by the sequence's elapsed time.
#include <algorithm>

#include "actions/checks.h"
#include "stage/actions.h"

namespace stage {

Sequence* Sequence::create(std::initializer_list<FiniteTimeAction*> actions) {
    return fromRange(actions.begin(), actions.end());
}

Sequence* Sequence::create(const std::vector<FiniteTimeAction*>& actions) {
    return fromRange(actions.data(), actions.data() + actions.size());
}

// Gives each child a window on the sequence's clock: children lasting 1 and 2 get 0 to 1 and 1 to
// 3, and the sequence lasts 3. A null child returns nullptr before any child has been retained.
Sequence* Sequence::fromRange(FiniteTimeAction* const* first, FiniteTimeAction* const* last) {
    std::vector<Child> children;
    children.reserve(static_cast<size_t>(last - first));
    double end = 0.0;
    for (FiniteTimeAction* const* it = first; it != last; ++it) {
        FiniteTimeAction* action = *it;
        if (!actions_detail::presentArg("Sequence", "a child", action)) return nullptr;
        const double start = end;
        end += action->getDuration();
        children.push_back({action, start, end});
    }
    return actions_detail::autoreleased(new Sequence(std::move(children), end));
}

Sequence::Sequence(std::vector<Child> children, double duration)
    : ActionInterval(duration), children_(std::move(children)) {
    for (Child& child : children_) child.action->retain();
}

Sequence::~Sequence() {
    for (Child& child : children_) child.action->release();
}

void Sequence::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    current_ = 0;
    currentStarted_ = false;
}

void Sequence::stop() {
    // updateTo() has already stopped the children it passed, so just the current one, if it was
    // started, is left to stop.
    if (currentStarted_ && current_ < children_.size()) children_[current_].action->stop();
    currentStarted_ = false;
    ActionInterval::stop();
}

void Sequence::update(float t) {
    updateTo(static_cast<double>(t) * getDuration());
}

void Sequence::updateTo(double elapsed) {
    const uint32_t run = runId();
    while (current_ < children_.size()) {
        const Child& child = children_[current_];
        if (!currentStarted_) {
            currentStarted_ = true;
            child.action->startWithTarget(target_);
        }
        // Strictly less, so a child of zero length is started, brought to its end and stopped
        // within one step, and the loop goes on to the next with the same elapsed time. The max()
        // holds the child at 0 when elapsed lies before its start, since current_ does not step
        // back within a run.
        if (elapsed < child.end) {
            child.action->updateTo(std::max(0.0, elapsed - child.start));
            return;
        }
        // Passed: bring the child to its end and stop it, even when this step jumps past it.
        child.action->updateTo(child.action->getDuration());
        if (runId() != run) return;  // a call-back stopped (or restarted) this sequence
        child.action->stop();
        ++current_;
        currentStarted_ = false;
    }
}

}  // namespace stage
