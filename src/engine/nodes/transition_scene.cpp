#include "stage/transition_scene.h"

#include <algorithm>
#include <cmath>

#include "stage/director.h"
#include "stage/log.h"
#include "stage/touch.h"

namespace stage {
namespace {

// Takes what a node draws, when it is no more than one batch of solid triangles (a colour layer's quad).
class CoverRecorder final : public Renderer {
  public:
    bool plain() const { return plain_ && count_ > 0; }
    const Vertex* vertices() const { return vertices_; }
    size_t count() const { return count_; }

    RefPtr<Texture> createTexture(int, int, const uint8_t*, bool, PixelSource) override { return nullptr; }
    void beginFrame(const Rect&, Color4F) override {}
    void drawTriangles(const Vertex* vertices, size_t count, const Texture* texture) override {
        if (texture || count_ > 0 || count > kMost || !vertices) {
            plain_ = false;
            return;
        }
        std::copy(vertices, vertices + count, vertices_);
        count_ = count;
    }
    void pushClip(float, bool) override { plain_ = false; }
    void beginClipContent() override { plain_ = false; }
    void popClip() override { plain_ = false; }
    void endFrame() override {}
    RenderStats stats() const override { return {}; }
    bool readFrame(std::vector<uint8_t>&, int&, int&) override { return false; }

  private:
    static constexpr size_t kMost = 6;
    Vertex vertices_[kMost] = {};
    size_t count_ = 0;
    bool plain_ = true;
};

}  // namespace
namespace {

void resetScene(Scene* scene) {
    if (!scene)
        return;
    scene->setVisible(true);
    scene->setPosition(0.f, 0.f);
    scene->setScale(1.f);
}

}  // namespace

TransitionScene* TransitionScene::create(float duration, Scene* scene) {
    auto* transition = new TransitionScene;
    if (!transition->initWithDuration(duration, scene)) {
        transition->release();
        return nullptr;
    }
    transition->autorelease();
    return transition;
}

TransitionScene::~TransitionScene() {
    if (inScene_)
        inScene_->release();
    if (outScene_)
        outScene_->release();
}

bool TransitionScene::initWithDuration(float duration, Scene* scene) {
    if (!scene) {
        log("TransitionScene::initWithDuration: rejected a null incoming scene");
        return false;
    }
    if (!std::isfinite(duration) || duration < 0.f) {
        log("TransitionScene::initWithDuration: rejected duration %g", static_cast<double>(duration));
        return false;
    }
    Scene* running = Director::getInstance()->getRunningScene();
    if (scene == running || scene == this) {
        log("TransitionScene::initWithDuration: the incoming scene is already running");
        return false;
    }
    duration_ = duration;
    scene->retain();
    if (inScene_)
        inScene_->release();
    inScene_ = scene;
    if (running)
        running->retain();
    if (outScene_)
        outScene_->release();
    outScene_ = running;
    return true;
}

void TransitionScene::hideOutShowIn() {
    if (outScene_)
        outScene_->setVisible(false);
    if (inScene_)
        inScene_->setVisible(true);
}

void TransitionScene::finish() {
    resetScene(inScene_);
    resetScene(outScene_);
    Scene* incoming = inScene_;
    scheduleOnce([incoming](float) { Director::getInstance()->replaceScene(incoming); }, 0.f,
                 "TransitionScene::finish");
}

void TransitionScene::onEnter() {
    Scene::onEnter();
    Director::getInstance()->getEventDispatcher()->setEnabled(false);
    if (outScene_)
        outScene_->onExitTransitionDidStart();
    if (inScene_)
        inScene_->onEnter();
}

void TransitionScene::onExit() {
    Scene::onExit();
    Director* director = Director::getInstance();
    director->getEventDispatcher()->setEnabled(true);
    if (outScene_ && outScene_->isRunning())
        outScene_->onExit();
    if (!inScene_)
        return;
    if (director->isSceneInStack(inScene_)) {
        inScene_->onEnterTransitionDidFinish();
    } else if (inScene_->isRunning()) {
        // The transition was dropped before it finished (e.g. popped): the incoming scene goes with it.
        inScene_->onExitTransitionDidStart();
        inScene_->onExit();
    }
}

void TransitionScene::cleanup() {
    Scene::cleanup();
    // Scenes that are not on the stack any more (the outgoing one after a replace, the incoming one of a
    // transition dropped early) are dropped for good with the transition.
    Director* director = Director::getInstance();
    if (outScene_ && !director->isSceneInStack(outScene_))
        outScene_->cleanup();
    if (inScene_ && !director->isSceneInStack(inScene_))
        inScene_->cleanup();
}

void TransitionScene::visit(Renderer& renderer, const Affine& parentToWorld) {
    if (!isVisible())
        return;
    Affine world = parentToWorld * getNodeToParentTransform();
    // The last child may be a cover over both scenes (a fade's black layer): one that only darkens the
    // frame is left to the renderer, which darkens what is drawn under it instead of blending it over
    // every pixel.
    Node* cover = getChildren().empty() ? nullptr : getChildren().back();
    bool darkened = false;
    if (cover && cover->isVisible() && cover->getChildrenCount() == 0 && !cover->isRasterCacheable()) {
        CoverRecorder recorder;
        cover->visit(recorder, world);
        darkened = recorder.plain() && renderer.beginDarkening(recorder.vertices(), recorder.count());
    }
    if (outScene_)
        outScene_->visit(renderer, world);
    if (inScene_)
        inScene_->visit(renderer, world);
    for (Node* child : getChildren()) {
        if (darkened && child == cover)
            renderer.endDarkening();
        else
            child->visit(renderer, world);
    }
}

void TransitionScene::appendDrawOrder(std::vector<Node*>& out) {
    if (outScene_)
        outScene_->appendDrawOrder(out);
    if (inScene_)
        inScene_->appendDrawOrder(out);
    out.push_back(this);
    for (Node* child : getChildren()) child->appendDrawOrder(out);
}

}  // namespace stage
