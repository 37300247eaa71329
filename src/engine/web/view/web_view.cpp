/*
 * Puts a View on the page's canvas through WebGL and turns the page's pointer events into touches.
 * createWebView checks the frame size and calls open, which sizes the canvas, makes the context
 * and the renderer, and only then lets the page's listeners in. Events arrive through
 * stage_web_pointer, get a touch number and wait in pending_ until pollEvents hands them to the
 * feed. The page and the renderer's callback both hold the view's address, so the destructor stops
 * the listeners first and frees the renderer while its context still exists.
 */
#include "web/view/web_view.h"

#include <GLES2/gl2.h>
#include <emscripten/emscripten.h>
#include <emscripten/html5.h>
#include <emscripten/html5_webgl.h>

#include <algorithm>
#include <vector>

#include "gl/gl_renderer.h"
#include "stage/log.h"
#include "view/frame_size.h"

extern "C" {
// stage_web.js: pointer listeners of the canvas, per view.
int stage_web_listen_pointers(void* view, const char* selector);
void stage_web_unlisten_pointers(void* view);
}

namespace stage {
namespace {

class WebView final : public View {
  public:
    explicit WebView(Size frame) : View(frame) {}
    ~WebView() override;
    // A copy would leave the page's listeners and the renderer's callback pointing at the first
    // object.
    WebView(const WebView&) = delete;
    WebView& operator=(const WebView&) = delete;

    bool open(const GLContextAttrs& attrs, int width, int height);
    // Valid only after open has returned true; createWebView hands out no other view.
    Renderer& renderer() override { return *renderer_; }
    bool pollEvents(const TouchFeed& feed) override;
    bool isHeadless() const override { return false; }

    // One pointer event from the page, in canvas pixels (y down): queued until the next pollEvents.
    void pointer(int phase, int pointerId, float x, float y);

  private:
    // Holds the touch number, not the page's pointer id, because the pointer's entry may be erased
    // before the event is delivered.
    struct Pending {
        TouchPhase phase;
        int id;
        Vec2 at;
    };
    struct Pointer {
        int pointerId;
        int touchId;
    };

    void makeCurrent() const;
    int touchIdOf(int pointerId, bool begins);

