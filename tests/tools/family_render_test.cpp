// family-render: script lines and options are parsed exactly or refused with the line or option named, and a
// short headless session writes its snapshots, tree dumps and contact sheet.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "options.h"
#include "script.h"
#include "stage/image.h"

namespace {

using render_tool::EventKind;
using render_tool::parseScript;

TEST(RenderScript, ParsesEveryEventKindInTimeOrder) {
    auto events = parseScript(
        "# a session\n"
        "\n"
        "2.5 text FamilyScene ${Orvane} 你好 世界\n"
        "1 tap 100 200\n"
        "0.5 document FamilyScene docs/home.json\n"
        "3 move 10.5 20\n"
        "3 up 10 20\n"
        "3 cancel 1 2\n"
        "4 back\n"
        "5 background\n"
        "6 foreground\n"
        "7 snapshot after-back\n"
        "7 dump-tree after-back\n");
    ASSERT_EQ(events.size(), 12u);
    EXPECT_EQ(events[0].kind, EventKind::Document);
    EXPECT_EQ(events[0].scene, "FamilyScene");
    EXPECT_EQ(events[0].text, "docs/home.json");
    EXPECT_EQ(events[1].kind, EventKind::Down);  // the tap: down at 1 s ...
    EXPECT_DOUBLE_EQ(events[1].time, 1.0);
    EXPECT_EQ(events[2].kind, EventKind::Up);  // ... and up 0.1 s later
    EXPECT_DOUBLE_EQ(events[2].time, 1.1);
    EXPECT_FLOAT_EQ(events[2].x, 100.f);
    EXPECT_FLOAT_EQ(events[2].y, 200.f);
    EXPECT_EQ(events[3].kind, EventKind::Text);
    EXPECT_EQ(events[3].name, "${Orvane}");
    EXPECT_EQ(events[3].text, "你好 世界");
    EXPECT_EQ(events[4].kind, EventKind::Move);  // equal times keep the order of the lines
    EXPECT_EQ(events[5].kind, EventKind::Up);
    EXPECT_EQ(events[6].kind, EventKind::Cancel);
    EXPECT_EQ(events[11].kind, EventKind::DumpTree);
    EXPECT_EQ(events[11].line, 13);
}

TEST(RenderScript, TapCircleIsADownAndUpAtThatCircle) {
    auto events = parseScript("2 tap-circle 3\n");
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].kind, EventKind::Down);
    EXPECT_EQ(events[0].circle, 3);
    EXPECT_EQ(events[1].kind, EventKind::Up);
    EXPECT_EQ(events[1].circle, 3);
    EXPECT_DOUBLE_EQ(events[1].time, 2.1);
}

TEST(RenderScript, ABadLineIsAnErrorNamingItsLine) {
    struct Case {
        const char* script;
        const char* error;
    };
    const Case cases[] = {
        {"1 tap 1 2\nx down 1 2\n", "line 2: expected a time"},
        {"-1 back\n", "line 1: expected a time"},
        {"1 jump 1 2\n", "line 1: unknown event \"jump\""},
        {"1 down 1\n", "line 1: expected two numbers X Y"},
        {"1 down 1 2 3\n", "line 1: unexpected \"3\""},
        {"# ok\n1 document FamilyScene\n", "line 2: expected: document SCENE FILE"},
        {"1 text FamilyScene\n", "line 1: expected: text SCENE NAME TEXT"},
        {"1 snapshot ../x\n", "line 1: expected a plain NAME"},
        {"1 back now\n", "line 1: unexpected \"now\""},
        {"nan back\n", "line 1: expected a time"},
        {"1 tap-circle 0\n", "line 1: expected a circle number from 1"},
        {"1 tap-circle 1.5\n", "line 1: expected a circle number from 1"},
    };
    for (const Case& c : cases) {
        try {
            parseScript(c.script);
            ADD_FAILURE() << "accepted: " << c.script;
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()).rfind(c.error, 0), 0u) << e.what();
        }
    }
}

