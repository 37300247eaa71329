// family-render: script lines and options are parsed exactly or refused with the line or option named, and a
// short headless session writes its snapshots, tree dumps and contact sheet.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "options.h"
#include "script.h"
#include "stage/image.h"
#include "story.h"

#include <sys/wait.h>

namespace {

using render_tool::EventKind;
using render_tool::parseScript;

// The lines are out of time order on purpose: the text at 2.5 s comes first and the document at
// 0.5 s third, so only a sort by time puts the document at index 0. Blank lines and lines starting
// with # give no event.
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
    // Eleven lines hold events, and the tap becomes two of them, which makes twelve. It is an
    // ASSERT because the checks below index the vector and would read past the end of a shorter
    // one.
    ASSERT_EQ(events.size(), 12u);
    EXPECT_EQ(events[0].kind, EventKind::Document);
    EXPECT_EQ(events[0].scene, "FamilyScene");
    EXPECT_EQ(events[0].text, "docs/home.json");
    EXPECT_EQ(events[1].kind, EventKind::Down);  // the tap: down at 1 s ...
    EXPECT_DOUBLE_EQ(events[1].time, 1.0);
    EXPECT_EQ(events[2].kind, EventKind::Up);  // ... and up 0.1 s later
    // The up time is a sum in floating point, so it is compared within a few rounding steps; the
    // tap's 100 200 must be repeated on the up event as well.
    EXPECT_DOUBLE_EQ(events[2].time, 1.1);
    EXPECT_FLOAT_EQ(events[2].x, 100.f);
    EXPECT_FLOAT_EQ(events[2].y, 200.f);
    EXPECT_EQ(events[3].kind, EventKind::Text);
    EXPECT_EQ(events[3].name, "${Orvane}");
    // The text is the whole rest of the line after the name, with its inner space and its UTF-8
    // bytes unchanged.
    EXPECT_EQ(events[3].text, "你好 世界");
    EXPECT_EQ(events[4].kind, EventKind::Move);  // equal times keep the order of the lines
    EXPECT_EQ(events[5].kind, EventKind::Up);
    EXPECT_EQ(events[6].kind, EventKind::Cancel);
    EXPECT_EQ(events[11].kind, EventKind::DumpTree);
    // The line number counts the lines of the script from 1, comment and blank lines included, and
    // stays with the event through the sort: dump-tree is the 13th line but the 12th event.
    EXPECT_EQ(events[11].line, 13);
}

// Both events carry the circle's number instead of a position. Whether that circle exists is
// settled only while the session plays, so parsing accepts any whole number from 1.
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
    // Each row breaks one rule. A number parser may well accept "nan", yet it has to be refused as
    // a time, because it compares false with everything and would upset the order of the events.
    // "../x" is refused as a NAME, since names become parts of file names in the output folder.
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
            // A script that is wrongly accepted is recorded as a failure without leaving the loop,
            // so the remaining rows are still tried.
            ADD_FAILURE() << "accepted: " << c.script;
        } catch (const std::runtime_error& e) {
            // rfind with position 0 can match only at the start, so this reads "the message begins
            // with". The message may go on after the expected part; e.what() is printed when it
            // differs.
            EXPECT_EQ(std::string(e.what()).rfind(c.error, 0), 0u) << e.what();
        }
    }
}

