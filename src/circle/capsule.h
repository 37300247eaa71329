// The capsule drawn behind a circle's text label: two discs of the text's half height joined by a rectangle,
// laid out from the measured text size. Pure arithmetic, so the geometry can be checked without drawing.
#pragma once

namespace family {

// Where the capsule's parts go, in the content node's coordinates (y grows downward on screen).
struct CapsuleLayout {
    int radius = 0;        // radius of both end discs: half the text height, rounded down
    float span = 0.f;      // distance between the disc centres before clamping (negative: the text is narrow)
    float left_x = 0.f;    // centre of the left disc
    float right_x = 0.f;   // centre of the right disc
    float centre_y = 0.f;  // centre height of both discs
    float rect_bottom = 0.f;  // the rectangle runs from (left_x, rect_bottom) to (right_x, rect_top)
    float rect_top = 0.f;
};

// Lays out the capsule of a text measured at text_width × text_height pixels centred on (ox, oy): the discs
// sit 0.618 of a diameter inside the text's ends, and both sit at ox when the text is narrower than that.
CapsuleLayout capsule_layout(int text_width, int text_height, int ox, int oy);

}  // namespace family
