// The action manager: runs the actions of every node, one step per frame (the director's scheduler calls
// update(dt) first in every frame). Node::runAction, stopAction, stopAllActions, pause and resume go through
// it. Engine-thread only.
//
// Safety while stepping: a step may add or remove actions (also its own target's, e.g. a call-back that calls
// stopAllActions on its own node), pause or resume targets, or take its target out of the scene graph. The
// action being stepped and its target are kept alive until the step is over; an action removed meanwhile is
// never stepped again. Actions added during update() get their first step in the next frame.
//
// Ownership: the manager retains each action until it is done or removed, and retains a target while it has
// actions (released with its last action); it never touches a target whose actions were all removed.
// Pausing: a target's paused state lives while it has actions; a paused target's actions are not stepped and
// resume where they were.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

namespace stage {

class Action;
class Node;

class ActionManager {
public:
    ActionManager();
    // Stops and releases every action and releases the targets.
    ~ActionManager();
    ActionManager(const ActionManager&) = delete;
    ActionManager& operator=(const ActionManager&) = delete;

    // Retains and starts action on target. A target that already has actions keeps its paused state; a new
    // one takes paused. Null arguments and an action that is already running are refused with a log line.
    void addAction(Action* action, Node* target, bool paused);
    // Stops and releases action (nothing happens if the manager does not run it).
    void removeAction(Action* action);
    // Stops and releases every action of target.
    void removeAllActionsFromTarget(Node* target);
    // Suspends / resumes the stepping of target's actions.
    void pauseTarget(Node* target);
    void resumeTarget(Node* target);
    // Actions of target that are neither done nor removed.
    size_t getNumberOfRunningActionsInTarget(const Node* target) const;

    // Steps every action of every unpaused target by dt seconds, targets in the order they got their first
    // action, each target's actions in the order they were added; done actions are stopped and released.
    // A negative or non-finite dt is taken as 0, with a log line.
    void update(float dt);

private:
    struct Slot;
    struct Entry;

    Entry* find(const Node* target) const;
    void removeAt(Entry& entry, size_t index);
    void retire(Entry& entry);
    void compact();
    void compactIfSparse();

    std::vector<std::unique_ptr<Entry>> entries_;  // in order of arrival; retired ones until compacted
    std::unordered_map<const Node*, Entry*> byTarget_;  // live entries only
    uint64_t pass_ = 0;                                 // number of the current (or last) update
    size_t retired_ = 0;                                // retired entries not yet compacted
    bool holes_ = false;                                // removed slots not yet compacted
    bool updating_ = false;
};

}  // namespace stage
