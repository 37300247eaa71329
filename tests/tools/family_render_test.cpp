// family-render: script lines and options are parsed exactly or refused with the line or option named, and a
// short headless session writes its snapshots, tree dumps and contact sheet.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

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
    EXPECT_DOUBLE_EQ(o.seconds, 2.0);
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

}  // namespace
