// Steady-state frames of the GL renderer allocate nothing: the batch's vertex buffer and the clip stack keep
// their capacity from frame to frame. Nor do whole frames of the engine (update, a moving cached picture,
// render, the frame's timing kept), however many of them run. Counted by replacing the global operator new in
// this program only; the driver's C++ allocations (llvmpipe's LLVM) count too, its C allocations do not.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "engine_fixture.h"
#include "gl_test_support.h"
#include "stage/engine.h"
#include "stage/layers.h"
#include "stage/raster_cache.h"
#include "stage/sprite.h"
#include "view/create_view.h"

namespace {
std::atomic<long> allocations{0};
}  // namespace

// Every replaceable form goes through malloc and free, so that no pair is split between this counter and the
// library's (or a sanitizer's) own; GCC cannot see that they belong together.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
namespace {
void* counted(std::size_t size) noexcept {
    allocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size ? size : 1);
}
}  // namespace
void* operator new(std::size_t size) {
    if (void* p = counted(size))
        return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    if (void* p = counted(size))
        return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return counted(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return counted(size);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
#pragma GCC diagnostic pop

namespace stage::gltest {
namespace {

TEST(RendererAllocations, SteadyFramesAllocateNothing) {
    auto view = makeHeadlessView(200, 160);
    ASSERT_NE(view, nullptr);
    Renderer& r = view->renderer();
    const uint8_t texel[4] = {255, 255, 255, 255};
    RefPtr<Texture> texture = r.createTexture(1, 1, texel);
    std::vector<Vertex> quads;
    for (int i = 0; i < 300; ++i) {
        addQuad(quads, Rect(static_cast<float>(i % 20) * 10.f, static_cast<float>(i / 20) * 10.f, 10.f, 10.f),
                kRed);
    }
    std::vector<uint8_t> rgba;
    int w = 0;
    int h = 0;
    auto frame = [&] {
        r.beginFrame(Rect(0, 0, 200, 160), kClearWhite);
        r.drawTriangles(quads.data(), quads.size() / 2, nullptr);
        r.pushClip(0.1f, false);
        r.drawTriangles(quads.data(), 6, texture.get());
        r.beginClipContent();
        r.drawTriangles(quads.data() + quads.size() / 2, quads.size() / 2, texture.get());
        r.popClip();
        r.endFrame();
        r.readFrame(rgba, w, h);
    };
    frame();
    frame();
    const long before = allocations.load();
    for (int i = 0; i < 20; ++i) frame();
    EXPECT_EQ(allocations.load() - before, 0);
    EXPECT_EQ(r.stats().drawCalls, 3);
}

TEST(RendererAllocations, EngineFramesAllocateNothing) {
    Node* card = nullptr;
    testing::TestApplication app;
    app.makeScene = [&card] {
        Scene* scene = Scene::create();
        scene->addChild(ColorLayer::create(Color4B{255, 255, 255, 255}));
        card = Node::create();
        card->setContentSize(Size(100.f, 100.f));
        card->setRasterCacheable(true);
        std::vector<uint8_t> pixels(32 * 32 * 4, 200);
        Sprite* picture = Sprite::createWithTexture(
            Director::getInstance()->getRenderer()->createTexture(32, 32, pixels.data()));
        picture->setPosition(50.f, 50.f);
        card->addChild(picture);
        scene->addChild(card);
        return scene;
    };
    EngineDesc desc;
    desc.view.frame = {375.f, 667.f};
    desc.view.backend = ViewBackend::Headless;
    desc.makeView = [](const ViewDesc& d) { return createView(d); };
    Engine engine(desc);
    ASSERT_TRUE(engine.launch(app));
    ASSERT_NE(card, nullptr);
    engine.step(3);  // the card's picture is made
    ASSERT_TRUE(engine.director().getRasterCache().hasPicture(card));
    const long before = allocations.load();
    for (int i = 0; i < 300; ++i) {  // past every power of two a growing list of frames would pass
        card->setPosition(100.f + static_cast<float>(i % 50) * 0.37f, 300.f);
        engine.step(1);
    }
    EXPECT_EQ(allocations.load() - before, 0);
    EXPECT_EQ(engine.director().getRasterCache().stats().drawnCached, 1);
}

}  // namespace
}  // namespace stage::gltest
