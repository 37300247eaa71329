/*
 * Builds the black scene shown for an open circle and tells the host when to insert, hide, show
 * and remove views. The end of the fade triggers insert and hide; leaving triggers show, then
 * remove. It shares back_waiting and hasEntered with the back handling in focus_return, which pops
 * the scene only once it has entered.
 */
#include "focus/focus_scene.h"

#include "bridge/host_calls.h"
#include "focus/focus_return.h"
#include "stage/log.h"
#include "stage/transition_scene.h"

namespace {

// The scene and layer name, and the scene the host is told its view belongs to.
constexpr char kSceneName[] = "FocusScene";

}  // namespace

stage::Scene* FocusScene::createScene(const std::string& id, const std::string& url) {
    stage::log("FocusScene::createScene 1");
    stage::Scene* scene = stage::Scene::create();
    scene->setName(kSceneName);
    stage::log("FocusScene::createScene 2, scene->name = %s, scene=%p", scene->getName().c_str(),
               static_cast<void*>(scene));

    auto* layer = new FocusScene;
    if (!layer->init()) {
        layer->release();
        stage::log("FocusScene::createScene: the layer could not be initialised");
        return nullptr;
    }
    layer->autorelease();
    layer->setName(kSceneName);
    // Set before the scene is handed out, since the host calls on entering and leaving pass both
    // on.
    layer->id = id;
    layer->url = url;
    scene->addChild(layer);
    return scene;
}

// During a fade the given scene is the transition, so the incoming scene is searched instead. The
// cast turns a missing child, or one of another type, into null.
FocusScene* FocusScene::layerOf(stage::Scene* scene) {
    if (scene && scene->isTransition()) {
        scene = static_cast<stage::TransitionScene*>(scene)->getInScene();
    }
    return scene ? dynamic_cast<FocusScene*>(scene->getChildByName(kSceneName)) : nullptr;
}

FocusScene::~FocusScene() = default;

bool FocusScene::init() {
    return initWithColor(stage::Color4B{0, 0, 0, 255});
}

void FocusScene::onEnter() {
    stage::ColorLayer::onEnter();
    stage::log("void FocusScene::onEnter()");
}

void FocusScene::onEnterTransitionDidFinish() {
    stage::ColorLayer::onEnterTransitionDidFinish();
    stage::log("void FocusScene::onEnterTransitionDidFinish()");
    insertViewIntoStageView(kSceneName, id, url);
    setStageViewVisible(false);
    // Must be set before the waiting back runs: back_from_focus_scene checks hasEntered and would
    // otherwise only mark the back as waiting again.
    entered_ = true;
    if (back_waiting) {
        back_waiting = false;
        stage::log(
            "void FocusScene::onEnterTransitionDidFinish(): the back that came while entering is "
            "carried out");
        family::back_from_focus_scene();
    }
}

void FocusScene::onExitTransitionDidStart() {
    stage::log("void FocusScene::onExitTransitionDidStart()");
    stage::ColorLayer::onExitTransitionDidStart();
    setStageViewVisible(true);
}

void FocusScene::onExit() {
    removeViewFromStageView(kSceneName, id, url);
    stage::log("void FocusScene::onExit()");
    stage::ColorLayer::onExit();
}
