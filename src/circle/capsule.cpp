/*
 * Turns a text's measured size into plain coordinates for two discs and a rectangle.
 */
#include "circle/capsule.h"

namespace family {

CapsuleLayout capsule_layout(int text_width, int text_height, int ox, int oy) {
    CapsuleLayout out;
    out.radius = text_height / 2;
    // A 100 x 20 text gives radius 10 and span 100 - 12.36 = 87.64, so the discs sit 43.82 either
    // side of ox.
    out.span = static_cast<float>(text_width - 0.618 * (2 * out.radius));
    const auto x = static_cast<float>(ox);
    const auto y = static_cast<float>(oy);
    if (out.span < 0.f) {
        out.left_x = x;
        out.right_x = x;
    } else {
        out.left_x = x - out.span / 2;
        out.right_x = x + out.span / 2;
    }
    out.centre_y = y;
    out.rect_bottom = static_cast<float>(oy - text_height * 0.5);
    out.rect_top = static_cast<float>(oy + text_height * 0.5);
    return out;
}

}  // namespace family
