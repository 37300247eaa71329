// family-preview: the files it watches, its command file, and the tool itself in a real window under Xvfb
// (started by the test for the length of the run): a saved edit of the document or the texts file reaches the
// screen through the host's native entry points, the keys act, the overlays are drawn into the frame, and an
// opened circle shows the host's view, whose back button brings the home screen back. The test waits on the
// tool's console and on the pixels of its snapshots, never on a fixed sleep.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "control.h"
#include "stage/image.h"
#include "watch.h"
#include "xvfb_server.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using preview_tool::TextLine;
using preview_tool::WatchedFile;

void writeFile(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

TEST(PreviewTexts, OnlyKeysWhoseLastValueChangedAreSentWithThatValue) {
    struct Case {
        const char* what;
        std::vector<TextLine> before, after, sent;
    };
    const Case cases[] = {
        {"first read: every key", {}, {{"a", "1"}, {"b", "2"}}, {{"a", "1"}, {"b", "2"}}},
        {"one value changed", {{"a", "1"}, {"b", "2"}}, {{"a", "1"}, {"b", "3"}}, {{"b", "3"}}},
        {"a new key", {{"a", "1"}}, {{"a", "1"}, {"c", "x"}}, {{"c", "x"}}},
        {"a repeated key: its last line counts", {{"a", "2"}}, {{"a", "1"}, {"a", "2"}}, {}},
        {"a repeated key that changed",
         {{"a", "1"}},
         {{"a", "1"}, {"b", "0"}, {"a", "2"}},
         {{"b", "0"}, {"a", "2"}}},
        {"a removed key sends nothing", {{"a", "1"}, {"b", "2"}}, {{"a", "1"}}, {}},
        {"an empty key is never sent", {}, {{"", "x"}, {"a", ""}}, {{"a", ""}}},
    };
    for (const Case& c : cases) {
        const std::vector<TextLine> sent = preview_tool::changedTexts(c.before, c.after);
        ASSERT_EQ(sent.size(), c.sent.size()) << c.what;
        for (size_t i = 0; i < sent.size(); ++i) {
            EXPECT_EQ(sent[i].key, c.sent[i].key) << c.what;
            EXPECT_EQ(sent[i].value, c.sent[i].value) << c.what;
        }
    }
}

TEST(PreviewWatch, AChangeIsTakenOnceItHoldsStillAndASaveOfTheSameTextIsNone) {
    const fs::path file = fs::temp_directory_path() / ("family-preview-watch-" + std::to_string(::getpid()));
    writeFile(file, "one");
    WatchedFile watched(file.string());
    ASSERT_TRUE(watched.readNow());
    EXPECT_EQ(watched.content(), "one");
    EXPECT_EQ(watched.poll(), WatchedFile::Change::None);

    writeFile(file, "two two");
    EXPECT_EQ(watched.poll(), WatchedFile::Change::None) << "seen moving: wait one look";
    EXPECT_EQ(watched.poll(), WatchedFile::Change::Changed);
    EXPECT_EQ(watched.content(), "two two");
    EXPECT_EQ(watched.poll(), WatchedFile::Change::None);

    // Saved again with the same text (new times): no change.
    const timespec later[2] = {{0, UTIME_OMIT}, {123456789, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, file.c_str(), later, 0), 0);
    EXPECT_EQ(watched.poll(), WatchedFile::Change::None);
    EXPECT_EQ(watched.poll(), WatchedFile::Change::None);

    // Gone: said once; back with new text: a change.
    fs::remove(file);
    watched.poll();
    EXPECT_EQ(watched.poll(), WatchedFile::Change::Unreadable);
    EXPECT_EQ(watched.poll(), WatchedFile::Change::None);
    EXPECT_EQ(watched.content(), "two two") << "the last content is kept";
    writeFile(file, "three");
    watched.poll();
    EXPECT_EQ(watched.poll(), WatchedFile::Change::Changed);
    EXPECT_EQ(watched.content(), "three");

    // Replaced by renaming another file over it (as many editors save), same size: a change.
    const fs::path other = file.string() + ".new";
    writeFile(other, "four!");
    fs::rename(other, file);
    watched.poll();
    EXPECT_EQ(watched.poll(), WatchedFile::Change::Changed);
    EXPECT_EQ(watched.content(), "four!");
    fs::remove(file);
}

TEST(PreviewControl, CommandsAreParsedOrRefusedAndOnlyCompleteNewLinesAreRead) {
    std::string error;
    auto snapshot = preview_tool::parseCommand("snapshot /tmp/a b.png", &error);
    ASSERT_TRUE(snapshot);
    EXPECT_EQ(snapshot->kind, preview_tool::Command::Kind::Snapshot);
    EXPECT_EQ(snapshot->path, "/tmp/a b.png");
    auto key = preview_tool::parseCommand("key o", &error);
    ASSERT_TRUE(key);
    EXPECT_EQ(key->key, 'O');
    auto click = preview_tool::parseCommand("click 375 667.5", &error);
    ASSERT_TRUE(click);
    EXPECT_FLOAT_EQ(click->y, 667.5f);
    for (const char* bad :
         {"snapshot", "key X", "key BB", "click 1", "click 1 2 3", "click nan 1", "quit now", "jump"}) {
        EXPECT_FALSE(preview_tool::parseCommand(bad, &error)) << bad;
        EXPECT_FALSE(error.empty()) << bad;
    }

    const fs::path file =
        fs::temp_directory_path() / ("family-preview-control-" + std::to_string(::getpid()));
    fs::remove(file);
    preview_tool::ControlFile control(file.string());
    EXPECT_TRUE(control.newLines().empty()) << "no file yet";
    writeFile(file, "key B\nsnap");
    EXPECT_EQ(control.newLines(), std::vector<std::string>{"key B"});
    std::ofstream(file, std::ios::app) << "shot x.png\r\n\nquit\n";
    EXPECT_EQ(control.newLines(), (std::vector<std::string>{"snapshot x.png", "quit"}));
    EXPECT_TRUE(control.newLines().empty());
    writeFile(file, "key R\n");  // emptied and written again: read from its start
    EXPECT_EQ(control.newLines(), std::vector<std::string>{"key R"});
    fs::remove(file);
}

// ---- The tool in a window -------------------------------------------------------------------------------

// An X server of our own (by default a screen that holds the 750 x 1334 frame), for the window tests.
struct Xvfb {
    static inline std::string display;
    static inline std::string failure;
    static inline family::testing::XvfbServer server;

    static void start(const char* screen = "1280x1400x24") { display = server.start(screen, failure); }
    static void stop() { server.stop(); }
};

using Pixels = stage::Image;

// A running family-preview: its console read as it comes, its command file, its snapshots.
class PreviewRun {
  public:
    static constexpr double kPatience = 90.0;  // seconds: the most any wait may take (sanitizer builds)

    static std::chrono::steady_clock::duration patience() {
        return std::chrono::duration_cast<std::chrono::steady_clock::duration>(
            std::chrono::duration<double>(kPatience));
    }

    explicit PreviewRun(const fs::path& folder, std::vector<std::string> extra = {}) : folder_(folder) {
        control_ = folder / "control.txt";
        writeFile(control_, "");
        std::vector<std::string> args = {FAMILY_PREVIEW, (folder / "home.json").string(),
                                         "--texts",      (folder / "texts.txt").string(),
                                         "--res",        FAMILY_SOURCE_DIR,
                                         "--control",    control_.string(),
                                         "--log",        (folder / "engine.log").string()};
        args.insert(args.end(), extra.begin(), extra.end());
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);

        std::vector<std::string> env = {"DISPLAY=" + Xvfb::display};
        for (char** e = environ; *e; ++e) {
            if (std::string(*e).rfind("DISPLAY=", 0) != 0)
                env.emplace_back(*e);
        }
        std::vector<char*> envp;
        for (std::string& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);

        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
        posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
        if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0)
            pid_ = 0;
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        console_ = fds[0];
    }

    ~PreviewRun() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (console_ >= 0)
            close(console_);
    }

    bool started() const { return pid_ > 0; }
    const std::string& console() const { return output_; }

    // Waits for a console line holding `text` after position `from`; its position, or npos after kPatience.
    size_t waitFor(const std::string& text, size_t from = 0) {
        const auto deadline = std::chrono::steady_clock::now() + patience();
        for (;;) {
            const size_t at = output_.find(text, from);
            if (at != std::string::npos)
                return at;
            if (std::chrono::steady_clock::now() > deadline || !readSome(deadline))
                return std::string::npos;
        }
    }

    void send(const std::string& command) { std::ofstream(control_, std::ios::app) << command << "\n"; }

    // Takes snapshots until one satisfies `wanted`; that snapshot, or an empty picture after kPatience.
    Pixels snapshotUntil(const std::function<bool(const Pixels&)>& wanted) {
        const auto deadline = std::chrono::steady_clock::now() + patience();
        while (std::chrono::steady_clock::now() < deadline) {
            const std::string path = (folder_ / ("snap-" + std::to_string(++snapshots_) + ".png")).string();
            const size_t from = output_.size();
            send("snapshot " + path);
            if (waitFor("snapshot: " + path + " written", from) == std::string::npos)
                break;
            std::optional<Pixels> shot = stage::decodeImageFile(path);
            if (shot && wanted(*shot))
                return *shot;
        }
        return Pixels{};
    }

    // Sends quit; the exit status, or -1 when it does not end in time.
    int quit() {
        send("quit");
        const auto deadline = std::chrono::steady_clock::now() + patience();
        while (std::chrono::steady_clock::now() < deadline) {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = 0;
                readSome(std::chrono::steady_clock::now());
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            readSome(std::chrono::steady_clock::now() + std::chrono::milliseconds(100));
        }
        return -1;
    }

  private:
    // Reads what the console has until the deadline; false once it has closed.
    bool readSome(std::chrono::steady_clock::time_point deadline) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd p{console_, POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(std::max<long long>(left.count(), 0))) <= 0)
            return true;
        char buf[4096];
        const ssize_t n = read(console_, buf, sizeof buf);
        if (n <= 0)
            return false;
        output_.append(buf, static_cast<size_t>(n));
        return true;
    }

    fs::path folder_;
    fs::path control_;
    pid_t pid_ = 0;
    int console_ = -1;
    std::string output_;
    int snapshots_ = 0;
};

