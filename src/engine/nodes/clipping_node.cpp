/*
 * Draws a node and its children clipped by the shape of a second node, the stencil. The stencil is
 * retained but is not a child, so lifecycle calls, cleanup and the draw-order walk are forwarded
 * to it by hand. Drawing goes in a fixed order: push the clip, draw the stencil, begin the
 * content, draw the content, pop the clip.
 */
#include "stage/clipping_node.h"

#include <cmath>

#include "stage/log.h"
#include "stage/renderer.h"

namespace stage {

ClippingNode* ClippingNode::create() {
    auto* node = new ClippingNode;
    node->autorelease();
    return node;
}

ClippingNode* ClippingNode::create(Node* stencil) {
    ClippingNode* node = create();
    node->setStencil(stencil);
    return node;
}

ClippingNode::~ClippingNode() {
    if (stencil_)
        stencil_->release();
}

void ClippingNode::setStencil(Node* stencil) {
    if (stencil == stencil_)
        return;
    // A stencil under a parent would get its enter and exit calls from two owners.
    if (stencil && stencil->getParent()) {
        log("ClippingNode::setStencil: the stencil \"%s\" already has a parent", stencil->getName().c_str());
        return;
    }
    if (stencil)
        stencil->retain();
    // The new stencil is stored before the old one's exit handlers run, so they see the finished
    // switch; the old one is released only after they return.
    Node* old = stencil_;
    stencil_ = stencil;
    if (old) {
        if (old->isRunning()) {
            old->onExitTransitionDidStart();
            old->onExit();
        }
        old->release();
    }
    if (stencil_ && isRunning()) {
        stencil_->onEnter();
        stencil_->onEnterTransitionDidFinish();
    }
}

void ClippingNode::setAlphaThreshold(float threshold) {
    // The isfinite test also catches NaN, which would pass both range comparisons.
    if (!std::isfinite(threshold) || threshold < 0.f || threshold > 1.f) {
        log("ClippingNode::setAlphaThreshold: rejected threshold %g", static_cast<double>(threshold));
        return;
    }
    alphaThreshold_ = threshold;
}

void ClippingNode::onEnter() {
    Node::onEnter();
    if (stencil_)
        stencil_->onEnter();
}

void ClippingNode::onEnterTransitionDidFinish() {
    Node::onEnterTransitionDidFinish();
    if (stencil_)
        stencil_->onEnterTransitionDidFinish();
}

void ClippingNode::onExitTransitionDidStart() {
    if (stencil_)
        stencil_->onExitTransitionDidStart();
    Node::onExitTransitionDidStart();
}

void ClippingNode::onExit() {
    if (stencil_ && stencil_->isRunning())
        stencil_->onExit();
    Node::onExit();
}

void ClippingNode::cleanup() {
    if (stencil_)
        stencil_->cleanup();
    Node::cleanup();
}

void ClippingNode::visit(Renderer& renderer, const Affine& parentToWorld) {
    if (!isVisible())
        return;
    if (!stencil_) {
        Node::visit(renderer, parentToWorld);
        return;
    }
    // The stencil is placed like a child, under this node's own transform; Node::visit below
    // applies that transform itself and so takes parentToWorld.
    Affine world = parentToWorld * getNodeToParentTransform();
    renderer.pushClip(alphaThreshold_, inverted_);
    stencil_->visit(renderer, world);
    renderer.beginClipContent();
    // The clipped content is this node's own drawing and its children, in the usual order.
    Node::visit(renderer, parentToWorld);
    renderer.popClip();
}

void ClippingNode::appendDrawOrder(std::vector<Node*>& out) {
    if (stencil_)
        stencil_->appendDrawOrder(out);
    Node::appendDrawOrder(out);
}

}  // namespace stage
