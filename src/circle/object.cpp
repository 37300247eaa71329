#include "circle/object.h"

#include <algorithm>
#include <cstdlib>
#include <utility>
#include <vector>

#include "stage/director.h"

namespace family {
namespace {

constexpr int kIdleSteps = 100;
constexpr unsigned int kIdleRepeats = 4294967294u;
constexpr float kIdleStandStill = 31536000.f;  // a year: keeps a sequence busy without moving
constexpr float kIdleEaseRate = 2.f;

// Side of the square the circle wanders in: 2 % of the window width, truncated, and never 0 (a window
// narrower than 50 would otherwise make every offset a division by zero).
unsigned int idleRange() {
    const float doubled = stage::Director::getInstance()->getWinSize().width * 2;
    const double range = static_cast<double>(doubled) / 100.0;
    return static_cast<unsigned int>(std::clamp(range, 1.0, 1e9));
}

}  // namespace

stage::FiniteTimeAction* Object::actionIdle() {
    if (!idle_enabled) {
        return stage::MoveBy::create(kIdleStandStill, stage::Vec2(0.f, 0.f));
    }
    const unsigned int range = idleRange();
    // The 100 eased move-tos as one path: the same moves, step for step, as a sequence of EaseInOut(MoveTo)
    // actions, built with a few allocations instead of two per move.
    std::vector<stage::MoveToPath::Leg> steps;
    steps.reserve(kIdleSteps);
    for (int i = 0; i < kIdleSteps; ++i) {
        const unsigned int r1 = static_cast<unsigned int>(rand());
        const unsigned int r2 = static_cast<unsigned int>(rand());
        const unsigned int r3 = static_cast<unsigned int>(rand());
        const double duration = (r1 % 60) / 60.0 + 1.0;
        const stage::Vec2 target(seat_position.x + static_cast<float>(r2 % range),
                                 seat_position.y + static_cast<float>(r3 % range));
        steps.push_back({static_cast<float>(duration), target});
    }
    return stage::Repeat::create(stage::MoveToPath::create(std::move(steps), kIdleEaseRate), kIdleRepeats);
}

}  // namespace family