const uint8_t* at(const Pixels& p, int x, int y) {
    return &p.pixels[(static_cast<size_t>(y) * static_cast<size_t>(p.width) + static_cast<size_t>(x)) * 4];
}

bool near(const uint8_t* px, int r, int g, int b, int tolerance = 12) {
    return std::abs(px[0] - r) <= tolerance && std::abs(px[1] - g) <= tolerance &&
           std::abs(px[2] - b) <= tolerance;
}

std::function<bool(const Pixels&)> centreIs(int r, int g, int b) {
    return
        [=](const Pixels& p) { return p.width == 750 && p.height == 1334 && near(at(p, 375, 667), r, g, b); };
}

// A circle of 300 points, its disc of this colour, at the canvas centre, not floating; its label keyed "k"
// 100 points below the centre.
std::string document(const char* colour) {
    return std::string(R"({"canvas": {"size": {"width": 750, "height": 1334}},
 "circles": {"circle": {"size": {"width": 300, "height": 300}, "position": {"seat": {"x": 375, "y": 667}},
   "background": {"color": )") +
           colour + R"(},
   "config": {"with": {"id": "t1", "url": "https://example.org/t", "idle": false}},
   "attachments": {"text": {"name": "k", "orgin": {"x": 0, "y": 100}, "font": {"size": 40}}}}}})";
}
constexpr char kRed[] = R"({"r": 255, "g": 0, "b": 0, "a": 255})";
constexpr char kBlue[] = R"({"r": 0, "g": 0, "b": 255, "a": 255})";

