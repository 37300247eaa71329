// The engine's JNI glue: the natives of org.stagex.lib.StageNative (jni/java/), with which a JVM host drives
// the engine the way an Android activity does, in one of two ways:
// - a surface of the host's own (GLSurfaceView.Renderer): surfaceCreated on the host's GL thread makes it the
//   engine thread; the first surfaceChanged launches the process's application object (made by the
//   library's JNI_OnLoad) at that frame size in the host's current context, later ones resize; a later
//   surfaceCreated means the host's context was replaced, and every GL object is made again; drawFrame runs
//   one frame. The clock is the wall clock (the time since the last frame, clamped after a pause or a
//   stall), or the virtual one when the host asked for it with setVirtualClock before.
// - headless: start makes a headless EGL view of its own and launches on the calling thread; frame runs one
//   frame, always on the virtual clock (exactly one frame interval each), so a JVM host's run is
//   deterministic, and readFrame copies the frame out; frameUndrawn runs one without drawing it, for a host
//   that reads only some frames.
// touch, pause, resume, readFrame and stop then come from the engine thread. Any other call (from another
// thread, before the engine is started, after stop, or from a host method while an engine call is running on
// the engine thread) is refused with a log line, never carried out.
#include <jni.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <exception>
#include <limits>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "stage/application.h"
#include "stage/engine.h"
#include "stage/engine_thread.h"
#include "stage/host_call.h"
#include "stage/log.h"
#include "view/create_view.h"

namespace {

// Who may call: the engine thread, one call at a time. Only the engine thread touches the engine; the lock
// guards the few fields that other threads read to find out that they are refused.
class Glue {
  public:
    // Claims the engine for a call of `name` from this thread; false, with a log line, when it is refused
    // (also when the engine is not launched yet: a host surface that has no size).
    bool admit(const char* name) {
        if (!admitThread(name))
            return false;
        if (!engine) {
            stage::log(
                "StageNative.%s: refused: the surface has no size yet (surfaceChanged launches the "
                "application)",
                name);
            release();
            return false;
        }
        return true;
    }

    // As admit, for the calls that may come before the launch (surfaceCreated, surfaceChanged).
    bool admitThread(const char* name) {
        std::lock_guard<std::mutex> lock(mutex_);
        const std::thread::id self = std::this_thread::get_id();
        if (!started_) {
            stage::log("StageNative.%s: refused: the engine is not started", name);
            return false;
        }
        if (self != owner_) {
            stage::log("StageNative.%s: refused: called on thread %s, the engine thread is %s", name,
                       stage::threadText(self).c_str(), stage::threadText(owner_).c_str());
            return false;
        }
        if (busy_) {
            stage::log("StageNative.%s: refused: called from inside another engine call on the engine thread",
                       name);
            return false;
        }
        busy_ = true;
        return true;
    }

    // Claims a not yet started engine for this thread (start, the first surfaceCreated); false, with a log
    // line, when it runs already.
    bool admitStart(const char* name) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (started_) {
            stage::log("StageNative.%s: refused: the engine is already started (engine thread %s)", name,
                       stage::threadText(owner_).c_str());
            return false;
        }
        started_ = true;
        owner_ = std::this_thread::get_id();
        busy_ = true;
        return true;
    }

    // The admitted call is over.
    void release() {
        std::lock_guard<std::mutex> lock(mutex_);
        busy_ = false;
    }

    // The engine is gone (stopped, or its start failed): any thread may start it again.
    void end() {
        std::lock_guard<std::mutex> lock(mutex_);
        started_ = false;
        busy_ = false;
        owner_ = std::thread::id();
    }

    // True when started (by either way), for the calls that may only come before.
    bool started() {
        std::lock_guard<std::mutex> lock(mutex_);
        return started_;
    }

    // The engine (null until a host surface has a size), touched by the engine thread only.
    std::unique_ptr<stage::Engine> engine;
    // Set by the first surfaceCreated, for the launch at the first surfaceChanged.
    std::string resourceRoot;
    // The clock of a host surface: chosen before the start (setVirtualClock), read at the launch.
    std::atomic<bool> virtualClock{false};

  private:
    std::mutex mutex_;
    bool started_ = false;
    bool busy_ = false;
    std::thread::id owner_;
};

Glue& glue() {
    static Glue instance;
    return instance;
}

// Runs an admitted call's body; C++ exceptions stop at the JNI boundary (logged, the fallback is returned).
template <typename T, typename Body>
T guarded(const char* name, T fallback, Body body) {
    try {
        return body();
    } catch (const std::exception& error) {
        stage::log("StageNative.%s: failed: %s", name, error.what());
    } catch (...) {
        stage::log("StageNative.%s: failed with an unknown exception", name);
    }
    return fallback;
}

