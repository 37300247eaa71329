// Host calls without a Java VM: they reach the in-process host with the class, method, the signature built
// from the argument types, and the arguments. (Calls through a real Java VM: tests/jni.)
#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "stage/host_call.h"
#include "stage/log.h"

namespace {

// Checks what a host call delivers by recording it in place of running Java. callStaticVoidMethod
// derives a JNI signature from its C++ argument types and hands class, method, signature and
// values to the installed host, whose recorded copies the tests compare. The fixture installs a
// recording host and a log sink before each test and puts the former ones back afterwards, because
// both are shared beyond a single test.
static_assert(std::string_view(stage::hostSignature<bool, std::string>()) == "(ZLjava/lang/String;)V",
              "signatures are built at compile time");

// Holds copies, so a record stays valid after the call's own arguments are gone.
struct Call {
    std::string classPath;
    std::string method;
    std::string signature;
    std::vector<stage::HostValue> args;
};

// Calls may arrive from several threads at once, so the list is touched only under the mutex.
class RecordingHost : public stage::InProcessHost {
public:
    void callStaticVoid(const std::string& classPath, const std::string& method, const std::string& signature,
                        const std::vector<stage::HostValue>& args) override {
        std::lock_guard<std::mutex> lock(mutex_);
        calls_.push_back({classPath, method, signature, args});
    }
    // Returns a copy made under the lock; a reference would let a test read the vector while
    // another thread appends to it.
    std::vector<Call> calls() {
        std::lock_guard<std::mutex> lock(mutex_);
        return calls_;
    }

private:
    std::mutex mutex_;
    std::vector<Call> calls_;
};

class HostCall : public ::testing::Test {
protected:
    void SetUp() override {
        // The sink captures this, so it must not stay installed once the fixture is destroyed.
        previousSink_ = stage::setLogSink([this](const std::string& line) { lines_.push_back(line); });
        previousHost_ = stage::setInProcessHost(&host_);
    }
    // Puts back the host and sink that SetUp replaced, so no pointer to this fixture is left
    // behind.
    void TearDown() override {
        stage::setInProcessHost(previousHost_);
        stage::setLogSink(previousSink_);
    }