TEST(RenderOptions, ParsesAndRefuses) {
    // The first entry stands in the place of the program's name, as in argv. The value after
    // --snapshot is a list split at commas, while --stats takes no value, so --texts right after
    // it must be read as the next option.
    const char* good[] = {
        "family-render", "--frame", "1080x1920",   "--seconds", "2",       "--seed",  "7",
        "--snapshot",    "0,1.5",   "--dump-tree", "1",         "--stats", "--texts", "t.txt"};
    // The array has no closing null pointer, unlike a real argv, so the parser must stop at the
    // count, here 14. The const_cast only fits the char** parameter: these are string literals,
    // and the parser must not write into them.
    auto o = render_tool::parseOptions(static_cast<int>(std::size(good)), const_cast<char**>(good));
    EXPECT_EQ(o.frameWidth, 1080);
    EXPECT_EQ(o.frameHeight, 1920);
    EXPECT_DOUBLE_EQ(o.seconds.value_or(0), 2.0);
    ASSERT_TRUE(o.seed.has_value());
    EXPECT_EQ(*o.seed, 7u);
    // Comparing doubles for equality works here because 0 and 1.5 both have an exact binary form;
    // a value such as 0.1 would depend on how it was parsed.
    EXPECT_EQ(o.snapshots, (std::vector<double>{0.0, 1.5}));
    EXPECT_TRUE(o.stats);
    EXPECT_EQ(o.texts, "t.txt");

    // The rows in turn: a width of zero, no height, a width beyond the limit, a negative length, a
    // list with a part that is no number, a seed that is not whole, an unknown option, and an
    // option whose value is missing at the end.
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
    // The process id keeps test programs that run at the same time out of each other's folders. A
    // folder left under the same id is cleared first, so an old picture can't satisfy the
    // existence checks.
    fs::path out = fs::temp_directory_path() / ("family-render-test-" + std::to_string(::getpid()));
    fs::remove_all(out);
    fs::create_directories(out);
    {
        // The inner block closes the stream, which flushes the script to disk before the tool is
        // started to read it.
        std::ofstream script(out / "session.txt");
        script << "# touch the screen and take a named snapshot\n0.5 tap 375 667\n0.8 snapshot touched\n"
                  "0.9 dump-tree touched\n";
    }
    // The tool's standard output goes to summary.txt in the same folder, which is where the frame
    // count is read from below.
    std::string cmd = std::string(FAMILY_RENDER) + " --res " + FAMILY_SOURCE_DIR + " --seconds 1 --seed 1" +
                      " --snapshot 0,1 --dump-tree 1 --script " + (out / "session.txt").string() + " --out " +
                      out.string() + " --log " + (out / "engine.log").string() + " > " +
                      (out / "summary.txt").string();
    // If the tool fails, the ASSERT leaves the test before the remove_all at its end, so the
    // folder with the log and the summary stays for a look.
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    // Times given by option name their files by the time, as in frame-1.png and tree-1.json;
    // script lines name them by their NAME, as in touched.png and tree-touched.json.
    for (const char* f : {"frame-0.png", "frame-1.png", "touched.png", "contact-sheet.png", "tree-1.json",
                          "tree-touched.json", "engine.log"})
        EXPECT_TRUE(fs::exists(out / f)) << f;

    std::string error;
    auto frame = stage::decodeImageFile((out / "frame-1.png").string(), &error);
    ASSERT_TRUE(frame) << error;
    // No --frame is passed, so this is the tool's default size; the scripted tap at 375 667 is the
    // middle of it.
    EXPECT_EQ(frame->width, 750);
    EXPECT_EQ(frame->height, 1334);

    std::ifstream tree(out / "tree-1.json");
    std::stringstream treeText;
    treeText << tree.rdbuf();
    // The dump is searched as plain text, so these parts depend on its order of keys and on it
    // having no spaces between them. A change to the JSON writer's layout breaks them even when
    // the tree is the same.
    for (const char* part : {"\"scene_stack\":[{\"name\":\"FamilyScene\"", "\"kind\":\"FamilyScene\"",
                             "\"kind\":\"GradientLayer\"", "\"start_color\":[230,0,18,76]"})
        EXPECT_NE(treeText.str().find(part), std::string::npos) << part;

    std::ifstream summary(out / "summary.txt");
    std::stringstream summaryText;
    summaryText << summary.rdbuf();
    // One second at 60 frames a second gives 60 steps, and the frame at time 0 comes on top: 61.
    EXPECT_NE(summaryText.str().find("frames: 61"), std::string::npos) << summaryText.str();
    EXPECT_NE(summaryText.str().find("draw calls per frame"), std::string::npos);
    fs::remove_all(out);
}

