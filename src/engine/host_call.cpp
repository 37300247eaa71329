/*
 * Carries a call to a static void host method either into a Java VM through JNI or, while no VM is
 * set, to the in-process host. The JNI path gets an environment for the calling thread, looks up
 * the class and method, converts the arguments and makes the call. A step that fails there is
 * logged and ends the call, with any Java exception cleared, so the caller gets no result to
 * check. The VM pointer is shared by all threads, while the record of an attachment made here
 * belongs to each thread.
 */
#include "stage/host_call.h"

#include <atomic>
#include <cstdint>
#include <limits>
#include <type_traits>

#include "detail/in_process_host.h"
#include "detail/utf16.h"
#include "stage/log.h"

namespace stage {
namespace {

static_assert(std::is_same_v<jchar, uint16_t>, "Java characters are UTF-16 code units");

// Null means that calls go to the in-process host. It is atomic because calls and thread exits may
// read it on other threads than the one that sets it.
std::atomic<JavaVM*> g_vm{nullptr};

// A thread that a host call attached to the Java VM is detached again when it exits, unless the VM has been
// unset by then (it may be gone).
struct AttachedThread {
    // Stays null on a thread that was already attached by someone else, so that thread is not
    // detached here.
    JavaVM* vm = nullptr;
    ~AttachedThread() {
        if (vm && vm == g_vm.load())
            vm->DetachCurrentThread();
    }
};
thread_local AttachedThread t_attached;

// The JDK declares AttachCurrentThread with void**, Android with JNIEnv**; this takes whichever applies.
template <typename VM>
auto attachCurrentThread(VM* vm, JNIEnv** env, int) -> decltype(vm->AttachCurrentThread(env, nullptr)) {
    return vm->AttachCurrentThread(env, nullptr);
}
// The caller passes 0, which matches int exactly, so the overload above wins wherever its call
// compiles. Where it does not, it drops out and 0 converts to long.
template <typename VM>
jint attachCurrentThread(VM* vm, JNIEnv** env, long) {
    return vm->AttachCurrentThread(reinterpret_cast<void**>(env), nullptr);
}

// The calling thread's JNI environment, attaching the thread first when it is not attached yet.
JNIEnv* environmentOfThisThread(JavaVM* vm) {
    void* env = nullptr;
    jint status = vm->GetEnv(&env, JNI_VERSION_1_6);
    if (status == JNI_OK)
        return static_cast<JNIEnv*>(env);
    // Attaching only cures JNI_EDETACHED; any other status, such as an unsupported version, ends
    // the attempt.
    if (status != JNI_EDETACHED) {
        log("callStaticVoidMethod: the Java VM does not offer JNI 1.6 (GetEnv returned %d)",
            static_cast<int>(status));
        return nullptr;
    }
    JNIEnv* attached = nullptr;
    status = attachCurrentThread(vm, &attached, 0);
    if (status != JNI_OK || attached == nullptr) {
        log("callStaticVoidMethod: cannot attach this thread to the Java VM (error %d)",
            static_cast<int>(status));
        return nullptr;
    }
    // Set only after an attach made here succeeded, which is what makes the thread's exit undo it.
    t_attached.vm = vm;
    return attached;
}

// Clears the pending Java exception and returns its text (Throwable.toString()).
std::string takeException(JNIEnv* env) {
    // The reference is taken before the clear, which drops the pending exception; the clear must
    // come before the lookups below, since JNI forbids such calls while an exception is pending.
    jthrowable thrown = env->ExceptionOccurred();
    env->ExceptionClear();
    if (!thrown)
        return "";
    std::string text = "(no description)";
    jclass type = env->GetObjectClass(thrown);
    jmethodID toString = env->GetMethodID(type, "toString", "()Ljava/lang/String;");
    if (toString) {
        auto description = static_cast<jstring>(env->CallObjectMethod(thrown, toString));
        // toString() may itself throw; that second exception is cleared too and the placeholder
        // text stays.
        if (env->ExceptionCheck()) {
            env->ExceptionClear();
        } else {
            text = jstringToUtf8(env, description);
        }
        env->DeleteLocalRef(description);
    } else {
        env->ExceptionClear();
    }
    env->DeleteLocalRef(type);
    env->DeleteLocalRef(thrown);
    return text;
}

// Local references made for one call, deleted when the call is over.
class LocalRefs {
  public:
    // A native thread that stays attached has no return to Java that would free its local
    // references, so they would pile up from call to call.
    explicit LocalRefs(JNIEnv* env) : env_(env) {}
    ~LocalRefs() {
        for (jobject ref : refs_) env_->DeleteLocalRef(ref);
    }
    LocalRefs(const LocalRefs&) = delete;
    LocalRefs& operator=(const LocalRefs&) = delete;
    void add(jobject ref) { refs_.push_back(ref); }