// The label's region: 200 x 60 pixels around 100 points below the centre.
std::vector<uint8_t> labelRegion(const Pixels& p) {
    std::vector<uint8_t> region;
    for (int y = 740; y < 800; ++y)
        for (int x = 275; x < 475; ++x) region.insert(region.end(), at(p, x, y), at(p, x, y) + 3);
    return region;
}

class PreviewWindow : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { Xvfb::start(); }
    static void TearDownTestSuite() { Xvfb::stop(); }

    void SetUp() override {
        ASSERT_TRUE(Xvfb::failure.empty()) << Xvfb::failure;
        folder_ =
            fs::temp_directory_path() / ("family-preview-" + std::to_string(::getpid()) + "-" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        writeFile(folder_ / "home.json", document(kRed));
        writeFile(folder_ / "texts.txt", "# the label\nk=hello\n");
    }
    void TearDown() override {
        if (!HasFailure())
            fs::remove_all(folder_);
    }
    fs::path folder_;
};

TEST_F(PreviewWindow, SavedEditsOfTheDocumentAndTheTextsReachTheScreen) {
    PreviewRun preview(folder_);
    ASSERT_TRUE(preview.started());
    ASSERT_NE(preview.waitFor("texts: sent k = \"hello\""), std::string::npos) << preview.console();
    EXPECT_NE(preview.console().find("lint: " + (folder_ / "home.json").string() + ": clean"),
              std::string::npos)
        << preview.console();
    const Pixels red = preview.snapshotUntil(centreIs(255, 0, 0));
    ASSERT_FALSE(red.pixels.empty()) << "the red disc never settled at the centre\n" << preview.console();

    // The document saved with a blue disc: sent again, the circles rebuilt, the label's text sent again.
    size_t mark = preview.console().size();
    writeFile(folder_ / "home.json", document(kBlue));
    ASSERT_NE(preview.waitFor("document: changed, sent", mark), std::string::npos) << preview.console();
    EXPECT_NE(preview.waitFor("disableUserInteract()", mark), std::string::npos);
    EXPECT_NE(preview.waitFor("enableUserInteract()", mark), std::string::npos);
    EXPECT_NE(preview.waitFor("texts: sent k = \"hello\"", mark), std::string::npos) << preview.console();
    const Pixels blue = preview.snapshotUntil(centreIs(0, 0, 255));
    ASSERT_FALSE(blue.pixels.empty()) << "the saved blue disc never showed\n" << preview.console();
    EXPECT_NE(labelRegion(blue), std::vector<uint8_t>(labelRegion(blue).size(), 0));

    // The texts file saved with a new value: only that line is sent, and the label is redrawn.
    mark = preview.console().size();
    writeFile(folder_ / "texts.txt", "# the label\nk=a much longer label\n");
    ASSERT_NE(preview.waitFor("texts: sent k = \"a much longer label\"", mark), std::string::npos)
        << preview.console();
    const std::vector<uint8_t> before = labelRegion(blue);
    const Pixels relabelled = preview.snapshotUntil(
        [&](const Pixels& p) { return centreIs(0, 0, 255)(p) && labelRegion(p) != before; });
    EXPECT_FALSE(relabelled.pixels.empty()) << "the label never changed\n" << preview.console();

    // A broken save: the linter says where, the app refuses it, and the next good save shows again.
    mark = preview.console().size();
    writeFile(folder_ / "home.json", "{\"canvas\": ");
    EXPECT_NE(preview.waitFor("home.json:1:12: error: [syntax]", mark), std::string::npos)
        << preview.console();
    EXPECT_NE(preview.waitFor("app: subject_scene_json_string_changed: the document is refused", mark),
              std::string::npos)
        << preview.console();
    writeFile(folder_ / "home.json", document(kRed));
    EXPECT_FALSE(preview.snapshotUntil(centreIs(255, 0, 0)).pixels.empty()) << preview.console();

    // R sends the document again, unchanged; the app rebuilds the circles.
    mark = preview.console().size();
    preview.send("key R");
    EXPECT_NE(preview.waitFor("document: key R: sent again", mark), std::string::npos) << preview.console();
    EXPECT_NE(preview.waitFor("enableUserInteract()", mark), std::string::npos);
    EXPECT_EQ(preview.quit(), 0) << preview.console();
}

