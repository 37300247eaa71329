/*
 * Keeps the scene tree: a node retains its children, holds a plain pointer to its parent, and
 * passes enter, exit, cleanup and drawing down to its children. Adding a child to a running node
 * enters it at once; removing a running child exits it before it is unlinked. Children are sorted
 * lazily, by z-order and then arrival, when they are drawn or listed. Timers, actions and event
 * listeners live in the Director's managers with the node as their target, and are paused when it
 * exits. Transforms hold only scale and translation and are computed on demand.
 */
#include "stage/node.h"

#include <algorithm>
#include <cmath>

#include "stage/action_manager.h"
#include "stage/director.h"
#include "stage/log.h"
#include "stage/raster_cache.h"
#include "stage/renderer.h"
#include "stage/scheduler.h"
#include "stage/touch.h"

namespace stage {
namespace {

// Arrival order of children, engine-wide, for stable z-order ties.
uint64_t nextArrival() {
    static uint64_t counter = 0;
    return ++counter;
}

bool finite(Vec2 v) {
    return std::isfinite(v.x) && std::isfinite(v.y);
}

// Holds the children while a notification walks them, so a handler may remove siblings (or itself).
std::vector<RefPtr<Node>> snapshot(const std::vector<Node*>& children) {
    // A child removed during the walk is still in this copy, so callers check parent_ == this
    // before they notify it.
    return std::vector<RefPtr<Node>>(children.begin(), children.end());
}

}  // namespace

Node::Node() = default;

Node::~Node() {
    // A child that someone else retains outlives this node, so its parent_ must not go on pointing
    // here.
    for (Node* child : children_) {
        child->parent_ = nullptr;
        child->release();
    }
    // A node may die without cleanup (it was never added, or removed without it): forget it everywhere.
    if (Director* director = Director::existingInstance()) {
        // visit hands a node to the cache only while this flag is set, and setRasterCacheable
        // forgets the node when the flag is cleared, so other nodes have nothing to forget.
        if (rasterCacheable_)
            director->getRasterCache().forget(this);
        director->getScheduler()->unscheduleAllForTarget(this);
        director->getActionManager()->removeAllActionsFromTarget(this);
        director->getEventDispatcher()->removeEventListenersForTarget(this);
    }
}

Node* Node::create() {
    auto* node = new Node;
    node->autorelease();
    return node;
}

void Node::setPosition(const Vec2& position) {
    // A NaN or infinity would spread through the transforms to the whole subtree; the old position
    // stays instead.
    if (!finite(position)) {
        log("Node::setPosition: rejected a non-finite position for node \"%s\"", name_.c_str());
        return;
    }
    position_ = position;
}

void Node::setAnchorPoint(const Vec2& anchor) {
    if (!finite(anchor)) {
        log("Node::setAnchorPoint: rejected a non-finite anchor for node \"%s\"", name_.c_str());
        return;
    }
    anchor_ = anchor;
}

void Node::setContentSize(const Size& size) {
    if (!std::isfinite(size.width) || !std::isfinite(size.height) || size.width < 0.f || size.height < 0.f) {
        log("Node::setContentSize: rejected size %g x %g for node \"%s\"", static_cast<double>(size.width),
            static_cast<double>(size.height), name_.c_str());
        return;
    }
    contentSize_ = size;
}

void Node::setScale(float sx, float sy) {
    if (!std::isfinite(sx) || !std::isfinite(sy)) {
        log("Node::setScale: rejected a non-finite scale for node \"%s\"", name_.c_str());
        return;
    }
    scaleX_ = sx;
    scaleY_ = sy;
}

void Node::setLocalZOrder(int z) {
    if (z == localZOrder_)
        return;
    // The order belongs to the parent's list, which is only marked here and sorted when it is next
    // needed. Several changes in one frame therefore cost one sort.
    localZOrder_ = z;
    if (parent_)
        parent_->reorderDirty_ = true;
}

// Maps a point p to scale * p + position - scale * anchor, so the anchor point lands on position_.
// With scale 2, position 100 and the anchor at 25 points the offset is 50, and point 25 maps to 2
// * 25 + 50 = 100.
Affine Node::getNodeToParentTransform() const {
    Vec2 anchor = ignoreAnchor_ ? Vec2() : anchorInPoints();
    return {scaleX_, scaleY_, position_.x - scaleX_ * anchor.x, position_.y - scaleY_ * anchor.y};
}

Affine Node::getNodeToWorldTransform() const {
    Affine t = getNodeToParentTransform();
    // Each ancestor is multiplied on the left, so a point passes through this node's transform
    // first and the root's last.
    for (const Node* p = parent_; p; p = p->parent_) t = p->getNodeToParentTransform() * t;
    return t;
}

Affine Node::getWorldToNodeTransform() const {
    return getNodeToWorldTransform().inverse();
}

// The box is in the parent's space. A negative scale swaps the corners, hence min and fabs: with
// scale -1, position 30, no anchor offset and width 10 the corners lie at 30 and 20, giving x = 20
// and width 10.
Rect Node::getBoundingBox() const {
    Affine t = getNodeToParentTransform();
    Vec2 a = t.apply({0.f, 0.f});
    Vec2 b = t.apply({contentSize_.width, contentSize_.height});
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::fabs(b.x - a.x), std::fabs(b.y - a.y)};
}

