// Calls from native code to static void methods of the host (the Java activity) and the conversion of host
// strings to UTF-8. With a Java VM set the call goes through JNI; without one it goes to an in-process host
// (a C++ object that desktop tools and tests provide). Calls are fire-and-forget: a failure is logged, never
// returned. The web build has no Java VM: there the in-process host is the page, and the JNI part is left
// out.
#pragma once

#if !defined(__EMSCRIPTEN__)
#include <jni.h>
#endif

#include <array>
#include <cstddef>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

namespace stage {

// One argument of a host call, as the in-process host receives it.
using HostValue = std::variant<bool, int, float, std::string>;

// Receives host calls while no Java VM is set.
class InProcessHost {
public:
    virtual ~InProcessHost() = default;
    // One call: class path ("org/stagex/cpp/AppActivity"), method name, JNI signature and the arguments.
    virtual void callStaticVoid(const std::string& classPath, const std::string& method,
                                const std::string& signature, const std::vector<HostValue>& args) = 0;
};

#if !defined(__EMSCRIPTEN__)
// Sends host calls through this Java VM (nullptr: back to the in-process host). Set by the library's
// JNI_OnLoad; a thread that a call attaches is detached when it exits. Unset it before destroying the VM.
void setJavaVM(JavaVM* vm);
#endif

// Sets the in-process host (nullptr: calls are logged as "no host" and dropped); returns the previous one.
// The host must stay alive while it is set and take calls from any thread that makes them.
InProcessHost* setInProcessHost(InProcessHost* host);

#if !defined(__EMSCRIPTEN__)
// UTF-8 text of a Java string, read as UTF-16 (a surrogate pair becomes one character, a lone surrogate
// U+FFFD); a null string gives "".
std::string jstringToUtf8(JNIEnv* env, jstring text);
#endif

namespace detail {

// JNI type code of a host call argument: bool, int, float and strings only.
template <typename T>
struct HostTypeCode {
    static_assert(sizeof(T) == 0, "host call arguments are bool, int, float, std::string or const char*");
};
template <>
struct HostTypeCode<bool> {
    static constexpr char code[] = "Z";
};
template <>
struct HostTypeCode<int> {
    static constexpr char code[] = "I";
};
template <>
struct HostTypeCode<float> {
    static constexpr char code[] = "F";
};
template <>
struct HostTypeCode<std::string> {
    static constexpr char code[] = "Ljava/lang/String;";
};
template <>
struct HostTypeCode<const char*> {
    static constexpr char code[] = "Ljava/lang/String;";
};
template <>
struct HostTypeCode<char*> {
    static constexpr char code[] = "Ljava/lang/String;";
};

template <typename... Args>
constexpr auto makeHostSignature() {
    constexpr size_t length = 3 + (size_t{0} + ... + (sizeof(HostTypeCode<Args>::code) - 1));
    const char* const parts[] = {"(", HostTypeCode<Args>::code..., ")V"};
    std::array<char, length + 1> signature{};
    size_t at = 0;
    for (const char* part : parts) {
        for (; *part != '\0'; ++part) signature[at++] = *part;
    }
    return signature;
}

template <typename... Args>
inline constexpr auto kHostSignature = makeHostSignature<Args...>();

inline HostValue toHostValue(bool value) {
    return HostValue(std::in_place_type<bool>, value);
}
inline HostValue toHostValue(int value) {
    return HostValue(std::in_place_type<int>, value);
}
inline HostValue toHostValue(float value) {
    return HostValue(std::in_place_type<float>, value);
}
inline HostValue toHostValue(const std::string& value) {
    return HostValue(std::in_place_type<std::string>, value);
}
// A null C string is sent as "".
inline HostValue toHostValue(const char* value) {
    return HostValue(std::in_place_type<std::string>, value ? value : "");
}

void callStaticVoid(const std::string& classPath, const std::string& method, const char* signature,
                    const std::vector<HostValue>& args);

}  // namespace detail

// JNI signature of a static void method taking Args, built at compile time: hostSignature<bool,
// std::string>() is "(ZLjava/lang/String;)V".
template <typename... Args>
constexpr const char* hostSignature() {
    return detail::kHostSignature<std::decay_t<Args>...>.data();
}

// Calls the static void method `method` of the host class `classPath` ("org/stagex/cpp/AppActivity") with
// these arguments (bool, int, float, std::string or const char*). Returns when the host method has returned;
// a missing class or method, or an exception the method throws, is logged and the call returns normally.
template <typename... Args>
void callStaticVoidMethod(const std::string& classPath, const std::string& method, const Args&... args) {
    detail::callStaticVoid(classPath, method, hostSignature<Args...>(), {detail::toHostValue(args)...});
}

}  // namespace stage
