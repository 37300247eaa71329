// The home scene's signal hub: the subjects through which circles, their animations and the scene tell each
// other what happened, the two behavior subjects that bring documents and text changes from the host, and the
// run loop that carries all of it onto the engine thread (pumped once per frame by the home scene).
// Create and destroy it on the engine thread: its run loop owns that thread's current-thread queue.
#pragma once

#include <memory>
#include <string>

#include <rxcpp/rx.hpp>

#include "signals/text_preparation.h"
#include "stage/node.h"
#include "stage/ref.h"

namespace family {

// A circle as carried by the hub's circle subjects. It keeps the node's memory valid while a value is pending
// (a debounced reaction, the front-circle record), so no reaction can reach a destroyed circle; reactions
// check that the circle is still in the scene before they act. Engine thread only.
using NodePtr = stage::RefPtr<stage::Node>;

class Local {
  public:
    // One text change for the circles: which text (`key`) and its new value.
    struct TextChanged {
        std::string key;
        std::string value;
    };

    Local();
    Local(const Local&) = delete;
    Local& operator=(const Local&) = delete;

    // Wires the reactions to circle events, once (called by the constructor).
    void initSignal();

    rxcpp::subjects::behavior<std::string> subject_scene_json_string_changed;
    rxcpp::subjects::behavior<NodePtr> subject_front_circle;
    rxcpp::subjects::subject<NodePtr> subject_born;
    rxcpp::subjects::subject<NodePtr> subject_press_finished;
    rxcpp::subjects::subject<NodePtr> subject_open;
    rxcpp::subjects::subject<NodePtr> subject_focus_in_began;
    rxcpp::subjects::subject<NodePtr> subject_focus_in_finished;
    rxcpp::subjects::subject<NodePtr> subject_focus_out_began;
    rxcpp::subjects::subject<NodePtr> subject_focus_out_finished;
    rxcpp::subjects::subject<NodePtr> subject_touch_began;
    rxcpp::subjects::subject<NodePtr> subject_touch_released;
    rxcpp::subjects::subject<NodePtr> subject_touch_moved;
    rxcpp::schedulers::run_loop run_loop;
    rxcpp::observe_on_one_worker run_loop_coordination;
    rxcpp::subjects::behavior<TextChanged> subject_text_changed;
    // How the circles draw their named texts: a text change prepares its text on the host's thread with it.
    const std::shared_ptr<TextPreparation> text_preparation = std::make_shared<TextPreparation>();
};

}  // namespace family
