// The scene-graph node: properties, transform, children, life cycle, per-frame updates, actions and drawing.
// Every visible thing (scene, layer, sprite, label, draw node, clipping node) is a Node. Nodes are
// reference-counted (stage/ref.h); addChild retains, removal releases. Engine-thread only.
//
// Life cycle: onEnter (children first, then the node resumes), onEnterTransitionDidFinish,
// onExitTransitionDidStart, onExit (the node pauses first, then its children leave). A node is running
// between onEnter and onExit; updates and actions given to a node that is not running wait, paused, until it
// enters. Opacity and colour belong to the node alone (they do not cascade to children).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "stage/ref.h"
#include "stage/types.h"

namespace stage {

class Action;
class Renderer;
class Touch;

class Node : public Ref {
  public:
    // A plain node: anchor (0, 0), content size 0 × 0.
    static Node* create();
    // Initialisation after construction, for subclasses built as `new T; if (t->init()) t->autorelease();`.
    // False means the node cannot be used. Node's own always succeeds.
    virtual bool init() { return true; }

    // Identity.
    const std::string& getName() const { return name_; }
    void setName(const std::string& name) { name_ = name; }
    int getTag() const { return tag_; }  // -1: none
    void setTag(int tag) { tag_ = tag; }

    // Geometry, in the parent's coordinates (design points, y up). Non-finite values are rejected (one log
    // line).
    const Vec2& getPosition() const { return position_; }
    void setPosition(const Vec2& position);
    void setPosition(float x, float y) { setPosition(Vec2(x, y)); }
    float getPositionX() const { return position_.x; }
    float getPositionY() const { return position_.y; }
    // Anchor: the point of the content (0..1 of the content size) that sits at the position.
    const Vec2& getAnchorPoint() const { return anchor_; }
    void setAnchorPoint(const Vec2& anchor);
    // Content size: negative or non-finite sizes are rejected (one log line), the old size stays.
    virtual const Size& getContentSize() const { return contentSize_; }
    virtual void setContentSize(const Size& size);
    float getScaleX() const { return scaleX_; }
    float getScaleY() const { return scaleY_; }
    // Uniform scale; reads back scale x.
    float getScale() const { return scaleX_; }
    void setScale(float s) { setScale(s, s); }
    void setScale(float sx, float sy);
    void setScaleX(float sx) { setScale(sx, scaleY_); }
    void setScaleY(float sy) { setScale(scaleX_, sy); }
    bool isVisible() const { return visible_; }
    virtual void setVisible(bool visible) { visible_ = visible; }
    int getLocalZOrder() const { return localZOrder_; }
    // Takes effect at the parent's next visit (children are re-sorted lazily).
    void setLocalZOrder(int z);
    uint8_t getOpacity() const { return opacity_; }
    virtual void setOpacity(uint8_t opacity) { opacity_ = opacity; }
    const Color3B& getColor() const { return color_; }
    virtual void setColor(const Color3B& color) { color_ = color; }
    // Layers and scenes ignore the anchor: they are placed by their lower-left corner.
    bool isIgnoreAnchorPointForPosition() const { return ignoreAnchor_; }

    // Transforms: node-to-parent is translate(position) · scale · translate(-anchor × content size).
    Affine getNodeToParentTransform() const;
    Affine getNodeToWorldTransform() const;
    Affine getWorldToNodeTransform() const;
    // The content rectangle (0, 0, w, h) mapped to the parent's coordinates.
    Rect getBoundingBox() const;
    Vec2 convertToNodeSpace(const Vec2& worldPoint) const;
    Vec2 convertToWorldSpace(const Vec2& nodePoint) const;
    // The touch's location (design points) in this node's coordinates.
    Vec2 convertTouchToNodeSpace(const Touch* touch) const;

