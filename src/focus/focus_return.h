// The way back from the focus scene. The host's "back" pops the focus scene once the host has been told to
// insert its view for the circle. A back that comes earlier, while a circle is still on its way in (its jump
// to the centre, the fade), waits and is carried out as soon as the focus scene has entered, so that the host
// always sees insert, hide, show, remove in this order. A back with no focus scene shown or on its way is
// logged and ignored: the home scene stays. Engine thread only.
#pragma once

namespace family {

// One circle's focus sequence, from its open to its return to the seat; the focus animation's call-backs
// hold it. Until it reaches focus_scene_pushed a back waits for its focus scene; until back_on_seat,
// focus_sequence_running() is true. Destroyed before (the circle left the scene with its actions), it ends
// what is left, and a back waiting for it is dropped (logged).
class FocusSequence {
  public:
    FocusSequence();
    ~FocusSequence();
    FocusSequence(const FocusSequence&) = delete;
    FocusSequence& operator=(const FocusSequence&) = delete;

    // The circle reached the centre and its focus scene was pushed (or refused): a back that waited for it
    // is carried out now.
    void focus_scene_pushed();
    // The circle is back on its seat.
    void back_on_seat();

  private:
    void end_opening();

    bool opening_ = true;
    bool running_ = true;
};

// True between a circle's open and its return to its seat.
bool focus_sequence_running();

// The host's back, on the engine thread: pops a focus scene that has entered; marks one that is still
// entering (or on its way) to be popped once it has; ignores the rest. One log line unless it pops.
void back_from_focus_scene();

}  // namespace family
