#include "stage/touch.h"

#include <algorithm>
#include <unordered_map>

#include "stage/director.h"
#include "stage/log.h"
#include "stage/node.h"
#include "stage/scene.h"

namespace stage {
namespace {

const char* phaseName(TouchPhase phase) {
    switch (phase) {
        case TouchPhase::Began:
            return "began";
        case TouchPhase::Moved:
            return "moved";
        case TouchPhase::Ended:
            return "ended";
        case TouchPhase::Cancelled:
            return "cancelled";
    }
    return "?";
}

}  // namespace

EventListenerTouchAllAtOnce* EventListenerTouchAllAtOnce::create() {
    auto* listener = new EventListenerTouchAllAtOnce;
    listener->autorelease();
    return listener;
}

EventDispatcher::~EventDispatcher() {
    removeAllEventListeners();
}

void EventDispatcher::addEventListenerWithSceneGraphPriority(EventListenerTouchAllAtOnce* listener,
                                                             Node* node) {
    if (!listener || !node) {
        log("EventDispatcher::addEventListenerWithSceneGraphPriority: rejected a null listener or node");
        return;
    }
    if (listener->registered_) {
        log("EventDispatcher::addEventListenerWithSceneGraphPriority: the listener is already attached");
        return;
    }
    listener->registered_ = true;
    entries_.push_back(Entry{RefPtr<EventListenerTouchAllAtOnce>(listener), node, !node->isRunning()});
    ++listenersPerNode_[node];
}

void EventDispatcher::forgetOne(const Node* node) {
    auto it = listenersPerNode_.find(node);
    if (it != listenersPerNode_.end() && --it->second == 0)
        listenersPerNode_.erase(it);
}

void EventDispatcher::removeEventListener(EventListenerTouchAllAtOnce* listener) {
    auto it = std::find_if(entries_.begin(), entries_.end(),
                           [listener](const Entry& e) { return e.listener.get() == listener; });
    if (it == entries_.end())
        return;
    it->listener->registered_ = false;
    forgetOne(it->node);
    entries_.erase(it);
}

void EventDispatcher::removeEventListenersForTarget(const Node* node) {
    if (listenersPerNode_.erase(node) == 0)
        return;
    auto dead = std::stable_partition(entries_.begin(), entries_.end(),
                                      [node](const Entry& e) { return e.node != node; });
    for (auto it = dead; it != entries_.end(); ++it) it->listener->registered_ = false;
    entries_.erase(dead, entries_.end());
}

void EventDispatcher::removeAllEventListeners() {
    for (Entry& e : entries_) e.listener->registered_ = false;
    entries_.clear();
    listenersPerNode_.clear();
    touches_.clear();
}

void EventDispatcher::pauseEventListenersForTarget(const Node* node) {
    if (listenersPerNode_.count(node) == 0)
        return;
    for (Entry& e : entries_) {
        if (e.node == node)
            e.paused = true;
    }
}

void EventDispatcher::resumeEventListenersForTarget(const Node* node) {
    if (listenersPerNode_.count(node) == 0)
        return;
    for (Entry& e : entries_) {
        if (e.node == node)
            e.paused = false;
    }
}

size_t EventDispatcher::listenerCount() const {
    return entries_.size();
}

void EventDispatcher::handleTouch(TouchPhase phase, int id, Vec2 location) {
    RefPtr<Touch> touch;
    if (phase == TouchPhase::Began) {
        touch = RefPtr<Touch>(new Touch(id, location));
        touch->release();  // the RefPtr holds the only reference
        touches_[id] = touch;
    } else {
        auto it = touches_.find(id);
        if (it == touches_.end()) {
            log("EventDispatcher::handleTouch: ignored touch %d %s, which never began", id, phaseName(phase));
            return;
        }
        touch = it->second;
        touch->moveTo(location);
        if (phase != TouchPhase::Moved)
            touches_.erase(it);
    }
    if (!enabled_)
        return;
    std::vector<Touch*> touches{touch.get()};
    dispatchTouches(phase, touches);
}

void EventDispatcher::dispatchTouches(TouchPhase phase, const std::vector<Touch*>& touches) {
    if (!enabled_ || touches.empty() || entries_.empty())
        return;

    // Drawing order of the running scene; listeners are called from the top-most node down.
    std::vector<Node*> order;
    if (Scene* scene = Director::getInstance()->getRunningScene())
        scene->appendDrawOrder(order);
    std::unordered_map<const Node*, size_t> rank;
    rank.reserve(order.size());
    for (size_t i = 0; i < order.size(); ++i) rank[order[i]] = i + 1;

    // Listeners added meanwhile wait for the next event; each one is held while it runs.
    struct Pending {
        RefPtr<EventListenerTouchAllAtOnce> listener;
        size_t rank;
        size_t added;
    };
    std::vector<Pending> pending;
    pending.reserve(entries_.size());
    for (size_t i = 0; i < entries_.size(); ++i) {
        const Entry& e = entries_[i];
        auto found = rank.find(e.node);
        pending.push_back({e.listener, found == rank.end() ? 0 : found->second, i});
    }
    std::sort(pending.begin(), pending.end(), [](const Pending& a, const Pending& b) {
        return a.rank != b.rank ? a.rank > b.rank : a.added < b.added;
    });

    Event event(phase);
    for (const Pending& p : pending) {
        // Look the listener up again: an earlier handler may have removed it, or paused or removed its node.
        auto it = std::find_if(entries_.begin(), entries_.end(),
                               [&p](const Entry& e) { return e.listener == p.listener; });
        if (it == entries_.end() || it->paused || !it->node->isRunning())
            continue;
        EventListenerTouchAllAtOnce& listener = *p.listener;
        // A copy: the handler may replace itself while it runs.
        EventListenerTouchAllAtOnce::Handler handler = phase == TouchPhase::Began   ? listener.onTouchesBegan
                                                       : phase == TouchPhase::Moved ? listener.onTouchesMoved
                                                       : phase == TouchPhase::Ended
                                                           ? listener.onTouchesEnded
                                                           : listener.onTouchesCancelled;
        if (handler)
            handler(touches, &event);
    }
}

}  // namespace stage
