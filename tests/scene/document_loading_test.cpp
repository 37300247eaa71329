// The road of a document through the real home scene: host notification, global hub, bridge, run loop,
// document handler, circles. Each test starts with a neutral latest record in the global hub (it lives for
// the process), launches the real FamilyApp on the null view and drives frames on the virtual clock.
#include <gtest/gtest.h>

#include <iostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bridge/notifications.h"
#include "circle/circle.h"
#include "document/reader.h"
#include "engine_fixture.h"
#include "family_fixture.h"
#include "label_text.h"
#include "recording_host.h"
#include "signals/global.h"
#include "stage/layers.h"
#include "stage/rich_text.h"
#include "stage/sprite.h"
#include "stage/text.h"

namespace {

using family::testing::LaunchedApp;

// One circle record: a 100-unit disc seated at (x, y) on a 750 x 1334 canvas, not floating.
std::string circle(const std::string& id, int x, int y, const std::string& extra = "") {
    // Born and seat are the same point, so a circle ends its flight where the record says. The
    // extra text goes in after the config object as further members, so it must be empty or start
    // with a comma.
    return "{\"size\": {\"width\": 100, \"height\": 100}, \"position\": {\"born\": {\"x\": " +
           std::to_string(x) + ", \"y\": " + std::to_string(y) + "}, \"seat\": {\"x\": " + std::to_string(x) +
           ", \"y\": " + std::to_string(y) + "}}, \"config\": {\"with\": {\"id\": \"" + id +
           "\", \"url\": \"https://example.org/" + id + "\", \"idle\": false}}" + extra + "}";
}

// A document of these circle records (each a member named "circle").
std::string document(const std::vector<std::string>& circles,
                     const std::string& canvas = "{\"size\": {\"width\": 750, \"height\": 1334}}") {
    // Every record gets the same key, so a document relies on the reader visiting repeated members
    // instead of keeping one. Each is written with a leading comma and space, and substr(2) drops
    // the first pair. An empty list needs its own branch, because substr(2) on an empty string
    // throws std::out_of_range.
    std::string members;
    for (const std::string& c : circles) members += ", \"circle\": " + c;
    return "{\"canvas\": " + canvas + ", \"circles\": {" + (members.empty() ? "" : members.substr(2)) + "}}";
}

// Drives one launched app from a neutral hub: launch() starts it, send() carries a document in,
// and circles(), ids(), logs and host show what came of it. SetUp runs once per test, so a test
// that launches again starts with whatever record it pushed last.
class DocumentLoading : public ::testing::Test {
  protected:
    void SetUp() override {
        // Whatever an earlier test left as the latest records must not reach this test's home scene.
        g_global.subject_scene_json_changed.get_subscriber().on_next({"", ""});
        // An empty scene name matches no scene, so the record only takes the place of the previous
        // latest one.
        g_global.subject_scene_text_changed.get_subscriber().on_next({"", "", ""});
    }

    // Tests call this themselves, not SetUp, so that they can push records before the home scene
    // exists. A failed ASSERT in here returns from launch() only; the calling test goes on.
    void launch() {
        // Assigning the new app straight away would construct it while the old one was still
        // alive.
        app.reset();  // one engine at a time
        app = std::make_unique<LaunchedApp>(stage::Size(750, 1334));
        ASSERT_TRUE(app->launched);
        app->engine.step(2);  // the first pumped item is the hub's initial empty document
        // Host calls made during the launch are dropped, so tests can compare the whole list
        // afterwards. The log is kept, because some tests look at lines written while launching.
        host.clear();
    }

    // Sends a document for the home scene and runs the frames that carry it to the engine thread.
    void send(const std::string& json, const std::string& scene = "FamilyScene") {
        // Two frames are enough to build the circles but not to seat them: tests that need the
        // final places advance about 3 s more. While a circle is open the document is still
        // waiting when this returns.
        notify_stage_sceneJSONChanged(scene, json);
        app->engine.step(2);
    }

    // The home layer (the bottom scene's, also while the focus scene runs over it).
    stage::Node* home() const { return app->engine.director().getSceneAt(0)->getChildren().front(); }

