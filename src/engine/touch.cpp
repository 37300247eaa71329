/*
 * Tracks touches by id and passes each event to the listeners attached to nodes, top-most node
 * first. handleTouch creates, moves or drops the Touch and then hands it to dispatchTouches, which
 * ranks the listeners by the running scene's drawing order. Listeners are held in entries_, keyed
 * by arrival number, while byNode_ lists the arrival numbers of each node. The two maps must
 * change together, because lookups from one into the other are not checked everywhere.
 */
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
    // The pool takes over the creator's reference, so the listener must be attached or retained
    // before the next drain to survive it.
    auto* listener = new EventListenerTouchAllAtOnce;
    listener->autorelease();
    return listener;
}

EventDispatcher::~EventDispatcher() {
    // Also resets registered_ on listeners that outlive the dispatcher, which would otherwise be
    // refused as already attached.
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
    // Numbers only grow, so walking entries_ visits listeners in the order they were attached.
    listener->arrival_ = nextArrival_++;
    // On a node that is not running the listener starts paused, and gets no touches until
    // resumeEventListenersForTarget is called for that node.
    entries_.emplace(listener->arrival_,
                     Entry{RefPtr<EventListenerTouchAllAtOnce>(listener), node, !node->isRunning()});
    byNode_[node].push_back(listener->arrival_);
}

void EventDispatcher::forget(std::map<std::uint64_t, Entry>::iterator entry) {
    auto node = byNode_.find(entry->second.node);
    std::vector<std::uint64_t>& arrivals = node->second;
    arrivals.erase(std::find(arrivals.begin(), arrivals.end(), entry->first));
    if (arrivals.empty())
        byNode_.erase(node);
    // Must come before the erase, which may drop the last reference to the listener.
    entry->second.listener->registered_ = false;
    entries_.erase(entry);
}

void EventDispatcher::removeEventListener(EventListenerTouchAllAtOnce* listener) {
    if (!listener || !listener->registered_)
        return;
    auto entry = entries_.find(listener->arrival_);
    // Each dispatcher counts its own arrivals, so the number alone could match a different
    // listener here; the pointer settles it.
    if (entry != entries_.end() && entry->second.listener.get() == listener)
        forget(entry);
}

void EventDispatcher::removeEventListenersForTarget(const Node* node) {
    auto found = byNode_.find(node);
    if (found == byNode_.end())
        return;
    // Moved out first, because erasing the node's item destroys the vector it held.
    const std::vector<std::uint64_t> arrivals = std::move(found->second);
    byNode_.erase(found);
    for (std::uint64_t arrival : arrivals) {
        auto entry = entries_.find(arrival);
        entry->second.listener->registered_ = false;
        entries_.erase(entry);
    }
}

void EventDispatcher::removeAllEventListeners() {
    for (auto& [arrival, e] : entries_) e.listener->registered_ = false;
    entries_.clear();
    byNode_.clear();
    // Touches in progress are forgotten too; a later move or end of one is logged and ignored.
    touches_.clear();
}

void EventDispatcher::setPaused(const Node* node, bool paused) {
    auto found = byNode_.find(node);
    if (found == byNode_.end())
        return;
    for (std::uint64_t arrival : found->second) entries_.find(arrival)->second.paused = paused;
}

void EventDispatcher::pauseEventListenersForTarget(const Node* node) {
    setPaused(node, true);
}

void EventDispatcher::resumeEventListenersForTarget(const Node* node) {
    setPaused(node, false);
}

size_t EventDispatcher::listenerCount() const {
    return entries_.size();
}

void EventDispatcher::handleTouch(TouchPhase phase, int id, Vec2 location) {
    RefPtr<Touch> touch;
    if (phase == TouchPhase::Began) {
        touch = RefPtr<Touch>(new Touch(id, location));
        touch->release();  // the RefPtr holds the only reference
        // A second Began with the same id replaces the touch tracked so far.
        touches_[id] = touch;
    } else {
        auto it = touches_.find(id);
        if (it == touches_.end()) {
            log("EventDispatcher::handleTouch: ignored touch %d %s, which never began", id, phaseName(phase));
            return;
        }
        // This reference keeps the touch alive through the dispatch after an end or cancel has
        // erased it from the map.
        touch = it->second;
        touch->moveTo(location);
        if (phase != TouchPhase::Moved)
            touches_.erase(it);
    }
    // Tested after the tracking, so a touch that begins while dispatch is disabled is still known
    // when it moves or ends later.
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
    // Ranks start at 1 and leave 0 for nodes outside the drawing order. For nodes drawn A, B, C
    // the ranks are 1, 2, 3, so C's listeners are called first.
    for (size_t i = 0; i < order.size(); ++i) rank[order[i]] = i + 1;

    // Listeners added meanwhile wait for the next event; each one is held while it runs.
    struct Pending {
        RefPtr<EventListenerTouchAllAtOnce> listener;
        size_t rank;
        std::uint64_t arrival;
    };
    std::vector<Pending> pending;
    pending.reserve(entries_.size());
    for (const auto& [arrival, e] : entries_) {
        auto found = rank.find(e.node);
        pending.push_back({e.listener, found == rank.end() ? 0 : found->second, arrival});
    }
    // Stable, so listeners of equal rank, such as several on one node, keep the order in which
    // they were attached.
    std::stable_sort(pending.begin(), pending.end(),
                     [](const Pending& a, const Pending& b) { return a.rank > b.rank; });

    // One Event is shared by all listeners of this dispatch.
    Event event(phase);
    for (const Pending& p : pending) {
        // Look the listener up again: an earlier handler may have removed it, or paused or removed its node.
        auto it = entries_.find(p.arrival);
        // The entry is tested first, since the node may be used only while its listener is still
        // attached.
        if (it == entries_.end() || it->second.paused || !it->second.node->isRunning())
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
