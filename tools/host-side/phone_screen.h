// What a phone running the home screen shows, as a tool that plays the host sees it: the engine's last frame
// while the engine's view is visible, the host's own view for the opened circle while it is hidden; and
// where the home scene's circles are, for tools that touch or mark them.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "host_side.h"
#include "stage/engine.h"
#include "stage/image.h"
#include "stage/types.h"

namespace family {
class Circle;
}

namespace host_side {

// The home scene's circles (the bottom scene's layer), in the order the document gave them.
std::vector<family::Circle*> homeCircles(stage::Director& director);

// A point of the world (design points, y up) as a frame pixel from the top-left.
stage::Vec2 worldToFramePixel(const stage::View& view, stage::Vec2 world);

class PhoneScreen {
  public:
    // The frame the phone shows now (frame size of the engine's view), or nothing when the engine has no
    // frame to read back. The host's panel is drawn once per opened circle and kept.
    const stage::Image* capture(stage::Engine& engine, const HostSide& host);

  private:
    stage::Image frame_;
    stage::Image panel_;
    std::string panelKey_;
};

}  // namespace host_side
