// The clipping node: its children are drawn only where its stencil node drew (through the renderer's stencil
// levels, so clipping nodes nest). A stencil pixel counts when its alpha is above the alpha threshold; the
// default threshold 0 counts every pixel the stencil drew that is not fully transparent. Inverted draws the
// children only where the stencil did not draw (default: not inverted). The stencil is not a child: it is
// retained, drawn with the node's transform, and entered, left and cleaned up with the node.
#pragma once

#include "stage/node.h"

namespace stage {

class ClippingNode : public Node {
  public:
    // Without a stencil the children are drawn unclipped.
    static ClippingNode* create();
    static ClippingNode* create(Node* stencil);

    Node* getStencil() const { return stencil_; }
    // Replaces the stencil (null: none). A stencil that already has a parent is rejected with a log line.
    void setStencil(Node* stencil);
    float getAlphaThreshold() const { return alphaThreshold_; }
    // In 0..1; other values are rejected with a log line.
    void setAlphaThreshold(float threshold);
    bool isInverted() const { return inverted_; }
    void setInverted(bool inverted) { inverted_ = inverted; }

    void onEnter() override;
    void onEnterTransitionDidFinish() override;
    void onExitTransitionDidStart() override;
    void onExit() override;
    void cleanup() override;
    void visit(Renderer& renderer, const Affine& parentToWorld) override;
    void appendDrawOrder(std::vector<Node*>& out) override;

  protected:
    ClippingNode() = default;
    ~ClippingNode() override;

  private:
    Node* stencil_ = nullptr;  // retained
    float alphaThreshold_ = 0.f;
    bool inverted_ = false;
};

}  // namespace stage