    // The circles of the home layer, in drawing order of arrival.
    std::vector<family::Circle*> circles() const { return family::circles_among(*home()); }
    // Returns copies of the ids, which stay valid after a reload; the pointers from circles() are
    // good only while those circles are in the layer.
    std::vector<std::string> ids() const {
        std::vector<std::string> out;
        for (family::Circle* c : circles()) out.push_back(c->id);
        return out;
    }

    // Members are destroyed in reverse order, so app has to stay last: the engine goes while the
    // log capture and the recording host still exist.
    stage::testing::LogCapture logs;
    family::testing::RecordingHost host;
    std::unique_ptr<LaunchedApp> app;
};

// The host calls of one load. Tests compare them with the complete list since the last clear(), so
// a second pair or a missing enable fails, and loads that stop early are held to the same pair.
const std::vector<std::string> kInteractionOffAndOn = {"disableUserInteract()", "enableUserInteract()"};

TEST_F(DocumentLoading, BuildsEveryCircleMemberInOrderOverANewBackdrop) {
    launch();
    EXPECT_TRUE(logs.contains("subject_scene_json_string_changed的subscribe执行线程ID: "));
    EXPECT_TRUE(logs.contains(", json.empty() = 1")) << "the hub's initial empty text reaches the handler";

    // Put together by hand because document() can only produce circle members, and here a member
    // of another name has to stand between two circles.
    const std::string json =
        "{\"canvas\": {\"size\": {\"width\": 750, \"height\": 1334}}, \"circles\": {"
        "\"circle\": " +
        circle("a", 200, 300) +
        ", \"note\": {\"size\": 3}, "
        "\"circle\": " +
        circle("b", 500, 900) + "}}";
    send(json);

    EXPECT_EQ(ids(), (std::vector<std::string>{"a", "b"})) << "the note is not a circle";
    const auto& children = app->layer()->getChildren();
    // Two backdrop nodes, the gradient and the logo, then the two circles. It is an ASSERT because
    // the lines below index the list.
    ASSERT_EQ(children.size(), 4u);
    EXPECT_NE(dynamic_cast<stage::GradientLayer*>(children[0]), nullptr);
    EXPECT_NE(dynamic_cast<stage::Sprite*>(children[1]), nullptr);
    EXPECT_EQ(host.texts(), kInteractionOffAndOn);
    EXPECT_TRUE(logs.contains(", json.empty() = 0"));
    EXPECT_TRUE(logs.contains("获取首页动效的JSON配置文件: " + json));
    EXPECT_TRUE(logs.contains("获取首页动效的JSON配置文件: 成功的创建了首页动效"));

    app->engine.advance(3.1);  // random delay (< 1 s) and the 2 s flight
    const auto placed = circles();
    // Documents count y downwards from the top of the canvas and nodes count it upwards, so 300
    // becomes 1334 - 300 = 1034 and 900 becomes 434.
    EXPECT_EQ(placed[0]->getPosition(), stage::Vec2(200, 1334 - 300));
    EXPECT_EQ(placed[1]->getPosition(), stage::Vec2(500, 1334 - 900));
    EXPECT_TRUE(placed[1]->isVisible());
}

TEST_F(DocumentLoading, RecordsForOtherScenesChangeNothing) {
    launch();
    // The name must match exactly: a different case or one trailing space already makes it another
    // scene.
    for (const std::string scene : {"FocusScene", "", "familyscene", "FamilyScene "}) {
        send(document({circle("x", 100, 100)}), scene);
        EXPECT_TRUE(circles().empty()) << "scene \"" << scene << "\"";
    }
    // Not even the disable call was made, so a foreign record is dropped before a load begins.
    EXPECT_TRUE(host.texts().empty());
}

TEST_F(DocumentLoading, OnlyTheLatestRecordPushedBeforeTheSceneExistsIsLoaded) {
    notify_stage_sceneJSONChanged("FamilyScene", document({circle("first", 100, 100)}));
    notify_stage_sceneJSONChanged("FamilyScene", document({circle("second", 100, 100)}));
    launch();
    EXPECT_EQ(ids(), (std::vector<std::string>{"second"}));
    // The log capture is new for each test and launch() leaves it alone, so this count covers the
    // launch too: the first document was not loaded and then replaced, it never loaded.
    EXPECT_EQ(logs.count("成功的创建了首页动效"), 1u);
}

TEST_F(DocumentLoading, AForeignLatestRecordHidesAnEarlierHomeDocument) {
    notify_stage_sceneJSONChanged("FamilyScene", document({circle("home", 100, 100)}));
    // The hub keeps one latest record for all scenes together. This one takes the place of the
    // home document, and the home scene, subscribing later, sees only a record that is not its
    // own.
    notify_stage_sceneJSONChanged("FocusScene", document({circle("focus", 100, 100)}));
    launch();
    // A few frames beyond those of launch(), so that a late load would show.
    app->engine.step(3);
    EXPECT_TRUE(circles().empty());
}

TEST_F(DocumentLoading, AnEmptyTextLeavesTheCircles) {
    launch();
    send(document({circle("a", 100, 100), circle("b", 300, 300)}));
    const auto before = circles();
    host.clear();
    logs.clear();
    send("");
    // Compares pointers, not ids: the very same circles must still be there, which a rebuild from
    // an equal document would not satisfy.
    EXPECT_EQ(circles(), before);
    EXPECT_TRUE(logs.contains(", json.empty() = 1"));
    EXPECT_TRUE(host.texts().empty()) << "nothing is rebuilt";
}

TEST_F(DocumentLoading, AReloadReplacesCirclesAndBackdropAndRestartsTheTurn) {
    launch();
    send(document({circle("a", 100, 100)}));
    app->engine.advance(10);
    // Held, so that the new gradient cannot be allocated where the old one was.
    stage::RefPtr<stage::GradientLayer> old_gradient =
        dynamic_cast<stage::GradientLayer*>(app->layer()->getChildren()[0]);
    ASSERT_NE(old_gradient.get(), nullptr);
    // A sixth of a turn is 60 degrees, which takes y from 0 to about -0.87; the limit of -0.5
    // leaves room for the exact frame.
    EXPECT_LT(old_gradient->getVector().y, -0.5f) << "turned a sixth of a turn from (-1, 0) in 10 s";

    send(document({circle("b", 200, 200), circle("c", 300, 300)}));
    EXPECT_EQ(ids(), (std::vector<std::string>{"b", "c"}));
    auto* gradient = dynamic_cast<stage::GradientLayer*>(app->layer()->getChildren()[0]);
    ASSERT_NE(gradient, nullptr);
    EXPECT_NE(gradient, old_gradient.get());
    // Only the two frames of send() have passed since the new turn began. At 60 degrees in 10 s
    // that is about 0.2 degrees, so y is near 0.004 in size and x is still -1 within the
    // tolerance. A turn carried over from the old gradient would give y near -0.87.
    EXPECT_NEAR(gradient->getVector().x, -1.f, 1e-3f);
    EXPECT_NEAR(gradient->getVector().y, 0.f, 2e-2f);
}

TEST_F(DocumentLoading, AColourThatIsNotAPlainIntegerStopsTheLoadAtItsCircle) {
    launch();
    // Only the red channel is wrong: it is text with a decimal point, which does not convert to an
    // integer. The other three are valid, so the failure can come from nowhere else.
    const std::string bad =
        ", \"background\": {\"color\": {\"r\": \"255.0\", \"g\": 0, \"b\": 0, \"a\": 255}}";
    send(document(
        {circle("a", 100, 100), circle("b", 300, 300), circle("c", 500, 500, bad), circle("d", 600, 600)}));

    // The load stops inside the third circle. It was already added to the layer, but its colour is
    // read before its id, so it keeps the default id and gets no child, while a and b are complete
    // and d is never reached.
    const auto built = circles();
    ASSERT_EQ(built.size(), 3u) << "the failing circle is added, the ones after it are not visited";
    EXPECT_EQ(built[2]->id, "UnknownID") << "nothing after the colour is read";
    EXPECT_EQ(built[2]->getChildrenCount(), 0u) << "never born";
    EXPECT_EQ(built[1]->getChildrenCount(), 1u);
    const std::string line = logs.find("1360, ");
    // rfind with position 0 looks only at the start of the line, so this is a prefix test;
    // whatever follows the prefix is left open.
    EXPECT_EQ(line.rfind("1360, bad lexical cast", 0), 0u) << line;
    EXPECT_FALSE(logs.contains("成功的创建了首页动效"));
    // The failure does not leave the host's input disabled.
    EXPECT_EQ(host.texts(), kInteractionOffAndOn);

    app->engine.advance(3.1);
    EXPECT_TRUE(built[0]->isVisible());
    EXPECT_TRUE(built[1]->isVisible());
}

// One document that must be refused. The labels in what use only letters and underscores and
// differ from each other, as GoogleTest demands of the names of parameterised tests.
struct Refused {
    const char* what;
    std::string json;
    const char* reason;  // part of the refusal line
};

// DocumentLoading already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class RefusedDocuments : public DocumentLoading, public ::testing::WithParamInterface<Refused> {};

TEST_P(RefusedDocuments, AreLoggedWithInteractionBackAndLaterDocumentsStillLoad) {
    launch();
    // A good document goes first, so that there are old circles whose removal can be seen when the
    // next one is refused.
    send(document({circle("old", 100, 100)}));
    host.clear();

    send(GetParam().json);
    const std::string line = logs.find("subject_scene_json_string_changed: the document is refused: ");
    EXPECT_NE(line.find(GetParam().reason), std::string::npos) << line;
    EXPECT_TRUE(circles().empty()) << "the old circles are gone, the new backdrop stays alone";
    // The gradient and the logo: the backdrop is built even though no circle follows.
    EXPECT_EQ(app->layer()->getChildrenCount(), 2u);
    EXPECT_EQ(host.texts(), kInteractionOffAndOn);

    // A refusal must leave nothing behind that blocks the next load.
    send(document({circle("next", 100, 100)}));
    EXPECT_EQ(ids(), (std::vector<std::string>{"next"}));
}

// A JSON list of n zeros, without brackets.
std::string zeros(size_t n) {
    // zeros(3) gives "0,0,0". The first zero is written outside the loop, so n = 0 also gives one.
    std::string out = "0";
    for (size_t i = 1; i < n; ++i) out += ",0";
    return out;
}

// The size is pasted in as raw JSON and the circle beside it is valid, so the canvas alone decides
// whether the document is refused.
std::string canvas_of(const std::string& size) {
    return document({circle("c", 100, 100)}, "{\"size\": " + size + "}");
}

// Each case breaks one thing. The oversized document is valid JSON followed by spaces, which JSON
// allows, so only its length can be the reason. The one with too many values holds 200000 zeros in
// about 400000 bytes, well under the 2097152 byte limit, so it meets the value limit and not the
// other; the canvas numbers carry it over. A width that is text is reported the same way as one
// that is absent.
INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedDocuments,
    ::testing::Values(
        Refused{"not_json", "{\"canvas\": ", "expected value"},
        Refused{"garbage_after_data", document({}) + " x", "garbage after data"},
        Refused{"broken_byte_order_mark", "\xEF\xBB" + document({circle("c", 100, 100)}),
                "<unspecified file>(1): broken byte-order mark (0xEF not followed by 0xBB 0xBF)"},
        Refused{"no_circles", "{\"canvas\": {\"size\": {\"width\": 750, \"height\": 1334}}}",
                "the document has no \"circles\""},
        Refused{"no_canvas", "{\"circles\": {}}", "width missing, height missing"},
        Refused{"width_missing", canvas_of("{\"height\": 1334}"), "width missing"},
        Refused{"width_not_a_number", canvas_of("{\"width\": \"wide\", \"height\": 1334}"), "width missing"},
        Refused{"height_zero", canvas_of("{\"width\": 750, \"height\": 0}"), "height 0"},
        Refused{"width_negative", canvas_of("{\"width\": -750, \"height\": 1334}"), "width -750"},
        Refused{"too_many_bytes", document({}) + std::string(family::document::max_bytes, ' '),
                "document larger than 2097152 bytes"},
        Refused{"too_many_values",
                "{\"canvas\": {\"size\": {\"width\": 750, \"height\": 1334}}, \"circles\": {}, \"x\": [" +
                    zeros(family::document::max_values) + "]}",
                "more than 200000 values"}),
    stage::testing::NameFromWhat());

