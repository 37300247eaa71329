// The application object: content scale by frame height, launch settings, background and foreground.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine_fixture.h"
#include "family_fixture.h"
#include "stage/application.h"
#include "stage/files.h"

namespace {

using family::testing::LaunchedApp;

// Launches the application on simulated frames and checks what the launch leaves in the engine's
// director, file lookup and GL attributes. The parameterised cases feed one frame size each
// through a launch and compare the content scale with the expected tier. The remaining tests check
// the other launch settings, the initialisation hook with its global application object, and a
// trip to the background and back.
struct ScaleCase {
    stage::Size frame;
    float tierWidth, tierHeight;
};

class ContentScale : public ::testing::TestWithParam<ScaleCase> {};

TEST_P(ContentScale, ComesFromTheFrameHeightTier) {
    const ScaleCase& c = GetParam();
    LaunchedApp app(c.frame);
    ASSERT_TRUE(app.launched);
    // The smaller ratio wins, which is the height's in each case below: for 1536 x 2048, 2048 /
    // 1334 = 1.535 against 1536 / 750 = 2.048.
    float expected = std::min(c.tierHeight / 1334.f, c.tierWidth / 750.f);
    // Exact float equality, so the expected value has to stay in float arithmetic.
    EXPECT_EQ(app.engine.director().getContentScaleFactor(), expected);
}

// The frames sit on both sides of the tier limits, which belong to the lower tier: height 1024
// still gives 768 x 1024 and 1025 the next one up; 480 and 481 do the same below.
INSTANTIATE_TEST_SUITE_P(FrameSizes, ContentScale,
                         ::testing::Values(ScaleCase{{1080, 1920}, 1536, 2048},  // 2048 / 1334
                                           ScaleCase{{720, 1280}, 1536, 2048},
                                           ScaleCase{{1080, 1025}, 1536, 2048},  // just above 1024
                                           ScaleCase{{768, 1024}, 768, 1024},    // 1024 / 1334
                                           ScaleCase{{600, 481}, 768, 1024},
                                           ScaleCase{{320, 480}, 320, 480}));  // 480 / 1334

TEST(FamilyApp, LaunchFixesGeometryFrameRateAndLookup) {
    LaunchedApp app({1080, 1920});
    ASSERT_TRUE(app.launched);
    stage::Director& d = app.engine.director();
    EXPECT_EQ(d.getWinSize(), stage::Size(750, 1334));
    // No border: 1080 / 750 = 1.44 > 1920 / 1334, so the height overflows and is cut.
    EXPECT_NEAR(d.getVisibleSize().width, 750.f, 1e-3f);
    // 1920 / 1.44 = 1333.33, only 0.67 short of the design height, so the tolerance must stay well
    // under that to notice the cut.
    EXPECT_NEAR(d.getVisibleSize().height, 1920.f / 1.44f, 1e-2f);
    // The interval is a float quotient widened to double; 1.0 / 60 computed in double differs by
    // more than this comparison allows.
    EXPECT_DOUBLE_EQ(d.getAnimationInterval(), static_cast<double>(1.0f / 60));
    EXPECT_FALSE(d.isDisplayStats());
    auto* files = stage::FileUtils::getInstance();
    EXPECT_EQ(files->getSearchPaths(), (std::vector<std::string>{"res", "res/common", "assets"}));
    EXPECT_EQ(files->getSearchResolutionsOrder(), (std::vector<std::string>{"3x", "2x"}));
    stage::GLContextAttrs attrs = stage::Application::getGLContextAttrs();
    EXPECT_EQ(attrs.redBits + attrs.greenBits + attrs.blueBits + attrs.alphaBits, 32);
    EXPECT_EQ(attrs.depthBits, 24);
    EXPECT_EQ(attrs.stencilBits, 8);
    app.engine.step(1);
    EXPECT_NE(app.layer(), nullptr) << "the home scene runs from the first frame";
}

TEST(FamilyApp, InitialisationHookLogsUnderMainAndMakesTheApplication) {
    stage::testing::LogCapture log;
    ASSERT_EQ(g_family_app, nullptr);
    stage_android_app_init(nullptr);
    EXPECT_NE(g_family_app, nullptr);
    EXPECT_EQ(stage::Application::getInstance(), g_family_app.get());
    // Compares the whole log, so one extra line from the hook fails too.
    EXPECT_EQ(log.lines(), (std::vector<std::string>{"D/main: stage_android_app_init"}));
    // The global outlives the test; left set, it would fail the null check above when the tests
    // are repeated in one process.
    g_family_app.reset();
}

TEST(FamilyApp, BackgroundStopsFramesAndForegroundResumesTheSameScene) {
    LaunchedApp app({750, 1334});
    ASSERT_TRUE(app.launched);
    app.engine.step(10);
    stage::Scene* scene = app.engine.director().getRunningScene();
    uint64_t frames = app.engine.director().getTotalFrames();

    app.engine.enterBackground();
    app.engine.step(30);
    EXPECT_EQ(app.engine.director().getTotalFrames(), frames) << "no frame runs in the background";

    app.engine.enterForeground();
    app.engine.step(60);
    // Exactly 60 more: the 30 steps taken in the background are not made up later.
    EXPECT_EQ(app.engine.director().getTotalFrames(), frames + 60);
    EXPECT_FLOAT_EQ(app.engine.director().getDeltaTime(), 1.0f / 60);
    EXPECT_EQ(app.engine.director().getRunningScene(), scene);
    FamilyScene* layer = app.layer();
    EXPECT_TRUE(layer && layer->isRunning());
}

}  // namespace
