// The base of the home scene's animated objects: an engine node that is born into a scene hub and floats idly
// around its seat. The circle (circle/circle.h) is the one kind of object there is.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "stage/actions.h"
#include "stage/node.h"
#include "stage/types.h"

namespace family {

class Local;

class Object : public stage::Node {
  public:
    // Builds the object's nodes and starts its life among the hub's objects; canvas is the document's canvas.
    virtual void born(std::shared_ptr<family::Local> hub, const stage::Size& canvas) = 0;

    // A new (autoreleased, not yet running) idle action: 100 eased moves to random points of a small square
    // whose lower-left corner is the seat, repeated; a do-nothing wait of a year when idle_enabled is false.
    // Makes three rand() calls per move.
    stage::FiniteTimeAction* actionIdle();

    stage::Vec2 born_position;           // where the fly-in starts (computed by the fly-in)
    stage::Vec2 seat_position;           // the resting centre, in the parent's coordinates
    stage::Vec2 focus_scale{1.f, 1.f};   // scale at the start of the fly-in and when focused
    stage::Vec2 seat_scale{0.1f, 0.1f};  // scale on the seat
    bool idle_enabled = true;            // whether actionIdle floats or stands still
    std::string id = "UnknownID";        // identifier handed to the host when opened
    std::string url;                     // web address handed to the host when opened
    stage::Size size;                    // size in scene units
    // Adds the image attachments to the content node and installs the text updater; called with the content
    // node and the node size.
    std::function<void(stage::Node*, const stage::Size&)> attachments_builder;

  protected:
    Object() = default;
};

}  // namespace family
