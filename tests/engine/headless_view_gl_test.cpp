// The headless EGL view and createView: the surface really has the bits asked for, both surface kinds draw
// and read back, bad frame sizes and missing EGL are refused with a log line, and views can be mixed.
#include <GLES2/gl2.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>

#include "allocated_bytes.h"
#include "gl_test_support.h"
#include "view/headless_view.h"

namespace stage::gltest {
namespace {

// Exercises headless GL views with real draws and read-backs. A test makes a view, puts its
// drawing between beginFrame and endFrame, copies the picture out with readFrame and compares
// single pixels. The small helper here can force a surface kind, while createView is called where
// the choice of backend is itself under test. A refused description must give a null view and a
// log line, so a LogCapture has to exist before the view is asked for.
std::unique_ptr<View> headless(Size frame, HeadlessSurface surface = HeadlessSurface::Auto,
                               GLContextAttrs attrs = {}) {
    ViewDesc desc;
    desc.frame = frame;
    desc.backend = ViewBackend::Headless;
    desc.attrs = attrs;
    return createHeadlessView(desc, surface);
}

// The disc drawn between pushClip and beginClipContent only shapes the mask, so its black never
// shows. The red quad covers all of visible, but survives only within 12 units of (32, 24).
void drawClippedDisc(Renderer& r, Rect visible) {
    r.beginFrame(visible, kClearWhite);
    r.pushClip(0.f, false);
    drawDisc(r, {32, 24}, 12, kBlack);
    r.beginClipContent();
    drawQuad(r, visible, kRed);
    r.popClip();
    r.endFrame();
}

class SurfaceTest : public ::testing::TestWithParam<HeadlessSurface> {};

TEST_P(SurfaceTest, HasEightStencilAndTwentyFourDepthBits) {
    auto view = headless({64, 48}, GetParam());
    ASSERT_NE(view, nullptr);
    drawClippedDisc(view->renderer(), Rect(0, 0, 64, 48));  // leaves the surface's framebuffer bound
    GLint stencil = 0;
    GLint depth = 0;
    GLint red = 0;
    GLint alpha = 0;
    // GL answers these queries for the framebuffer bound at that moment, so they must come after
    // the draw.
    glGetIntegerv(GL_STENCIL_BITS, &stencil);
    glGetIntegerv(GL_DEPTH_BITS, &depth);
    glGetIntegerv(GL_RED_BITS, &red);
    glGetIntegerv(GL_ALPHA_BITS, &alpha);
    // Exact equality: a surface with more bits than this fails as well as one with fewer.
    EXPECT_EQ(stencil, 8);
    EXPECT_EQ(depth, 24);
    EXPECT_EQ(red, 8);
    EXPECT_EQ(alpha, 8);
}

TEST_P(SurfaceTest, DrawsClippedAndReadsBack) {
    auto view = headless({64, 48}, GetParam());
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->isHeadless());
    EXPECT_EQ(view->getFrameSize(), Size(64, 48));
    drawClippedDisc(view->renderer(), Rect(0, 0, 64, 48));
    Frame frame = readFrame(view->renderer());
    ASSERT_EQ(frame.width, 64);
    ASSERT_EQ(frame.height, 48);
    // (32, 24) is the disc's centre. (2, 2) is about 37 units away and (32, 44) is 20 away, both
    // beyond the radius of 12, so a quad drawn without its clip would turn them red.
    EXPECT_TRUE(near(frame.design(32, 24), kRed));
    EXPECT_TRUE(near(frame.design(2, 2), kWhite));
    EXPECT_TRUE(near(frame.design(32, 44), kWhite));
}

INSTANTIATE_TEST_SUITE_P(Headless, SurfaceTest,
                         ::testing::Values(HeadlessSurface::Pbuffer, HeadlessSurface::Framebuffer),
                         [](const auto& p) {
                             return std::string(p.param == HeadlessSurface::Pbuffer ? "Pbuffer"
                                                                                    : "Framebuffer");
                         });

struct RefusedSize {
    const char* name;
    Size frame;
};

class RefusedSizeTest : public ::testing::TestWithParam<std::tuple<RefusedSize, ViewBackend>> {};

// Both phrases must stand in the same log line, so a refusal for another reason does not pass.
TEST_P(RefusedSizeTest, IsLoggedAndGivesNoView) {
    LogCapture log;
    ViewDesc desc;
    desc.frame = std::get<0>(GetParam()).frame;
    desc.backend = std::get<1>(GetParam());
    EXPECT_EQ(createView(desc), nullptr);
    const std::string line = log.find("refused");
    EXPECT_NE(line.find("frame size"), std::string::npos) << "log: " << line;
    EXPECT_NE(line.find("1..8192"), std::string::npos) << "log: " << line;
}

const float kInf = std::numeric_limits<float>::infinity();
// Ordered comparisons with NaN are false, so a range check that asks whether the size is too small
// or too large lets it through; it needs a case of its own.
const float kNaN = std::numeric_limits<float>::quiet_NaN();

// Eight sizes with three backends give 24 tests, from ZeroNull to InfiniteWindow. 8193 is one past
// the upper limit, and 0.4 is positive but rounds to 0.
INSTANTIATE_TEST_SUITE_P(
    CreateView, RefusedSizeTest,
    ::testing::Combine(::testing::Values(RefusedSize{"Zero", {0, 0}}, RefusedSize{"ZeroWidth", {0, 100}},
                                         RefusedSize{"Absurd", {100000, 100000}},
                                         RefusedSize{"JustTooWide", {8193, 10}},
                                         RefusedSize{"Negative", {-5, 10}},
                                         RefusedSize{"RoundsToZero", {0.4f, 10}},
                                         RefusedSize{"NaN", {kNaN, 10}}, RefusedSize{"Infinite", {10, kInf}}),
                       ::testing::Values(ViewBackend::Null, ViewBackend::Headless, ViewBackend::Window)),
    [](const auto& p) {
        const ViewBackend b = std::get<1>(p.param);
        return std::string(std::get<0>(p.param).name) + (b == ViewBackend::Null       ? "Null"
                                                         : b == ViewBackend::Headless ? "Headless"
                                                                                      : "Window");
    });

TEST(HeadlessView, FractionalFrameIsRoundedToWholePixels) {
    auto view = headless({100.4f, 50.6f});
    ASSERT_NE(view, nullptr);
    // One value goes down and one goes up: truncating would give 100 x 50 and rounding up 101 x
    // 51, so only rounding to nearest passes.
    EXPECT_EQ(view->getFrameSize(), Size(100, 51));
    view->renderer().beginFrame(Rect(0, 0, 100, 51), kClearWhite);
    view->renderer().endFrame();
    Frame frame = readFrame(view->renderer());
    EXPECT_EQ(frame.width, 100);
    EXPECT_EQ(frame.height, 51);
}

TEST(HeadlessView, FrameBeyondThePbufferLimitStillDraws) {
    // Wider than llvmpipe's pbuffers (4096): the view falls back to a framebuffer object.
    auto view = headless({8192, 8});
    ASSERT_NE(view, nullptr);
    Renderer& r = view->renderer();
    r.beginFrame(Rect(0, 0, 8192, 8), kClearWhite);
    // The quad covers columns 8000 to 8191, so the pixel read at 8191 is the very last column.
    // Column 4000 lies outside it and must keep the clear colour.
    drawQuad(r, Rect(8000, 0, 192, 8), kBlue);
    r.endFrame();
    Frame frame = readFrame(r);
    ASSERT_EQ(frame.width, 8192);
    EXPECT_TRUE(near(frame.pixel(8191, 4), kBlue));
    EXPECT_TRUE(near(frame.pixel(4000, 4), kWhite));
}

TEST(HeadlessView, PresentedFramesDoNotPileUpInTheDriver) {
    // Each frame sends a fresh vertex buffer of 2,000 quads (about 240 KB); a driver that never gets the
    // frames' commands would keep every one of them.
    auto view = headless({64, 48});
    ASSERT_NE(view, nullptr);
    Renderer& r = view->renderer();
    std::vector<Vertex> quads;
    // The remainder keeps x within 0..59, so each quad ends at 63 at the latest and stays inside
    // the 64 wide frame.
    for (int i = 0; i < 2000; ++i) addQuad(quads, Rect(static_cast<float>(i % 60), 4, 4, 4), kBlue);
    auto frames = [&](int count) {
        for (int i = 0; i < count; ++i) {
            r.beginFrame(Rect(0, 0, 64, 48), kClearWhite);
            r.drawTriangles(quads.data(), quads.size(), nullptr);
            r.endFrame();
            view->present();
        }
    };
    // The first 50 frames let caches and buffers reach their working size, so that the measurement
    // starts from a steady state.
    frames(50);
    const size_t warm = family::testing::allocated_bytes();
    frames(400);
    // Both counts become double before the subtraction; as size_t the difference would wrap to a
    // huge number if memory had shrunk.
    const double grownMb =
        (static_cast<double>(family::testing::allocated_bytes()) - static_cast<double>(warm)) / 1048576.0;
    // Keeping every buffer would add roughly 90 MB, so 8 MB leaves room for noise and still
    // catches a pile-up.
    EXPECT_LT(grownMb, 8.0) << "400 frames of 240 KB of vertices each";
}

TEST(HeadlessView, UnavailableColourBitsAreRefusedWithTheirValues) {
    LogCapture log;
    GLContextAttrs attrs;
    attrs.redBits = 16;
    EXPECT_EQ(headless({32, 32}, HeadlessSurface::Auto, attrs), nullptr);
    // The message runs the four sizes together: 16 for red, then the untouched 8 for green, blue
    // and alpha.
    EXPECT_NE(log.find("no OpenGL ES 2 config with RGBA 16888"), "");
}

TEST(HeadlessView, ViewsSwitchContextsByThemselves) {
    auto a = headless({40, 30});
    auto b = headless({20, 10});
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    // b's context is current now; a's renderer must still make its texture in its own context.
    const uint8_t blue[4] = {0, 0, 255, 255};
    RefPtr<Texture> t = a->renderer().createTexture(1, 1, blue);
    // The two frames overlap on purpose: b begins, a begins, both draw, b ends, a ends. Each call
    // has to reach its own context whichever view was used last.
    b->renderer().beginFrame(Rect(0, 0, 20, 10), kClearWhite);
    a->renderer().beginFrame(Rect(0, 0, 40, 30), kClearWhite);
    // White leaves the texture's colour as it is, so the blue read below can only come from the
    // texture made for a.
    drawQuad(a->renderer(), Rect(0, 0, 40, 30), kWhite, t.get());
    drawQuad(b->renderer(), Rect(0, 0, 20, 10), kRed);
    b->renderer().endFrame();
    a->renderer().endFrame();

    Frame fa = readFrame(a->renderer());
    Frame fb = readFrame(b->renderer());
    EXPECT_EQ(fa.width, 40);
    EXPECT_EQ(fb.width, 20);
    EXPECT_TRUE(near(fa.pixel(20, 15), kBlue));
    EXPECT_TRUE(near(fb.pixel(10, 5), kRed));

    // Closing one view leaves the shared EGL display to the other.
    b.reset();
    a->renderer().beginFrame(Rect(0, 0, 40, 30), kClearWhite);
    drawQuad(a->renderer(), Rect(0, 0, 40, 30), kGreen);
    a->renderer().endFrame();
    EXPECT_TRUE(near(readFrame(a->renderer()).pixel(20, 15), kGreen));
}

TEST(CreateView, PicksTheBackendTheDescriptionNames) {
    ViewDesc desc;
    desc.frame = Size(30, 20);
    desc.backend = ViewBackend::Null;
    auto null = createView(desc);
    ASSERT_NE(null, nullptr);
    std::vector<uint8_t> rgba;
    int w = 0;
    int h = 0;
    // The null view exists and has a renderer, but reading a frame from it reports failure instead
    // of giving an empty picture.
    EXPECT_FALSE(null->renderer().readFrame(rgba, w, h)) << "the null view has no frame buffer";

    desc.backend = ViewBackend::Headless;
    auto gl = createView(desc);
    ASSERT_NE(gl, nullptr);
    EXPECT_TRUE(gl->isHeadless());
    EXPECT_EQ(gl->getFrameSize(), Size(30, 20));
    gl->renderer().beginFrame(Rect(0, 0, 30, 20), kClearWhite);
    gl->renderer().endFrame();
    EXPECT_TRUE(gl->renderer().readFrame(rgba, w, h));
}

// Without a usable EGL (here: a vendor file that names no library) createView says so instead of crashing.
// Runs in a child process so that EGL is first loaded with that setting.
TEST(HeadlessViewDeathTest, MissingEglIsOneLogLineAndNoView) {
    // This style starts the test program afresh for the child. A plain fork would inherit an EGL
    // library that earlier tests had already loaded, and the variable set below would come too
    // late.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Passing takes both an exit code of 0, which the child gives only for a null view, and the
    // message on stderr.
    EXPECT_EXIT(
        {
            const std::string vendor =
                std::string(FAMILY_BINARY_DIR) + "/no_egl_vendor." + std::to_string(getpid()) + ".json";
            if (FILE* f = std::fopen(vendor.c_str(), "w")) {
                // The JSON itself is well formed, so what fails is loading the library it points
                // to.
                std::fputs(
                    R"({"file_format_version":"1.0.0","ICD":{"library_path":"/nonexistent/libEGL_x.so"}})",
                    f);
                // Closing writes out the buffered text, so EGL finds the complete file when
                // makeHeadlessView loads it.
                std::fclose(f);
            }
            setenv("__EGL_VENDOR_LIBRARY_FILENAMES", vendor.c_str(), 1);
            const bool refused = makeHeadlessView(32, 32) == nullptr;
            std::remove(vendor.c_str());
            std::exit(refused ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "HeadlessView: EGL is not available");
}

}  // namespace
}  // namespace stage::gltest
