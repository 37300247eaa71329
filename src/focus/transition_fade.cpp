/*
 * Covers the outgoing scene with a black layer, switches scenes in one step once the fade is done,
 * and finds the layer again by its tag to remove it on exit.
 */
#include "focus/transition_fade.h"

#include "stage/actions.h"
#include "stage/layers.h"

namespace ovra {

TransitionFade* TransitionFade::create(float duration, stage::Scene* scene) {
    auto* transition = new TransitionFade;
    if (!transition->initWithDuration(duration, scene)) {
        transition->release();
        return nullptr;
    }
    transition->autorelease();
    return transition;
}

TransitionFade::~TransitionFade() = default;

bool TransitionFade::initWithDuration(float duration, stage::Scene* scene) {
    return stage::TransitionScene::initWithDuration(duration, scene);
}

void TransitionFade::onEnter() {
    stage::TransitionScene::onEnter();

    stage::ColorLayer* layer = stage::ColorLayer::create(stage::Color4B{0, 0, 0, 255});
    if (!layer) {
        // No layer to fade (its creation logged why): switch at once rather than never.
        hideOutShowIn();
        finish();
        return;
    }
    // The layer is created with alpha 255, so without this reset the outgoing scene would start
    // out covered.
    layer->setOpacity(0);
    getInScene()->setVisible(false);
    addChild(layer, kFadeLayerZOrder, kFadeLayerTag);

    // opacity: 0 ... 255 over duration / 2 | hideOutShowIn | finish
    stage::Node* fade = getChildByTag(kFadeLayerTag);
    // With a duration of 1 second the fade takes 0.5 and both calls follow it in order, so the
    // transition finishes at half its nominal duration.
    fade->runAction(stage::Sequence::create({
        stage::FadeIn::create(getDuration() / 2),
        stage::CallFunc::create([this] { hideOutShowIn(); }),
        stage::CallFunc::create([this] { finish(); }),
    }));
}

void TransitionFade::onExit() {
    stage::TransitionScene::onExit();
    removeChildByTag(kFadeLayerTag, false);
}

}  // namespace ovra
