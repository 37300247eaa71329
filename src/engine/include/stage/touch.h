// Touch input: touches in design points (y up), all-at-once listeners attached to nodes, and the dispatcher.
// The view feeds touches in frame pixels (y down); the engine converts them with View::frameToDesign and
// hands them to EventDispatcher::handleTouch on the engine thread, between frames. Listeners are called in
// reverse drawing order (the node drawn on top first) and never swallow a touch: every listener gets every
// event. Listeners of nodes that are not running (or are paused) are skipped; a listener dies with its node.
// Listeners added during a dispatch get the next event on; a listener removed during a dispatch is not called
// again. While dispatch is switched off (transitions) events are dropped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <unordered_map>
#include <vector>

#include "stage/ref.h"
#include "stage/types.h"
#include "stage/view.h"

namespace stage {

class Node;

// One finger: its id and locations in design points (y up).
class Touch : public Ref {
  public:
    Touch(int id, Vec2 location) : id_(id), location_(location), previous_(location), start_(location) {}
    int getId() const { return id_; }
    Vec2 getLocation() const { return location_; }
    Vec2 getPreviousLocation() const { return previous_; }
    Vec2 getStartLocation() const { return start_; }
    // Moves the touch (the old location becomes the previous one).
    void moveTo(Vec2 location) {
        previous_ = location_;
        location_ = location;
    }

  private:
    int id_;
    Vec2 location_;
    Vec2 previous_;
    Vec2 start_;
};

// What the handlers get besides the touches: the phase of the event.
class Event {
  public:
    explicit Event(TouchPhase phase) : phase_(phase) {}
    TouchPhase getPhase() const { return phase_; }

  private:
    TouchPhase phase_;
};

// A listener that gets all touches of an event at once.
class EventListenerTouchAllAtOnce : public Ref {
  public:
    using Handler = std::function<void(const std::vector<Touch*>& touches, Event* event)>;

    static EventListenerTouchAllAtOnce* create();

    Handler onTouchesBegan;
    Handler onTouchesMoved;
    Handler onTouchesEnded;
    Handler onTouchesCancelled;

    // True while attached to a node through a dispatcher.
    bool isRegistered() const { return registered_; }

  private:
    EventListenerTouchAllAtOnce() = default;
    friend class EventDispatcher;
    bool registered_ = false;
    std::uint64_t arrival_ = 0;  // while registered: its key in the dispatcher
};

class EventDispatcher {
  public:
    EventDispatcher() = default;
    ~EventDispatcher();
    EventDispatcher(const EventDispatcher&) = delete;
    EventDispatcher& operator=(const EventDispatcher&) = delete;

    // Attaches (and retains) the listener to the node. Null arguments or a listener that is already attached
    // are rejected with a log line. A listener of a node that is not running waits until the node enters.
    void addEventListenerWithSceneGraphPriority(EventListenerTouchAllAtOnce* listener, Node* node);
    void removeEventListener(EventListenerTouchAllAtOnce* listener);
    void removeEventListenersForTarget(const Node* node);
    void removeAllEventListeners();
    // Node::pause / resume.
    void pauseEventListenersForTarget(const Node* node);
    void resumeEventListenersForTarget(const Node* node);
    size_t listenerCount() const;

    // Switched off: events are not delivered (touches are still tracked, so one that ends meanwhile is gone).
    void setEnabled(bool enabled) { enabled_ = enabled; }
    bool isEnabled() const { return enabled_; }

    // One touch of the view, already in design points. A move, end or cancel of an unknown id is ignored
    // (one log line).
    void handleTouch(TouchPhase phase, int id, Vec2 location);
    // Delivers one event with these touches to the listeners.
    void dispatchTouches(TouchPhase phase, const std::vector<Touch*>& touches);

  private:
    struct Entry {
        RefPtr<EventListenerTouchAllAtOnce> listener;
        Node* node;
        bool paused;
    };

    // Node::pause / resume for each listener of the node.
    void setPaused(const Node* node, bool paused);
    // Takes the entry out of entries_ and byNode_.
    void forget(std::map<std::uint64_t, Entry>::iterator entry);

    // Every listener by order of arrival (the tie-break of the drawing order). Removing, pausing or resuming
    // one touches only its own entries, so that N circles leaving cost N steps, not N².
    std::map<std::uint64_t, Entry> entries_;
    std::uint64_t nextArrival_ = 0;
    // The arrivals of each node's listeners (usually one): every node that enters, leaves or is cleaned up
    // asks for its listeners, and most have none, which this answers at once.
    std::unordered_map<const Node*, std::vector<std::uint64_t>> byNode_;
    std::map<int, RefPtr<Touch>> touches_;  // touches that began and have not ended
    bool enabled_ = true;
};

}  // namespace stage