TEST_F(DocumentLoading, TextChangesPushedFasterThanFramesReachEveryCircleInOrder) {
    launch();
    const std::string text = ", \"attachments\": {\"text\": {\"name\": \"k\"}}";
    send(document({circle("a", 100, 100, text), circle("b", 300, 300, text)}));
    logs.clear();
    // No frame runs between the pushes, so all twelve are pending at once. Unlike documents, where
    // the latest is enough, each text change has to arrive.
    for (int i = 1; i <= 12; ++i) notify_stage_setTextChanged("FamilyScene", "k", "v" + std::to_string(i));
    app->engine.step(30);

    for (const std::string id : {"a", "b"}) {
        std::vector<std::string> seen;
        for (const std::string& line : logs.lines()) {
            const std::string head = "subject_text_changed 1 for (key, value) = (\"k\", \"";
            // Keeps the lines that start with the head and end in a space and this circle's id.
            // The size check comes first because the subtraction after it is unsigned and would
            // wrap on a shorter line.
            if (line.rfind(head, 0) == 0 && line.size() > id.size() &&
                line.compare(line.size() - id.size() - 1, std::string::npos, " " + id) == 0) {
                // The value runs from the end of the head to the next quote: for v12 that quote is
                // three characters on, so substr takes three. A value with a quote in it would be
                // cut short.
                seen.push_back(line.substr(head.size(), line.find('"', head.size()) - head.size()));
            }
        }
        std::vector<std::string> expected;
        for (int i = 1; i <= 12; ++i) expected.push_back("v" + std::to_string(i));
        EXPECT_EQ(seen, expected) << "circle " << id;
    }
}

