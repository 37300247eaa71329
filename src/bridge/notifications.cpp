#include "bridge/notifications.h"

#include "signals/global.h"
#include "stage/director.h"
#include "stage/log.h"

void notify_stage_backFromFocusScene() {
    stage::log("notify_stage_backFromFocusScene()");
    stage::Director::getInstance()->popScene();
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
