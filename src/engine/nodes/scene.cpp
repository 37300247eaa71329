/*
 * Creates autoreleased scenes sized to the window at construction, placed without their anchor
 * offset.
 */
#include "stage/scene.h"

#include "stage/director.h"

namespace stage {

Scene::Scene() {
    ignoreAnchor_ = true;
    setContentSize(Director::getInstance()->getWinSize());
}

Scene* Scene::create() {
    auto* scene = new Scene;
    scene->autorelease();
    return scene;
}

}  // namespace stage
