/*
 * Gives a circle its movement for each stage of its life: flying in, pulsing under a press,
 * opening on release, or settling back to idle. The reactions to touches first stop whatever the
 * circle is running, so one movement replaces another instead of competing with it. Their results
 * go back through the hub's subjects from call-backs inside the action sequences. Those call-backs
 * hold plain pointers, so the hub must outlive the actions.
 */
#include "circle/reactions.h"

#include <cmath>
#include <cstdlib>

#include "circle/circle.h"
#include "circle/hub_value.h"
#include "stage/actions.h"
#include "stage/director.h"

namespace family {
namespace {

constexpr unsigned int kPulseRepeats = 4294967294u;

// The object of a debounced reaction, or null when it has left the scene since it was touched.
Object* still_in_scene(const NodePtr& node, const char* reaction) {
    Object* object = as_object(node, reaction);
    // as_object has already logged a node of the wrong kind; a circle without a parent is dropped
    // silently.
    if (object && !object->getParent()) {
        return nullptr;
    }
    return object;
}

}  // namespace

void fly_in(const NodePtr& node) {
    Object* circle = as_object(node, "fly_in");
    if (!circle) {
        return;
    }
    const stage::Size win = stage::Director::getInstance()->getWinSize();
    const stage::Vec2 centre(win.width / 2, win.height / 2);
    const float m = win.width < win.height ? win.height : win.width;
    const stage::Vec2 toward = circle->seat_position - centre;
    const float length = std::hypot(toward.x, toward.y);
    const stage::Vec2 direction = length > 0.f ? toward * (1.f / length) : stage::Vec2(0.f, 0.f);
    // The start lies on the ray from the centre through the seat, two long window sides out. In a
    // 1000 x 600 window a seat at (800, 700) gives direction (0.6, 0.8) and start (1700, 1900). A
    // seat exactly at the centre has no direction, so the circle starts there. Any born_position
    // read from the record is replaced.
    circle->born_position = centre + direction * (2 * m);

    auto* grow = stage::Sequence::create({
        stage::ScaleTo::create(0.f, circle->focus_scale.x, circle->focus_scale.y),
        stage::EaseInOut::create(stage::ScaleTo::create(2.f, circle->seat_scale.x, circle->seat_scale.y),
                                 2.f),
    });
    auto* move = stage::Sequence::create({
        stage::Place::create(circle->born_position),
        stage::Show::create(),
        stage::EaseInOut::create(stage::JumpTo::create(2.f, circle->seat_position, 100.f, 1), 2.f),
    });
    // A random wait from 0 to 59/60 s, so circles born together don't move in step.
    const double delay = (rand() % 60) / 60.0;
    circle->runAction(stage::Sequence::create({
        stage::DelayTime::create(static_cast<float>(delay)),
        stage::Spawn::create({grow, move}),
        circle->actionIdle(),
    }));
}

void press_pulse(Local& hub, const NodePtr& node) {
    Object* circle = still_in_scene(node, "press_pulse");
    if (!circle) {
        return;
    }
    circle->stopAllActions();
    Local* owner = &hub;
    auto* pulse = stage::EaseInOut::create(stage::Sequence::create({
                                               stage::ScaleTo::create(0.5f, 0.8f),
                                               stage::ScaleTo::create(0.5f, 0.9f),
                                           }),
                                           1.f);
    // Stopping the old actions may leave the circle away from its seat, so it is put back before
    // pulsing. A pulse lasts 1 s and repeats until another reaction stops it.
    circle->runAction(stage::Sequence::create({
        stage::Place::create(circle->seat_position),
        stage::Repeat::create(pulse, kPulseRepeats),
        stage::CallFunc::create(
            [owner, circle] { owner->subject_press_finished.get_subscriber().on_next(circle); }),
    }));
}

void release_and_open(Local& hub, const NodePtr& node) {
    Object* circle = still_in_scene(node, "release_and_open");
    if (!circle) {
        return;
    }
    circle->stopAllActions();
    Local* owner = &hub;
    circle->runAction(stage::Sequence::create({
        stage::ScaleTo::create(0.1f, 1.0f),
        stage::CallFunc::create([owner, circle] { owner->subject_open.get_subscriber().on_next(circle); }),
    }));
}

void settle(Local& hub, const NodePtr& node) {
    Object* circle = still_in_scene(node, "settle");
    if (!circle) {
        return;
    }
    circle->stopAllActions();
    Local* owner = &hub;
    circle->runAction(stage::Sequence::create({
        stage::ScaleTo::create(0.5f, 1.0f),
        stage::CallFunc::create([owner] {
            // The record holds the front circle counted, so its z-order can be reset even after it left.
            if (NodePtr front = owner->subject_front_circle.get_value()) {
                front->setLocalZOrder(0);
            }
            // Publishing an empty value comes after the z-order reset, which needs the old one.
            owner->subject_front_circle.get_subscriber().on_next(NodePtr());
        }),
        circle->actionIdle(),
    }));
}

void ReleasedCircles::add(const NodePtr& circle) {
    pending_.push_back(circle);
}

void ReleasedCircles::give_back_touch_except(const NodePtr& opened) {
    for (const NodePtr& node : pending_) {
        // The opened circle gets no touch back here; focus_out_finished_interaction restores it
        // after the animation. The list is still emptied of it below.
        if (node == opened) {
            continue;
        }
        if (auto* circle = dynamic_cast<Circle*>(node.get())) {
            circle->touch_enabled = true;
        }
    }
    pending_.clear();
}

}  // namespace family
