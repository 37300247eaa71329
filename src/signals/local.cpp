#include "signals/local.h"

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

void Local::initSignal() {}

}  // namespace family
