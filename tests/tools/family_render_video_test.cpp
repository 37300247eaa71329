// family-render --video: ffmpeg gets the session's frames through a pipe, started from an argument vector in
// which the file name is one "file:" argument; with --seed two runs give the same film frame by frame, and
// while the engine's view is hidden the film shows the host's own view.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "video.h"

namespace {

namespace fs = std::filesystem;

TEST(RenderVideo, PicksX264WhenListedAndPassesTheFileNameAsOneFileUrl) {
    EXPECT_EQ(render_tool::chooseVideoCodec(" V....D libx264              libx264 H.264 / AVC\n"
                                            " V.S... mpeg4                MPEG-4 video\n"),
              "libx264");
    EXPECT_EQ(render_tool::chooseVideoCodec(" V.S... mpeg4                MPEG-4 video\n"), "mpeg4");
    EXPECT_EQ(render_tool::chooseVideoCodec(""), "mpeg4");

    render_tool::VideoDesc desc;
    desc.path = "-y http:x.mp4";  // an outside name that looks like an option and a protocol
    desc.width = 181;
    desc.height = 320;
    const std::vector<std::string> args = render_tool::ffmpegArguments(desc, "libx264");
    ASSERT_FALSE(args.empty());
    EXPECT_EQ(args.back(), "file:-y http:x.mp4");
    auto has = [&](const std::string& a) { return std::find(args.begin(), args.end(), a) != args.end(); };
    EXPECT_TRUE(has("181x320"));
    EXPECT_TRUE(has("pipe:0"));
    EXPECT_TRUE(has("pad=ceil(iw/2)*2:ceil(ih/2)*2")) << "yuv420p needs even sides";
    desc.width = 180;
    const std::vector<std::string> even = render_tool::ffmpegArguments(desc, "mpeg4");
    EXPECT_EQ(std::find(even.begin(), even.end(), "pad=ceil(iw/2)*2:ceil(ih/2)*2"), even.end());
}

struct Film {
    int width = 0;
    int height = 0;
    std::vector<std::vector<uint8_t>> frames;  // RGBA8, rows top to bottom
};

// Decodes a video with ffmpeg into raw RGBA frames of the given size.
Film decode(const fs::path& video, int width, int height) {
    Film film{width, height, {}};
    const std::string cmd = "ffmpeg -v error -i '" + video.string() + "' -f rawvideo -pix_fmt rgba -";
    FILE* pipe = popen(cmd.c_str(), "r");
    if (!pipe)
        return film;
    const size_t frameBytes = static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
    for (;;) {
        std::vector<uint8_t> frame(frameBytes);
        if (std::fread(frame.data(), 1, frameBytes, pipe) != frameBytes)
            break;
        film.frames.push_back(std::move(frame));
    }
    pclose(pipe);
    return film;
}

// Plays the script at a small frame with this seed, for this long, into a video; returns the decoded film.
Film render(const fs::path& folder, const std::string& name, unsigned seed, const char* seconds = "8.5") {
    const fs::path video = folder / (name + ".mp4");
    const std::string cmd =
        std::string(FAMILY_RENDER) + " --res " + FAMILY_SOURCE_DIR + " --frame 180x320 --seconds " + seconds +
        " --seed " + std::to_string(seed) + " --document '" + (folder / "sample-document.json").string() +
        "' --script '" + (folder / "session.txt").string() + "' --video '" + video.string() + "' --log '" +
        (folder / (name + ".log")).string() + "' > '" + (folder / (name + ".txt")).string() + "'";
    EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
    return decode(video, 180, 320);
}

TEST(RenderVideo, TheSameSeedGivesTheSameFilmFrameByFrame) {
    const fs::path folder = fs::temp_directory_path() / ("family-render-video-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    // The sample document the app prints at launch (a session of no time writes it), the first circle
    // opened at 4 s, once every circle has flown in (its focus scene is up from about 7.4 s), back at 8 s.
    const std::string sample = std::string(FAMILY_RENDER) + " --res " + FAMILY_SOURCE_DIR +
                               " --seconds 0 --script /dev/null --log /dev/null --out '" + folder.string() +
                               "' > /dev/null";
    ASSERT_EQ(std::system(sample.c_str()), 0) << sample;
    std::ofstream(folder / "session.txt") << "4 tap-circle 1\n8 back\n";
    const Film first = render(folder, "first", 5);
    const Film second = render(folder, "second", 5);
    const Film other = render(folder, "other", 6, "2");  // the fly-in is enough to tell seeds apart

    ASSERT_EQ(first.frames.size(), 511u) << "8.5 s at 60 frames per second, the frame of 0 s included";
    ASSERT_EQ(second.frames.size(), first.frames.size());
    for (size_t i = 0; i < first.frames.size(); ++i)
        ASSERT_EQ(first.frames[i], second.frames[i])
            << "frame " << i << " differs between two runs of seed 5";
    ASSERT_EQ(other.frames.size(), 121u);
    size_t differing = 0;
    for (size_t i = 0; i < other.frames.size(); ++i) differing += first.frames[i] != other.frames[i];
    EXPECT_GT(differing, 10u) << "another seed starts the fly-ins at other moments";

    // At 7.8 s the engine's view is hidden: the film shows the host's title bar, not the black focus scene.
    const uint8_t* bar = &first.frames[468][(5 * 180 + 5) * 4];
    EXPECT_NEAR(bar[0], 38, 10);
    EXPECT_NEAR(bar[1], 50, 10);
    EXPECT_NEAR(bar[2], 72, 10);
    const uint8_t* home = &first.frames[30][(5 * 180 + 5) * 4];
    EXPECT_GT(home[0] + home[1] + home[2], 600) << "at 0.5 s the home screen's white ground";
    fs::remove_all(folder);
}

}  // namespace
