// The scene: the root of a node tree that the director runs. It is window-sized and ignores its anchor.
#pragma once

#include "stage/node.h"

namespace stage {

class Scene : public Node {
  public:
    // A scene of the window size (the director's design size).
    static Scene* create();

    // True for transition scenes (the director's switching order depends on it).
    virtual bool isTransition() const { return false; }

  protected:
    Scene();
};

}  // namespace stage
