// Fuzzes the road of a document: the input bytes are a document text that the host sends to "FamilyScene"
// through the real notification, into the real home scene of a launched engine (null view, virtual clock).
// A few frames run, text changes arrive, the first circle is tapped (and, when it opens, the host comes
// back); then a good document must load and be shown, and its label must take a text change. Anything else
// (the road stopped, interaction left off, the focus scene stuck) traps, so the fuzzer reports the input.
//
// The engine is launched once and lives across inputs, as in the app: each input starts from the home scene
// with no transition running, the latest text change neutral, and the good document of the previous input on
// screen, which the input's own document replaces. FAMILY_FUZZ_LOG=1 prints the engine's log.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "app/family_app.h"
#include "bridge/notifications.h"
#include "circle/circle.h"
#include "focus/focus_return.h"
#include "label_text.h"
#include "scene/family_scene.h"
#include "stage/director.h"
#include "stage/engine.h"
#include "stage/host_call.h"
#include "stage/log.h"
#include "stage/sanitizers.h"
#include "stage/scene.h"

// The fuzzer is a clang address-sanitizer build: the suppressions compiled in for it (the text libraries'
// caches) depend on this answer.
static_assert(STAGE_ADDRESS_SANITIZER && !STAGE_THREAD_SANITIZER, "the fuzzer is built with the address sanitizer");

namespace {

using family::testing::label_of;

// Shown after every input: two circles, the second with a label keyed "title". Their ids carry the number
// of the input, so that the circles of the previous input's good document never pass for this one's.
std::string good_document(const std::string& serial) {
    return R"({
  "canvas": {"size": {"width": 750, "height": 1334}},
  "circles": {
    "circle": {"size": {"width": 120, "height": 120},
               "position": {"born": {"x": 200, "y": 400}, "seat": {"x": 200, "y": 400}},
               "config": {"with": {"id": "good-a-)" +
           serial + R"(", "url": "https://example.org/a", "idle": false}}},
    "circle": {"size": {"width": 120, "height": 120},
               "position": {"born": {"x": 550, "y": 900}, "seat": {"x": 550, "y": 900}},
               "config": {"with": {"id": "good-b-)" +
           serial + R"(", "url": "https://example.org/b", "idle": false}},
               "attachments": {"text": {"name": "title", "font": {"size": 24}}}}
  }
})";
}

constexpr float kFrameHeight = 1334.f;

// Records the name of every host call (engine thread only).
class Host final : public stage::InProcessHost {
  public:
    void callStaticVoid(const std::string&, const std::string& method, const std::string&,
                        const std::vector<stage::HostValue>&) override {
        calls.push_back(method);
    }
    std::vector<std::string> calls;
};

struct Road {
    Road() : engine(makeDesc()) {
        if (!std::getenv("FAMILY_FUZZ_LOG"))
            stage::setLogSink([](const std::string&) {});
        stage::setInProcessHost(&host);
        std::cout.rdbuf(discarded.rdbuf());  // the sample document and the focus lines
        launched = engine.launch(app);
        engine.step(2);
    }

    static stage::EngineDesc makeDesc() {
        stage::EngineDesc desc;
        desc.view.frame = {750.f, kFrameHeight};
        desc.resourceRoot = FAMILY_SOURCE_DIR;
        return desc;
    }

    stage::Scene* running() const { return engine.director().getRunningScene(); }
    bool showing(const char* name) const {
        stage::Scene* scene = running();
        return scene && !scene->isTransition() && scene->getName() == name;
    }
    FamilyScene* layer() const {
        stage::Scene* scene = running();
        if (!scene || scene->getName() != "FamilyScene" || scene->getChildren().empty())
            return nullptr;
        return dynamic_cast<FamilyScene*>(scene->getChildren().front());
    }
    std::vector<family::Circle*> circles() const {
        FamilyScene* home = layer();
        return home ? family::circles_among(*home) : std::vector<family::Circle*>();
    }
    // Runs frames until done() holds, at most limit; whether it held.
    bool stepUntil(const std::function<bool()>& done, int limit) {
        for (int frame = 0; frame < limit; ++frame) {
            if (done())
                return true;
            engine.step(1);
        }
        return done();
    }