// The host's thread does a text change's text work, once for circles that draw it alike: the frame it lands
// in takes the capsules' measurement and the labels from what was prepared there, the same as it would have
// drawn; the circles' looks go with them.
TEST_F(DocumentLoading, ATextChangeIsPreparedOnTheHostThreadAheadOfItsFrame) {
    launch();
    const std::string text =
        ", \"attachments\": {\"text\": {\"name\": \"k\", \"font\": {\"size\": 22}, "
        "\"background\": {\"visible\": 1}}}";
    // Both circles have the same font and background, so one preparation can serve the two of
    // them.
    send(document({circle("a", 100, 100, text), circle("c", 300, 300, text)}));
    const std::string value = "活动 Activity";
    stage::FontDefinition capsule;  // the capsule's measurement, as drawn without preparation
    capsule.fontName = "Droid Sans";
    capsule.fontSize = 22.f;
    // Measured before the counters are read below, so the test's own measurement cannot shift the
    // differences it checks.
    const stage::TextSize size = stage::measureText(value, capsule);
    logs.clear();

    const stage::PreparedTextStats before = stage::preparedTextStats();
    // The join makes the counters settled before they are read, and no frame runs in between, so
    // what they show was done by the sending thread and not by drawing.
    std::thread sender([&] { notify_stage_setTextChanged("FamilyScene", "k", value); });
    sender.join();
    EXPECT_EQ(stage::preparedTextStats().kept, before.kept + 2) << "the capsule's size and the label";
    app->engine.step(4);
    for (family::Circle* c : circles()) ASSERT_EQ(family::testing::label_of(c), value) << c->id;
    // Two circles each take two prepared results, the capsule's size and the label, which makes
    // four. The kept count falls back to its old value, so the results do not pile up after use.
    EXPECT_EQ(stage::preparedTextStats().served, before.served + 4);
    EXPECT_EQ(stage::preparedTextStats().kept, before.kept);
    EXPECT_TRUE(logs.contains("(width, height, hasPremultipliedAlpha) => (" + std::to_string(size.width) +
                              ", " + std::to_string(size.height) + ", 1)"));

    send(document({circle("b", 100, 100)}));
    // Again no frame runs before the check, so an unchanged count means that nothing was prepared,
    // not that it was prepared and used up.
    std::thread again([&] { notify_stage_setTextChanged("FamilyScene", "k", "nobody draws this"); });
    again.join();
    EXPECT_EQ(stage::preparedTextStats().kept, before.kept)
        << "the circle that had the text is gone, and its looks";
}

