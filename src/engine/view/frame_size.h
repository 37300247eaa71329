// The frame sizes a view accepts: whole pixels, each side 1..kMaxFrameSide (4K fits; larger surfaces cost
// more memory than any screen this engine drives would need).
#pragma once

#include "stage/types.h"

namespace stage {

constexpr int kMaxFrameSide = 8192;

// Rounds `frame` to whole pixels into width and height. False, with a log line that starts with `who`, when a
// side is not finite or not within 1..kMaxFrameSide.
bool acceptFrameSize(Size frame, const char* who, int& width, int& height);

}  // namespace stage