TEST_F(PreviewWindow, KeysOverlaysAndTheHostViewWithItsBackButton) {
    PreviewRun preview(folder_);
    ASSERT_TRUE(preview.started());
    ASSERT_FALSE(preview.snapshotUntil(centreIs(255, 0, 0)).pixels.empty()) << preview.console();

    // B on the home scene alone is sent; the engine ignores it, says so, and the home scene stays.
    size_t mark = preview.console().size();
    preview.send("key B");
    EXPECT_NE(preview.waitFor("back (key B): notify_stage_backFromFocusScene()", mark), std::string::npos)
        << preview.console();
    EXPECT_NE(preview.waitFor("app: notify_stage_backFromFocusScene: no focus scene to go back from; ignored",
                              mark),
              std::string::npos)
        << preview.console();

    // O: the hit rectangle's outline crosses the row of the centre at the disc's left edge.
    auto hitRectShown = [](const Pixels& p) {
        if (p.width != 750)
            return false;
        for (int x = 195; x < 240; ++x) {
            if (near(at(p, x, 667), 0, 200, 0, 20))
                return true;
        }
        return false;
    };
    preview.send("key O");
    EXPECT_FALSE(preview.snapshotUntil(hitRectShown).pixels.empty()) << preview.console();
    preview.send("key O");
    EXPECT_FALSE(preview.snapshotUntil([&](const Pixels& p) { return p.width == 750 && !hitRectShown(p); })
                     .pixels.empty());

    // A click on the circle opens it: once the host hides the engine's view, the frame is the host's view.
    mark = preview.console().size();
    preview.send("click 375 667");
    ASSERT_NE(
        preview.waitFor("insertViewIntoStageView(\"FocusScene\", \"t1\", \"https://example.org/t\")", mark),
        std::string::npos)
        << preview.console();
    ASSERT_NE(preview.waitFor("setStageViewVisible(false)", mark), std::string::npos);
    const Pixels host =
        preview.snapshotUntil([](const Pixels& p) { return near(at(p, 700, 10), 38, 50, 72, 2); });
    ASSERT_FALSE(host.pixels.empty()) << "the host's title bar never showed\n" << preview.console();
    EXPECT_TRUE(near(at(host, 20, 40), 58, 72, 100, 2)) << "its back button";

    // Its back button: "back" through the native entry point, the engine's view shown, the circle home.
    mark = preview.console().size();
    preview.send("click 100 75");
    EXPECT_NE(preview.waitFor("back (the host view's back button): notify_stage_backFromFocusScene()", mark),
              std::string::npos)
        << preview.console();
    EXPECT_NE(preview.waitFor("setStageViewVisible(true)", mark), std::string::npos);
    EXPECT_NE(
        preview.waitFor("removeViewFromStageView(\"FocusScene\", \"t1\", \"https://example.org/t\")", mark),
        std::string::npos);
    EXPECT_NE(preview.waitFor("enableUserInteract()", mark), std::string::npos);
    EXPECT_FALSE(preview.snapshotUntil(centreIs(255, 0, 0)).pixels.empty()) << preview.console();

    // P: background, then foreground a second later; frames go on.
    mark = preview.console().size();
    preview.send("key P");
    EXPECT_NE(preview.waitFor("key P: the app comes back to the foreground", mark), std::string::npos)
        << preview.console();
    EXPECT_FALSE(preview.snapshotUntil(centreIs(255, 0, 0)).pixels.empty());
    EXPECT_EQ(preview.quit(), 0) << preview.console();
}