    RecordingHost host_;
    std::vector<std::string> lines_;

private:
    stage::LogSink previousSink_;
    stage::InProcessHost* previousHost_ = nullptr;
};

constexpr char kActivity[] = "org/stagex/cpp/AppActivity";

TEST_F(HostCall, InProcessHostGetsClassMethodSignatureAndArguments) {
    using stage::HostValue;
    using Args = std::vector<HostValue>;
    // The call is kept as a function, so that building the table sends nothing and each case runs
    // under its own trace.
    struct Case {
        const char* name;
        std::function<void()> call;
        std::string method;
        std::string signature;
        Args args;
    };
    const std::string scene = "FocusScene";
    const std::string id = "圆😀";
    // A typed null pointer: a bare nullptr has a type of its own and would not exercise the C
    // string overload.
    const char* nullText = nullptr;
    // A literal converts to bool more readily than to std::string, so "hi" could end up as Z. The
    // embedded NUL case passes the length 3, since without it the string would stop after "a".
    const Case cases[] = {
        {"no arguments",
         [] { stage::callStaticVoidMethod(kActivity, "enableUserInteract"); },
         "enableUserInteract",
         "()V",
         {}},
        {"false",
         [] { stage::callStaticVoidMethod(kActivity, "setStageViewVisible", false); },
         "setStageViewVisible",
         "(Z)V",
         {HostValue(false)}},
        {"true",
         [] { stage::callStaticVoidMethod(kActivity, "setStageViewVisible", true); },
         "setStageViewVisible",
         "(Z)V",
         {HostValue(true)}},
        {"three strings",
         [&] { stage::callStaticVoidMethod(kActivity, "insertViewIntoStageView", scene, id, std::string()); },
         "insertViewIntoStageView",
         "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V",
         {HostValue(scene), HostValue(id), HostValue(std::string())}},
        {"bool then string",
         [&] { stage::callStaticVoidMethod(kActivity, "show", true, scene); },
         "show",
         "(ZLjava/lang/String;)V",
         {HostValue(true), HostValue(scene)}},
        {"int and float",
         [] { stage::callStaticVoidMethod(kActivity, "move", 7, 0.25f); },
         "move",
         "(IF)V",
         {HostValue(7), HostValue(0.25f)}},
        {"literal is a string, not a bool",
         [] { stage::callStaticVoidMethod(kActivity, "say", "hi"); },
         "say",
         "(Ljava/lang/String;)V",
         {HostValue(std::string("hi"))}},
        {"null C string is sent as empty",
         [&] { stage::callStaticVoidMethod(kActivity, "say", nullText); },
         "say",
         "(Ljava/lang/String;)V",
         {HostValue(std::string())}},
        {"NUL inside a string is kept",
         [] { stage::callStaticVoidMethod(kActivity, "say", std::string("a\0b", 3)); },
         "say",
         "(Ljava/lang/String;)V",
         {HostValue(std::string("a\0b", 3))}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Records pile up over the cases, so each one checks for exactly one more than before.
        size_t before = host_.calls().size();
        c.call();
        std::vector<Call> calls = host_.calls();
        // Must stop the test on failure, since back() on an empty list is undefined.
        ASSERT_EQ(calls.size(), before + 1);
        EXPECT_EQ(calls.back().classPath, kActivity);
        EXPECT_EQ(calls.back().method, c.method);
        EXPECT_EQ(calls.back().signature, c.signature);
        EXPECT_EQ(calls.back().args, c.args);
    }
    EXPECT_TRUE(lines_.empty());
}

TEST_F(HostCall, WithoutAHostTheCallIsLoggedAndDropped) {
    stage::setInProcessHost(nullptr);
    stage::callStaticVoidMethod(kActivity, "setStageViewVisible", false);
    ASSERT_EQ(lines_.size(), 1u);
    // The dropped call has to be identifiable from its log line alone: class, method and
    // signature.
    for (const char* fragment : {"no host", kActivity, "setStageViewVisible", "(Z)V"}) {
        EXPECT_NE(lines_[0].find(fragment), std::string::npos) << lines_[0];
    }
    EXPECT_TRUE(host_.calls().empty());
}

TEST_F(HostCall, SettingAHostReturnsThePreviousOne) {
    RecordingHost other;
    EXPECT_EQ(stage::setInProcessHost(&other), &host_);
    stage::callStaticVoidMethod(kActivity, "disableUserInteract");
    EXPECT_EQ(other.calls().size(), 1u);
    EXPECT_TRUE(host_.calls().empty());
    // other is a local, so host_ has to be installed again before it goes out of scope. The
    // returned pointer also shows that other was the current host until now.
    EXPECT_EQ(stage::setInProcessHost(&host_), &other);
}

TEST_F(HostCall, CallsFromOtherThreadsReachTheHost) {
    std::vector<std::thread> callers;
    for (int t = 0; t < 4; ++t) {
        callers.emplace_back([t] {
            // t is captured by value because the loop variable changes while the threads run.
            for (int i = 0; i < 50; ++i) stage::callStaticVoidMethod(kActivity, "tick", t, std::to_string(i));
        });
    }
    // Joining first means every call has returned before the records are counted: 4 threads with
    // 50 calls make 200.
    for (std::thread& t : callers) t.join();
    std::vector<Call> calls = host_.calls();
    ASSERT_EQ(calls.size(), 200u);
    // The order between threads is not fixed, so only what holds for each call is compared.
    for (const Call& call : calls) EXPECT_EQ(call.signature, "(ILjava/lang/String;)V");
}

}  // namespace
