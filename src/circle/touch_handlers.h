// How a circle decides that a touch concerns it, and the touch listener that reports its touches to the scene
// hub. Every circle's listener sees every touch (nothing is swallowed); each handler logs the touch and,
// while the circle's touch_enabled is set, emits the circle into the hub:
//   began inside  -> subject_touch_began
//   moved outside -> subject_touch_moved (for every circle the point is not on)
//   ended or cancelled inside -> touch_enabled cleared, subject_touch_released
// Engine thread only.
#pragma once

#include <memory>

#include "stage/types.h"

namespace stage {
class Node;
}

namespace family {

class Circle;
class Local;

// The rectangle a touch must fall in (edges included), in the circle's parent's coordinates: the circle's
// bounding box moved back by half its size, so that it is centred on the circle's position.
stage::Rect hit_rect(const stage::Node& circle);

// Attaches the all-at-once touch listener to the circle (it lives, pauses and dies with the circle). The
// handlers hold the hub weakly: once it is gone they only log.
void install_touch_listener(Circle& circle, const std::shared_ptr<Local>& hub);

}  // namespace family