// The bounding box of the pixels that pass `is`: left, top, right, bottom (empty: right < left).
std::array<int, 4> box(const Pixels& p, const std::function<bool(const uint8_t*)>& is) {
    std::array<int, 4> b = {p.width, p.height, -1, -1};
    for (int y = 0; y < p.height; ++y) {
        for (int x = 0; x < p.width; ++x) {
            if (is(at(p, x, y))) {
                b = {std::min(b[0], x), std::min(b[1], y), std::max(b[2], x), std::max(b[3], y)};
            }
        }
    }
    return b;
}

// Under a bare xvfb-run (a 1280 x 1024 screen, smaller than the phone's frame) the preview still runs the
// engine at the frame asked for, with its content scale, and shows it scaled: the logo is the size
// family-render draws at that frame.
class PreviewOnASmallScreen : public PreviewWindow {
  protected:
    static void SetUpTestSuite() { Xvfb::start("1280x1024x24"); }
};

TEST_F(PreviewOnASmallScreen, ShowsTheFrameFamilyRenderDrawsScaledToTheWindow) {
    // A blue disc low on the screen, away from the logo.
    const std::string home = R"({"canvas": {"size": {"width": 750, "height": 1334}}, "circles": {"circle": {
        "size": {"width": 200, "height": 200}, "position": {"seat": {"x": 375, "y": 1150}},
        "background": {"color": {"r": 0, "g": 0, "b": 255, "a": 255}}, "config": {"with": {"idle": false}}}}})";
    writeFile(folder_ / "home.json", home);
    PreviewRun preview(folder_);
    ASSERT_TRUE(preview.started());
    ASSERT_NE(preview.waitFor("a 750x1334 frame shown at 575x1024 (77%)"), std::string::npos)
        << preview.console();
    const Pixels shown = preview.snapshotUntil([](const Pixels& p) {
        return p.width == 750 && p.height == 1334 && near(at(p, 375, 1150), 0, 0, 255);
    });
    ASSERT_FALSE(shown.pixels.empty()) << "the disc never settled in a 750x1334 frame\n" << preview.console();
    EXPECT_EQ(preview.quit(), 0) << preview.console();

    const std::string render = std::string(FAMILY_RENDER) + " --res " + FAMILY_SOURCE_DIR + " --document " +
                               (folder_ / "home.json").string() + " --seconds 4 --snapshot 4 --out " +
                               folder_.string() + " --log " + (folder_ / "render.log").string() + " > " +
                               (folder_ / "render.txt").string();
    ASSERT_EQ(std::system(render.c_str()), 0) << render;
    const std::optional<Pixels> rendered = stage::decodeImageFile((folder_ / "frame-4.png").string());
    ASSERT_TRUE(rendered);
    ASSERT_EQ(rendered->width, shown.width);
    ASSERT_EQ(rendered->height, shown.height);
    // The logo's red mark and its dark lettering: the same places, to a pixel of rounding.
    const std::function<bool(const uint8_t*)> parts[] = {
        [](const uint8_t* px) { return px[0] > 180 && px[1] < 90 && px[2] < 90; },
        [](const uint8_t* px) { return px[0] < 100 && px[1] < 100 && px[2] < 120; },
    };
    for (const auto& part : parts) {
        const std::array<int, 4> expected = box(*rendered, part);
        const std::array<int, 4> got = box(shown, part);
        ASSERT_GE(expected[2], expected[0]) << "no logo in family-render's frame";
        for (size_t i = 0; i < 4; ++i) EXPECT_NEAR(got[i], expected[i], 1) << i;
    }
}

}  // namespace