// One admitted call on the engine thread: admit, run, release.
template <typename T, typename Body>
T engineCall(const char* name, T refused, Body body) {
    if (!glue().admit(name))
        return refused;
    T result = guarded(name, refused, body);
    glue().release();
    return result;
}

// The process's application object; null, with a log line, when the library's load hook made none.
stage::Application* application(const char* name) {
    stage::Application* app = stage::Application::getInstance();
    if (!app) {
        stage::log(
            "StageNative.%s: refused: there is no application object (the library's load hook makes it)",
            name);
    }
    return app;
}

// Makes the engine of a view of `backend` at width × height and launches the application in it, on this (the
// engine) thread; on failure (logged) no engine is left.
bool launchEngine(const char* name, stage::ViewBackend backend, jint width, jint height, std::string root,
                  stage::Clock::Mode clock) {
    stage::Application* app = application(name);
    bool launched = app && guarded(name, false, [&] {
                        stage::EngineDesc desc;
                        desc.view.frame = stage::Size(static_cast<float>(width), static_cast<float>(height));
                        desc.view.backend = backend;
                        desc.resourceRoot = std::move(root);
                        desc.makeView = [](const stage::ViewDesc& view) { return stage::createView(view); };
                        desc.clock = clock;
                        glue().engine = std::make_unique<stage::Engine>(std::move(desc));
                        return glue().engine->launch(*app);
                    });
    if (!launched) {
        stage::log("StageNative.%s: the engine could not be started (%d x %d)", name, static_cast<int>(width),
                   static_cast<int>(height));
        guarded(name, false, [] {
            glue().engine.reset();
            return true;
        });
    }
    return launched;
}

bool start(JNIEnv* env, jint width, jint height, jstring resourceRoot) {
    if (!application("start") || !glue().admitStart("start"))
        return false;
    if (!launchEngine("start", stage::ViewBackend::Headless, width, height,
                      stage::jstringToUtf8(env, resourceRoot), stage::Clock::Mode::Virtual)) {
        glue().end();
        return false;
    }
    glue().release();
    return true;
}

// The first call claims this thread as the engine thread and keeps the resource root for the launch; a later
// one means the host's context was replaced.
bool surfaceCreated(JNIEnv* env, jstring resourceRoot) {
    if (!glue().started()) {
        if (!application("surfaceCreated") || !glue().admitStart("surfaceCreated"))
            return false;
        glue().resourceRoot = stage::jstringToUtf8(env, resourceRoot);
        glue().release();
        return true;
    }
    if (!glue().admitThread("surfaceCreated"))
        return false;
    // Before the launch nothing was made in any context.
    const bool remade =
        !glue().engine || guarded("surfaceCreated", false, [] { return glue().engine->contextReplaced(); });
    glue().release();
    return remade;
}

// The first call launches the application at this frame size; later ones resize.
bool surfaceChanged(jint width, jint height) {
    if (!glue().admitThread("surfaceChanged"))
        return false;
    bool done = false;
    if (glue().engine) {
        done = guarded("surfaceChanged", false, [&] {
            return glue().engine->resizeFrame(
                stage::Size(static_cast<float>(width), static_cast<float>(height)));
        });
    } else {
        done = launchEngine("surfaceChanged", stage::ViewBackend::HostSurface, width, height,
                            glue().resourceRoot,
                            glue().virtualClock ? stage::Clock::Mode::Virtual : stage::Clock::Mode::Steady);
    }
    glue().release();
    return done;
}

bool setVirtualClock(bool on) {
    if (glue().started()) {
        stage::log("StageNative.setVirtualClock: refused: the clock is chosen before the engine starts");
        return false;
    }
    glue().virtualClock = on;
    return true;
}

bool stop() {
    if (!glue().admitThread("stop"))
        return false;
    // The teardown leaves the scenes, whose exit handlers may call the host: still an admitted call.
    guarded("stop", false, [] {
        glue().engine.reset();
        return true;
    });
    glue().end();
    return true;
}

bool touchPhase(jint phase, stage::TouchPhase& out) {
    switch (phase) {
        case 0:
            out = stage::TouchPhase::Began;
            return true;
        case 1:
            out = stage::TouchPhase::Moved;
            return true;
        case 2:
            out = stage::TouchPhase::Ended;
            return true;
        case 3:
            out = stage::TouchPhase::Cancelled;
            return true;
        default:
            return false;
    }
}