TEST_F(DocumentLoading, TextChangesForOtherOrNoScenesAreIgnored) {
    launch();
    send(document({circle("a", 100, 100, ", \"attachments\": {\"text\": {\"name\": \"k\"}}")}));
    // Clears the lines of the load, so that a match below can only come from the two foreign
    // changes.
    logs.clear();
    notify_stage_setTextChanged("", "k", "nobody");
    notify_stage_setTextChanged("FocusScene", "k", "nobody");
    app->engine.step(5);
    EXPECT_FALSE(logs.contains("subject_text_changed 1")) << "no circle receives them";
}

TEST_F(DocumentLoading, PictureNamesStayInsideTheSearchPaths) {
    launch();
    // Three ways out of the search paths: climbing from the start, an absolute path, and a path
    // that begins in a real folder and then climbs above it.
    const std::string pictures =
        ", \"button\": {\"file\": \"../../../../etc/passwd\"}, \"shadow\": {\"file\": \"/etc/hostname\"}, "
        "\"attachments\": {\"image\": {\"file\": \"family/../../../src/app/family_app.cpp\", \"orgin\": "
        "{\"x\": 0, \"y\": 0}, \"size\": {\"width\": 10, \"height\": 10}}}";
    send(document({circle("a", 100, 100, pictures)}));

    EXPECT_TRUE(logs.contains("FileUtils: refused \"../../../../etc/passwd\""));
    EXPECT_TRUE(logs.contains("FileUtils: refused \"/etc/hostname\""));
    EXPECT_TRUE(logs.contains("FileUtils: refused \"family/../../../src/app/family_app.cpp\""));
    const auto built = circles();
    ASSERT_EQ(built.size(), 1u);
    std::vector<stage::Node*> nodes = {built[0]};
    // Walks the whole tree below the circle. The list grows while it is read, so the loop goes by
    // index: push_back may move the elements and would invalidate iterators.
    for (size_t i = 0; i < nodes.size(); ++i) {
        EXPECT_EQ(dynamic_cast<stage::Sprite*>(nodes[i]), nullptr) << "no picture outside the search paths";
        for (stage::Node* child : nodes[i]->getChildren()) nodes.push_back(child);
    }
}