// A file that can't be opened gives an empty string, not an error, so a missing summary or log
// shows up as a failed search in the caller.
std::string readText(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Runs the tool with these arguments in a fresh folder and expects this exit status; returns the folder
// (removed by the caller).
std::filesystem::path runTool(const std::string& name, const std::string& arguments, int status = 0) {
    namespace fs = std::filesystem;
    fs::path out = fs::temp_directory_path() / ("family-render-" + name + "-" + std::to_string(::getpid()));
    fs::remove_all(out);
    fs::create_directories(out);
    std::string cmd = std::string(FAMILY_RENDER) + " --res " + FAMILY_SOURCE_DIR + " --seed 1 --out " +
                      out.string() + " --log " + (out / "engine.log").string() + " " + arguments + " > " +
                      (out / "summary.txt").string();
    // This is a wait status, not the exit status itself: on Linux an exit with 3 arrives here as
    // 768. WEXITSTATUS takes the 3 back out, and that is meaningful only when WIFEXITED holds.
    const int result = std::system(cmd.c_str());
    EXPECT_TRUE(WIFEXITED(result)) << cmd;
    // These are EXPECTs, since ASSERT can't be used in a function that returns a value; the caller
    // gets the folder even after a wrong status and goes on with its own checks.
    EXPECT_EQ(WEXITSTATUS(result), status) << cmd << "\n" << readText(out / "summary.txt");
    return out;
}

// The lines of the host-calls file without their times.
std::vector<std::string> hostCalls(const std::filesystem::path& out) {
    std::vector<std::string> calls;
    std::istringstream in(readText(out / "host-calls.txt"));
    // Each line must hold the mark " s  " between its time and its call. The mark is four
    // characters long, so from "1.000 s  enableUserInteract()" the part kept starts at
    // "enableUserInteract".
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
        // The emoji in the id lies outside the 16-bit range and takes two units in UTF-16, so the
        // id checks that such text comes back whole in the host calls and the log.
        doc << R"({"canvas": {"size": {"width": 750, "height": 1334}}, "circles": {"circle": {
                  "size": {"width": 200, "height": 200}, "position": {"seat": {"x": 375, "y": 400}},
                  "config": {"with": {"id": "圆圈😀", "url": "https://example.org/a", "idle": false}},
                  "attachments": {"text": {"name": "k"}}}}})";
        std::ofstream script(folder / "session.txt");
        // The text is changed before the tap, for the key "k" that the circle's attachment names.
        // The back comes 4.5 s after the tap, once the focus scene is there to go back from.
        script << "1 text FamilyScene k hello\n3.5 tap-circle 1\n8 back\n";
    }
    fs::path out = runTool("doc", "--seconds 10 --document " + (folder / "home.json").string() +
                                      " --script " + (folder / "session.txt").string());
    // The whole list is compared, so an extra, missing or swapped call fails. The second disable
    // and the last enable enclose the visit to the focus scene; within them the stage view is
    // hidden after the host's view is inserted and shown again before that view is removed.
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
    // The checks below go up to index 7, so a shorter list has to end the test here.
    ASSERT_EQ(calls.size(), 8u) << readText(out / "host-calls.txt");
    // Only the start of the call is compared; the third argument is left open.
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
    // A pixel takes four bytes and rows follow each other without gaps, so pixel (10, 10) starts
    // at (10 * width + 10) * 4, which is 30040 for a width of 750. The first three bytes are
    // compared as ints, so a failure prints numbers, not characters.
    const uint8_t* bar = &panel->pixels[(10 * static_cast<size_t>(panel->width) + 10) * 4];
    EXPECT_EQ((std::vector<int>{bar[0], bar[1], bar[2]}), (std::vector<int>{38, 50, 72}))
        << "the host's title bar";
    fs::remove_all(out);
}

// Writes these files into a fresh folder; returns it (removed by the caller).
std::filesystem::path inputs(const std::string& name,
                             const std::vector<std::pair<std::string, std::string>>& files) {
    namespace fs = std::filesystem;
    // The "in-" keeps this folder apart from the one runTool makes. Tests pass the same name to
    // both, and without it runTool would delete the inputs before the tool reads them.
    fs::path folder =
        fs::temp_directory_path() / ("family-render-in-" + name + "-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    // Each stream is a temporary that closes at the end of its statement, so the files are
    // complete when this returns.
    for (const auto& [file, text] : files) std::ofstream(folder / file, std::ios::binary) << text;
    return folder;
}

// Two circles, each with a label of its own key.
const char kTwoLabels[] = R"({"canvas": {"size": {"width": 750, "height": 1334}}, "circles": {
    "circle": {"size": {"width": 200, "height": 200}, "position": {"seat": {"x": 200, "y": 400}},
               "attachments": {"text": {"name": "${plan}"}}},
    "circle": {"size": {"width": 200, "height": 200}, "position": {"seat": {"x": 550, "y": 900}},
               "attachments": {"text": {"name": "${save}"}}}}})";

// The labels a tree dump holds, in the order of the tree.
std::vector<std::string> labels(const std::filesystem::path& tree) {
    std::vector<std::string> out;
    const std::string text = readText(tree);
    const std::string field = "\"text\":\"";
    // The search matches only a "text" key directly followed by a string, not one that holds an
    // object. A label ends at the next quote, so this suits labels without escaped quotes.
    for (size_t at = text.find(field); at != std::string::npos; at = text.find(field, at + 1)) {
        const size_t begin = at + field.size();
        out.push_back(text.substr(begin, text.find('"', begin) - begin));
    }
    return out;
}

