// The host-surface view on a context the test owns, as a GLSurfaceView owns its own: it draws into the
// host's framebuffer 0 and leaves every EGL object alone (the host's display keeps working after the view is
// gone); it sets its own viewport after a resize; after the context is replaced every texture shows its own
// picture again, although the new context hands out the old names to other textures; clipping still works;
// views that own their surface refuse both reports.
#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <vector>

#include "gl_test_support.h"
#include "host_gl_context.h"
#include "stage/engine.h"

namespace stage::gltest {
namespace {

using stage::testing::HostGLContext;

std::unique_ptr<View> hostSurface(Size frame) {
    ViewDesc desc;
    desc.frame = frame;
    desc.backend = ViewBackend::HostSurface;
    return createView(desc);
}

// A w × h texture of one colour.
RefPtr<Texture> solid(Renderer& r, int w, int h, Color4B c) {
    std::vector<uint8_t> pixels;
    for (int i = 0; i < w * h; ++i) pixels.insert(pixels.end(), {c.r, c.g, c.b, c.a});
    return r.createTexture(w, h, pixels.data());
}

TEST(HostSurfaceView, DrawsIntoTheHostsFramebufferAndLeavesItsEglObjectsAlone) {
    HostGLContext host;
    ASSERT_TRUE(host.open(64, 48));
    const EGLContext context = eglGetCurrentContext();
    const EGLSurface surface = eglGetCurrentSurface(EGL_DRAW);
    {
        auto view = hostSurface({64, 48});
        ASSERT_NE(view, nullptr);
        Renderer& r = view->renderer();
        r.beginFrame(Rect(0, 0, 64, 48), kClearWhite);
        drawQuad(r, Rect(0, 0, 32, 48), kRed);
        r.endFrame();
        view->present();
        EXPECT_EQ(eglGetCurrentContext(), context);
        EXPECT_EQ(eglGetCurrentSurface(EGL_DRAW), surface);
        // What the host's own framebuffer holds, read by the host.
        uint8_t left[4] = {};
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glReadPixels(2, 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, left);
        EXPECT_TRUE(near(Color4B{left[0], left[1], left[2], left[3]}, kRed));
        EXPECT_TRUE(near(readFrame(r).design(50, 20), kWhite));
    }
    // The view is gone: the host's context is still current and its display still works.
    EXPECT_EQ(eglGetCurrentContext(), context);
    EXPECT_TRUE(host.swap());
    EXPECT_TRUE(host.displayUsable());
}

TEST(HostSurfaceView, IsRefusedWithoutACurrentContext) {
    LogCapture logs;
    eglMakeCurrent(eglGetCurrentDisplay(), EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    EXPECT_EQ(hostSurface({64, 48}), nullptr);
    EXPECT_TRUE(logs.contains("HostSurfaceView: no GL context is current on this thread"))
        << logs.find("View");
}

TEST(HostSurfaceView, AResizeWithTheSameContextDrawsOverTheWholeNewFrame) {
    HostGLContext host;
    ASSERT_TRUE(host.open(64, 48));
    auto view = hostSurface({64, 48});
    ASSERT_NE(view, nullptr);
    view->setDesignResolutionSize(64, 48, ResolutionPolicy::NoBorder);
    Renderer& r = view->renderer();
    r.beginFrame(Rect(0, 0, 64, 48), kClearWhite);
    r.endFrame();

    ASSERT_TRUE(host.resize(96, 200));
    ASSERT_TRUE(view->resize({96, 200}));
    EXPECT_EQ(view->getFrameSize(), Size(96, 200));
    // No-border over the new frame: the scale of the longer side, the design size kept.
    EXPECT_FLOAT_EQ(view->getScale(), 200.f / 48.f);
    EXPECT_EQ(view->getDesignResolutionSize(), Size(64, 48));
    r.beginFrame(Rect(0, 0, 96, 200), kClearWhite);
    drawQuad(r, Rect(0, 0, 96, 200), kBlue, solid(r, 1, 1, kWhite).get());
    r.endFrame();
    Frame frame = readFrame(r);
    ASSERT_EQ(frame.width, 96);
    ASSERT_EQ(frame.height, 200);
    // The far corner too: the context's viewport alone would still be 64 × 48.
    EXPECT_TRUE(near(frame.design(94, 198), kBlue));
    EXPECT_TRUE(near(frame.design(1, 1), kBlue));
}

TEST(HostSurfaceView, TexturesShowTheirOwnPicturesInAReplacedContext) {
    HostGLContext host;
    ASSERT_TRUE(host.open(64, 48));
    auto view = hostSurface({64, 48});
    ASSERT_NE(view, nullptr);
    Renderer& r = view->renderer();
    RefPtr<Texture> red = solid(r, 4, 4, kRed);
    RefPtr<Texture> blue = solid(r, 2, 2, kBlue);
    auto draw = [&] {
        r.beginFrame(Rect(0, 0, 64, 48), kClearWhite);
        drawQuad(r, Rect(0, 0, 32, 48), kWhite, red.get());
        r.pushClip(0.f, false);
        drawDisc(r, {48, 24}, 10, kBlack);
        r.beginClipContent();
        drawQuad(r, Rect(32, 0, 32, 48), kWhite, blue.get());
        r.popClip();
        r.endFrame();
        return readFrame(r);
    };
    const Frame before = draw();
    EXPECT_TRUE(near(before.design(10, 10), kRed));
    EXPECT_TRUE(near(before.design(48, 24), kBlue));
    EXPECT_TRUE(near(before.design(62, 2), kWhite)) << "outside the clip";

    ASSERT_TRUE(host.replaceContext());
    ASSERT_TRUE(view->contextReplaced());
    // The first textures of the new context get the names red and blue had.
    RefPtr<Texture> green = solid(r, 4, 4, kGreen);
    RefPtr<Texture> black = solid(r, 2, 2, kBlack);
    const Frame after = draw();
    EXPECT_EQ(after.rgba, before.rgba);
    EXPECT_TRUE(near(after.design(10, 10), kRed));
    // The new textures are theirs, and the old ones go without deleting them.
    r.beginFrame(Rect(0, 0, 64, 48), kClearWhite);
    red = RefPtr<Texture>();
    blue = RefPtr<Texture>();
    drawQuad(r, Rect(0, 0, 32, 48), kWhite, green.get());
    drawQuad(r, Rect(32, 0, 32, 48), kWhite, black.get());
    r.endFrame();
    const Frame last = readFrame(r);
    EXPECT_TRUE(near(last.design(10, 10), kGreen));
    EXPECT_TRUE(near(last.design(50, 10), kBlack));
}

// A host that reports a context it kept (as a device that preserved it over a pause may): nothing is made
// again, the textures keep their names, the frame is the same.
TEST(HostSurfaceView, AContextTheHostKeptIsNotMadeAgain) {
    HostGLContext host;
    ASSERT_TRUE(host.open(16, 16));
    auto view = hostSurface({16, 16});
    ASSERT_NE(view, nullptr);
    Renderer& r = view->renderer();
    RefPtr<Texture> red = solid(r, 2, 2, kRed);
    auto draw = [&] {
        r.beginFrame(Rect(0, 0, 16, 16), kClearWhite);
        drawQuad(r, Rect(0, 0, 8, 16), kWhite, red.get());
        r.endFrame();
        return readFrame(r);
    };
    const Frame before = draw();
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    LogCapture logs;
    ASSERT_TRUE(view->contextReplaced());
    EXPECT_TRUE(logs.contains("HostSurfaceView: the host kept its GL context; its objects are still there"));
    const Frame after = draw();
    EXPECT_EQ(after.rgba, before.rgba);
    GLint again = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &again);
    EXPECT_EQ(again, bound) << "the texture was not made again";
    EXPECT_EQ(glIsTexture(static_cast<GLuint>(bound) + 1), GL_FALSE) << "nothing new was made";
}

TEST(HostSurfaceView, ATextureWhosePixelsAreGoneDrawsTransparentWithALogLine) {
    HostGLContext host;
    ASSERT_TRUE(host.open(16, 16));
    auto view = hostSurface({16, 16});
    ASSERT_NE(view, nullptr);
    Renderer& r = view->renderer();
    const std::vector<uint8_t> red(4 * 4 * 4, 255);
    RefPtr<Texture> lost = r.createTexture(4, 4, red.data(), true, [] { return std::vector<uint8_t>(); });
    ASSERT_TRUE(host.replaceContext());
    ASSERT_TRUE(view->contextReplaced());
    LogCapture logs;
    r.beginFrame(Rect(0, 0, 16, 16), kClearWhite);
    drawQuad(r, Rect(0, 0, 16, 16), kWhite, lost.get());
    r.endFrame();
    EXPECT_TRUE(near(readFrame(r).design(8, 8), kWhite));
    EXPECT_EQ(logs.count("the pixels of a 4x4 texture cannot be made again"), 1u);
}

// drawFrame's clock: the wall clock unless the host chose the virtual one (exactly one interval a frame).
TEST(HostSurfaceView, AnEngineOnAHostSurfaceRunsOnTheWallClockUnlessTheHostChoosesTheVirtualOne) {
    struct Case {
        const char* what;
        std::optional<Clock::Mode> chosen;
        Clock::Mode mode;
    };
    const Case cases[] = {{"default", std::nullopt, Clock::Mode::Steady},
                          {"virtual", Clock::Mode::Virtual, Clock::Mode::Virtual}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HostGLContext host;
        ASSERT_TRUE(host.open(75, 133));
        EngineDesc desc;
        desc.view.frame = Size(75, 133);
        desc.view.backend = ViewBackend::HostSurface;
        desc.makeView = [](const ViewDesc& d) { return createView(d); };
        desc.clock = c.chosen;
        Engine engine(std::move(desc));
        stage::testing::TestApplication app;
        ASSERT_TRUE(engine.launch(app));
        const Clock::time_point start = engine.director().getClock().now();
        engine.step(3);
        EXPECT_EQ(engine.director().getClock().mode(), c.mode);
        const float dt = engine.director().getDeltaTime();
        if (c.mode == Clock::Mode::Virtual) {
            EXPECT_EQ(dt, static_cast<float>(1.0 / 60.0));
            EXPECT_EQ(engine.director().getClock().now() - start, std::chrono::nanoseconds(50000000));
        } else {
            EXPECT_GE(dt, 0.f);
            EXPECT_LE(dt, 0.25f) << "a stall is clamped";
        }
    }
}

TEST(HostSurfaceView, ViewsThatOwnTheirSurfaceRefuseTheHostsReports) {
    LogCapture logs;
    auto view = makeHeadlessView(32, 32);
    ASSERT_NE(view, nullptr);
    EXPECT_FALSE(view->contextReplaced());
    EXPECT_FALSE(view->resize({64, 64}));
    EXPECT_EQ(view->getFrameSize(), Size(32, 32));
    EXPECT_TRUE(logs.contains("View: this view owns its GL context; it is never replaced"));
    EXPECT_TRUE(logs.contains("View: this view owns its surface; a resize to 64 x 64 is refused"));
}

}  // namespace
}  // namespace stage::gltest
