#include "scene/family_scene.h"

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <iostream>
#include <memory>
#include <new>
#include <stdexcept>

#include "bridge/host_calls.h"
#include "scene/document_loading.h"
#include "scene/sample_document.h"
#include "signals/local.h"
#include "stage/actions.h"
#include "stage/director.h"
#include "stage/log.h"
#include "stage/sprite.h"

namespace {

constexpr float kPi = 3.1415927f;
constexpr float kTurnSeconds = 60.f;

// The backdrop: the translucent gradient that turns once a minute, and the logo at the window's centre,
// added as the layer's next two children.
std::function<void()> makeAddBackdrop(stage::Node* layer, stage::Size window) {
    return [layer, window]() {
        // Created already facing the tween's first value, so the first frame does not flash the default.
        auto* gradient =
            stage::GradientLayer::create(stage::Color4B{230, 0, 18, 76}, stage::Color4B{252, 233, 239, 76},
                                         stage::Vec2(std::cos(-kPi), std::sin(-kPi)));
        auto* turn = stage::ActionFloat::create(kTurnSeconds, -kPi, kPi, [gradient](float a) {
            gradient->setVector(stage::Vec2(std::cos(a), std::sin(a)));
        });
        gradient->runAction(stage::RepeatForever::create(turn));
        layer->addChild(gradient);

        // A missing logo leaves the backdrop without it (the sprite's creation logs which file).
        if (auto* logo = stage::Sprite::create("family/logo.png")) {
            logo->setPosition(window.width * 0.5f, window.height * 0.5f);
            layer->addChild(logo);
        }
    };
}

}  // namespace

stage::Scene* FamilyScene::createScene() {
    stage::log("FamilyScene::createScene 1");
    auto* scene = stage::Scene::create();
    scene->setName("FamilyScene");
    stage::log("FamilyScene::createScene 2, scene->name = %s, scene=%p", scene->getName().c_str(),
               static_cast<void*>(scene));

    auto* layer = new (std::nothrow) FamilyScene();
    if (layer && layer->init()) {
        layer->autorelease();
    } else {
        delete layer;
        stage::log("FamilyScene::createScene: the home layer could not be created; the scene stays empty");
        return scene;
    }
    layer->setName("FamilyScene");
    stage::log("FamilyScene::createScene 3, layer->name = %s", layer->getName().c_str());
    scene->addChild(layer, 0);
    stage::log("FamilyScene::createScene 4");
    return scene;
}

// Members go in reverse order of declaration: frame_pump, then hub_keeper, then the colour layer. The hub
// dies with the last of its holders, on this (the engine) thread. A host whose input this scene's circles
// disabled (a focus sequence cut short: the engine stops, the scene is dropped) gets it back: nothing that
// exists any more would enable it.
FamilyScene::~FamilyScene() {
    if (user_interact_disabled()) {
        stage::log("FamilyScene: the home scene goes while the host's input is disabled; enabling it again");
        enable_user_interact();
    }
}

bool FamilyScene::init() {
    if (!initWithColor(stage::Color4B{255, 255, 255, 255}))
        return false;

    std::srand(static_cast<unsigned>(std::time(nullptr)));
    stage::Size window = stage::Director::getInstance()->getWinSize();

    std::shared_ptr<family::Local> hub;
    try {
        hub = std::make_shared<family::Local>();
    } catch (const std::logic_error& e) {
        // A second hub on this thread: its run loop cannot own the thread's queue.
        stage::log("FamilyScene::init: %s", e.what());
        return false;
    }
    frame_pump = [hub](float) { hub->run_loop.dispatch(); };
    hub_keeper = [hub]() {};

    scheduleUpdate();

    // The sample document is composed and printed on standard output; the backdrop is added once its canvas
    // size is in.
    auto add_backdrop = makeAddBackdrop(this, window);
    family::write_sample_document(std::cout, add_backdrop);

    family::subscribe_document_road(this, hub, add_backdrop);
    return true;
}

void FamilyScene::update(float dt) {
    stage::ColorLayer::update(dt);
    if (frame_pump)
        frame_pump(dt);
}
