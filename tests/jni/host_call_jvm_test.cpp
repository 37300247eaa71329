// Host calls through a real Java VM: the Java class org.stagex.test.Recorder (compiled at build time) records
// what it receives, and the tests read it back through JNI. A process can create only one Java VM, so every
// case that needs one lives in this program.
#include <gtest/gtest.h>
#include <jni.h>

#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "java_vm.h"
#include "stage/host_call.h"
#include "stage/log.h"

namespace {

// The slash-separated form that FindClass takes; the failure cases also look for it unchanged in
// the logged line.
constexpr char kRecorder[] = "org/stagex/test/Recorder";

// The process's Java VM, created on first use with the test classes on its class path.
JavaVM* testVm() {
    // A static local is initialized once, so every test shares this VM; a failed creation is
    // remembered as nullptr too, and no later test tries again.
    static JavaVM* vm = createJavaVm({
        std::string("-Djava.class.path=") + FAMILY_TEST_CLASS_PATH,
        "-Xcheck:jni",  // the VM aborts on misuse of JNI
        "-Xmx64m",
    });
    return vm;
}

std::u16string unitsOf(JNIEnv* env, jstring text) {
    // The characters are not guaranteed to end in a NUL, so the length comes from GetStringLength;
    // that also keeps a NUL inside the text, so a\0b yields three units. The array must be
    // released after the copy.
    const jchar* chars = env->GetStringChars(text, nullptr);
    std::u16string units(chars, chars + env->GetStringLength(text));
    env->ReleaseStringChars(text, chars);
    return units;
}

// Each test starts with a reset recorder, the VM handed to the stage library and an empty list of
// log lines. Tests call through stage, then use plain JNI on the main thread to read what the Java
// side received.
class JvmHostCall : public ::testing::Test {
  protected:
    void SetUp() override {
        JavaVM* vm = testVm();
        ASSERT_NE(vm, nullptr) << "cannot create a Java VM with class path " << FAMILY_TEST_CLASS_PATH;
        // The main thread created the VM and is still attached, so GetEnv finds its environment
        // without attaching.
        ASSERT_EQ(vm->GetEnv(reinterpret_cast<void**>(&env_), JNI_VERSION_1_6), JNI_OK);
        recorder_ = env_->FindClass(kRecorder);
        ASSERT_NE(recorder_, nullptr) << "the test classes are missing from " << FAMILY_TEST_CLASS_PATH;
        env_->CallStaticVoidMethod(recorder_, staticMethod("reset", "()V"));
        expectNoJavaException();
        stage::setJavaVM(vm);
        // The sink captures this fixture and may run on whichever thread makes a host call, hence
        // the lock, and hence its removal in TearDown before the fixture is destroyed.
        previousSink_ = stage::setLogSink([this](const std::string& line) {
            std::lock_guard<std::mutex> lock(linesMutex_);
            lines_.push_back(line);
        });
    }

    void TearDown() override {
        stage::setLogSink(previousSink_);
        stage::setJavaVM(nullptr);
        // TearDown also runs when an assertion stopped SetUp early, so either pointer may still be
        // null.
        if (env_ && recorder_)
            env_->DeleteLocalRef(recorder_);
    }

    // The descriptor is part of the lookup: a method of the right name with other parameter or
    // return types is not found, and that counts as a test failure here.
    jmethodID staticMethod(const char* name, const char* signature) {
        jmethodID id = env_->GetStaticMethodID(recorder_, name, signature);
        expectNoJavaException();
        return id;
    }

    // The test's own JNI calls check for exceptions too, as -Xcheck:jni requires.
    void expectNoJavaException() {
        // The failure is recorded without ending the test, so the exception has to be cleared:
        // most JNI functions must not be called while one is pending.
        if (env_->ExceptionCheck()) {
            env_->ExceptionDescribe();
            env_->ExceptionClear();
            ADD_FAILURE() << "Java exception in the test's own call";
        }
    }

    std::string lastCall() {
        auto text = static_cast<jstring>(
            env_->CallStaticObjectMethod(recorder_, staticMethod("lastCall", "()Ljava/lang/String;")));
        expectNoJavaException();
        std::u16string units = unitsOf(env_, text);
        // The main thread does not return into Java between these calls, which would free its
        // local references, so each one is dropped by hand.
        env_->DeleteLocalRef(text);
        return std::string(units.begin(), units.end());  // the recorded call names are ASCII
    }

    // The strings the last call received, as Java holds them (UTF-16 code units).
    std::vector<std::u16string> lastStrings() {
        // The strings are fetched one by one by index, each with its own call into Java, and come
        // back in index order.
        std::vector<std::u16string> strings;
        jint count = env_->CallStaticIntMethod(recorder_, staticMethod("lastStringCount", "()I"));
        expectNoJavaException();
        for (jint i = 0; i < count; ++i) {
            auto text = static_cast<jstring>(env_->CallStaticObjectMethod(
                recorder_, staticMethod("lastString", "(I)Ljava/lang/String;"), i));
            expectNoJavaException();
            strings.push_back(unitsOf(env_, text));
            env_->DeleteLocalRef(text);
        }
        return strings;
    }

