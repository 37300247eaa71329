// The host's records are kept for the whole process (the global hub's behavior subjects) and handed to every
// new home scene: a test or benchmark that follows another in the same process would start with the other's
// document and text. Records for no scene replace them.
#pragma once

#include "signals/global.h"

namespace family::testing {

inline void forgetHostRecords() {
    g_global.subject_scene_json_changed.get_subscriber().on_next(Global::SceneJSONChanged{});
    g_global.subject_scene_text_changed.get_subscriber().on_next(Global::SceneTextChanged{});
}

}  // namespace family::testing
