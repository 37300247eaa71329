#include "seats.h"

#include <exception>

#include "circle/circle.h"
#include "document/canvas.h"
#include "document/lookup.h"
#include "document/reader.h"
#include "phone_screen.h"

namespace family_web {

namespace doc = family::document;

std::optional<stage::Vec2> documentPointAt(const stage::View& view, const std::string& document,
                                           stage::Vec2 framePixel) {
    doc::Extent canvas;
    try {
        const doc::ptree tree = doc::parse(document);
        const auto size = doc::get_float_pair(tree, "canvas.size.width", "canvas.size.height");
        if (!size)
            return std::nullopt;
        canvas = {size->first, size->second};
    } catch (const std::exception&) {
        return std::nullopt;
    }
    const stage::Size visible = view.getVisibleSize();
    const float scale = view.getScale();
    if (!doc::is_valid_canvas(canvas) || !(visible.width > 0.f) || !(visible.height > 0.f) || !(scale > 0.f))
        return std::nullopt;
    // The way back of the seat's mapping (document point -> scene point -> frame pixel).
    const stage::Vec2 origin = view.getVisibleOrigin();
    const float sceneX = framePixel.x / scale + origin.x;
    const float sceneY = (view.getFrameSize().height - framePixel.y) / scale + origin.y;
    return stage::Vec2(sceneX * canvas.width / visible.width,
                       canvas.height - sceneY * canvas.height / visible.height);
}

void seatBornCircles(stage::Director& director) {
    for (family::Circle* circle : host_side::homeCircles(director)) {
        // Born circles have their node tree; the fly-in has moved their start off the seat and keeps them
        // hidden until it starts. A circle put on its seat here starts from its seat.
        const bool born = circle->getChildrenCount() > 0;
        const bool flying = circle->born_position != circle->seat_position || !circle->isVisible();
        if (!born || !flying)
            continue;
        circle->stopAllActions();
        circle->born_position = circle->seat_position;
        circle->setPosition(circle->seat_position);
        circle->setScale(circle->seat_scale.x, circle->seat_scale.y);
        circle->setVisible(true);
        circle->runAction(circle->actionIdle());
    }
}

}  // namespace family_web
