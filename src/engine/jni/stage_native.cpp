// The engine's JNI glue: the natives of org.stagex.lib.StageNative (jni/java/), with which a JVM host drives
// the engine the way an Android activity does. start makes a headless EGL view, launches the process's
// application object (made by the library's JNI_OnLoad) on the calling thread, which becomes the engine
// thread; frame, touch, pause, resume, readFrame and stop must then come from that thread. Any other call
// (from another thread, before start, after stop, or from a host method while an engine call is running on
// the engine thread) is refused with a log line, never carried out. The clock is the virtual one: each frame
// is exactly one frame interval, so a JVM host's run is deterministic.
#include <jni.h>

#include <cmath>
#include <cstdint>
#include <exception>
#include <limits>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "stage/application.h"
#include "stage/engine.h"
#include "stage/host_call.h"
#include "stage/log.h"
#include "view/create_view.h"

namespace {

std::string threadText(std::thread::id id) {
    std::ostringstream text;
    text << id;
    return text.str();
}

// Who may call: the engine thread, one call at a time. Only the engine thread touches the engine; the lock
// guards the few fields that other threads read to find out that they are refused.
class Glue {
  public:
    // Claims the engine for a call of `name` from this thread; false, with a log line, when it is refused.
    bool admit(const char* name) {
        std::lock_guard<std::mutex> lock(mutex_);
        const std::thread::id self = std::this_thread::get_id();
        if (!started_) {
            stage::log("StageNative.%s: refused: the engine is not started", name);
            return false;
        }
        if (self != owner_) {
            stage::log("StageNative.%s: refused: called on thread %s, the engine thread is %s", name,
                       threadText(self).c_str(), threadText(owner_).c_str());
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

    // Claims a not yet started engine for this thread (start); false, with a log line, when it runs already.
    bool admitStart() {
        std::lock_guard<std::mutex> lock(mutex_);
        if (started_) {
            stage::log("StageNative.start: refused: the engine is already started (engine thread %s)",
                       threadText(owner_).c_str());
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

    // The engine, touched by the engine thread only.
    std::unique_ptr<stage::Engine> engine;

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

bool start(JNIEnv* env, jint width, jint height, jstring resourceRoot) {
    stage::Application* app = stage::Application::getInstance();
    if (!app) {
        stage::log(
            "StageNative.start: refused: there is no application object (the library's load hook makes it)");
        return false;
    }
    if (!glue().admitStart())
        return false;
    bool launched = guarded("start", false, [&] {
        stage::EngineDesc desc;
        desc.view.frame = stage::Size(static_cast<float>(width), static_cast<float>(height));
        desc.view.backend = stage::ViewBackend::Headless;
        desc.resourceRoot = stage::jstringToUtf8(env, resourceRoot);
        desc.makeView = [](const stage::ViewDesc& view) { return stage::createView(view); };
        desc.clock = stage::Clock::Mode::Virtual;
        glue().engine = std::make_unique<stage::Engine>(std::move(desc));
        return glue().engine->launch(*app);
    });
    if (!launched) {
        stage::log("StageNative.start: the engine could not be started (%d x %d)", static_cast<int>(width),
                   static_cast<int>(height));
        guarded("start", false, [] {
            glue().engine.reset();
            return true;
        });
        glue().end();
        return false;
    }
    glue().release();
    return true;
}

bool stop() {
    if (!glue().admit("stop"))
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

bool frame() {
    return engineCall("frame", false, [] {
        const uint64_t before = glue().engine->frameCount();
        glue().engine->step(1);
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
    return toJava(frame());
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
