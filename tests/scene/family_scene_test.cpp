// The home scene: creation log, node tree, the turning gradient, the once-per-frame pump.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <rxcpp/rx.hpp>

#include "engine_fixture.h"
#include "family_fixture.h"
#include "stage/layers.h"
#include "stage/sprite.h"

namespace {

using family::testing::LaunchedApp;

// The capture is set up before the app because the four lines are logged while LaunchedApp is
// being constructed; no frame is stepped here.
TEST(FamilyScene, CreateSceneLogsItsFourLinesInOrder) {
    stage::testing::LogCapture log;
    LaunchedApp app({750, 1334});
    ASSERT_TRUE(app.launched);
    std::vector<std::string> lines;
    // rfind with position 0 can match only at the start of the line, so this keeps the lines with
    // that prefix and ignores whatever else the launch logs.
    for (const auto& l : log.lines())
        if (l.rfind("FamilyScene::createScene", 0) == 0)
            lines.push_back(l);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "FamilyScene::createScene 1");
    // The scene's address differs from run to run, so only the text up to "0x" is compared.
    EXPECT_EQ(lines[1].rfind("FamilyScene::createScene 2, scene->name = FamilyScene, scene=0x", 0), 0u)
        << lines[1];
    EXPECT_EQ(lines[2], "FamilyScene::createScene 3, layer->name = FamilyScene");
    EXPECT_EQ(lines[3], "FamilyScene::createScene 4");
}

TEST(FamilyScene, TreeBeforeAnyDocumentIsGroundGradientAndLogo) {
    LaunchedApp app({750, 1334});
    ASSERT_TRUE(app.launched);
    app.engine.step(1);
    stage::Scene* scene = app.engine.director().getRunningScene();
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(scene->getName(), "FamilyScene");
    ASSERT_EQ(scene->getChildrenCount(), 1u);

    FamilyScene* layer = app.layer();
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->getName(), "FamilyScene");
    EXPECT_EQ(layer->getContentSize(), stage::Size(750, 1334));
    EXPECT_EQ(layer->getOpacity(), 255);
    // With byte channels the sum reaches 765 only when all three are 255, so one check proves the
    // layer is white.
    EXPECT_EQ(layer->getColor().r + layer->getColor().g + layer->getColor().b, 3 * 255);
    // Must stop the test on failure, as the children are taken by index below: the gradient first,
    // the logo second.
    ASSERT_EQ(layer->getChildrenCount(), 2u) << "only the backdrop until a document arrives";

    auto* gradient = dynamic_cast<stage::GradientLayer*>(layer->getChildren()[0]);
    ASSERT_NE(gradient, nullptr);
    EXPECT_EQ(gradient->getContentSize(), stage::Size(750, 1334));
    const stage::Color4B s = gradient->getStartColor(), e = gradient->getEndColor();
    EXPECT_EQ((std::vector<int>{s.r, s.g, s.b, s.a}), (std::vector<int>{230, 0, 18, 76}));
    EXPECT_EQ((std::vector<int>{e.r, e.g, e.b, e.a}), (std::vector<int>{252, 233, 239, 76}));

    auto* logo = dynamic_cast<stage::Sprite*>(layer->getChildren()[1]);
    ASSERT_NE(logo, nullptr) << "family/logo.png must be found under res/";
    // Half of 750 x 1334; together with the middle anchor point this puts the logo's centre at the
    // centre of the layer.
    EXPECT_EQ(logo->getPosition(), stage::Vec2(375, 667));
    EXPECT_EQ(logo->getAnchorPoint(), stage::Vec2(0.5f, 0.5f));

    for (stage::Node* n : {static_cast<stage::Node*>(scene), static_cast<stage::Node*>(layer),
                           static_cast<stage::Node*>(gradient), static_cast<stage::Node*>(logo)})
        EXPECT_EQ(n->getTag(), -1);
}

// The gradient's direction turns once a minute: (-1, 0) at the start of each cycle, (0, -1) after 15 s,
// (1, 0) after 30 s, (0, 1) after 45 s.
TEST(FamilyScene, GradientTurnsOnceAMinute) {
    LaunchedApp app({750, 1334});
    ASSERT_TRUE(app.launched);
    // Frame 1 enters the scene; frame 2 takes the tween's first step (t = 0).
    app.engine.step(2);
    auto* gradient = dynamic_cast<stage::GradientLayer*>(app.layer()->getChildren()[0]);
    ASSERT_NE(gradient, nullptr);
    struct Expect {
        int frames;
        float x, y;
    };
    // Frames are steps since the previous row, not totals: 900 frames at 60 a second are 15 s, so
    // the rows fall at 0, 15, 30, 45, 60 and 75 s. The last two show that the turn repeats, and in
    // the same direction.
    const Expect table[] = {{0, -1, 0}, {900, 0, -1}, {900, 1, 0}, {900, 0, 1}, {900, -1, 0}, {900, 0, -1}};
    int at = 0;
    for (const Expect& e : table) {
        app.engine.step(e.frames);
        at += e.frames;
        // At an even turn one frame moves the direction by 2π / 3600, about 0.00175, so the
        // tolerance of 0.002 forgives a single frame's offset but not two.
        EXPECT_NEAR(gradient->getVector().x, e.x, 2e-3f) << "after " << at / 60.0 << " s";
        EXPECT_NEAR(gradient->getVector().y, e.y, 2e-3f) << "after " << at / 60.0 << " s";
    }
}

// The layer pumps the hub's run loop once per frame: N independent due items take N frames.
TEST(FamilyScene, PumpsOneRunLoopItemPerFrame) {
    LaunchedApp app({750, 1334});
    ASSERT_TRUE(app.launched);
    app.engine.step(1);

    constexpr int kSubjects = 5;
    std::vector<rxcpp::subjects::subject<int>> subjects;
    // Holds the frame number of each subject's delivery; 0 stands for not delivered.
    std::vector<uint64_t> deliveredAt(kSubjects, 0);
    for (int i = 0; i < kSubjects; ++i) {
        subjects.emplace_back(rxcpp::composite_subscription());
        subjects.back()
            .get_observable()
            .debounce(std::chrono::milliseconds(0))
            .subscribe([&, i](int) { deliveredAt[i] = app.engine.director().getTotalFrames(); },
                       [](std::exception_ptr) {});
    }
    for (auto& s : subjects) s.get_subscriber().on_next(1);  // all taken up by the pump, one per frame

    // 20 frames for 5 deliveries, which leaves room for other items taking a frame of their own.
    app.engine.step(4 * kSubjects);
    std::vector<uint64_t> frames = deliveredAt;
    std::sort(frames.begin(), frames.end());
    for (int i = 0; i < kSubjects; ++i) EXPECT_NE(frames[i], 0u) << "subject " << i << " never delivered";
    // unique compares neighbours only, hence the sort; frames 3, 4, 4, 5, 6 would make it return
    // one before the end.
    EXPECT_EQ(std::unique(frames.begin(), frames.end()), frames.end()) << "two items ran in one frame";
}

}  // namespace
