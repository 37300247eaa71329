// The SDL2 window view under X: it opens with the requested title and size, draws through the shared GL
// renderer, reads its frame back after presenting, and turns mouse and finger events into touches. Without a
// $DISPLAY the program starts its own Xvfb (from the xvfb package) for the length of the run.
#include <GLES2/gl2.h>
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "gl/gl_renderer.h"
#include "gl_test_support.h"
#include "xvfb_server.h"

namespace stage::gltest {
namespace {

// Starts an Xvfb when there is no display and points $DISPLAY at it; stops it at the end.
class XvfbEnvironment : public ::testing::Environment {
  public:
    // Static, so that tests can read it without the environment object. It stays empty when a
    // display was already given; tests assert that it is empty and so fail with the reason when no
    // server came up.
    static inline std::string failure;

    void SetUp() override {
        const char* display = std::getenv("DISPLAY");
        // An empty $DISPLAY counts as none.
        if (display && *display)
            return;
        const std::string started = server_.start("1280x1024x24", failure);
        // The last argument allows overwriting, which is needed when $DISPLAY exists but is empty.
        if (!started.empty())
            setenv("DISPLAY", started.c_str(), 1);
    }

    void TearDown() override { server_.stop(); }

  private:
    family::testing::XvfbServer server_;
};

// The initialiser runs before main(), so the environment is registered before the first test opens
// a window. GoogleTest takes ownership of the object and deletes it; the variable exists only to
// make the call happen.
const auto* const xvfb = ::testing::AddGlobalTestEnvironment(new XvfbEnvironment);

constexpr int kW = 120;
constexpr int kH = 90;

// The result may be null when no window could be opened, so callers check it before use.
std::unique_ptr<View> window(Size frame, const char* title = "stage window test") {
    ViewDesc desc;
    desc.frame = frame;
    desc.backend = ViewBackend::Window;
    desc.name = title;
    return createView(desc);
}

class WindowViewTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // A fatal failure in SetUp() makes GoogleTest skip the test body, so the tests below use
        // view_ and sdlWindow_ without checking them again.
        ASSERT_EQ(XvfbEnvironment::failure, "");
        view_ = window({kW, kH});
        ASSERT_NE(view_, nullptr) << "no SDL window with an OpenGL ES 2 context";
        // Found through the GL context that is current after the view was created. The window
        // belongs to view_ and must not be destroyed here.
        sdlWindow_ = SDL_GL_GetCurrentWindow();
        ASSERT_NE(sdlWindow_, nullptr);
    }

    std::unique_ptr<View> view_;
    SDL_Window* sdlWindow_ = nullptr;
};

TEST_F(WindowViewTest, OpensWithTitleAndFrameSize) {
    EXPECT_STREQ(SDL_GetWindowTitle(sdlWindow_), "stage window test");
    EXPECT_FALSE(view_->isHeadless());
    EXPECT_EQ(view_->getFrameSize(), Size(kW, kH));
}

TEST_F(WindowViewTest, DrawsPresentsAndReadsTheFrameBack) {
    Renderer& r = view_->renderer();
    r.beginFrame(Rect(0, 0, kW, kH), kClearWhite);
    // What is drawn up to beginClipContent() is the shape of the clip, and what follows until
    // popClip() shows only inside it. The blue quad covers the whole frame but appears only in the
    // disc of radius 20 around (90, 45). The red bar comes after popClip() and is not clipped.
    r.pushClip(0.f, false);
    drawDisc(r, {90, 45}, 20, kBlack);
    r.beginClipContent();
    drawQuad(r, Rect(0, 0, kW, kH), kBlue);
    r.popClip();
    drawQuad(r, Rect(0, 0, 30, kH), kRed);
    r.endFrame();

    // What present copies into the window's own framebuffer is the frame.
    auto* gl = dynamic_cast<GLRenderer*>(&r);
    ASSERT_NE(gl, nullptr);
    // Done before present(), because the content of the window's back buffer is undefined after a
    // swap.
    gl->copyFrameTo(0);
    // glReadPixels reads from the bound framebuffer, so the window's own, 0, is bound explicitly.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    uint8_t onScreen[4] = {};
    glReadPixels(10, 45, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, onScreen);
    EXPECT_TRUE(near(Color4B{onScreen[0], onScreen[1], onScreen[2], onScreen[3]}, kRed));

    view_->present();
    Frame frame = readFrame(r);  // still the frame after the swap
    ASSERT_EQ(frame.width, kW);
    ASSERT_EQ(frame.height, kH);
    EXPECT_TRUE(near(frame.design(10, 45), kRed));
    EXPECT_TRUE(near(frame.design(90, 45), kBlue));
    // (60, 80) lies right of the red bar, which ends at x = 30, and about 46 from the disc's
    // centre, so the clear colour must show.
    EXPECT_TRUE(near(frame.design(60, 80), kWhite));
}