    // The question is the name of a static recorder method that takes nothing and returns a
    // boolean.
    bool askRecorder(const char* question) {
        bool answer = env_->CallStaticBooleanMethod(recorder_, staticMethod(question, "()Z")) == JNI_TRUE;
        expectNoJavaException();
        return answer;
    }

    std::vector<std::string> lines() {
        // Returns a copy made under the lock, so a caller can inspect it while another thread
        // logs.
        std::lock_guard<std::mutex> lock(linesMutex_);
        return lines_;
    }

    // Valid only on the main thread, as is the local reference below; the native threads in the
    // last test must use neither.
    JNIEnv* env_ = nullptr;
    jclass recorder_ = nullptr;

  private:
    stage::LogSink previousSink_;
    std::mutex linesMutex_;
    std::vector<std::string> lines_;
};

TEST_F(JvmHostCall, ArgumentsArriveAsTheHostMethodDeclaresThem) {
    struct Case {
        const char* name;
        std::function<void()> call;
        // Holds the recorded name with the values that are not strings; strings are compared
        // separately, so a call with text alone is just "text" or "three".
        std::string expectedCall;
        std::vector<std::u16string> expectedStrings;
    };
    const std::string scene = "FocusScene";
    const Case cases[] = {
        {"no arguments", [] { stage::callStaticVoidMethod(kRecorder, "none"); }, "none()", {}},
        {"false", [] { stage::callStaticVoidMethod(kRecorder, "flag", false); }, "flag(false)", {}},
        {"true", [] { stage::callStaticVoidMethod(kRecorder, "flag", true); }, "flag(true)", {}},
        {"three strings, one empty",
         [&] {
             stage::callStaticVoidMethod(kRecorder, "three", scene, std::string("UnknownID"), std::string());
         },
         "three",
         {u"FocusScene", u"UnknownID", u""}},
        {"bool, string, int and float",
         [] { stage::callStaticVoidMethod(kRecorder, "mixed", true, "x", 42, 0.5f); },
         "mixed(true, 42, 0.5)",
         {u"x"}},
        {"C string", [] { stage::callStaticVoidMethod(kRecorder, "text", "literal"); }, "text", {u"literal"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.call();
        EXPECT_EQ(lastCall(), c.expectedCall);
        EXPECT_EQ(lastStrings(), c.expectedStrings);
    }
    // The streamed message is evaluated only when the check fails, so front() is not reached on an
    // empty list.
    EXPECT_TRUE(lines().empty()) << lines().front();
}

TEST_F(JvmHostCall, TextCrossesAsUtf16WithInvalidBytesReplaced) {
    struct Case {
        const char* name;
        // Held as std::string so that the NUL case can give its length of 3; a plain literal would
        // end at the NUL.
        std::string utf8;
        std::u16string expected;
    };
    // The expected count of U+FFFD follows where decoding fails. E4 BD is a good start cut short,
    // so it gives one. C0 can start nothing, and ED cannot be followed by A0 nor F4 by 90, so
    // there every byte is replaced singly: two, three and four marks.
    const Case cases[] = {
        {"empty", "", u""},
        {"ASCII", "stage", u"stage"},
        {"Chinese", "你好", u"你好"},
        {"outside the Basic Multilingual Plane", "😀", u"\U0001F600"},
        {"mixed", "a你😀b", u"a你\U0001F600b"},
        {"NUL inside", std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
        {"byte that starts nothing",
         "x\xff"
         "y",
         u"x\uFFFDy"},
        {"truncated at the end", "\xe4\xbd", u"\uFFFD"},
        {"truncated before ASCII", "\xe4\xbdX", u"\uFFFDX"},
        {"truncated emoji", "\xf0\x9f\x98!", u"\uFFFD!"},
        {"overlong slash", "\xc0\xaf", u"\uFFFD\uFFFD"},
        {"encoded surrogate", "\xed\xa0\x80", u"\uFFFD\uFFFD\uFFFD"},
        {"above U+10FFFF", "\xf4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"lone continuation byte", "\x80z", u"\uFFFDz"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        stage::callStaticVoidMethod(kRecorder, "text", c.utf8);
        EXPECT_EQ(lastStrings(), std::vector<std::u16string>{c.expected});
    }
}

TEST_F(JvmHostCall, JavaStringsBecomeUtf8) {
    struct Case {
        const char* name;
        std::u16string units;
        std::string expected;
    };
    // A lone surrogate becomes EF BF BD, the UTF-8 form of U+FFFD, and the unit after it survives:
    // D83D then x gives the mark and x. Modified UTF-8 would write the NUL as C0 80, here it must
    // stay a single zero byte.
    const Case cases[] = {
        {"empty", u"", ""},
        {"Chinese", u"你好", "你好"},
        {"surrogate pair", u"\U0001F600", "😀"},
        {"NUL inside (not modified UTF-8)", std::u16string(u"a\0b", 3), std::string("a\0b", 3)},
        {"lone high surrogate", std::u16string{0xD83D, u'x'}, "\xEF\xBF\xBDx"},
        {"lone low surrogate", std::u16string{u'x', 0xDE00}, "x\xEF\xBF\xBD"},
        {"pair in the wrong order", std::u16string{0xDE00, 0xD83D}, "\xEF\xBF\xBD\xEF\xBF\xBD"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // jchar and char16_t are distinct types, so the units are copied across. NewString takes
        // them with a length and as they are, which lets unpaired surrogates and NUL reach Java.
        std::vector<jchar> units(c.units.begin(), c.units.end());
        jstring text = env_->NewString(units.data(), static_cast<jsize>(units.size()));
        expectNoJavaException();
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(stage::jstringToUtf8(env_, text), c.expected);
        env_->DeleteLocalRef(text);
    }
    // A null reference reads as empty text, the same result as an empty Java string.
    EXPECT_EQ(stage::jstringToUtf8(env_, nullptr), "");
}

TEST_F(JvmHostCall, TextRoundTripsThroughTheHost) {
    // Mixes one-, three- and four-byte characters: 15 bytes of UTF-8 become 11 UTF-16 units, the
    // emoji taking two, and must return as the same 15 bytes.
    const std::string id = "圆-😀-circle";
    stage::callStaticVoidMethod(kRecorder, "text", id);
    auto text = static_cast<jstring>(
        env_->CallStaticObjectMethod(recorder_, staticMethod("lastString", "(I)Ljava/lang/String;"), 0));
    expectNoJavaException();
    EXPECT_EQ(stage::jstringToUtf8(env_, text), id);
    env_->DeleteLocalRef(text);
}

TEST_F(JvmHostCall, ArgumentStringsAreReleasedAfterTheCall) {
    // The main thread stays attached for the whole run, so a local reference left behind would keep the
    // argument alive for good.
    stage::callStaticVoidMethod(kRecorder, "text", std::string("released after the call"));
    EXPECT_TRUE(askRecorder("lastArgumentCollected"));
}

TEST_F(JvmHostCall, FailuresAreLoggedClearedAndTheNextCallWorks) {
    struct Case {
        const char* name;
        std::function<void()> call;
        // Each must occur somewhere in the single logged line, in any order.
        std::vector<std::string> fragments;
    };
    const Case cases[] = {
        {"missing class",
         [] { stage::callStaticVoidMethod("org/stagex/test/Missing", "flag", false); },
         {"org/stagex/test/Missing", "flag", "(Z)V", "class not found"}},
        {"missing method",
         [] { stage::callStaticVoidMethod(kRecorder, "absent"); },
         {kRecorder, "absent", "()V", "method not found"}},
        {"signature the host does not declare",
         [] { stage::callStaticVoidMethod(kRecorder, "flag", 1); },
         {kRecorder, "flag", "(I)V", "method not found"}},
        {"host method throws",
         [] { stage::callStaticVoidMethod(kRecorder, "refuse", std::string("no view")); },
         {kRecorder, "refuse", "(Ljava/lang/String;)V", "threw java.lang.IllegalStateException: no view"}},
    };
    // Lines pile up over the cases: the first failure brings the count to 1, the good call after
    // it leaves it at 1, and the second failure must make it 2.
    size_t seen = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.call();
        // An exception left pending would spoil the good call below as well as the test's own JNI
        // calls.
        EXPECT_FALSE(env_->ExceptionCheck());
        std::vector<std::string> logged = lines();
        ASSERT_EQ(logged.size(), seen + 1);
        for (const std::string& fragment : c.fragments)
            EXPECT_NE(logged.back().find(fragment), std::string::npos) << logged.back();
        seen = logged.size();

        stage::callStaticVoidMethod(kRecorder, "flag", true);
        EXPECT_EQ(lastCall(), "flag(true)");
        EXPECT_EQ(lines().size(), seen);
    }
}

TEST_F(JvmHostCall, NativeThreadsAreAttachedForTheCallAndDetachedAtExit) {
    std::thread caller(
        [] { stage::callStaticVoidMethod(kRecorder, "text", std::string("from a native thread 😀")); });
    // Detaching is expected at thread exit, so the recorder can be asked about it only after the
    // join.
    caller.join();
    EXPECT_EQ(lastStrings(), std::vector<std::u16string>{u"from a native thread \U0001F600"});
    EXPECT_FALSE(askRecorder("lastThreadIsCurrent"));
    EXPECT_FALSE(askRecorder("lastThreadAlive")) << "the native thread was not detached when it exited";

    // Several threads at once, each calling repeatedly on its one attachment.
    std::vector<std::thread> callers;
    // Any of the 80 calls may be recorded last, so only the text they all share is checked, not
    // the flag or the thread's number.
    for (int t = 0; t < 4; ++t) {
        callers.emplace_back([t] {
            for (int i = 0; i < 20; ++i)
                stage::callStaticVoidMethod(kRecorder, "mixed", i % 2 == 0, "busy", t, 1.5f);
        });
    }
    for (std::thread& t : callers) t.join();
    EXPECT_EQ(lastStrings(), std::vector<std::u16string>{u"busy"});
    EXPECT_FALSE(askRecorder("lastThreadAlive"));
    EXPECT_TRUE(lines().empty()) << lines().front();
}

}  // namespace