// A tap at a canvas point (the 750 x 1334 null view's frame pixels are canvas points).
void tap(LaunchedApp& app, float x, float y) {
    // The touch is held for six frames before the release. No frame runs after the release, so the
    // caller has to step the engine to see what the tap does.
    app.engine.touch(stage::TouchPhase::Began, 0, {x, y});
    app.engine.step(6);
    app.engine.touch(stage::TouchPhase::Ended, 0, {x, y});
}

TEST_F(DocumentLoading, ADocumentSentWhileACircleIsOpenWaitsUntilItIsBackOnItsSeat) {
    launch();
    send(document({circle("a", 375, 400), circle("b", 200, 1000)}));
    app->engine.advance(3.1);
    // The reference keeps the circle alive after the new document has removed it, so its order and
    // reference count can still be read at the end.
    stage::RefPtr<stage::Node> opened = circles()[0];
    tap(*app, 375, 400);
    app->engine.advance(2.5);  // debounce, scale back, the jump to the centre, the fade
    ASSERT_EQ(app->engine.director().getRunningScene()->getName(), "FocusScene");
    EXPECT_EQ(opened->getLocalZOrder(), 10) << "the opened circle is in front";

    send(document({circle("c", 300, 300)}));
    // The circles were built as a, b; the order 10 of the opened one moves it behind b in the
    // list, hence b, a below.
    app->engine.step(30);
    EXPECT_EQ(ids(), (std::vector<std::string>{"b", "a"}))
        << "not pumped meanwhile; the front circle draws last";

    host.clear();
    notify_stage_backFromFocusScene();
    // The run loop is pumped again here, but the circle has not reached its seat, so the handler
    // takes the document and holds it back.
    app->engine.step(5);
    EXPECT_EQ(ids(), (std::vector<std::string>{"b", "a"})) << "the circle is on its way back";
    EXPECT_TRUE(
        logs.contains("subject_scene_json_string_changed: a circle is open; the document waits until it "
                      "is back on its seat"));
    app->engine.advance(1.2);
    EXPECT_EQ(ids(), (std::vector<std::string>{"c"})) << "loaded once the circle is back on its seat";
    EXPECT_TRUE(logs.contains(
        "subject_scene_json_string_changed: the circle is back; the document that waited loads"));
    EXPECT_EQ(host.texts(), (std::vector<std::string>{
                                "setStageViewVisible(true)",
                                "removeViewFromStageView(FocusScene, a, https://example.org/a)",
                                "enableUserInteract()", "disableUserInteract()", "enableUserInteract()"}))
        << "the focus sequence's pair closes before the load's pair opens";
    EXPECT_EQ(opened->getLocalZOrder(), 0) << "the front circle was put back before it left";
    // The one reference left is the test's own.
    EXPECT_EQ(opened->referenceCount(), 1u) << "no record keeps the circle that left";
}