// A frame too large for the screen is still the frame asked for (a phone's, with its content scale); the
// window shrinks keeping its shape and shows the frame scaled to it.
TEST(WindowView, FrameTooLargeForTheScreenKeepsItsSizeInASmallerWindow) {
    // These tests use no fixture, so they check for the display themselves.
    ASSERT_EQ(XvfbEnvironment::failure, "");
    // Needs a screen that 2400 × 1200 does not fit; the server started above offers 1280 × 1024.
    auto view = window({2400, 1200});
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->getFrameSize(), Size(2400, 1200));
    int w = 0;
    int h = 0;
    SDL_GetWindowSize(SDL_GL_GetCurrentWindow(), &w, &h);
    EXPECT_LT(w, 2400);
    // The tolerance allows for sides rounded to whole pixels.
    EXPECT_NEAR(static_cast<float>(w) / static_cast<float>(h), 2.f, 0.01f);

    Renderer& r = view->renderer();
    r.beginFrame(Rect(0, 0, 2400, 1200), kClearWhite);
    drawQuad(r, Rect(0, 0, 1200, 1200), kRed);
    drawQuad(r, Rect(1200, 0, 1200, 1200), kBlue);
    r.endFrame();
    Frame read = readFrame(r);
    EXPECT_EQ(read.width, 2400) << "the frame is the size asked for";
    EXPECT_EQ(read.height, 1200);

    auto* gl = dynamic_cast<GLRenderer*>(&r);
    ASSERT_NE(gl, nullptr);
    int drawableW = 0;
    int drawableH = 0;
    // The drawable is measured in pixels and can differ from the window size on a high-density
    // display, so the copy and the reads use the drawable's size.
    SDL_GL_GetDrawableSize(SDL_GL_GetCurrentWindow(), &drawableW, &drawableH);
    gl->copyFrameTo(0, drawableW, drawableH);  // what present shows
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // The colours meet at frame x = 1200, the middle of the drawable. A quarter and three quarters
    // of the width are the centres of the two halves, far from any blending at the seam: 300 and
    // 900 in a drawable 1200 wide.
    for (const auto& [x, colour] : {std::pair{drawableW / 4, kRed}, std::pair{drawableW * 3 / 4, kBlue}}) {
        uint8_t onScreen[4] = {};
        glReadPixels(x, drawableH / 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, onScreen);
        EXPECT_TRUE(near(Color4B{onScreen[0], onScreen[1], onScreen[2], onScreen[3]}, colour)) << x;
    }
}

// --- Events ---

struct Touch {
    TouchPhase phase;
    int id;
    Vec2 at;
    // Positions are compared for equality, so the cases use fractions whose products are exact in
    // a float, such as 0.25 × 90 = 22.5.
    bool operator==(const Touch& o) const { return phase == o.phase && id == o.id && at == o.at; }
};

// GoogleTest finds this by argument-dependent lookup and uses it to print the touches when a
// comparison fails.
void PrintTo(const Touch& t, std::ostream* os) {
    // Indexed by the value of the phase, so the names must keep the order of the enum.
    const char* phases[] = {"Began", "Moved", "Ended", "Cancelled"};
    *os << phases[static_cast<int>(t.phase)] << "(" << t.id << " at " << t.at.x << "," << t.at.y << ")";
}

SDL_Event mouseButton(SDL_Window* w, bool down, int x, int y, Uint8 button = SDL_BUTTON_LEFT,
                      Uint32 which = 0) {
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.windowID = SDL_GetWindowID(w);
    // SDL_TOUCH_MOUSEID here marks a mouse event that SDL made from a finger.
    e.button.which = which;
    e.button.button = button;
    e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.button.x = x;
    e.button.y = y;
    return e;
}

