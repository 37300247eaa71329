// What the host tells the home screen: the user came back from the focus scene, a text of a scene changed, a
// scene's whole document changed. The host reaches these through the exported JNI entry points
// (jni_entry.cpp); native hosts and tools call them directly. Text and document changes may come from any
// thread: they only push a record into g_global. The back notification pops the running scene and must come
// on the engine thread.
#pragma once

#include <string>

// Logs, then pops the running scene without a transition (the home scene under the focus scene resumes).
void notify_stage_backFromFocusScene();
// Logs, then pushes Global::SceneTextChanged{scene, name, text}.
void notify_stage_setTextChanged(const std::string& scene, const std::string& name, const std::string& text);
// Logs the whole document, then pushes Global::SceneJSONChanged{scene, json}.
void notify_stage_sceneJSONChanged(const std::string& scene, const std::string& json);