// Documents sent at each moment of a focus sequence (the circle's jump, the fade, the focus scene up, the way
// back to the seat): nothing is rebuilt until the circle is back on its seat, then only the latest document
// loads, once; the host's calls stay paired: the focus sequence's, then the load's.
TEST_F(DocumentLoading, DocumentsDuringAFocusSequenceWaitAndOnlyTheLatestLoads) {
    struct Case {
        const char* what;
        const char* after;  // the log line after which the documents are sent
        int frames;         // frames after that line
    };
    const Case cases[] = {
        {"during the focus jump", "disable_user_interact()", 20},
        {"during the fade", "void FocusScene::onEnter()", 20},
        {"with the focus scene up", "setStageViewVisible(isVisible = 0)", 5},
        {"on the way back to the seat", "removeViewFromStageView(", 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // From the second case on, the hub still holds document d of the case before, so the
        // launch may load it. The send() below replaces it, and the clears before the tap remove
        // its traces from the counts.
        launch();
        send(document({circle("a", 375, 667), circle("b", 200, 1000)}));
        app->engine.advance(3.1);
        host.clear();
        logs.clear();
        tap(*app, 375, 667);
        // The last case waits for a line that appears only once the host has gone back, so the
        // loop itself must send the back notification as soon as the focus scene is up. In the
        // other cases it is sent further down.
        bool back_sent = false;
        // The limit of 600 frames turns a line that never comes into a failed ASSERT below instead
        // of an endless loop.
        for (int frame = 0; frame < 600 && !logs.contains(c.after); ++frame) {
            // The std::string makes this a comparison of the text; two const char pointers would
            // compare addresses.
            if (!back_sent && logs.contains("setStageViewVisible(isVisible = 0)") &&
                std::string(c.after) == "removeViewFromStageView(") {
                notify_stage_backFromFocusScene();
                back_sent = true;
            }
            app->engine.step(1);
        }
        ASSERT_TRUE(logs.contains(c.after));
        app->engine.step(c.frames);
        notify_stage_sceneJSONChanged("FamilyScene", document({circle("c", 300, 300)}));
        app->engine.step(3);
        notify_stage_sceneJSONChanged("FamilyScene", document({circle("d", 400, 400)}));
        app->engine.step(3);
        EXPECT_EQ(ids(), (std::vector<std::string>{"b", "a"})) << "nothing rebuilt while the circle is open";
        if (!back_sent) {
            // In the first two cases the focus scene may not be up yet, and going back makes sense
            // only from there. In the third the line is already logged and the loop ends at once.
            for (int frame = 0; frame < 600 && !logs.contains("setStageViewVisible(isVisible = 0)");
                 ++frame) {
                app->engine.step(1);
            }
            notify_stage_backFromFocusScene();
        }
        for (int frame = 0; frame < 600 && ids() != std::vector<std::string>{"d"}; ++frame) {
            app->engine.step(1);
        }
        // Extra frames after d has appeared, so that a second load would still show up in the
        // count and in the host's calls.
        app->engine.step(10);
        EXPECT_EQ(ids(), (std::vector<std::string>{"d"}));
        EXPECT_EQ(logs.count("获取首页动效的JSON配置文件: 成功的创建了首页动效"), 1u)
            << "the latest only, once";
        EXPECT_EQ(
            host.texts(),
            (std::vector<std::string>{
                "disableUserInteract()", "insertViewIntoStageView(FocusScene, a, https://example.org/a)",
                "setStageViewVisible(false)", "setStageViewVisible(true)",
                "removeViewFromStageView(FocusScene, a, https://example.org/a)", "enableUserInteract()",
                "disableUserInteract()", "enableUserInteract()"}));
    }
}

// A document that waited is dropped when a later one loads first: the later one was queued just before the
// circle came back (in the frame whose action ends the sequence), so it is pumped before the waiting one's
// return to the run loop, and the waiting one must not replace it.
TEST_F(DocumentLoading, ADocumentThatWaitedNeverReplacesALaterOne) {
    // Frames from the back until the host's input is enabled again (probe), or the run with the later
    // document sent in the frame before that.
    auto run = [&](int later_at) {
        // The second run starts with the hub still holding the document called old from the first;
        // the send() below replaces its circles before the sequence begins.
        launch();
        send(document({circle("a", 375, 667)}));
        app->engine.advance(3.1);
        tap(*app, 375, 667);
        for (int frame = 0; frame < 600 && !logs.contains("setStageViewVisible(isVisible = 0)"); ++frame) {
            app->engine.step(1);
        }
        notify_stage_sceneJSONChanged("FamilyScene", document({circle("old", 300, 300)}));
        app->engine.step(2);
        // Removes the enable lines of the earlier loads, so the loop below stops at the one that
        // ends the focus sequence.
        logs.clear();
        notify_stage_backFromFocusScene();
        int frames = 0;
        // The return value is the number of steps taken until the line appeared. If it came during
        // the 70th step, 70 is returned and that step had index 69.
        for (; frames < 600 && !logs.contains("enable_user_interact()"); ++frames) {
            if (frames == later_at) {
                notify_stage_sceneJSONChanged("FamilyScene", document({circle("new", 400, 400)}));
            }
            app->engine.step(1);
        }
        app->engine.step(20);
        return frames;
    };
    // An index of -1 never matches, so this run sends no later document and only measures the way
    // back. Measuring it keeps the test independent of how long the animation is.
    const int back_frames = run(-1);
    EXPECT_EQ(ids(), (std::vector<std::string>{"old"})) << "the waiting document loads after the return";
    // The same frames run again on the virtual clock, so the index before the count is the step
    // that ends the sequence, and the new document is queued just ahead of it.
    run(back_frames - 1);
    EXPECT_EQ(ids(), (std::vector<std::string>{"new"}));
    EXPECT_FALSE(logs.contains("the document that waited loads"));
    EXPECT_EQ(logs.count("获取首页动效的JSON配置文件: 成功的创建了首页动效"), 1u);
}

// Whether the circle shows a text label now.
bool shows_label(stage::Node* node) {
    // Searches depth first and stops at the first rich text, at whatever depth the label hangs.
    if (dynamic_cast<stage::RichText*>(node))
        return true;
    for (stage::Node* child : node->getChildren()) {
        if (shows_label(child))
            return true;
    }
    return false;
}

TEST_F(DocumentLoading, TheSampleDocumentPrintedAtLaunchLoadsBackAsSixCircles) {
    std::ostringstream printed;
    // std::cout writes into a local stream until the buffer is put back, so that has to happen
    // before this test returns. A failed ASSERT inside launch() does not skip it, as it leaves
    // launch() only.
    std::streambuf* standard_output = std::cout.rdbuf(printed.rdbuf());
    launch();
    std::cout.rdbuf(standard_output);
    ASSERT_FALSE(printed.str().empty()) << "the home scene prints its sample document";
    EXPECT_EQ(app->layer()->getChildrenCount(), 2u) << "and adds the backdrop meanwhile";

    // The whole of standard output is sent as the document, so the launch must print nothing else
    // there: the reader refuses text after the data.
    send(printed.str());
    const auto built = circles();
    EXPECT_EQ(ids(), (std::vector<std::string>{"Orvane", "Telmisk", "Brevinor", "Castrelle", "Pellimar",
                                               "Vorenthe"}));
    for (size_t i = 0; i < built.size(); ++i) {
        EXPECT_EQ(built[i]->button_file.empty(), i < 3) << built[i]->id << ": three discs, three pictures";
        EXPECT_EQ(built[i]->shadow_file, "family/shadow.png");
    }
    EXPECT_EQ(built[0]->seat_position, stage::Vec2(577, 1334 - 387));
    EXPECT_FALSE(logs.contains("cannot be loaded")) << "every picture is under res/";

    app->engine.advance(3.5);
    // The key is compared as it stands, with the dollar sign and braces; the bare name is a
    // different key and changes nothing.
    notify_stage_setTextChanged("FamilyScene", "Orvane", "not the key");
    app->engine.step(10);
    EXPECT_FALSE(shows_label(built[0]));
    notify_stage_setTextChanged("FamilyScene", "${Orvane}", "欢迎");
    app->engine.step(10);
    EXPECT_TRUE(shows_label(built[0])) << "the text attachment is keyed ${Orvane}";
    for (size_t i = 1; i < built.size(); ++i) EXPECT_FALSE(shows_label(built[i])) << built[i]->id;
}

}  // namespace