SDL_Event mouseMotion(SDL_Window* w, int x, int y, Uint32 buttons) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.windowID = SDL_GetWindowID(w);
    // A mask of the buttons held during the motion: SDL_BUTTON_LMASK for a drag, 0 for mere
    // hovering.
    e.motion.state = buttons;
    e.motion.x = x;
    e.motion.y = y;
    return e;
}

SDL_Event finger(Uint32 type, SDL_FingerID id, float x, float y) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.fingerId = id;
    // SDL gives finger positions as fractions of the window, from 0 to 1, while mouse positions
    // are in window coordinates.
    e.tfinger.x = x;
    e.tfinger.y = y;
    return e;
}

SDL_Event windowEvent(SDL_Window* w, Uint8 what) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = SDL_GetWindowID(w);
    e.window.event = what;
    return e;
}

struct EventCase {
    const char* name;
    // A function rather than a ready list, because the events carry the id of a window that
    // SetUp() opens only when the case runs.
    std::vector<SDL_Event> (*events)(SDL_Window*);
    std::vector<Touch> touches;
};

class WindowEventTest : public WindowViewTest, public ::testing::WithParamInterface<EventCase> {};

TEST_P(WindowEventTest, BecomeTouches) {
    std::vector<Touch> seen;
    const TouchFeed feed = [&](TouchPhase phase, int id, Vec2 at) { seen.push_back({phase, id, at}); };
    view_->pollEvents(feed);  // what the X server sent on its own (mapping, focus) goes first
    seen.clear();
    // SDL_PushEvent copies the event into the queue and returns 1 when it was added; 0 means an
    // event filter dropped it.
    for (SDL_Event e : GetParam().events(sdlWindow_)) ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
    EXPECT_TRUE(view_->pollEvents(feed));
    EXPECT_EQ(seen, GetParam().touches);
}

