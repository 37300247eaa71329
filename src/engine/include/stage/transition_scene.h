// The transition scene: a scene that shows the way from the running (outgoing) scene to an incoming one over
// a duration. It draws the outgoing scene, then the incoming one (each only if visible), then its own
// children above both. Subclasses animate it (e.g. a fade layer as a child) and call finish() at the end.
//   Entering it: touch dispatch is switched off; the outgoing scene is told its leaving transition starts;
//   the incoming scene is entered. Both keep running.
//   finish(): both scenes back to visible, position (0, 0), scale 1; a one-shot call-back in the next frame
//   replaces the transition on the stack with the incoming scene.
//   Leaving it: touch dispatch is switched on; the outgoing scene is left (so a pushed-over scene is paused
//   under the incoming one); the incoming scene is told its entering transition finished.
#pragma once

#include "stage/scene.h"

namespace stage {

class TransitionScene : public Scene {
  public:
    static TransitionScene* create(float duration, Scene* scene);

    // The incoming scene and the duration (negative or non-finite: rejected with a log line, false); the
    // outgoing scene is the director's running scene at this moment.
    virtual bool initWithDuration(float duration, Scene* scene);

    Scene* getInScene() const { return inScene_; }
    Scene* getOutScene() const { return outScene_; }
    float getDuration() const { return duration_; }

    // Outgoing scene invisible, incoming visible.
    void hideOutShowIn();
    // Ends the transition (see above).
    void finish();

    bool isTransition() const override { return true; }
    void onEnter() override;
    void onExit() override;
    void cleanup() override;
    void visit(Renderer& renderer, const Affine& parentToWorld) override;
    void appendDrawOrder(std::vector<Node*>& out) override;

  protected:
    TransitionScene() = default;
    ~TransitionScene() override;

  private:
    Scene* inScene_ = nullptr;   // retained
    Scene* outScene_ = nullptr;  // retained (may be null)
    float duration_ = 0.f;
};

}  // namespace stage
