// The home screen with its resources inside an APK: the repository's res/ packed by the test under the APK's
// assets/ (entries stored and deflated by turns), as the host passes getPackageResourcePath() for a root. The
// sample document's frames are the same, to the bit, as with the folder, at both frame sizes the app runs at.
#include <gtest/gtest.h>
#include <stdlib.h>  // mkdtemp

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "bridge/notifications.h"
#include "engine_fixture.h"
#include "family_fixture.h"
#include "scene/sample_document.h"
#include "signals/global.h"
#include "stage/files.h"
#include "stage/log.h"
#include "zip_writer.h"

namespace family {
namespace {
namespace fs = std::filesystem;

// The repository's res/ as an APK's assets/res/, in a fresh temporary folder; the APK's path.
std::string packResources(const fs::path& folder) {
    std::vector<stage::testing::ZipEntry> entries{{"AndroidManifest.xml", "<manifest/>"}};
    const fs::path res = fs::path(FAMILY_SOURCE_DIR) / "res";
    for (const auto& file : fs::recursive_directory_iterator(res)) {
        if (!file.is_regular_file())
            continue;
        std::ifstream in(file.path(), std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        entries.push_back({"assets/res/" + fs::relative(file.path(), res).generic_string(), bytes.str(),
                           entries.size() % 2 ? stage::testing::ZipEntry::Kind::Stored
                                              : stage::testing::ZipEntry::Kind::Deflated});
    }
    const std::string apk = (folder / "base.apk").string();
    std::string error;
    EXPECT_TRUE(stage::testing::writeZip(apk, entries, &error)) << error;
    return apk;
}

struct Frames {
    std::vector<std::vector<uint8_t>> pixels;
    std::string logoPath;  // where the logo was found
    size_t missingPictures = 0;
};

// The sample document sent by the host, rand() reseeded, a label set: frames while the circles fly in, float
// and show the label.
Frames sampleFrames(stage::Size frame, const std::string& resourceRoot) {
    // Records of earlier tests in this process would reach the new home scene: records for no scene replace them.
    g_global.subject_scene_json_changed.get_subscriber().on_next(Global::SceneJSONChanged{});
    g_global.subject_scene_text_changed.get_subscriber().on_next(Global::SceneTextChanged{});
    std::ostringstream swallowed;
    std::streambuf* previousCout = std::cout.rdbuf(swallowed.rdbuf());
    stage::testing::LogCapture logs;
    Frames frames;
    {
        testing::LaunchedApp app(frame, stage::ViewBackend::Headless, resourceRoot);
        EXPECT_TRUE(app.launched);
        if (app.launched) {
            app.engine.step(2);
            std::srand(7);
            std::ostringstream json;
            write_sample_document(json, {});
            notify_stage_sceneJSONChanged("FamilyScene", json.str());
            notify_stage_setTextChanged("FamilyScene", "${Orvane}", "活动 Activity");
            for (double seconds : {0.5, 1.7, 1.8}) {
                app.engine.advance(seconds);
                std::vector<uint8_t> rgba;
                int w = 0;
                int h = 0;
                EXPECT_TRUE(app.engine.readFrame(rgba, w, h));
                frames.pixels.push_back(std::move(rgba));
            }
            frames.logoPath = stage::FileUtils::getInstance()->fullPathForFilename("family/logo.png");
        }
    }
    frames.missingPictures = logs.count("Sprite::create: cannot");
    std::cout.rdbuf(previousCout);
    return frames;
}

TEST(ApkResourcesGl, TheSampleLooksTheSameFromAnApkAsFromTheFolder) {
    std::string pattern = (fs::temp_directory_path() / "apk_resources.XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    const fs::path folder = pattern;
    const std::string apk = packResources(folder);

    for (stage::Size frame : {stage::Size{750, 1334}, stage::Size{1080, 1920}}) {
        SCOPED_TRACE(std::to_string(static_cast<int>(frame.width)) + "x" + std::to_string(static_cast<int>(frame.height)));
        const Frames fromFolder = sampleFrames(frame, FAMILY_SOURCE_DIR);
        const Frames fromApk = sampleFrames(frame, apk);
        EXPECT_EQ(fromFolder.missingPictures, 0u);
        EXPECT_EQ(fromApk.missingPictures, 0u);
        EXPECT_EQ(fromApk.logoPath, apk + "!/assets/res/3x/family/logo.png");
        ASSERT_EQ(fromApk.pixels.size(), fromFolder.pixels.size());
        for (size_t i = 0; i < fromApk.pixels.size(); ++i)
            EXPECT_TRUE(fromApk.pixels[i] == fromFolder.pixels[i]) << "frame " << i << " differs";
    }
    std::error_code ec;
    fs::remove_all(folder, ec);
}

}  // namespace
}  // namespace family