    std::ostringstream discarded;
    Host host;
    stage::Engine engine;
    FamilyApp app;
    bool launched = false;
    uint64_t inputs = 0;
};

Road& road() {
    static Road* instance = new Road;  // lives for the process, like the app's engine
    return *instance;
}

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "document_fuzz: %s\n", what);
    __builtin_trap();
}

// Taps the first circle where it is now; if that opens it, waits for the focus scene and comes back as the
// host does (on the engine thread).
void tapFirstCircle(Road& r) {
    const std::vector<family::Circle*> circles = r.circles();
    if (circles.empty())
        return;
    const stage::Size& size = circles.front()->getContentSize();
    const stage::Vec2 centre =
        circles.front()->convertToWorldSpace(stage::Vec2(size.width / 2.f, size.height / 2.f));
    const stage::Vec2 pixel = {centre.x, kFrameHeight - centre.y};
    const size_t before = r.host.calls.size();
    r.engine.touch(stage::TouchPhase::Began, 0, pixel);
    r.engine.step(6);
    r.engine.touch(stage::TouchPhase::Ended, 0, pixel);
    // An open stops the host's interaction once the debounce and the release have run (well within 1.5 s).
    const auto opening = [&] {
        for (size_t i = before; i < r.host.calls.size(); ++i) {
            if (r.host.calls[i] == "disableUserInteract")
                return true;
        }
        return !r.showing("FamilyScene");
    };
    if (!r.stepUntil(opening, 90))
        return;
    if (!r.stepUntil([&] { return r.showing("FocusScene"); }, 600))
        fail("a circle that began to open never showed the focus scene");
    notify_stage_backFromFocusScene();
    if (!r.stepUntil([&] { return r.showing("FamilyScene"); }, 60))
        fail("the home scene did not come back after the back notification");
    // A document waits while the circle jumps back to its seat: the next one must not count that time.
    if (!r.stepUntil([] { return !family::focus_sequence_running(); }, 600))
        fail("the opened circle never came back to its seat");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Road& r = road();
    if (!r.launched)
        fail("the home screen did not launch");
    const std::string text(reinterpret_cast<const char*>(data), size);

    // Neutral latest text change: the last input's must not reach this input's circles.
    notify_stage_setTextChanged("FamilyScene", "", "");
    notify_stage_sceneJSONChanged("FamilyScene", text);
    r.engine.step(4);
    // Each text change is one run-loop item per circle, one item per frame: the good document waits its turn.
    const int backlog = 2 * static_cast<int>(r.circles().size());
    notify_stage_setTextChanged("FamilyScene", "title", text.substr(0, 40));
    notify_stage_setTextChanged("FamilyScene", text.substr(0, 16), "fuzz");
    r.engine.step(8);
    tapFirstCircle(r);

    // The good document: loaded, shown, interaction back on, its label takes a text change.
    const std::string serial = std::to_string(++r.inputs);
    const std::vector<std::string> good_ids = {"good-a-" + serial, "good-b-" + serial};
    r.host.calls.clear();
    notify_stage_sceneJSONChanged("FamilyScene", good_document(serial));
    const auto ids = [&r] {
        std::vector<std::string> out;
        for (family::Circle* circle : r.circles()) out.push_back(circle->id);
        return out;
    };
    if (!r.stepUntil([&] { return ids() == good_ids; }, 10 + backlog))
        fail("the good document after the input was not loaded: the road of documents stopped");
    if (r.host.calls.empty() || r.host.calls.back() != "enableUserInteract")
        fail("the host's interaction was not enabled again after the good document");
    notify_stage_setTextChanged("FamilyScene", "title", "good");
    if (!r.stepUntil([&] { return label_of(r.circles().back()) == "good"; }, 10))
        fail("the good document's label did not take the text change: the road of texts stopped");
    return 0;
}
