/*
 * Picks the picture a phone would show and locates the home scene's circles on it.
 * PhoneScreen::capture follows the host's visibility flag: it reads the engine's frame into one
 * buffer, or draws the host panel into another and reuses it while size, id and address stay the
 * same. The returned pointer refers to these members, so a later capture may overwrite the
 * picture.
 */
#include "phone_screen.h"

#include <utility>

#include "circle/circle.h"
#include "host_panel.h"
#include "stage/director.h"
#include "stage/scene.h"
#include "stage/view.h"

namespace host_side {

std::vector<family::Circle*> homeCircles(stage::Director& director) {
    stage::Scene* home = director.getSceneAt(0);
    if (!home || home->getChildren().empty())
        return {};
    return family::circles_among(*home->getChildren().front());
}

stage::Vec2 worldToFramePixel(const stage::View& view, stage::Vec2 world) {
    const stage::Vec2 origin = view.getVisibleOrigin();
    const float scale = view.getScale();
    // Flips y: with origin (0, 0), scale 0.5 and frame height 667, world (100, 1334) becomes (50,
    // 0).
    return stage::Vec2((world.x - origin.x) * scale,
                       view.getFrameSize().height - (world.y - origin.y) * scale);
}

const stage::Image* PhoneScreen::capture(stage::Engine& engine, const HostSide& host) {
    if (host.engineViewVisible()) {
        if (!engine.readFrame(frame_.pixels, frame_.width, frame_.height))
            return nullptr;
        return &frame_;
    }
    const stage::View* view = engine.view();
    if (!view)
        return nullptr;
    const int width = static_cast<int>(view->getFrameSize().width);
    const int height = static_cast<int>(view->getFrameSize().height);
    const auto& inserted = host.insertedView();
    const std::string id = inserted ? inserted->id : "";
    const std::string url = inserted ? inserted->url : "";
    // The zero characters keep the parts apart: "ab" with "c" must not match "a" with "bc".
    std::string key = std::to_string(width) + "x" + std::to_string(height) + '\0' + id + '\0' + url;
    if (key != panelKey_ || panel_.pixels.empty()) {
        panel_ = drawHostPanel(width, height, id, url);
        panelKey_ = std::move(key);
    }
    return &panel_;
}

}  // namespace host_side
