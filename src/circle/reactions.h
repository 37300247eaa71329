// What a circle does when the scene hub reports its birth and its debounced touches. The hub's initSignal
// subscribes these to its subjects; each takes the circle as the hub carries it (a counted node pointer).
// The three touch reactions do nothing for a circle that has left the scene since it was touched.
// Engine thread only.
#pragma once

#include <vector>

#include "signals/local.h"

namespace family {

// Born: the hidden circle waits 0 to 59/60 s, then appears at three times its size twice the larger window
// side away from the centre (on the ray through its seat), jumps to its seat in 2 s while shrinking to its
// normal size, and floats idly.
void fly_in(const NodePtr& circle);

// Press pulse: back on the seat, pulsing between scales 0.8 and 0.9 (for practical purposes forever).
void press_pulse(Local& hub, const NodePtr& circle);

// Release and open: back to scale 1 in 0.1 s, then emitted into the hub's subject_open.
void release_and_open(Local& hub, const NodePtr& circle);

// Settle: back to scale 1 in 0.5 s, the front circle is cleared, then idle floating resumes from where the
// circle is.
void settle(Local& hub, const NodePtr& circle);

// The circles whose release was taken but not yet answered by the debounced release reaction. Only the last
// release within the debounce opens its circle; the others get touch_enabled back, so that they can be tapped
// again.
class ReleasedCircles {
  public:
    // A circle was released inside (its touch_enabled is now false).
    void add(const NodePtr& circle);
    // The release reaction runs for opened: every other circle in the list gets touch_enabled back; the list
    // empties.
    void give_back_touch_except(const NodePtr& opened);

  private:
    std::vector<NodePtr> pending_;
};

}  // namespace family
