// The road by which the host changes what the home scene shows. Two bridges pick the records meant for
// "FamilyScene" out of g_global (on whichever host thread pushed them) and hand them to the scene hub; the
// document handler then rebuilds the scene on the engine thread, from the hub's run loop:
//   host thread: g_global --filter(scene == "FamilyScene")--> bridge --> hub subject --observe_on(run
//   loop)--> engine thread, one pumped item: document handler (or, for texts, each circle's own
//   subscription).
// A document that cannot be shown (not JSON, too large, no usable canvas, no "circles") is refused with one
// log line after the old circles were removed; user interaction is enabled again and later documents still
// load. A document that arrives while a circle is open (from its open to its return to the seat) waits, the
// latest one only, and loads in a frame after the circle is back.
#pragma once

#include <functional>
#include <memory>

#include "signals/local.h"

class FamilyScene;

namespace family {

// The subscriptions of the home scene's initialisation, in this order: the document handler on the hub's
// subject_scene_json_string_changed (through observe_on(run_loop_coordination)), with the waiting document's
// return to the run loop on subject_focus_out_finished, then the JSON bridge and the text bridge on
// g_global's subjects. None is ever ended by the scene; the bridges hold the hub weakly
// and drop records once it is gone. add_backdrop adds the gradient and the logo as the layer's next two
// children.
void subscribe_document_road(FamilyScene* layer, const std::shared_ptr<Local>& hub,
                             std::function<void()> add_backdrop);

}  // namespace family