TEST(RenderOptions, ParsesAndRefuses) {
    const char* good[] = {"family-render", "--frame", "1080x1920",   "--seconds", "2",      "--seed", "7",
                          "--snapshot",    "0,1.5",   "--dump-tree", "1",         "--stats"};
    auto o = render_tool::parseOptions(static_cast<int>(std::size(good)), const_cast<char**>(good));
    EXPECT_EQ(o.frameWidth, 1080);
    EXPECT_EQ(o.frameHeight, 1920);
    EXPECT_DOUBLE_EQ(o.seconds.value_or(0), 2.0);
    ASSERT_TRUE(o.seed.has_value());
    EXPECT_EQ(*o.seed, 7u);
    EXPECT_EQ(o.snapshots, (std::vector<double>{0.0, 1.5}));
    EXPECT_TRUE(o.stats);

    const std::vector<std::vector<const char*>> bad = {{"x", "--frame", "0x10"},
                                                       {"x", "--frame", "10"},
                                                       {"x", "--frame", "100000x10"},
                                                       {"x", "--seconds", "-1"},
                                                       {"x", "--snapshot", "1,a"},
                                                       {"x", "--seed", "1.5"},
                                                       {"x", "--nope"},
                                                       {"x", "--out"}};
    for (const auto& args : bad) {
        EXPECT_THROW(
            render_tool::parseOptions(static_cast<int>(args.size()), const_cast<char**>(args.data())),
            std::runtime_error)
            << args[1];
    }
}

// The tool as a user runs it: a short session writes its files, and the summary names frames and draw calls.
TEST(RenderSession, WritesSnapshotsTreeDumpsAndContactSheet) {
    namespace fs = std::filesystem;
    fs::path out = fs::temp_directory_path() / ("family-render-test-" + std::to_string(::getpid()));
    fs::remove_all(out);
    fs::create_directories(out);
    {
        std::ofstream script(out / "session.txt");
        script << "# touch the screen and take a named snapshot\n0.5 tap 375 667\n0.8 snapshot touched\n"
                  "0.9 dump-tree touched\n";
    }
    std::string cmd = std::string(FAMILY_RENDER) + " --res " + FAMILY_SOURCE_DIR + " --seconds 1 --seed 1" +
                      " --snapshot 0,1 --dump-tree 1 --script " + (out / "session.txt").string() + " --out " +
                      out.string() + " --log " + (out / "engine.log").string() + " > " +
                      (out / "summary.txt").string();
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    for (const char* f : {"frame-0.png", "frame-1.png", "touched.png", "contact-sheet.png", "tree-1.json",
                          "tree-touched.json", "engine.log"})
        EXPECT_TRUE(fs::exists(out / f)) << f;

    std::string error;
    auto frame = stage::decodeImageFile((out / "frame-1.png").string(), &error);
    ASSERT_TRUE(frame) << error;
    EXPECT_EQ(frame->width, 750);
    EXPECT_EQ(frame->height, 1334);

    std::ifstream tree(out / "tree-1.json");
    std::stringstream treeText;
    treeText << tree.rdbuf();
    for (const char* part : {"\"scene_stack\":[{\"name\":\"FamilyScene\"", "\"kind\":\"FamilyScene\"",
                             "\"kind\":\"GradientLayer\"", "\"start_color\":[230,0,18,76]"})
        EXPECT_NE(treeText.str().find(part), std::string::npos) << part;

    std::ifstream summary(out / "summary.txt");
    std::stringstream summaryText;
    summaryText << summary.rdbuf();
    EXPECT_NE(summaryText.str().find("frames: 61"), std::string::npos) << summaryText.str();
    EXPECT_NE(summaryText.str().find("draw calls per frame"), std::string::npos);
    fs::remove_all(out);
}

// Runs the tool with these arguments in a fresh folder; returns the folder (removed by the caller).
std::filesystem::path runTool(const std::string& name, const std::string& arguments) {
    namespace fs = std::filesystem;
    fs::path out = fs::temp_directory_path() / ("family-render-" + name + "-" + std::to_string(::getpid()));
    fs::remove_all(out);
    fs::create_directories(out);
    std::string cmd = std::string(FAMILY_RENDER) + " --res " + FAMILY_SOURCE_DIR + " --seed 1 --out " +
                      out.string() + " --log " + (out / "engine.log").string() + " " + arguments + " > " +
                      (out / "summary.txt").string();
    EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
    return out;
}

