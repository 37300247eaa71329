// Runs a host driver (org.stagex.hostbridge.HostBridgeDriver unless --driver names another class, compiled
// at build time) in a Java VM created here, so that a sanitizer runtime is in the executable that the VM
// loads libfamily_native.so into.
//
//   host_bridge_jvm_launcher CLASS_PATH LIBRARY_DIR LOG_FILE [--driver=CLASS] [DRIVER_ARGUMENTS...]
//
// The process's stderr (the engine's log and the VM's own messages) goes to LOG_FILE, which stays for a look
// after a crash; the driver reads it through its native capturedLog(), and what it read is copied to the
// console. Exit status 0 when every check of the driver passed.
#include <fcntl.h>
#include <jni.h>
#include <unistd.h>

#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "java_vm.h"
#include "stage/sanitizers.h"

namespace {

constexpr char kDriverOption[] = "--driver=";

// stderr, redirected into a file; the console keeps what has been read so far.
class StderrCapture {
  public:
    bool start(const std::string& path) {
        path_ = path;
        int file = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND, 0644);
        if (file < 0)
            return false;
        std::fflush(stderr);
        console_ = dup(STDERR_FILENO);
        dup2(file, STDERR_FILENO);
        close(file);
        return console_ >= 0;
    }

    // Everything written so far; the part not shown yet is copied to the console.
    std::string text() {
        std::lock_guard<std::mutex> lock(mutex_);
        std::string all;
        int file = open(path_.c_str(), O_RDONLY);
        if (file >= 0) {
            char chunk[65536];
            for (ssize_t n; (n = read(file, chunk, sizeof chunk)) > 0;)
                all.append(chunk, static_cast<size_t>(n));
            close(file);
        }
        if (all.size() > shown_ && console_ >= 0) {
            ssize_t ignored = write(console_, all.data() + shown_, all.size() - shown_);
            (void)ignored;
            shown_ = all.size();
        }
        return all;
    }

    // Shows the rest and gives stderr back to the console.
    void finish() {
        text();
        if (console_ >= 0) {
            dup2(console_, STDERR_FILENO);
            close(console_);
            console_ = -1;
        }
    }

  private:
    std::mutex mutex_;
    std::string path_;
    int console_ = -1;
    size_t shown_ = 0;
};

StderrCapture g_capture;

jbyteArray JNICALL capturedLog(JNIEnv* env, jclass /*type*/) {
    const std::string text = g_capture.text();
    jbyteArray bytes = env->NewByteArray(static_cast<jsize>(text.size()));
    if (bytes)
        env->SetByteArrayRegion(bytes, 0, static_cast<jsize>(text.size()),
                                reinterpret_cast<const jbyte*>(text.data()));
    return bytes;
}

bool describeException(JNIEnv* env, const char* what) {
    if (!env->ExceptionCheck())
        return false;
    std::fprintf(stderr, "host_bridge_jvm_launcher: %s\n", what);
    env->ExceptionDescribe();
    env->ExceptionClear();
    return true;
}

// Runs the driver class's run(arguments); its count of failed checks, or -1 when it could not be run.
int runDriver(JNIEnv* env, const std::string& driverClass, const std::vector<std::string>& arguments) {
    jclass driver = env->FindClass(driverClass.c_str());
    if (describeException(env, "the driver class is not on the class path") || !driver)
        return -1;
    const JNINativeMethod natives[] = {
        {const_cast<char*>("capturedLog"), const_cast<char*>("()[B"), reinterpret_cast<void*>(&capturedLog)},
    };
    env->RegisterNatives(driver, natives, 1);
    if (describeException(env, "cannot register capturedLog"))
        return -1;
    jmethodID run = env->GetStaticMethodID(driver, "run", "([Ljava/lang/String;)I");
    if (describeException(env, "the driver has no run(String[])") || !run)
        return -1;
    jclass stringClass = env->FindClass("java/lang/String");
    if (describeException(env, "no java.lang.String") || !stringClass)
        return -1;
    jobjectArray args = env->NewObjectArray(static_cast<jsize>(arguments.size()), stringClass, nullptr);
    if (describeException(env, "cannot make the argument array") || !args)
        return -1;
    for (size_t i = 0; i < arguments.size(); ++i) {
        jstring arg = env->NewStringUTF(arguments[i].c_str());  // paths and options: ASCII
        if (describeException(env, "cannot make an argument") || !arg)
            return -1;
        env->SetObjectArrayElement(args, static_cast<jsize>(i), arg);
        env->DeleteLocalRef(arg);
    }
    jint failures = env->CallStaticIntMethod(driver, run, args);
    if (describeException(env, "the driver threw"))
        return -1;
    return failures;
}

}  // namespace

// The text libraries' reports (Pango hands fontconfig work to threads of its own and meets them through GLib
// locks the thread sanitizer cannot see). The engine's text code declares the same list, but only an
// executable's declaration counts, and the library is loaded into this one.
#if STAGE_THREAD_SANITIZER
extern "C" const char* __tsan_default_suppressions() {
    return "race:libfontconfig.so\nrace:libpangoft2-1.0.so\nrace:libpango-1.0.so\nrace:libglib-2.0.so\n";
}
#endif

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr,
                     "usage: %s CLASS_PATH LIBRARY_DIR LOG_FILE [--driver=CLASS] [DRIVER_ARGUMENTS...]\n",
                     argv[0]);
        return 2;
    }
    if (!g_capture.start(argv[3])) {
        std::fprintf(stderr, "cannot write %s\n", argv[3]);
        return 2;
    }
    JNIEnv* env = nullptr;
    JavaVM* vm = createJavaVm(
        {
            std::string("-Djava.class.path=") + argv[1],
            std::string("-Djava.library.path=") + argv[2],
            "-Xcheck:jni",                   // misuse of JNI aborts or warns
            "-XX:+DisplayVMOutputToStderr",  // so that its warnings are seen
            "-Xmx256m",
        },
        &env);
    if (!vm) {
        std::fprintf(stderr, "host_bridge_jvm_launcher: cannot create a Java VM\n");
        g_capture.finish();
        return 2;
    }
    std::vector<std::string> arguments(argv + 4, argv + argc);
    std::string driver = "org/stagex/hostbridge/HostBridgeDriver";
    if (!arguments.empty() && arguments.front().rfind(kDriverOption, 0) == 0) {
        driver = arguments.front().substr(sizeof kDriverOption - 1);
        arguments.erase(arguments.begin());
    }
    int failures = runDriver(env, driver, arguments);
    vm->DestroyJavaVM();
    g_capture.finish();
    if (failures != 0)
        std::fprintf(stderr, "host_bridge_jvm_launcher: %s\n",
                     failures < 0 ? "the driver could not be run" : "some checks failed");
    return failures == 0 ? 0 : 1;
}
