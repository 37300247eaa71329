/*
 * Turns raw engine touches into per-circle events for the scene hub. install_touch_listener binds
 * one circle and a weak hub into three callbacks, which pass the event to on_began, on_moved or
 * on_released. Each handler takes only the first touch of the event, has look compare it with
 * hit_rect in the parent's coordinates, and emits the circle when the position and touch_enabled
 * allow it. That flag is the state shared between them: a taken release clears it, which silences
 * all three handlers until code elsewhere sets it again.
 */
#include "circle/touch_handlers.h"

#include <vector>

#include "circle/circle.h"
#include "signals/local.h"
#include "stage/director.h"
#include "stage/log.h"
#include "stage/touch.h"

namespace family {
namespace {

// Where the event's first touch is, and the circle's hit rectangle, as each handler sees them.
struct TouchSight {
    stage::Vec2 location;
    stage::Rect hit;
    bool inside = false;
};

double d(float value) {
    return static_cast<double>(value);
}

// The sight of the event's first touch, with a log line that starts with the handler's name.
TouchSight look(const Circle& circle, const std::vector<stage::Touch*>& touches, const char* handler) {
    // The handlers return early on an empty list because front() needs at least one touch.
    TouchSight sight;
    const stage::Node* parent = circle.getParent();
    const stage::Vec2 world = touches.front()->getLocation();
    // The bounding box is in the parent's space, so the world point has to be converted before the
    // two can be compared; a circle without a parent uses the world point as it is.
    sight.location = parent ? parent->convertToNodeSpace(world) : world;
    sight.hit = hit_rect(circle);
    sight.inside = sight.hit.containsPoint(sight.location);
    stage::log("%s location = (%f, %f) in boundingBox [(%f, %f), (%f, %f)]", handler, d(sight.location.x),
               d(sight.location.y), d(sight.hit.origin.x), d(sight.hit.origin.y), d(sight.hit.size.width),
               d(sight.hit.size.height));
    return sight;
}

void on_began(Circle* circle, const std::weak_ptr<Local>& weak_hub,
              const std::vector<stage::Touch*>& touches) {
    if (touches.empty()) {
        return;
    }
    const TouchSight sight = look(*circle, touches, "onTouchBegan");
    // The locked pointer keeps the hub alive until the emission has returned, even if a subscriber
    // drops the last other reference.
    std::shared_ptr<Local> hub = weak_hub.lock();
    if (hub && sight.inside && circle->touch_enabled) {
        stage::log("isMe");
        hub->subject_touch_began.get_subscriber().on_next(NodePtr(circle));
    }
}

void on_moved(Circle* circle, const std::weak_ptr<Local>& weak_hub,
              const std::vector<stage::Touch*>& touches) {
    if (touches.empty()) {
        return;
    }
    const TouchSight sight = look(*circle, touches, "onTouchMoved");
    std::shared_ptr<Local> hub = weak_hub.lock();
    if (hub && !sight.inside && circle->touch_enabled) {
        stage::log("isMe");
        hub->subject_touch_moved.get_subscriber().on_next(NodePtr(circle));
    }
}

void on_released(Circle* circle, const std::weak_ptr<Local>& weak_hub,
                 const std::vector<stage::Touch*>& touches) {
    if (touches.empty()) {
        return;
    }
    const TouchSight sight = look(*circle, touches, "on_released");
    std::shared_ptr<Local> hub = weak_hub.lock();
    if (hub && sight.inside && circle->touch_enabled) {
        stage::log("isMe");
        // Cleared before the emission, so that a subscriber running inside on_next already sees
        // the circle as disabled, and one that sets the flag again is not overruled afterwards.
        circle->touch_enabled = false;
        hub->subject_touch_released.get_subscriber().on_next(NodePtr(circle));
    }
}

}  // namespace

stage::Rect hit_rect(const stage::Node& circle) {
    const stage::Rect box = circle.getBoundingBox();
    // A box with origin (100, 50) and size 40 × 20 gives the origin (80, 40) with the same size.
    return stage::Rect(box.origin.x - box.size.width / 2, box.origin.y - box.size.height / 2, box.size.width,
                       box.size.height);
}

void install_touch_listener(Circle& circle, const std::shared_ptr<Local>& hub) {
    // A plain pointer that keeps nothing alive: it stays valid because the listener goes away with
    // the circle.
    Circle* self = &circle;
    const std::weak_ptr<Local> weak_hub = hub;
    auto* listener = stage::EventListenerTouchAllAtOnce::create();
    listener->onTouchesBegan = [self, weak_hub](const std::vector<stage::Touch*>& touches, stage::Event*) {
        on_began(self, weak_hub, touches);
    };
    listener->onTouchesMoved = [self, weak_hub](const std::vector<stage::Touch*>& touches, stage::Event*) {
        on_moved(self, weak_hub, touches);
    };
    auto released = [self, weak_hub](const std::vector<stage::Touch*>& touches, stage::Event*) {
        on_released(self, weak_hub, touches);
    };
    listener->onTouchesEnded = released;
    listener->onTouchesCancelled = released;
    stage::Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener,
                                                                                                 self);
}

}  // namespace family