// Every line of a texts file reaches its label once the circles are built, and again for the circles of a
// later document (which otherwise would show only the last change's label).
TEST(RenderSession, TextsReachEveryLabelAfterEveryDocument) {
    namespace fs = std::filesystem;
    // The texts file also covers the rules of its format: a # line is skipped, the key ends at the
    // first "=" so that the value "Save = more" keeps its own, the \r of a Windows line end is
    // dropped, and the second ${plan} line wins over the first.
    const fs::path in = inputs("texts", {{"home.json", kTwoLabels},
                                         {"texts.txt",
                                          "# the designer's labels\n${plan}=Plan ahead\n"
                                          "${save}=Save = more\r\n${plan}=Plan\n"}});
    const std::string sample = std::string(FAMILY_SOURCE_DIR) + "/tests/scene/fixtures/sample_document.json";
    // The sample document replaces the circles at 2 s and the first document returns at 2.5 s, so
    // the second dump sees newly built labels. That dump is at 4 s, the very end of the session,
    // which still counts as played.
    std::ofstream(in / "session.txt", std::ios::binary)
        << "1.5 dump-tree first\n2 document FamilyScene " << sample << "\n2.5 document FamilyScene "
        << (in / "home.json").string() << "\n4 dump-tree again\n";
    const fs::path out =
        runTool("texts", "--seconds 4 --document " + (in / "home.json").string() + " --texts " +
                             (in / "texts.txt").string() + " --script " + (in / "session.txt").string());
    const std::vector<std::string> expected = {"Plan", "Save = more"};
    EXPECT_EQ(labels(out / "tree-first.json"), expected);
    EXPECT_EQ(labels(out / "tree-again.json"), expected);
    fs::remove_all(out);
    fs::remove_all(in);
}

