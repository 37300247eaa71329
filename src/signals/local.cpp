#include "signals/local.h"

#include <chrono>
#include <memory>

#include "circle/focus_animation.h"
#include "circle/reactions.h"

namespace family {

Local::Local()
    : subject_scene_json_string_changed(std::string(), rxcpp::composite_subscription()),
      subject_front_circle(NodePtr(), rxcpp::composite_subscription()),
      subject_born(rxcpp::composite_subscription()),
      subject_press_finished(rxcpp::composite_subscription()),
      subject_open(rxcpp::composite_subscription()),
      subject_focus_in_began(rxcpp::composite_subscription()),
      subject_focus_in_finished(rxcpp::composite_subscription()),
      subject_focus_out_began(rxcpp::composite_subscription()),
      subject_focus_out_finished(rxcpp::composite_subscription()),
      subject_touch_began(rxcpp::composite_subscription()),
      subject_touch_released(rxcpp::composite_subscription()),
      subject_touch_moved(rxcpp::composite_subscription()),
      run_loop(),
      run_loop_coordination(rxcpp::observe_on_run_loop(run_loop)),
      subject_text_changed(TextChanged{}, rxcpp::composite_subscription()) {
    initSignal();
}

void Local::initSignal() {
    Local* hub = this;
    auto ignore_error = [](std::exception_ptr) {};

    // 1. A new circle flies in to its seat.
    subject_born.get_observable().subscribe([](const NodePtr& circle) { fly_in(circle); }, ignore_error);

    // 2. touch_began: --a-b------c--|  debounce(200ms): --------b------c|  press pulse for the last one.
    subject_touch_began.get_observable()
        .debounce(std::chrono::milliseconds(200))
        .subscribe([hub](const NodePtr& circle) { press_pulse(*hub, circle); }, ignore_error);

    // 3. Release and open the last circle released within 200 ms; the circles it superseded (their releases
    //    already cleared touch_enabled) are noted undebounced and get touch back when it runs.
    auto released = std::make_shared<ReleasedCircles>();
    subject_touch_released.get_observable().subscribe(
        [released](const NodePtr& circle) { released->add(circle); }, ignore_error);
    subject_touch_released.get_observable()
        .debounce(std::chrono::milliseconds(200))
        .subscribe(
            [hub, released](const NodePtr& circle) {
                released->give_back_touch_except(circle);
                release_and_open(*hub, circle);
            },
            ignore_error);

    // 4. Settle the last circle moved off within 200 ms.
    subject_touch_moved.get_observable()
        .debounce(std::chrono::milliseconds(200))
        .subscribe([hub](const NodePtr& circle) { settle(*hub, circle); }, ignore_error);

    // 5. An opened circle jumps to the centre and, once the home scene runs again, back to its seat.
    subject_open.get_observable().subscribe([hub](const NodePtr& circle) { focus_animation(*hub, circle); },
                                            ignore_error);

    // 6. At the centre: the focus scene for the circle is pushed under the fade.
    subject_focus_in_finished.get_observable().subscribe(
        [](const NodePtr& circle) { focus_in_finished(circle); }, ignore_error);

    // 7. Back on the seat: the line on standard output.
    subject_focus_out_finished.get_observable().subscribe(
        [](const NodePtr& circle) { focus_out_finished_print(circle); }, ignore_error);

    // 8. The focus movement begins: interaction off.
    subject_focus_in_began.get_observable().subscribe([](const NodePtr& circle) { focus_in_began(circle); },
                                                      ignore_error);

    // 9. Back on the seat: interaction on again.
    subject_focus_out_finished.get_observable().subscribe(
        [](const NodePtr& circle) { focus_out_finished_interaction(circle); }, ignore_error);
}

}  // namespace family
