// The fade with which the focus scene is pushed over the home scene: the outgoing scene darkens to black over
// the first half of the duration, then the incoming scene takes over at once, without fading back in (the
// focus scene is black itself, so the switch does not show). Built on the engine's transition scene, which
// switches touch input off while it runs. Engine thread only.
#pragma once

#include "stage/transition_scene.h"

namespace ovra {

class TransitionFade : public stage::TransitionScene {
  public:
    // The tag of the black layer that covers both scenes while the transition runs (0xFADEFADE).
    static constexpr int kFadeLayerTag = static_cast<int>(0xFADEFADEu);
    // The local z-order of that layer, above both scenes.
    static constexpr int kFadeLayerZOrder = 2;

    // A new autoreleased transition into scene lasting duration seconds, or null (with the transition
    // scene's log line) when the transition scene refuses them: a null scene, or a negative or non-finite
    // duration.
    static TransitionFade* create(float duration, stage::Scene* scene);

    // The transition scene's own initialisation with the same arguments; its result is returned, so that a
    // refused transition is never pushed.
    bool initWithDuration(float duration, stage::Scene* scene) override;

    // Started: the transition scene's handling, then the black layer at opacity 0 over the invisible incoming
    // scene fades in over half the duration, then hideOutShowIn() and finish().
    void onEnter() override;
    // Removed: the transition scene's handling, then the black layer goes (without cleanup).
    void onExit() override;

  protected:
    TransitionFade() = default;
    ~TransitionFade() override;
};

}  // namespace ovra
