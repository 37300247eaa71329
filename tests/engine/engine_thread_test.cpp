// The engine thread and the work other threads hand to it: it runs on the engine thread at the start of the
// next frame, before the frame's updates, in the order it was handed over; it waits while no frame runs; it
// is dropped (logged) when the engine goes, and refused when none is launched.
#include "stage/engine_thread.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine_fixture.h"
#include "stage/director.h"
#include "stage/engine.h"
#include "stage/scheduler.h"

namespace stage {
namespace {

using ::testing::ElementsAre;

// What ran, in order, with whether it ran on the engine thread; filled from several threads.
struct Journal {
    void note(const std::string& what) {
        std::lock_guard<std::mutex> lock(mutex);
        entries.push_back(what + (isEngineThread() ? "" : " (not on the engine thread)"));
    }
    std::vector<std::string> taken() {
        std::lock_guard<std::mutex> lock(mutex);
        std::vector<std::string> out;
        out.swap(entries);
        return out;
    }
    std::mutex mutex;
    std::vector<std::string> entries;
};

std::string streamed(std::thread::id id) {
    std::ostringstream text;
    text << id;
    return text.str();
}

TEST(EngineThread, EachThreadsTextIsItsIdentifierAsAStreamWritesIt) {
    const std::thread::id main = std::this_thread::get_id();
    EXPECT_EQ(threadText(), streamed(main));
    std::thread::id otherId;
    std::string otherText;
    std::string mainSeenThere;
    std::thread other([&] {
        otherId = std::this_thread::get_id();
        otherText = threadText();
        mainSeenThere = threadText(main);
    });
    other.join();
    EXPECT_EQ(otherText, streamed(otherId));
    EXPECT_NE(otherText, threadText());
    EXPECT_EQ(mainSeenThere, threadText());
    EXPECT_EQ(threadText(otherId), otherText);
    EXPECT_EQ(threadText(), streamed(main));  // asked again
}

TEST(EngineThread, WorkFromOtherThreadsRunsAtTheStartOfTheNextFrameInOrder) {
    testing::LogCapture logs;
    testing::TestApplication app;
    Engine engine;
    EXPECT_FALSE(isEngineThread()) << "not before the launch";
    ASSERT_TRUE(engine.launch(app));
    EXPECT_TRUE(isEngineThread());

    Journal journal;
    int update = 0;
    Director::getInstance()->getScheduler()->scheduleUpdate(
        &journal, 0, false, [&](float) { journal.note("update " + std::to_string(++update)); });
    engine.step(1);
    journal.taken();

    std::thread host([&] {
        EXPECT_FALSE(isEngineThread());
        for (const char* what : {"first", "second", "third"}) {
            EXPECT_TRUE(handToEngineThread([&journal, what] { journal.note(what); }));
        }
    });
    host.join();
    EXPECT_TRUE(journal.taken().empty()) << "nothing runs between frames";
    engine.step(1);
    EXPECT_THAT(journal.taken(), ElementsAre("first", "second", "third", "update 2"));

    // Work handed over by handed-over work waits for the frame after.
    std::thread([&] {
        handToEngineThread([&journal] {
            journal.note("outer");
            handToEngineThread([&journal] { journal.note("inner"); });
        });
    }).join();
    engine.step(1);
    EXPECT_THAT(journal.taken(), ElementsAre("outer", "update 3"));
    engine.step(1);
    EXPECT_THAT(journal.taken(), ElementsAre("inner", "update 4"));

    // No frame in the background: the work waits for the first one after it.
    engine.enterBackground();
    std::thread([&] { handToEngineThread([&journal] { journal.note("in the background"); }); }).join();
    engine.step(3);
    EXPECT_TRUE(journal.taken().empty());
    engine.enterForeground();
    engine.step(1);
    EXPECT_THAT(journal.taken(), ElementsAre("in the background", "update 5"));
}

TEST(EngineThread, WorkIsDroppedWhenTheEngineGoesAndRefusedWithoutOne) {
    testing::LogCapture logs;
    bool ran = false;
    {
        testing::TestApplication app;
        Engine engine;
        ASSERT_TRUE(engine.launch(app));
        std::thread([&ran] {
            handToEngineThread([&ran] { ran = true; });
            handToEngineThread([&ran] { ran = true; });
        }).join();
    }
    EXPECT_FALSE(ran);
    EXPECT_TRUE(logs.contains("engine thread: 2 item(s) of handed-over work dropped: the engine is gone"));
    EXPECT_FALSE(isEngineThread());

    EXPECT_FALSE(handToEngineThread([&ran] { ran = true; }));
    EXPECT_TRUE(logs.contains("handToEngineThread: refused: no engine is launched"));

    // A new engine on another thread: that thread is the engine thread now, this one is not.
    std::thread([&] {
        testing::TestApplication app;
        Engine engine;
        ASSERT_TRUE(engine.launch(app));
        EXPECT_TRUE(isEngineThread());
        engine.step(1);
    }).join();
    EXPECT_FALSE(ran);
}

}  // namespace
}  // namespace stage
