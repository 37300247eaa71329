// Test support for the focus scene and its fade: a real Engine on the null view and the virtual clock, at the
// app's geometry (750 × 1334 design size, no-border, 60 frames per second), running a white home scene with a
// node that moves one point per frame, so that tests can see whether the home scene runs. Every log line is
// captured.
#pragma once

#include <memory>

#include "engine_fixture.h"
#include "stage/actions.h"
#include "stage/director.h"
#include "stage/engine.h"
#include "stage/layers.h"
#include "stage/scene.h"
#include "stage/touch.h"

namespace family::testing {

struct PlainHome {
    PlainHome() {
        app.makeScene = [this] {
            home = stage::Scene::create();
            home->setName("home");
            home->addChild(stage::ColorLayer::create(stage::Color4B{255, 255, 255, 255}));
            mover = stage::Node::create();
            home->addChild(mover);
            mover->runAction(stage::MoveBy::create(100.f, stage::Vec2(6000.f, 0.f)));
            return home;
        };
        engine = std::make_unique<stage::Engine>();
        launched = engine->launch(app);
        engine->step(1);
    }
    ~PlainHome() { engine.reset(); }
    PlainHome(const PlainHome&) = delete;
    PlainHome& operator=(const PlainHome&) = delete;

    stage::Director& director() { return engine->director(); }
    bool touch_on() { return director().getEventDispatcher()->isEnabled(); }

    stage::testing::LogCapture logs;
    stage::testing::TestApplication app;
    std::unique_ptr<stage::Engine> engine;
    bool launched = false;
    stage::Scene* home = nullptr;  // owned by the scene stack
    stage::Node* mover = nullptr;  // owned by home
};

}  // namespace family::testing
