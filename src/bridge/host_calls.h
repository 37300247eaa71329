// Calls from the home screen to the host activity "org/stagex/cpp/AppActivity": hide or show the engine's
// view, put the host's own view for a circle into the focus scene and take it away, stop or restart user
// interaction on the host's side. Each logs one line, then calls one static void method of the activity
// through the engine's host-call helper (JNI when a Java VM is set, the in-process host otherwise).
// Fire-and-forget: a missing method is logged by the helper and the call returns normally. Engine thread
// only.
#pragma once

#include <string>

// The host class, as the JNI class lookup takes it.
inline constexpr char kHostActivityClass[] = "org/stagex/cpp/AppActivity";

// setStageViewVisible(Z)V: shows or hides the engine's view.
void setStageViewVisible(bool isVisible);
// enableUserInteract()V: the host accepts user input again.
void enable_user_interact();
// disableUserInteract()V: the host ignores user input (while the home screen is rebuilt or a circle opens).
void disable_user_interact();
// True while the host's input is disabled by us: the last of the two calls above was disable_user_interact.
bool user_interact_disabled();
// insertViewIntoStageView(String, String, String)V: the host puts its view for the circle (id, url) in place.
void insertViewIntoStageView(const std::string& scene, const std::string& id, const std::string& url);
// removeViewFromStageView(String, String, String)V: the host removes the view it inserted for the circle.
void removeViewFromStageView(const std::string& scene, const std::string& id, const std::string& url);
