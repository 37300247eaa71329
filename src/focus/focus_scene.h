// The focus scene: what the engine shows while a circle is open. An opaque black, window-sized layer in a
// scene of its own, both named "FocusScene"; its real content is the host's own view for the circle (its id
// and web address), which the layer asks the host to insert once the fade into it has ended and to remove
// when it is left. While it is shown the engine's view is hidden. Used once per opening. Engine thread only.
#pragma once

#include <string>

#include "stage/layers.h"
#include "stage/scene.h"

class FocusScene : public stage::ColorLayer {
  public:
    // A new autoreleased scene named "FocusScene" holding one FocusScene layer for the circle (id, url); null
    // when the layer cannot be initialised.
    static stage::Scene* createScene(const std::string& id, const std::string& url);
    // The layer of a scene made by createScene, or of a transition into one; null for any other scene.
    static FocusScene* layerOf(stage::Scene* scene);

    // Opaque black, window-sized.
    bool init() override;

    // Entered (with the fade, when the transition starts): logs.
    void onEnter() override;
    // The fade has ended: logs, asks the host to insert its view for the circle, then to hide the engine
    // view; from now on it has entered. A back that waited for this is carried out.
    void onEnterTransitionDidFinish() override;
    // True once the host has been told to insert its view.
    bool hasEntered() const { return entered_; }
    // About to be left (on the host's back, at once): logs, then asks the host to show the engine view.
    void onExitTransitionDidStart() override;
    // Left: asks the host to remove its view, then logs.
    void onExit() override;

    std::string id;             // the opened circle's id
    std::string url;            // the opened circle's web address
    bool back_waiting = false;  // the host's back came while entering: popped once entered

  protected:
    FocusScene() = default;
    ~FocusScene() override;

  private:
    bool entered_ = false;
};
