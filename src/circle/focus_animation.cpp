#include "circle/focus_animation.h"

#include <iostream>
#include <memory>
#include <string>

#include "bridge/host_calls.h"
#include "circle/circle.h"
#include "circle/hub_value.h"
#include "focus/focus_return.h"
#include "focus/focus_scene.h"
#include "focus/transition_fade.h"
#include "stage/actions.h"
#include "stage/director.h"
#include "stage/log.h"

namespace family {
namespace {

constexpr float kMoveSeconds = 1.f;
constexpr float kWaitSeconds = 1.f;
constexpr float kJumpHeight = 200.f;
constexpr float kEaseRate = 2.f;
constexpr float kFadeSeconds = 2.f;
constexpr int kFrontZOrder = 10;
constexpr int kBackZOrder = 0;

// A jump of one arc to target while scaling to scale, both eased in and out.
stage::FiniteTimeAction* jump_and_scale(const stage::Vec2& target, const stage::Vec2& scale) {
    return stage::Spawn::create({
        stage::EaseInOut::create(stage::JumpTo::create(kMoveSeconds, target, kJumpHeight, 1), kEaseRate),
        stage::EaseInOut::create(stage::ScaleTo::create(kMoveSeconds, scale.x, scale.y), kEaseRate),
    });
}

// The front-circle swap: the previous front circle back to z-order 0, this one to 10 and into the record.
void raise_front_circle(Local& hub, Object* circle) {
    // The record holds its circle counted, so the previous front circle is alive even if it left the scene.
    if (NodePtr previous = hub.subject_front_circle.get_value()) {
        previous->setLocalZOrder(kBackZOrder);
    }
    circle->setLocalZOrder(kFrontZOrder);
    hub.subject_front_circle.get_subscriber().on_next(NodePtr(circle));
}

}  // namespace

void focus_animation(Local& hub, const NodePtr& node) {
    Object* circle = as_object(node, "focus_animation");
    if (!circle) {
        return;
    }
    const stage::Size win = stage::Director::getInstance()->getWinSize();
    const stage::Vec2 centre(win.width * 0.5f, win.height * 0.5f);
    Local* owner = &hub;
    // Where the sequence is, for the host's back and for documents that arrive meanwhile; it ends with the
    // call-backs if the circle leaves the scene first.
    auto sequence = std::make_shared<FocusSequence>();
    // The call-backs hold plain pointers: they run as the circle's actions, so only while the circle is in
    // the running home scene (leaving it with cleanup stops them), whose layer keeps the hub alive.
    circle->runAction(stage::Sequence::create({
        stage::CallFunc::create(
            [owner, circle] { owner->subject_focus_in_began.get_subscriber().on_next(NodePtr(circle)); }),
        stage::CallFunc::create([owner, circle] { raise_front_circle(*owner, circle); }),
        stage::Sequence::create({jump_and_scale(centre, circle->focus_scale)}),
        stage::CallFunc::create([owner, circle, sequence] {
            owner->subject_focus_in_finished.get_subscriber().on_next(NodePtr(circle));
            sequence->focus_scene_pushed();
        }),
        stage::CallFunc::create(
            [owner, circle] { owner->subject_focus_out_began.get_subscriber().on_next(NodePtr(circle)); }),
        stage::DelayTime::create(kWaitSeconds),
        stage::Sequence::create({jump_and_scale(circle->seat_position, circle->seat_scale)}),
        stage::CallFunc::create([owner, circle, sequence] {
            sequence->back_on_seat();
            owner->subject_focus_out_finished.get_subscriber().on_next(NodePtr(circle));
        }),
    }));
}

void focus_in_finished(const NodePtr& node) {
    Object* circle = as_object(node, "focus_in_finished");
    if (!circle) {
        return;
    }
    std::cout << "FocusIn动画播放结束" << std::endl;
    // Two circles can be opened one after the other before the host blocks input: the second one reaches the
    // centre while the first one's focus scene (or its fade) is over the home scene. It pushes nothing, so
    // the host gets one view and one back brings the home scene again.
    stage::Node* home = circle;
    while (home->getParent()) {
        home = home->getParent();
    }
    stage::Director* director = stage::Director::getInstance();
    const size_t depth = director->getSceneStackSize();
    if (depth == 0 || director->getSceneAt(depth - 1) != home) {
        stage::log("focus_in_finished: another scene is over the home scene; no focus scene for %s",
                   circle->id.c_str());
        return;
    }
    const std::string id = circle->id;
    const std::string url = circle->url;
    stage::Scene* scene = FocusScene::createScene(id, url);
    ovra::TransitionFade* transition = ovra::TransitionFade::create(kFadeSeconds, scene);
    if (!transition) {
        return;  // logged by the transition
    }
    director->pushScene(transition);
}

void focus_out_finished_print(const NodePtr& node) {
    if (!as_object(node, "focus_out_finished_print")) {
        return;
    }
    std::cout << "FocusOut动画播放结束" << std::endl;
}

void focus_in_began(const NodePtr& node) {
    Circle* circle = as_circle(node, "focus_in_began");
    if (!circle) {
        return;
    }
    circle->touch_enabled = false;
    disable_user_interact();
}

void focus_out_finished_interaction(const NodePtr& node) {
    Circle* circle = as_circle(node, "focus_out_finished");
    if (!circle) {
        return;
    }
    enable_user_interact();
    circle->touch_enabled = true;
}

}  // namespace family
