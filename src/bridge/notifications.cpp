#include "bridge/notifications.h"

#include "focus/focus_return.h"
#include "signals/global.h"
#include "stage/engine_thread.h"
#include "stage/log.h"

void notify_stage_backFromFocusScene() {
    if (!stage::isEngineThread()) {
        // The scene stack belongs to the engine thread: the back is carried out there, at the start of the
        // next frame, in order with the other work handed over.
        stage::log(
            "notify_stage_backFromFocusScene: called on thread %s, not the engine thread; handed to the "
            "engine thread",
            stage::threadText().c_str());
        stage::handToEngineThread(notify_stage_backFromFocusScene);
        return;
    }
    stage::log("notify_stage_backFromFocusScene()");
    family::back_from_focus_scene();
}

void notify_stage_setTextChanged(const std::string& scene, const std::string& name, const std::string& text) {
    stage::log("notify_stage_setTextChanged(scene = \"%s\", name = \"%s\", text=\"%s\")", scene.c_str(),
               name.c_str(), text.c_str());
    g_global.subject_scene_text_changed.get_subscriber().on_next(Global::SceneTextChanged{scene, name, text});
}

void notify_stage_sceneJSONChanged(const std::string& scene, const std::string& json) {
    stage::log("notify_stage_sceneJSONChanged(scene = \"%s\", json = \"%s\")", scene.c_str(), json.c_str());
    g_global.subject_scene_json_changed.get_subscriber().on_next(Global::SceneJSONChanged{scene, json});
}
