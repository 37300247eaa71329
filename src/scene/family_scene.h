// The home scene: a scene named "FamilyScene" whose only child is the FamilyScene layer. The layer draws the
// white ground, the turning gradient and the centred logo, hosts the circles, owns the scene's signal hub
// (through two closures) and pumps the hub's run loop once per frame: the only way work queued by other
// threads, and every delayed reaction of the circles, reaches the engine thread.
#pragma once

#include <functional>

#include "stage/layers.h"
#include "stage/scene.h"

class FamilyScene : public stage::ColorLayer {
  public:
    // A new, autoreleased scene "FamilyScene" holding one new FamilyScene layer.
    static stage::Scene* createScene();

    // Gives the host its input back if a focus sequence of this scene left it disabled (logged).
    ~FamilyScene() override;
    // White ground, hub, per-frame pump, backdrop; false if the colour layer cannot be initialised.
    bool init() override;
    // The engine's update, then one dispatch of the hub's run loop.
    void update(float dt) override;

    // Owns a shared reference to the hub so that the hub lives as long as the layer; never called.
    std::function<void()> hub_keeper;
    // Owns another shared reference; called each frame, runs at most one due item of the hub's run loop.
    std::function<void(float)> frame_pump;
};
