// Easing curves: pure functions that map the progress t in [0, 1] of an action to an eased progress, with
// easeX(0) = 0 and easeX(1) = 1 exactly. Used by the ease actions of stage/actions.h.
#pragma once

#include <cmath>

namespace stage {

// Ease in-out with rate r > 0: 0.5·(2t)^r for t < 0.5, else 1 − 0.5·(2 − 2t)^r. Rate 1 is linear.
inline float easeInOut(float t, float rate) {
    if (t < 0.5f) return 0.5f * std::pow(2.f * t, rate);
    return 1.f - 0.5f * std::pow(2.f - 2.f * t, rate);
}

}  // namespace stage