Vec2 Node::convertToNodeSpace(const Vec2& worldPoint) const {
    return getWorldToNodeTransform().apply(worldPoint);
}

Vec2 Node::convertToWorldSpace(const Vec2& nodePoint) const {
    return getNodeToWorldTransform().apply(nodePoint);
}

Vec2 Node::convertTouchToNodeSpace(const Touch* touch) const {
    if (!touch) {
        log("Node::convertTouchToNodeSpace: null touch");
        return {};
    }
    return convertToNodeSpace(touch->getLocation());
}

void Node::addChild(Node* child) {
    // Keeps the z-order the child already has; a null child is passed on for insertChild to
    // report.
    addChild(child, child ? child->localZOrder_ : 0);
}

void Node::addChild(Node* child, int localZOrder, int tag) {
    if (!child) {
        log("Node::addChild: rejected a null child of node \"%s\"", name_.c_str());
        return;
    }
    // Set before insertion, because a running parent calls the child's onEnter during it and the
    // handler may read the tag.
    child->tag_ = tag;
    addChild(child, localZOrder);
}

void Node::addChild(Node* child, int localZOrder, const std::string& name) {
    if (!child) {
        log("Node::addChild: rejected a null child of node \"%s\"", name_.c_str());
        return;
    }
    child->name_ = name;
    addChild(child, localZOrder);
}

void Node::addChild(Node* child, int localZOrder) {
    insertChild(child, localZOrder);
}

void Node::insertChild(Node* child, int localZOrder) {
    if (!child) {
        log("Node::addChild: rejected a null child of node \"%s\"", name_.c_str());
        return;
    }
    if (child->parent_) {
        log("Node::addChild: node \"%s\" already has a parent", child->name_.c_str());
        return;
    }
    // Finding the child among this node's ancestors, or as this node itself, means that adding it
    // would close a loop of parents, and walks up the tree such as getNodeToWorldTransform would
    // never end.
    for (const Node* p = this; p; p = p->parent_) {
        if (p == child) {
            log("Node::addChild: node \"%s\" cannot be its own descendant", child->name_.c_str());
            return;
        }
    }
    // The child is fully linked, ordered and listed before onEnter, so its handler can already use
    // its parent and world position.
    child->retain();
    child->parent_ = this;
    child->localZOrder_ = localZOrder;
    child->orderOfArrival_ = nextArrival();
    children_.push_back(child);
    reorderDirty_ = true;
    if (running_) {
        child->onEnter();
        // While this node's own transition is under way the second call is left out;
        // onEnterTransitionDidFinish passes it on to the child later.
        if (transitionFinished_ && child->parent_ == this)
            child->onEnterTransitionDidFinish();
    }
}

void Node::detachChild(Node* child, size_t index, bool cleanup) {
    // Keep the child alive through its notifications, whatever its handlers do.
    RefPtr<Node> hold(child);
    if (child->running_) {
        // The exit calls come while the child is still linked, so its handlers can reach the
        // parent. A child that is not running gets none.
        child->onExitTransitionDidStart();
        child->onExit();
    }
    if (cleanup)
        child->cleanup();
    // Handlers may have changed the children meanwhile: find the child again.
    if (index >= children_.size() || children_[index] != child) {
        auto it = std::find(children_.begin(), children_.end(), child);
        // A handler has already removed the child through a nested call, which also gave up the
        // list's reference; releasing again would be one release too many.
        if (it == children_.end())
            return;
        index = static_cast<size_t>(it - children_.begin());
    }
    // Erasing keeps the others in order, so no new sort is needed.
    children_.erase(children_.begin() + static_cast<std::ptrdiff_t>(index));
    child->parent_ = nullptr;
    child->release();
}

