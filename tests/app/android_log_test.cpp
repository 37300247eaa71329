// The Android log (liblog): while no sink is installed, the initialisation hook's line arrives under the tag
// "main" and the engine's lines under "stage", at debug priority, whole (a document's line is longer than
// the 1,023 bytes __android_log_print would keep) and in UTF-8; an installed sink takes the lines instead.
// Runs wherever liblog is found (here Debian's), with the Android backend linked in where the build logs to
// stderr (tests/CMakeLists.txt).
#include <android/log.h>
#include <gtest/gtest.h>

#include <iostream>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "app/family_app.h"
#include "bridge/notifications.h"
#include "engine_fixture.h"
#include "family_fixture.h"
#include "signals/global.h"
#include "stage/log.h"

namespace family {
namespace {

struct Record {
    int priority;
    std::string tag;
    std::string text;
};

std::mutex g_recordsMutex;
std::vector<Record> g_records;

void capture(const __android_logger_data* data, const char* message) {
    std::lock_guard<std::mutex> lock(g_recordsMutex);
    g_records.push_back({data->priority, data->tag ? data->tag : "", message ? message : ""});
}

// liblog's logger replaced by the capture, debug lines let through (liblog drops them by default on Linux).
class AndroidLog : public ::testing::Test {
  protected:
    void SetUp() override {
        __android_log_set_logger(capture);
        previousPriority_ = __android_log_set_minimum_priority(ANDROID_LOG_VERBOSE);
        previousSink_ = stage::setLogSink({});
        g_global.subject_scene_json_changed.get_subscriber().on_next(Global::SceneJSONChanged{});
        g_global.subject_scene_text_changed.get_subscriber().on_next(Global::SceneTextChanged{});
    }
    void TearDown() override {
        stage::setLogSink(previousSink_);
        __android_log_set_minimum_priority(previousPriority_);
        __android_log_set_logger(__android_log_stderr_logger);
        std::lock_guard<std::mutex> lock(g_recordsMutex);
        g_records.clear();
    }
    static std::vector<Record> records() {
        std::lock_guard<std::mutex> lock(g_recordsMutex);
        return g_records;
    }
    static const Record* find(const std::string& text) {
        static Record found;
        for (const Record& r : records()) {
            if (r.text.find(text) != std::string::npos) {
                found = r;
                return &found;
            }
        }
        return nullptr;
    }

  private:
    int previousPriority_ = ANDROID_LOG_DEFAULT;
    stage::LogSink previousSink_;
};

TEST_F(AndroidLog, TheHooksLineAndTheEnginesLinesArriveWithTheirTags) {
    stage_android_app_init(nullptr);
    std::vector<Record> hook = records();
    ASSERT_EQ(hook.size(), 1u);
    EXPECT_EQ(hook[0].priority, ANDROID_LOG_DEBUG);
    EXPECT_EQ(hook[0].tag, "main");
    EXPECT_EQ(hook[0].text, "stage_android_app_init");

    std::ostringstream swallowed;  // the sample document printed at launch
    std::streambuf* previousCout = std::cout.rdbuf(swallowed.rdbuf());
    {
        testing::LaunchedApp app({750, 1334});
        ASSERT_TRUE(app.launched);
        std::string json = R"({"canvas":{"size":{"width":750,"height":1334}},"circles":{"circle":{"id":"问候","name":")";
        json += std::string(1500, 'x') + R"("}}})";
        notify_stage_sceneJSONChanged("FamilyScene", json);
        app.engine.step(5);

        const Record* sent = find("notify_stage_sceneJSONChanged(scene = \"FamilyScene\"");
        ASSERT_NE(sent, nullptr);
        EXPECT_EQ(sent->tag, "stage");
        EXPECT_EQ(sent->priority, ANDROID_LOG_DEBUG);
        EXPECT_GT(sent->text.size(), 1500u);
        EXPECT_NE(sent->text.find(json), std::string::npos) << "the whole document, in UTF-8";
        const Record* read = find("获取首页动效的JSON配置文件: {");
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(read->text, "获取首页动效的JSON配置文件: " + json);
        const Record* loaded = find("获取首页动效的JSON配置文件: 成功的创建了首页动效");
        ASSERT_NE(loaded, nullptr);
        EXPECT_EQ(loaded->tag, "stage");
        EXPECT_EQ(loaded->priority, ANDROID_LOG_DEBUG);
    }
    std::cout.rdbuf(previousCout);

    // A tool's or test's sink takes every line; liblog then gets none.
    const size_t before = records().size();
    stage::testing::LogCapture sink;
    stage::log("一行 %d", 1);
    stage::logTagged(stage::LogPriority::Warn, "main", "tagged");
    EXPECT_EQ(records().size(), before);
    EXPECT_EQ(sink.lines(), (std::vector<std::string>{"一行 1", "W/main: tagged"}));
}

}  // namespace
}  // namespace family
