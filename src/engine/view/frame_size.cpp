/*
 * Turns a requested frame size into whole pixels, or refuses it and leaves the outputs untouched.
 */
#include "view/frame_size.h"

#include <cmath>

#include "stage/log.h"

namespace stage {

bool acceptFrameSize(Size frame, const char* who, int& width, int& height) {
    // A NaN or infinite side becomes -1 and fails the range test; 0.5 rounds to 1 and passes.
    auto side = [](float v) { return std::isfinite(v) ? std::lround(v) : -1L; };
    const long w = side(frame.width);
    const long h = side(frame.height);
    if (w < 1 || h < 1 || w > kMaxFrameSide || h > kMaxFrameSide) {
        log("%s: frame size %gx%g refused (each side must be 1..%d pixels)", who,
            static_cast<double>(frame.width), static_cast<double>(frame.height), kMaxFrameSide);
        return false;
    }
    width = static_cast<int>(w);
    height = static_cast<int>(h);
    return true;
}

}  // namespace stage