// The last frame as packed 0xAARRGGBB pixels, rows top to bottom; null when there is none.
jintArray readFrame(JNIEnv* env) {
    std::vector<uint8_t> rgba;
    int width = 0;
    int height = 0;
    if (!glue().engine->readFrame(rgba, width, height) || width <= 0 || height <= 0) {
        stage::log("StageNative.readFrame: there is no frame to read");
        return nullptr;
    }
    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    if (rgba.size() < count * 4 || count > static_cast<size_t>(std::numeric_limits<jsize>::max())) {
        stage::log("StageNative.readFrame: the frame of %d x %d pixels cannot be handed over", width, height);
        return nullptr;
    }
    std::vector<jint> packed(count);
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* p = &rgba[i * 4];
        const uint32_t argb = (uint32_t{p[3]} << 24) | (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2];
        packed[i] = static_cast<jint>(argb);
    }
    jintArray pixels = env->NewIntArray(static_cast<jsize>(count));
    if (!pixels) {
        // The VM's OutOfMemoryError stays pending: the Java caller sees it as its own.
        stage::log("StageNative.readFrame: no room for %zu pixels in the Java heap", count);
        return nullptr;
    }
    env->SetIntArrayRegion(pixels, 0, static_cast<jsize>(count), packed.data());
    return pixels;
}

bool frame(const char* name, stage::FrameDrawing drawing = stage::FrameDrawing::Every) {
    return engineCall(name, false, [drawing] {
        const uint64_t before = glue().engine->frameCount();
        glue().engine->step(1, drawing);
        return glue().engine->frameCount() != before;
    });
}

bool touch(jint phase, jint id, jfloat x, jfloat y) {
    return engineCall("touch", false, [&] {
        stage::TouchPhase mapped = stage::TouchPhase::Began;
        if (!touchPhase(phase, mapped)) {
            stage::log("StageNative.touch: rejected the unknown phase %d for touch %d",
                       static_cast<int>(phase), static_cast<int>(id));
            return false;
        }
        glue().engine->touch(mapped, id, stage::Vec2(x, y));  // logs a position it rejects
        return std::isfinite(x) && std::isfinite(y);
    });
}

bool pause() {
    return engineCall("pause", false, [] {
        glue().engine->enterBackground();
        return true;
    });
}

bool resume() {
    return engineCall("resume", false, [] {
        glue().engine->enterForeground();
        return true;
    });
}

jboolean toJava(bool value) {
    return value ? JNI_TRUE : JNI_FALSE;
}

}  // namespace

extern "C" {

JNIEXPORT jboolean JNICALL Java_org_stagex_lib_StageNative_start(JNIEnv* env, jclass /*type*/, jint width,
                                                                 jint height, jstring resourceRoot) {
    return toJava(start(env, width, height, resourceRoot));
}

JNIEXPORT jboolean JNICALL Java_org_stagex_lib_StageNative_frame(JNIEnv* /*env*/, jclass /*type*/) {
    return toJava(frame("frame"));
}

JNIEXPORT jboolean JNICALL Java_org_stagex_lib_StageNative_frameUndrawn(JNIEnv* /*env*/, jclass /*type*/) {
    return toJava(frame("frameUndrawn", stage::FrameDrawing::None));
}

JNIEXPORT jboolean JNICALL Java_org_stagex_lib_StageNative_surfaceCreated(JNIEnv* env, jclass /*type*/,
                                                                          jstring resourceRoot) {
    return toJava(surfaceCreated(env, resourceRoot));
}

JNIEXPORT jboolean JNICALL Java_org_stagex_lib_StageNative_surfaceChanged(JNIEnv* /*env*/, jclass /*type*/,
                                                                          jint width, jint height) {
    return toJava(surfaceChanged(width, height));
}

JNIEXPORT jboolean JNICALL Java_org_stagex_lib_StageNative_drawFrame(JNIEnv* /*env*/, jclass /*type*/) {
    return toJava(frame("drawFrame"));
}

JNIEXPORT jboolean JNICALL Java_org_stagex_lib_StageNative_setVirtualClock(JNIEnv* /*env*/, jclass /*type*/,
                                                                           jboolean on) {
    return toJava(setVirtualClock(on == JNI_TRUE));
}

JNIEXPORT jboolean JNICALL Java_org_stagex_lib_StageNative_touch(JNIEnv* /*env*/, jclass /*type*/, jint phase,
                                                                 jint id, jfloat x, jfloat y) {
    return toJava(touch(phase, id, x, y));
}

JNIEXPORT jboolean JNICALL Java_org_stagex_lib_StageNative_pause(JNIEnv* /*env*/, jclass /*type*/) {
    return toJava(pause());
}

JNIEXPORT jboolean JNICALL Java_org_stagex_lib_StageNative_resume(JNIEnv* /*env*/, jclass /*type*/) {
    return toJava(resume());
}

JNIEXPORT jintArray JNICALL Java_org_stagex_lib_StageNative_readFrame(JNIEnv* env, jclass /*type*/) {
    return engineCall("readFrame", static_cast<jintArray>(nullptr), [env] { return readFrame(env); });
}

JNIEXPORT jboolean JNICALL Java_org_stagex_lib_StageNative_stop(JNIEnv* /*env*/, jclass /*type*/) {
    return toJava(stop());
}

}  // extern "C"