    // Above 0 only while this view owns a context; the destructor relies on that.
    EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context_ = 0;
    bool listening_ = false;
    std::unique_ptr<GLRenderer> renderer_;
    std::vector<Pointer> pointers_;
    std::vector<Pending> pending_;
};

// The browser may take the GPU away (a driver reset, too many contexts): nothing is drawn after that.
EM_BOOL onContextLost(int, const void*, void*) {
    log("WebView: the browser lost the WebGL context; frames are not drawn until the page is reloaded");
    return EM_TRUE;
}

// Also runs for a view whose open failed halfway, so each step checks what was really set up.
WebView::~WebView() {
    if (listening_)
        stage_web_unlisten_pointers(this);
    if (context_ > 0)
        emscripten_set_webglcontextlost_callback(kWebCanvasSelector, nullptr, EM_FALSE, nullptr);
    if (context_ > 0) {
        // The renderer must go while its context is current, as GL calls act on the current
        // context.
        makeCurrent();
        renderer_.reset();
        emscripten_webgl_make_context_current(0);
        emscripten_webgl_destroy_context(context_);
    }
}

void WebView::makeCurrent() const {
    if (emscripten_webgl_get_current_context() == context_)
        return;
    if (emscripten_webgl_make_context_current(context_) != EMSCRIPTEN_RESULT_SUCCESS)
        log("WebView: the WebGL context cannot be made current");
}

bool WebView::open(const GLContextAttrs& attrs, int width, int height) {
    if (emscripten_set_canvas_element_size(kWebCanvasSelector, width, height) != EMSCRIPTEN_RESULT_SUCCESS) {
        log("WebView: the page has no canvas \"%s\"", kWebCanvasSelector);
        return false;
    }
    EmscriptenWebGLContextAttributes wanted;
    emscripten_webgl_init_context_attributes(&wanted);
    // WebGL 1 takes only yes or no here, so any positive bit count counts as yes: 16 and 24 depth
    // bits ask for the same thing.
    wanted.alpha = attrs.alphaBits > 0;
    wanted.depth = attrs.depthBits > 0;
    wanted.stencil = attrs.stencilBits > 0;
    wanted.antialias = false;
    wanted.premultipliedAlpha = true;  // the renderer's colours are premultiplied
    wanted.preserveDrawingBuffer = true;
    wanted.majorVersion = 1;
    wanted.minorVersion = 0;
    context_ = emscripten_webgl_create_context(kWebCanvasSelector, &wanted);
    if (context_ <= 0) {
        log("WebView: the browser gives no WebGL context on \"%s\" (error %d)", kWebCanvasSelector,
            static_cast<int>(context_));
        // Failure may come back as a negative error code; 0 makes the destructor skip the context.
        context_ = 0;
        return false;
    }
    makeCurrent();
    // The limit can be asked only with a context current, hence after its creation. On refusal the
    // destructor frees that context.
    GLint viewport[2] = {0, 0};
    glGetIntegerv(GL_MAX_VIEWPORT_DIMS, viewport);
    if (width > viewport[0] || height > viewport[1]) {
        log("WebView: frame %dx%d exceeds the WebGL viewport limit %dx%d", width, height, viewport[0],
            viewport[1]);
        return false;
    }
    renderer_ = GLRenderer::create(GLTarget{width, height, 0, 0, [this] { makeCurrent(); }});
    if (!renderer_)
        return false;
    listening_ = stage_web_listen_pointers(this, kWebCanvasSelector) != 0;
    emscripten_set_webglcontextlost_callback(kWebCanvasSelector, nullptr, EM_FALSE, onContextLost);
    return true;
}

// A new pointer takes the lowest free number. If pointers 7 and 9 come down they get 0 and 1; once
// 7 lifts, pointer 12 gets 0 while 9 keeps 1. A repeated begin keeps the number it had, and an
// unknown pointer that is not beginning gets -1.
int WebView::touchIdOf(int pointerId, bool begins) {
    auto it = std::find_if(pointers_.begin(), pointers_.end(),
                           [pointerId](const Pointer& p) { return p.pointerId == pointerId; });
    if (it != pointers_.end())
        return it->touchId;
    if (!begins)
        return -1;
    int id = 0;
    while (
        std::any_of(pointers_.begin(), pointers_.end(), [id](const Pointer& p) { return p.touchId == id; }))
        ++id;
    pointers_.push_back(Pointer{pointerId, id});
    return id;
}

void WebView::pointer(int phase, int pointerId, float x, float y) {
    // The page must send TouchPhase's own numeric values; anything outside 0 to 3 is dropped
    // before the cast.
    if (phase < 0 || phase > 3)
        return;
    const auto touchPhase = static_cast<TouchPhase>(phase);
    const int id = touchIdOf(pointerId, touchPhase == TouchPhase::Began);
    if (id < 0)
        return;  // a pointer that never came down on this canvas
    pending_.push_back(Pending{touchPhase, id, Vec2(x, y)});
    // The number is free again from here, while the queued event still carries it.
    if (touchPhase == TouchPhase::Ended || touchPhase == TouchPhase::Cancelled) {
        pointers_.erase(std::remove_if(pointers_.begin(), pointers_.end(),
                                       [pointerId](const Pointer& p) { return p.pointerId == pointerId; }),
                        pointers_.end());
    }
}

bool WebView::pollEvents(const TouchFeed& feed) {
    std::vector<Pending> events;
    // Taking the queue first means that an event arriving while feed runs waits for the next poll
    // instead of changing the list being walked. With an empty feed the events are discarded.
    events.swap(pending_);
    if (feed) {
        for (const Pending& e : events) feed(e.phase, e.id, e.at);
    }
    return true;
}

}  // namespace

std::unique_ptr<View> createWebView(const ViewDesc& desc) {
    int width = 0;
    int height = 0;
    if (!acceptFrameSize(desc.frame, "WebView", width, height))
        return nullptr;
    auto view = std::make_unique<WebView>(Size(static_cast<float>(width), static_cast<float>(height)));
    if (!view->open(desc.attrs, width, height))
        return nullptr;
    return view;
}

}  // namespace stage

// Called by the canvas's pointer listeners (stage_web.js) with the view that installed them.
extern "C" EMSCRIPTEN_KEEPALIVE void stage_web_pointer(void* view, int phase, int pointerId, double x,
                                                       double y) {
    // The cast is valid because open registered this same WebView pointer, and the destructor
    // unregisters it before the view goes.
    if (view)
        static_cast<stage::WebView*>(view)->pointer(phase, pointerId, static_cast<float>(x),
                                                    static_cast<float>(y));
}
