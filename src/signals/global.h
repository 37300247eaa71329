// The process-wide meeting point of the host's notifications and the scenes: two behavior subjects, one for
// whole documents and one for single text changes, each addressed to a scene by name. Host threads push into
// them (bridge/notifications.h); the home scene subscribes while it initialises and forwards what concerns
// it. Being behavior subjects, each keeps its latest record (whatever its scene) and hands it to a subscriber
// at once, so a record pushed before the home scene exists is not lost. Lives for the whole process.
#pragma once

#include <string>

#include <rxcpp/rx.hpp>

class Global {
  public:
    // A scene's whole home document changed.
    struct SceneJSONChanged {
        std::string scene;  // the scene it is meant for; the home scene takes only "FamilyScene"
        std::string json;   // the document, UTF-8 JSON, exactly as the host sent it
    };
    // A named text of a scene changed.
    struct SceneTextChanged {
        std::string scene;  // the scene it is meant for
        std::string name;   // which text (the key of the circles' text attachments)
        std::string text;   // its new value
    };

    rxcpp::subjects::behavior<SceneJSONChanged> subject_scene_json_changed{SceneJSONChanged{},
                                                                           rxcpp::composite_subscription()};
    rxcpp::subjects::behavior<SceneTextChanged> subject_scene_text_changed{SceneTextChanged{},
                                                                           rxcpp::composite_subscription()};
};

// The one hub, built while the library's static objects are built (before any notification can arrive).
extern Global g_global;
