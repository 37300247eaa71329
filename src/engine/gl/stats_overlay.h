// The statistics display: frames per second, draw calls and the raster cache in the lower-left corner of the
// visible area, drawn with a tiny built-in bitmap font as solid quads (no texture, no text stack), so it
// costs one batch.
#pragma once

#include "stage/renderer.h"
#include "stage/types.h"

namespace stage {

// Draws "FPS 59.9" above "DC 12" on a dark box in the corner of `visible` (design points, as given to
// beginFrame), and below them "RC 6 1.04MB", the raster cache's pictures and their megabytes, when a director
// exists. Call it inside a frame, after the scene. The glyphs scale with the visible height.
void drawStatsOverlay(Renderer& renderer, const Rect& visible, float fps, int drawCalls);

}  // namespace stage