std::string readText(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The lines of the host-calls file without their times.
std::vector<std::string> hostCalls(const std::filesystem::path& out) {
    std::vector<std::string> calls;
    std::istringstream in(readText(out / "host-calls.txt"));
    for (std::string line; std::getline(in, line);) calls.push_back(line.substr(line.find(" s  ") + 4));
    return calls;
}

// The host's notifications of a script go through the real native functions; the host calls come back in
// order, into host-calls.txt and the summary.
TEST(RenderSession, ScriptedDocumentTextTapAndBackReachTheApplication) {
    namespace fs = std::filesystem;
    fs::path folder = fs::temp_directory_path() / ("family-render-inputs-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    {
        std::ofstream doc(folder / "home.json");
        doc << R"({"canvas": {"size": {"width": 750, "height": 1334}}, "circles": {"circle": {
                  "size": {"width": 200, "height": 200}, "position": {"seat": {"x": 375, "y": 400}},
                  "config": {"with": {"id": "圆圈😀", "url": "https://example.org/a", "idle": false}},
                  "attachments": {"text": {"name": "k"}}}}})";
        std::ofstream script(folder / "session.txt");
        script << "1 text FamilyScene k hello\n3.5 tap-circle 1\n8 back\n";
    }
    fs::path out = runTool("doc", "--seconds 10 --document " + (folder / "home.json").string() +
                                      " --script " + (folder / "session.txt").string());
    const std::vector<std::string> expected = {
        "disableUserInteract()",
        "enableUserInteract()",
        "disableUserInteract()",
        "insertViewIntoStageView(\"FocusScene\", \"圆圈😀\", \"https://example.org/a\")",
        "setStageViewVisible(false)",
        "setStageViewVisible(true)",
        "removeViewFromStageView(\"FocusScene\", \"圆圈😀\", \"https://example.org/a\")",
        "enableUserInteract()",
    };
    EXPECT_EQ(hostCalls(out), expected);
    const std::string summary = readText(out / "summary.txt");
    EXPECT_NE(summary.find("host calls, in order:"), std::string::npos) << summary;
    EXPECT_NE(summary.find("setStageViewVisible(false)"), std::string::npos) << summary;
    const std::string log = readText(out / "engine.log");
    EXPECT_NE(log.find("subject_text_changed 2 for (key, value) = (\"k\", \"hello\") 圆圈😀"),
              std::string::npos);
    EXPECT_NE(log.find("notify_stage_backFromFocusScene()"), std::string::npos);
    fs::remove_all(out);
    fs::remove_all(folder);
}

// The default session tells the story with the sample document the app printed: the first circle opens, the
// host's view is shown while the engine's view is hidden, and the circle comes back.
TEST(RenderSession, TheDefaultStoryOpensTheFirstSampleCircleAndComesBack) {
    namespace fs = std::filesystem;
    fs::path out = runTool("story", "");
    const std::string sample = readText(out / "sample-document.json");
    EXPECT_NE(sample.find("\"Orvane\""), std::string::npos) << "the app's printed sample document is kept";
    const std::vector<std::string> calls = hostCalls(out);
    ASSERT_EQ(calls.size(), 8u) << readText(out / "host-calls.txt");
    EXPECT_EQ(calls[3].rfind("insertViewIntoStageView(\"FocusScene\", \"Orvane\", ", 0), 0u) << calls[3];
    EXPECT_EQ(calls[4], "setStageViewVisible(false)");
    EXPECT_EQ(calls[7], "enableUserInteract()");

    std::string error;
    for (const char* name : {"fly-in", "floating", "focus-jump", "fading", "black", "host-view", "return",
                             "back-on-seat", "contact-sheet"}) {
        EXPECT_TRUE(fs::exists(out / (std::string(name) + ".png"))) << name;
    }
    auto panel = stage::decodeImageFile((out / "host-view.png").string(), &error);
    ASSERT_TRUE(panel) << error;
    const uint8_t* bar = &panel->pixels[(10 * static_cast<size_t>(panel->width) + 10) * 4];
    EXPECT_EQ((std::vector<int>{bar[0], bar[1], bar[2]}), (std::vector<int>{38, 50, 72}))
        << "the host's title bar";
    fs::remove_all(out);
}

}  // namespace