void Node::removeChild(Node* child, bool cleanup) {
    if (!child)
        return;
    auto it = std::find(children_.begin(), children_.end(), child);
    if (it == children_.end())
        return;
    detachChild(child, static_cast<size_t>(it - children_.begin()), cleanup);
}

void Node::removeChildByTag(int tag, bool cleanup) {
    if (Node* child = getChildByTag(tag)) {
        removeChild(child, cleanup);
    } else {
        log("Node::removeChildByTag: node \"%s\" has no child with tag %d", name_.c_str(), tag);
    }
}

void Node::removeAllChildrenWithCleanup(bool cleanup) {
    // Children that a handler adds during the walk are not in the snapshot and stay.
    for (RefPtr<Node>& child : snapshot(children_)) {
        if (child->parent_ == this)
            removeChild(child.get(), cleanup);
    }
}

void Node::removeFromParentAndCleanup(bool cleanup) {
    // If the parent held the last reference, this node is destroyed during the call, so no member
    // may be touched after it.
    if (parent_)
        parent_->removeChild(this, cleanup);
}

// Returns the first match in the list as it stands, without sorting. With duplicate tags the
// result can therefore change once a sort has run.
Node* Node::getChildByTag(int tag) const {
    for (Node* child : children_) {
        if (child->tag_ == tag)
            return child;
    }
    return nullptr;
}

Node* Node::getChildByName(const std::string& name) const {
    // Unnamed nodes have an empty name, so an empty search would return the first of them.
    if (name.empty())
        return nullptr;
    for (Node* child : children_) {
        if (child->name_ == name)
            return child;
    }
    return nullptr;
}

void Node::sortAllChildren() const {
    if (!reorderDirty_)
        return;
    // std::sort may reorder equal elements, but arrival numbers differ, so no two children compare
    // equal: two at z 0 with arrivals 4 and 7 stay in that order.
    std::sort(children_.begin(), children_.end(), [](const Node* a, const Node* b) {
        return a->localZOrder_ != b->localZOrder_ ? a->localZOrder_ < b->localZOrder_
                                                  : a->orderOfArrival_ < b->orderOfArrival_;
    });
    reorderDirty_ = false;
}

// The reference is to the live list, so adding or removing children invalidates iterators into it;
// copy it first if the loop may do so.
const std::vector<Node*>& Node::getChildren() const {
    sortAllChildren();
    return children_;
}

void Node::onEnter() {
    // Until this is set again, children added to the running node get only onEnter.
    transitionFinished_ = false;
    for (RefPtr<Node>& child : snapshot(children_)) {
        // Skips a child that a sibling's handler has removed, and one that is running already,
        // which would otherwise enter twice.
        if (child->parent_ == this && !child->running_)
            child->onEnter();
    }
    resume();
    running_ = true;
}

void Node::onEnterTransitionDidFinish() {
    transitionFinished_ = true;
    for (RefPtr<Node>& child : snapshot(children_)) {
        if (child->parent_ == this)
            child->onEnterTransitionDidFinish();
    }
}

void Node::onExitTransitionDidStart() {
    for (RefPtr<Node>& child : snapshot(children_)) {
        if (child->parent_ == this)
            child->onExitTransitionDidStart();
    }
}

void Node::onExit() {
    // The node pauses and stops counting as running before its children exit, the reverse of
    // onEnter.
    pause();
    running_ = false;
    for (RefPtr<Node>& child : snapshot(children_)) {
        if (child->parent_ == this && child->running_)
            child->onExit();
    }
}

// onExit only pauses timers, actions and listeners, so a node removed without cleanup can be added
// again and carry on. This drops them for the whole subtree.
void Node::cleanup() {
    Director* director = Director::getInstance();
    director->getActionManager()->removeAllActionsFromTarget(this);
    director->getScheduler()->unscheduleAllForTarget(this);
    director->getEventDispatcher()->removeEventListenersForTarget(this);
    for (RefPtr<Node>& child : snapshot(children_)) {
        if (child->parent_ == this)
            child->cleanup();
    }
}

