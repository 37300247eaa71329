// What the host tells the home screen: the user came back from the focus scene, a text of a scene changed, a
// scene's whole document changed. The host reaches these through the exported JNI entry points
// (jni_entry.cpp); native hosts and tools call them directly. Text and document changes may come from any
// thread: they only push a record into g_global. The back notification acts on the scene stack, which belongs
// to the engine thread: from any other thread it is handed over to the engine thread (logged with the calling
// thread) and carried out at the start of the next frame.
#pragma once

#include <string>

// Logs, then leaves the focus scene without a transition (the home scene under it resumes); one that comes
// while the focus scene is still entering waits until it has entered; with no focus scene it is ignored
// (focus/focus_return.h).
void notify_stage_backFromFocusScene();
// Logs, then pushes Global::SceneTextChanged{scene, name, text}.
void notify_stage_setTextChanged(const std::string& scene, const std::string& name, const std::string& text);
// Logs the whole document, then pushes Global::SceneJSONChanged{scene, json}.
void notify_stage_sceneJSONChanged(const std::string& scene, const std::string& json);