// Without a texts file the story changes the label of the first text key the document uses, or none.
TEST(RenderStory, SendsATextChangeForTheFirstKeyTheDocumentUses) {
    // A key of nullopt means the document offers none, and then the story must hold no text event.
    struct Case {
        const char* what;
        std::string document;
        std::optional<std::string> key;
    };
    // In the second document the empty name and the attachment without a name are both passed over
    // before "k" is found. "circle" and "text" repeat as keys within one object, so a reader that
    // keeps only one entry per key would lose some of them. The last document is cut off and must
    // give no key, not an exception.
    const Case cases[] = {
        {"two keys", kTwoLabels, "${plan}"},
        {"the first named attachment",
         R"({"circles": {"circle": {"attachments": {"text": {"name": ""}, "image": {}}},)"
         R"( "circle": {"attachments": {"text": {"tag": 1}, "text": {"name": "k"}}}}})",
         "k"},
        {"no text attachment", R"({"canvas": {}, "circles": {"circle": {}}})", std::nullopt},
        {"not a document", "{\"circles\": ", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(render_tool::firstTextKey(c.document), c.key) << c.what;
        for (bool ownTexts : {false, true}) {
            std::vector<std::string> sent;
            for (const render_tool::ScriptEvent& e : render_tool::storyScript(c.document, ownTexts))
                if (e.kind == EventKind::Text)
                    sent.push_back(e.name);
            // A text event is expected only when a key exists and no texts file is in use; with
            // one, its lines set the labels instead.
            EXPECT_EQ(sent,
                      c.key && !ownTexts ? std::vector<std::string>{*c.key} : std::vector<std::string>{})
                << c.what << (ownTexts ? ", with a texts file" : "");
        }
    }
}

// What did not go as scripted is printed after the summary, with the session time of each, and gives exit
// status 3; the summary's session time is the one really played.
TEST(RenderSession, WhatDidNotGoAsScriptedIsPrintedAndGivesStatus3) {
    namespace fs = std::filesystem;
    // One document lacks the height of its canvas and is refused as a whole. The other has a valid
    // canvas but a colour part that is the string "1.5", so it gets past that check and stops
    // while its circle is loaded.
    const fs::path in =
        inputs("problems", {{"home.json", kTwoLabels},
                            {"refused.json", R"({"canvas": {"size": {"width": 750}}, "circles": {}})"},
                            {"stopped.json", R"({"canvas": {"size": {"width": 750, "height": 1334}},)"
                                             R"( "circles": {"circle": {"background": {"color": )"
                                             R"({"r": "1.5", "g": 0, "b": 0, "a": 255}}}}})"}});
    const std::string folder = in.string() + "/";
    struct Case {
        const char* what;
        std::string script;
        int status;
        std::vector<std::string> lines;  // in the summary, in this order
    };
    const Case cases[] = {
        {"as scripted", "0.5 tap-circle 2\n", 0, {"  the session ran as scripted\n"}},
        {"a tap on no circle",
         "# taps\n0.5 tap-circle 3\n",
         3,
         {"  did not go as scripted (1):\n",
          "     0.500 s  line 2: tap-circle 3: there is no circle 3 (the home scene has 2); the tap is "
          "skipped\n"}},
        {"a refused document and a stopped one",
         "1 document FamilyScene " + folder + "refused.json\n1.5 document FamilyScene " + folder +
             "stopped.json\n",
         3,
         {"     1.000 s  the document is refused (canvas.size needs a width and a height greater than zero",
          "     1.500 s  the document's load stopped at a circle whose colour is not a plain integer"}},
        {"a back with no focus scene",
         "1 back\n",
         3,
         {"     1.000 s  line 1: back: there is no focus scene to go back from"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Opening the file empties it, so each case runs its own script only.
        std::ofstream(in / "session.txt", std::ios::binary) << c.script;
        const fs::path out = runTool(
            "problems", "--seconds 2 --document " + folder + "home.json --script " + folder + "session.txt",
            c.status);
        const std::string summary = readText(out / "summary.txt");
        size_t at = 0;
        for (const std::string& line : c.lines) {
            const size_t found = summary.find(line, at);
            EXPECT_NE(found, std::string::npos) << line << "\nin:\n" << summary;
            // The next search starts where this line was found, which is what enforces the order.
            // A line that was not found leaves the position alone, so one failure doesn't cause
            // others.
            at = found == std::string::npos ? at : found;
        }
        // The frames played and the session time agree, also when the engine ended early (then said with
        // the time it ended at).
        const size_t frames = summary.find("frames: ");
        ASSERT_NE(frames, std::string::npos) << summary;
        // The 8 skips "frames: ", and stoi stops at the first character that is no digit.
        const int played = std::stoi(summary.substr(frames + 8));
        char time[32];
        // The first frame is at time 0, so 121 frames span 120 steps of 1/60 s and the summary has
        // to say 2.00 s. The buffer of 32 holds both phrases printed into it; a longer one would
        // be cut by snprintf and weaken the search.
        std::snprintf(time, sizeof time, "(%.2f s of session time)", (played - 1) / 60.0);
        EXPECT_NE(summary.find(time), std::string::npos) << time << "\n" << summary;
        // A full session of 2 s has 121 frames. With fewer, say 91, the summary must also report
        // the end at (91 - 1) / 60 = 1.500 s, padded to eight characters like the other times.
        if (played < 121) {
            std::snprintf(time, sizeof time, "%8.3f s  the engine ended", (played - 1) / 60.0);
            EXPECT_NE(summary.find(time), std::string::npos) << time << "\n" << summary;
        }
        fs::remove_all(out);
    }
    fs::remove_all(in);
}

// A story whose document is refused takes its snapshots under their times and says which moments did not
// happen.
TEST(RenderStory, AMomentThatDidNotHappenIsNotNamed) {
    namespace fs = std::filesystem;
    const fs::path in = inputs("moments", {{"refused.json", "{\"circles\": {}}"}});
    // No script is passed, so the default story plays. Seven seconds reach past its last checked
    // moment at 6.9 s, and the refused document makes the expected status 3.
    const fs::path out = runTool("moments", "--seconds 7 --document " + (in / "refused.json").string(), 3);
    const std::string summary = readText(out / "summary.txt");
    for (const char* moment : {"fly-in", "floating", "focus-jump", "fading"}) {
        EXPECT_FALSE(fs::exists(out / (std::string(moment) + ".png"))) << moment;
        EXPECT_NE(summary.find(std::string("snapshot ") + moment + ": the moment did not happen"),
                  std::string::npos)
            << moment << "\n"
            << summary;
    }
    // The pictures are still taken, only under their times: the tree dump meant for "floating"
    // becomes tree-4.5.json.
    for (const char* file :
         {"frame-2.4.png", "frame-4.5.png", "frame-6.png", "frame-6.9.png", "tree-4.5.json"})
        EXPECT_TRUE(fs::exists(out / file)) << file;
    EXPECT_FALSE(fs::exists(out / "tree-floating.json"));
    EXPECT_NE(summary.find("dump-tree floating: the moment did not happen"), std::string::npos) << summary;
    // The story's own tap finds no circle to touch, as the refused document left the home scene
    // empty; the tap is reported and the session plays on.
    EXPECT_NE(summary.find("tap-circle 1: there is no circle 1 (the home scene has 0)"), std::string::npos)
        << summary;
    fs::remove_all(out);
    fs::remove_all(in);
}

}  // namespace
