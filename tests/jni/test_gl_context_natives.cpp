// Test-only natives of org.stagex.hostbridge.TestGLContext: the JVM host's own GL context, made, lost,
// resized and swapped on the Java engine thread as GLSurfaceView does it on its GL thread (tests/support/
// host_gl_context.h), and a seed for rand so that two runs in one process fly the circles in alike.
#include <jni.h>

#include <cstdlib>
#include <memory>
#include <mutex>

#include "host_gl_context.h"

namespace {

// Touched by one engine thread at a time; each run has its own, and the lock also shows a thread sanitizer
// the order the Java joins gave them (which it cannot see).
std::mutex g_mutex;
std::unique_ptr<stage::testing::HostGLContext> g_context;

jboolean toJava(bool value) {
    return value ? JNI_TRUE : JNI_FALSE;
}

}  // namespace

extern "C" {

JNIEXPORT jboolean JNICALL Java_org_stagex_hostbridge_TestGLContext_open(JNIEnv* /*env*/, jclass /*type*/,
                                                                         jint width, jint height) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_context = std::make_unique<stage::testing::HostGLContext>();
    return toJava(g_context->open(width, height));
}

JNIEXPORT jboolean JNICALL Java_org_stagex_hostbridge_TestGLContext_replace(JNIEnv* /*env*/,
                                                                            jclass /*type*/) {
    std::lock_guard<std::mutex> lock(g_mutex);
    return toJava(g_context && g_context->replaceContext());
}

JNIEXPORT jboolean JNICALL Java_org_stagex_hostbridge_TestGLContext_resize(JNIEnv* /*env*/, jclass /*type*/,
                                                                           jint width, jint height) {
    std::lock_guard<std::mutex> lock(g_mutex);
    return toJava(g_context && g_context->resize(width, height));
}

JNIEXPORT jboolean JNICALL Java_org_stagex_hostbridge_TestGLContext_swap(JNIEnv* /*env*/, jclass /*type*/) {
    std::lock_guard<std::mutex> lock(g_mutex);
    return toJava(g_context && g_context->swap());
}

JNIEXPORT jboolean JNICALL Java_org_stagex_hostbridge_TestGLContext_displayUsable(JNIEnv* /*env*/,
                                                                                  jclass /*type*/) {
    std::lock_guard<std::mutex> lock(g_mutex);
    return toJava(g_context && g_context->displayUsable());
}

JNIEXPORT void JNICALL Java_org_stagex_hostbridge_TestGLContext_close(JNIEnv* /*env*/, jclass /*type*/) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_context.reset();
}

JNIEXPORT void JNICALL Java_org_stagex_hostbridge_TestGLContext_seedRandom(JNIEnv* /*env*/, jclass /*type*/,
                                                                           jint seed) {
    std::lock_guard<std::mutex> lock(g_mutex);
    std::srand(static_cast<unsigned>(seed));
}

}  // extern "C"