// The last argument names each case after its name field, which must therefore be unique and free
// of spaces.
INSTANTIATE_TEST_SUITE_P(
    WindowView, WindowEventTest,
    ::testing::Values(
        EventCase{"MouseDragIsTouchZero",
                  [](SDL_Window* w) {
                      return std::vector<SDL_Event>{mouseButton(w, true, 10, 20),
                                                    mouseMotion(w, 15, 25, SDL_BUTTON_LMASK),
                                                    mouseButton(w, false, 16, 26)};
                  },
                  {{TouchPhase::Began, 0, {10, 20}},
                   {TouchPhase::Moved, 0, {15, 25}},
                   {TouchPhase::Ended, 0, {16, 26}}}},
        EventCase{"MotionWithoutAPressIsNoTouch",
                  [](SDL_Window* w) { return std::vector<SDL_Event>{mouseMotion(w, 5, 5, 0)}; },
                  {}},
        EventCase{"OtherButtonsAreNoTouch",
                  [](SDL_Window* w) {
                      return std::vector<SDL_Event>{mouseButton(w, true, 5, 5, SDL_BUTTON_RIGHT),
                                                    mouseButton(w, false, 5, 5, SDL_BUTTON_RIGHT)};
                  },
                  {}},
        EventCase{"MouseMadeFromFingersIsSkipped",
                  [](SDL_Window* w) {
                      // The finger sends its own events as well, so taking this one too would
                      // report a single finger as two touches.
                      return std::vector<SDL_Event>{
                          mouseButton(w, true, 5, 5, SDL_BUTTON_LEFT, SDL_TOUCH_MOUSEID)};
                  },
                  {}},
        EventCase{"FingersAreTouchesFromOne",
                  [](SDL_Window*) {
                      // Ids start at 1 because 0 is the mouse. Finger 77 gets 1 and 78 gets 2;
                      // when 77 lifts, its id is free again and goes to 79, while 78 keeps 2. On
                      // the 120 × 90 frame (0.5, 0.25) becomes (60, 22.5).
                      return std::vector<SDL_Event>{
                          finger(SDL_FINGERDOWN, 77, 0.5f, 0.25f),    finger(SDL_FINGERDOWN, 78, 0.25f, 0.5f),
                          finger(SDL_FINGERMOTION, 77, 0.75f, 0.25f), finger(SDL_FINGERUP, 77, 0.75f, 0.5f),
                          finger(SDL_FINGERDOWN, 79, 0.f, 0.f),       finger(SDL_FINGERUP, 78, 0.25f, 0.5f)};
                  },
                  {{TouchPhase::Began, 1, {60, 22.5f}},
                   {TouchPhase::Began, 2, {30, 45}},
                   {TouchPhase::Moved, 1, {90, 22.5f}},
                   {TouchPhase::Ended, 1, {90, 45}},
                   {TouchPhase::Began, 1, {0, 0}},
                   {TouchPhase::Ended, 2, {30, 45}}}},
        EventCase{"UnknownFingerIsIgnored",
                  [](SDL_Window*) { return std::vector<SDL_Event>{finger(SDL_FINGERUP, 5, 0.5f, 0.5f)}; },
                  {}},
        EventCase{"FocusLossCancelsTouchesInProgress",
                  [](SDL_Window* w) {
                      // The cancels carry the last known positions. The release after them gives
                      // no Ended, since touch 0 is already over.
                      return std::vector<SDL_Event>{
                          mouseButton(w, true, 10, 20), finger(SDL_FINGERDOWN, 3, 0.5f, 0.5f),
                          windowEvent(w, SDL_WINDOWEVENT_FOCUS_LOST), mouseButton(w, false, 10, 20)};
                  },
                  {{TouchPhase::Began, 0, {10, 20}},
                   {TouchPhase::Began, 1, {60, 45}},
                   {TouchPhase::Cancelled, 0, {10, 20}},
                   {TouchPhase::Cancelled, 1, {60, 45}}}}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(WindowViewTest, QuitEndsTheEventLoopForGood) {
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    ASSERT_EQ(SDL_PushEvent(&quit), 1);
    EXPECT_FALSE(view_->pollEvents(nullptr));
    // The queue no longer holds the quit event, so this result comes from what the view remembers.
    EXPECT_FALSE(view_->pollEvents(nullptr)) << "the window stays closed";
}

TEST_F(WindowViewTest, ClosingTheWindowEndsTheEventLoop) {
    // Pushed by hand, so SDL adds no SDL_QUIT of its own and the close event alone has to end the
    // loop.
    SDL_Event close = windowEvent(sdlWindow_, SDL_WINDOWEVENT_CLOSE);
    ASSERT_EQ(SDL_PushEvent(&close), 1);
    EXPECT_FALSE(view_->pollEvents(nullptr));
}

// In a window shrunk to fit the screen the mouse still touches in frame pixels.
TEST(WindowView, ATouchInAShrunkWindowIsAtItsFramePixel) {
    ASSERT_EQ(XvfbEnvironment::failure, "");
    auto view = window({2400, 1200});
    ASSERT_NE(view, nullptr);
    SDL_Window* w = SDL_GL_GetCurrentWindow();
    int width = 0;
    int height = 0;
    SDL_GetWindowSize(w, &width, &height);
    // At full size, window and frame pixels would be the same and the test would prove nothing.
    ASSERT_LT(width, 2400);
    view->pollEvents(nullptr);  // what the X server sent on its own
    std::vector<Touch> seen;
    // Different fractions on the two axes expose a swap or a flip: a quarter down is frame y 300,
    // and a flipped y would give 900.
    SDL_Event down = mouseButton(w, true, width / 2, height / 4);
    ASSERT_EQ(SDL_PushEvent(&down), 1);
    view->pollEvents([&](TouchPhase phase, int id, Vec2 at) { seen.push_back({phase, id, at}); });
    ASSERT_EQ(seen.size(), 1u);
    // The integer divisions above can lose part of a window pixel, so the tolerance is one of
    // them: 2 frame pixels for a window 1200 wide. It serves both axes because the window keeps
    // the frame's shape.
    const float pixel = 2400.f / static_cast<float>(width);  // one window pixel, in frame pixels
    EXPECT_NEAR(seen[0].at.x, 1200.f, pixel);
    EXPECT_NEAR(seen[0].at.y, 300.f, pixel);
}

}  // namespace
}  // namespace stage::gltest
