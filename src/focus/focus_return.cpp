#include "focus/focus_return.h"

#include "focus/focus_scene.h"
#include "stage/director.h"
#include "stage/log.h"

namespace family {
namespace {

// Engine thread only: the sequences under way and a back that came before any focus scene did.
int g_opening = 0;  // sequences that have not pushed their focus scene yet
int g_running = 0;  // sequences whose circle is not back on its seat yet
bool g_back_waiting = false;

// The back, now: pops a focus scene that has entered, else marks the one on its way (logged unless the back
// was logged as waiting before), else ignores it (logged).
void carry_out_back(bool announced) {
    stage::Director* director = stage::Director::getInstance();
    const size_t depth = director->getSceneStackSize();
    FocusScene* focus = depth > 0 ? FocusScene::layerOf(director->getSceneAt(depth - 1)) : nullptr;
    if (focus && focus->hasEntered()) {
        director->popScene();
        return;
    }
    const bool entering = focus != nullptr || g_opening > 0;
    if (!entering) {
        stage::log(
            "notify_stage_backFromFocusScene: no focus scene to go back from; ignored, the home scene "
            "stays");
        return;
    }
    bool& waiting = focus ? focus->back_waiting : g_back_waiting;
    if (waiting) {
        stage::log("notify_stage_backFromFocusScene: a back already waits for the focus scene; ignored");
        return;
    }
    waiting = true;
    if (!announced) {
        stage::log(
            "notify_stage_backFromFocusScene: the focus scene is still entering; the back waits until "
            "it has entered");
    }
}

}  // namespace

FocusSequence::FocusSequence() {
    ++g_opening;
    ++g_running;
}

FocusSequence::~FocusSequence() {
    if (opening_) {
        end_opening();
        if (g_opening == 0 && g_back_waiting) {
            g_back_waiting = false;
            stage::log(
                "notify_stage_backFromFocusScene: the circle left before its focus scene came; the "
                "waiting back is dropped");
        }
    }
    back_on_seat();
}

void FocusSequence::end_opening() {
    opening_ = false;
    --g_opening;
}

void FocusSequence::focus_scene_pushed() {
    if (!opening_)
        return;
    end_opening();
    if (g_opening == 0 && g_back_waiting) {
        g_back_waiting = false;
        carry_out_back(true);
    }
}

void FocusSequence::back_on_seat() {
    if (!running_)
        return;
    running_ = false;
    --g_running;
}

bool focus_sequence_running() {
    return g_running > 0;
}

void back_from_focus_scene() {
    carry_out_back(false);
}

}  // namespace family
