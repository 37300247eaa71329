// Seats as the playground arranges them: the document point a frame pixel stands for (a circle dragged on
// the phone frame gets that point as its seat), and circles put straight onto their seats instead of flying
// in (the page's option for edited documents; the app itself always flies them in).
#pragma once

#include <optional>
#include <string>

#include "stage/director.h"
#include "stage/types.h"
#include "stage/view.h"

namespace family_web {

// The canvas point (the document's design units, origin top-left, y down) drawn at this frame pixel (from the
// top-left) by the view, for the canvas of this document; nothing when the text does not read or its canvas
// is not a usable size.
std::optional<stage::Vec2> documentPointAt(const stage::View& view, const std::string& document,
                                           stage::Vec2 framePixel);

// Every circle of the home scene that has been born but not yet put on its seat: its fly-in is stopped and it
// stands visible on its seat at its seat's scale, floating idly from there. Circles put there once (and those
// a failed record left unborn) are left alone.
void seatBornCircles(stage::Director& director);

}  // namespace family_web
