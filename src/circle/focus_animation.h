// Opening a circle and bringing it back: the focus animation that the scene hub runs when a circle is opened
// (it is raised above its siblings, jumps to the window centre while growing, waits, and jumps back to its
// seat while shrinking once the home scene runs again) and the observers of the animation's call-backs, which
// push the focus scene and switch interaction off and on. The hub's initSignal subscribes them; each takes
// the circle as the hub carries it. A node that is not a circle is logged and left alone. Engine thread only.
#pragma once

#include "signals/local.h"

namespace family {

// On subject_open: runs on the circle one sequence of
//   focus_in_began | front-circle swap (the previous front circle to z-order 0, this one to 10 and into
//   subject_front_circle) | go-in (1 s) | focus_in_finished | focus_out_began | delay 1 s |
//   go-out (1 s) | focus_out_finished
// where go-in jumps to the window centre (height 200, one jump) while scaling to focus_scale and go-out jumps
// back to seat_position while scaling to seat_scale, both eased in and out with rate 2. Other actions of the
// circle are left running.
void focus_animation(Local& hub, const NodePtr& circle);

// On subject_focus_in_finished: prints "FocusIn动画播放结束" to standard output, then pushes the focus scene
// for the circle's id and url under a 2 s fade.
void focus_in_finished(const NodePtr& circle);

// On subject_focus_out_finished, first: prints "FocusOut动画播放结束" to standard output.
void focus_out_finished_print(const NodePtr& circle);

// On subject_focus_in_began: the circle stops taking touches, then the host is asked to disable interaction.
void focus_in_began(const NodePtr& circle);

// On subject_focus_out_finished, second: the host is asked to enable interaction, then the circle takes
// touches again.
void focus_out_finished_interaction(const NodePtr& circle);

}  // namespace family