    // Children. addChild retains; a child that already has a parent, null, or this node itself is rejected
    // with a log line. A child added to a running node is entered at once.
    virtual void addChild(Node* child);
    virtual void addChild(Node* child, int localZOrder);
    virtual void addChild(Node* child, int localZOrder, int tag);
    virtual void addChild(Node* child, int localZOrder, const std::string& name);
    // Removes and releases a child; a running child is told its leaving started, then left; with cleanup its
    // actions, updates and touch listeners are dropped recursively. Not a child of this node: nothing
    // happens.
    virtual void removeChild(Node* child, bool cleanup = true);
    void removeChildByTag(int tag, bool cleanup = true);
    // Removes every child, with clean-up.
    void removeAllChildren() { removeAllChildrenWithCleanup(true); }
    virtual void removeAllChildrenWithCleanup(bool cleanup);
    void removeFromParent() { removeFromParentAndCleanup(true); }
    void removeFromParentAndCleanup(bool cleanup);
    Node* getChildByTag(int tag) const;
    Node* getChildByName(const std::string& name) const;
    // The children in drawing order (local z-order, ties in order of arrival).
    const std::vector<Node*>& getChildren() const;
    size_t getChildrenCount() const { return children_.size(); }
    Node* getParent() const { return parent_; }

    // Life cycle notifications (overrides must call the base).
    virtual void onEnter();
    virtual void onEnterTransitionDidFinish();
    virtual void onExitTransitionDidStart();
    virtual void onExit();
    bool isRunning() const { return running_; }
    // Stops actions, unschedules updates and timers, drops touch listeners; recursively over the children.
    virtual void cleanup();
    // Suspends / resumes this node's updates, timers, actions and touch listeners (not the children's).
    void pause();
    void resume();

    // Per-frame update, called with dt once scheduled.
    virtual void update(float dt);
    void scheduleUpdate() { scheduleUpdateWithPriority(0); }
    void scheduleUpdateWithPriority(int priority);
    void unscheduleUpdate();
    // One-shot call-back after delay seconds under key (same key replaces); repeating timer every interval.
    void scheduleOnce(std::function<void(float)> callback, float delay, const std::string& key);
    void schedule(std::function<void(float)> callback, float interval, const std::string& key);
    void unschedule(const std::string& key);
    bool isScheduled(const std::string& key) const;
    void unscheduleAllCallbacks();

    // Actions, through the director's action manager. runAction returns the action (null stays null).
    Action* runAction(Action* action);
    void stopAllActions();
    void stopAction(Action* action);
    size_t getNumberOfRunningActions() const;

    // Drawing: visit draws the subtree (children with negative z-order, then this node, then the rest);
    // draw submits this node's own content in world coordinates.
    virtual void visit(Renderer& renderer, const Affine& parentToWorld);
    virtual void draw(Renderer& renderer, const Affine& nodeToWorld);
    // The subtree's drawing under `nodeToWorld`, whatever its visibility: what visit draws.
    void visitContent(Renderer& renderer, const Affine& nodeToWorld);
    // May the raster cache (stage/raster_cache.h) draw this subtree as a picture of it? Off by default.
    bool isRasterCacheable() const { return rasterCacheable_; }
    void setRasterCacheable(bool cacheable);

    // Appends this node and its subtree in drawing order (used to order touch listeners top-most first).
    virtual void appendDrawOrder(std::vector<Node*>& out);

    // Child ordering, applied lazily before visits.
    void sortAllChildren() const;

  protected:
    Node();
    ~Node() override;

    Vec2 anchorInPoints() const { return {anchor_.x * contentSize_.width, anchor_.y * contentSize_.height}; }

    bool ignoreAnchor_ = false;
    Color3B color_{255, 255, 255};
    uint8_t opacity_ = 255;

  private:
    void insertChild(Node* child, int localZOrder);
    void detachChild(Node* child, size_t index, bool cleanup);

    std::string name_;
    int tag_ = -1;
    Vec2 position_;
    Vec2 anchor_;
    Size contentSize_;
    float scaleX_ = 1.f;
    float scaleY_ = 1.f;
    bool visible_ = true;
    bool rasterCacheable_ = false;
    int localZOrder_ = 0;
    uint64_t orderOfArrival_ = 0;

    Node* parent_ = nullptr;
    mutable std::vector<Node*> children_;  // each retained
    mutable bool reorderDirty_ = false;

    bool running_ = false;
    bool transitionFinished_ = false;
};

}  // namespace stage
