// Test support for the home screen: an Engine that launches the real FamilyApp (on the null view or headless
// EGL), with the repository's folder (holding res/) as the resource root unless told another, on the virtual
// clock.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/family_app.h"
#include "circle/circle.h"
#include "scene/family_scene.h"
#include "stage/director.h"
#include "stage/engine.h"
#include "stage/scene.h"
#include "view/create_view.h"

namespace family::testing {

struct LaunchedApp {
    explicit LaunchedApp(stage::Size frame, stage::ViewBackend backend = stage::ViewBackend::Null,
                         const std::string& resourceRoot = FAMILY_SOURCE_DIR)
        : engine(makeDesc(frame, backend, resourceRoot)) {
        launched = engine.launch(app);
    }

    static stage::EngineDesc makeDesc(stage::Size frame, stage::ViewBackend backend,
                                      const std::string& resourceRoot = FAMILY_SOURCE_DIR) {
        stage::EngineDesc desc;
        desc.view.frame = frame;
        desc.view.backend = backend;
        desc.resourceRoot = resourceRoot;
        if (backend != stage::ViewBackend::Null)
            desc.makeView = [](const stage::ViewDesc& d) { return stage::createView(d); };
        return desc;
    }

    // The home scene's layer (the running scene's only child), or null.
    FamilyScene* layer() const {
        stage::Scene* scene = engine.director().getRunningScene();
        if (!scene || scene->getChildren().empty())
            return nullptr;
        return dynamic_cast<FamilyScene*>(scene->getChildren().front());
    }

    // The home layer's circles, in order; none without a layer.
    std::vector<family::Circle*> circles() const {
        FamilyScene* home = layer();
        return home ? family::circles_among(*home) : std::vector<family::Circle*>();
    }

    stage::Engine engine;
    FamilyApp app;
    bool launched = false;
};

}  // namespace family::testing