void Node::pause() {
    Director* director = Director::getInstance();
    director->getScheduler()->pauseTarget(this);
    director->getActionManager()->pauseTarget(this);
    director->getEventDispatcher()->pauseEventListenersForTarget(this);
}

void Node::resume() {
    Director* director = Director::getInstance();
    director->getScheduler()->resumeTarget(this);
    director->getActionManager()->resumeTarget(this);
    director->getEventDispatcher()->resumeEventListenersForTarget(this);
}

void Node::update(float dt) {
    (void)dt;
}

void Node::scheduleUpdateWithPriority(int priority) {
    // Passing !running_ as the paused flag makes work scheduled off stage wait for resume() in
    // onEnter. The callback captures this, so it must not outlive the node; the destructor
    // unschedules it.
    Director::getInstance()->getScheduler()->scheduleUpdate(this, priority, !running_,
                                                            [this](float dt) { update(dt); });
}

void Node::unscheduleUpdate() {
    Director::getInstance()->getScheduler()->unscheduleUpdate(this);
}

void Node::scheduleOnce(std::function<void(float)> callback, float delay, const std::string& key) {
    Director::getInstance()->getScheduler()->scheduleOnce(std::move(callback), this, delay, !running_, key);
}

void Node::schedule(std::function<void(float)> callback, float interval, const std::string& key) {
    Director::getInstance()->getScheduler()->schedule(std::move(callback), this, interval, !running_, key);
}

void Node::unschedule(const std::string& key) {
    Director::getInstance()->getScheduler()->unschedule(key, this);
}

bool Node::isScheduled(const std::string& key) const {
    return Director::getInstance()->getScheduler()->isScheduled(key, this);
}

void Node::unscheduleAllCallbacks() {
    Director::getInstance()->getScheduler()->unscheduleAllForTarget(this);
}

Action* Node::runAction(Action* action) {
    if (!action) {
        log("Node::runAction: rejected a null action for node \"%s\"", name_.c_str());
        return nullptr;
    }
    // An action started off stage is added paused, like the timers, and begins once onEnter
    // resumes this target.
    Director::getInstance()->getActionManager()->addAction(action, this, !running_);
    return action;
}

void Node::stopAllActions() {
    Director::getInstance()->getActionManager()->removeAllActionsFromTarget(this);
}

void Node::stopAction(Action* action) {
    if (action)
        Director::getInstance()->getActionManager()->removeAction(action);
}

size_t Node::getNumberOfRunningActions() const {
    return Director::getInstance()->getActionManager()->getNumberOfRunningActionsInTarget(this);
}

void Node::visit(Renderer& renderer, const Affine& parentToWorld) {
    if (!visible_)
        return;
    // The cache takes over the whole visit and gets the parent's transform, not this node's world
    // transform. If there is no Director, the node is drawn directly.
    if (rasterCacheable_) {
        if (Director* director = Director::existingInstance()) {
            director->getRasterCache().visit(*this, renderer, parentToWorld);
            return;
        }
    }
    visitContent(renderer, parentToWorld * getNodeToParentTransform());
}

void Node::setRasterCacheable(bool cacheable) {
    if (rasterCacheable_ && !cacheable) {
        if (Director* director = Director::existingInstance())
            director->getRasterCache().forget(this);
    }
    rasterCacheable_ = cacheable;
}

void Node::visitContent(Renderer& renderer, const Affine& world) {
    sortAllChildren();
    size_t i = 0;
    // Negative z-orders go beneath this node's own drawing, the rest above it: children at -1, 0
    // and 2 give child -1, this node, child 0, child 2. The single split at i works only because
    // the list was just sorted.
    for (; i < children_.size() && children_[i]->localZOrder_ < 0; ++i) children_[i]->visit(renderer, world);
    draw(renderer, world);
    for (; i < children_.size(); ++i) children_[i]->visit(renderer, world);
}

void Node::draw(Renderer& renderer, const Affine& nodeToWorld) {
    (void)renderer;
    (void)nodeToWorld;
}

// Keep this order in step with visitContent. Visibility is not tested here, so hidden nodes are
// listed too.
void Node::appendDrawOrder(std::vector<Node*>& out) {
    sortAllChildren();
    size_t i = 0;
    for (; i < children_.size() && children_[i]->localZOrder_ < 0; ++i) children_[i]->appendDrawOrder(out);
    out.push_back(this);
    for (; i < children_.size(); ++i) children_[i]->appendDrawOrder(out);
}

}  // namespace stage