  private:
    JNIEnv* env_;
    std::vector<jobject> refs_;
};

void callThroughJni(JavaVM* vm, const std::string& classPath, const std::string& method,
                    const char* signature, const std::vector<HostValue>& args) {
    JNIEnv* env = environmentOfThisThread(vm);
    if (!env)
        return;
    LocalRefs refs(env);
    // JNI expects the class name with slashes, as in java/lang/String; classPath is passed on as
    // it is.
    jclass type = env->FindClass(classPath.c_str());
    if (!type) {
        std::string why = takeException(env);
        log("callStaticVoidMethod(%s, %s, %s): class not found: %s", classPath.c_str(), method.c_str(),
            signature, why.c_str());
        return;
    }
    refs.add(type);
    jmethodID id = env->GetStaticMethodID(type, method.c_str(), signature);
    if (!id) {
        std::string why = takeException(env);
        log("callStaticVoidMethod(%s, %s, %s): method not found: %s", classPath.c_str(), method.c_str(),
            signature, why.c_str());
        return;
    }

    // A jvalue is an untagged union, so the arguments must match the signature in number, order
    // and type: a bool fills z for Z, an int i for I, a float f for F, a string l.
    std::vector<jvalue> values(args.size());
    for (size_t i = 0; i < args.size(); ++i) {
        if (const bool* flag = std::get_if<bool>(&args[i])) {
            values[i].z = *flag ? JNI_TRUE : JNI_FALSE;
        } else if (const int* number = std::get_if<int>(&args[i])) {
            values[i].i = *number;
        } else if (const float* real = std::get_if<float>(&args[i])) {
            values[i].f = *real;
        } else {
            // Through UTF-16, not modified UTF-8: text outside the Basic Multilingual Plane arrives whole.
            std::vector<jchar> units = detail::utf8ToUtf16(std::get<std::string>(args[i]));
            // The data pointer of an empty vector may be null, so an empty text passes this
            // address with length 0.
            static const jchar kNone = 0;
            jstring text = nullptr;
            // A text too long for jsize leaves the string null and takes the same error path as a
            // failed NewString.
            if (units.size() <= static_cast<size_t>(std::numeric_limits<jsize>::max())) {
                text =
                    env->NewString(units.empty() ? &kNone : units.data(), static_cast<jsize>(units.size()));
            }
            if (!text) {
                std::string why = takeException(env);
                log("callStaticVoidMethod(%s, %s, %s): cannot make a Java string of argument %zu: %s",
                    classPath.c_str(), method.c_str(), signature, i + 1, why.c_str());
                return;
            }
            // The string must outlive the call below, so it is released only when refs goes out of
            // scope.
            refs.add(text);
            values[i].l = text;
        }
    }
    env->CallStaticVoidMethodA(type, id, values.data());
    // Left pending, the exception would make later JNI calls on this thread invalid and surface in
    // Java code once control returned there.
    if (env->ExceptionCheck()) {
        std::string why = takeException(env);
        log("callStaticVoidMethod(%s, %s, %s): the host method threw %s", classPath.c_str(), method.c_str(),
            signature, why.c_str());
    }
}

}  // namespace

void setJavaVM(JavaVM* vm) {
    // Passing null sends later calls to the in-process host and keeps exiting threads from
    // detaching. A call that has already read the old pointer goes on with it.
    g_vm.store(vm);
}

std::string jstringToUtf8(JNIEnv* env, jstring text) {
    if (!env || !text)
        return "";
    // Counted in UTF-16 units, and needed because the characters JNI returns are not promised to
    // end in a zero.
    jsize length = env->GetStringLength(text);
    const jchar* units = env->GetStringChars(text, nullptr);
    if (!units) {
        std::string why = takeException(env);
        log("jstringToUtf8: cannot read a Java string of %d characters: %s", static_cast<int>(length),
            why.c_str());
        return "";
    }
    std::string utf8 = detail::utf16ToUtf8(units, static_cast<size_t>(length));
    // Every successful GetStringChars needs this release; the UTF-8 text is already a copy of its
    // own.
    env->ReleaseStringChars(text, units);
    return utf8;
}

namespace detail {

void callStaticVoid(const std::string& classPath, const std::string& method, const char* signature,
                    const std::vector<HostValue>& args) {
    // Read once, so the test and the call use the same VM even if setJavaVM runs in between.
    if (JavaVM* vm = g_vm.load()) {
        callThroughJni(vm, classPath, method, signature, args);
    } else {
        callInProcessHost(classPath, method, signature, args);
    }
}

}  // namespace detail
}  // namespace stage
