/*
 * Checks a design canvas and scales its points to the visible area; to_scene divides by the canvas
 * sides, so is_valid_canvas has to hold first.
 */
#include "document/canvas.h"

#include <cmath>

namespace family::document {

bool is_valid_canvas(Extent canvas)
{
    return std::isfinite(canvas.width) && std::isfinite(canvas.height) && canvas.width > 0.0f &&
           canvas.height > 0.0f;
}

Point to_scene(Point p, Extent canvas, Extent visible)
{
    // Canvas 100 × 200 shown on 200 × 400 takes (10, 50) to (20, 300).
    return {p.x * (visible.width / canvas.width), visible.height / canvas.height * (canvas.height - p.y)};
}

}  // namespace family::document
