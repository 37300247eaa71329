#include "scene/document_loading.h"

#include <exception>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>

#include <boost/lexical_cast.hpp>
#include <boost/property_tree/ptree.hpp>

#include "bridge/host_calls.h"
#include "circle/circle.h"
#include "document/canvas.h"
#include "document/lookup.h"
#include "document/reader.h"
#include "focus/focus_return.h"
#include "scene/family_scene.h"
#include "signals/global.h"
#include "stage/engine_thread.h"
#include "stage/log.h"
#include "stage/memory.h"

namespace family {
namespace {

namespace doc = family::document;

constexpr char kHomeScene[] = "FamilyScene";
// The number the loader logs with the message of a colour that is not a plain integer.
constexpr int kBadColourLine = 1360;

// A document that parses but cannot be shown; its message says why.
struct InvalidDocument : std::runtime_error {
    using std::runtime_error::runtime_error;
};

std::string describe(const std::optional<float>& value) {
    if (!value) {
        return "missing";
    }
    std::ostringstream out;
    out << *value;
    return out.str();
}

// The canvas of the document: both sides present, numbers, finite and greater than zero; anything else makes
// the document invalid (the positions of its circles would be divided by it).
stage::Size read_canvas(const boost::property_tree::ptree& root) {
    const auto width = doc::get_float(root, "canvas.size.width");
    const auto height = doc::get_float(root, "canvas.size.height");
    if (!width || !height || !doc::is_valid_canvas({*width, *height})) {
        throw InvalidDocument("canvas.size needs a width and a height greater than zero (width " +
                              describe(width) + ", height " + describe(height) + ")");
    }
    return stage::Size(*width, *height);
}

// Parses one document and builds its circles on the layer, each created, added, filled and born in document
// order. A colour that is not a plain integer stops the load at that circle (logged with 1360); the circles
// before it live on. Other errors leave to the caller.
void load_document(FamilyScene* layer, const std::weak_ptr<Local>& weak_hub, const std::string& json) {
    const std::shared_ptr<Local> hub = weak_hub.lock();
    if (!hub) {
        return;
    }
    stage::log("获取首页动效的JSON配置文件: %s", json.c_str());
    boost::property_tree::ptree root = doc::parse(json);
    const stage::Size canvas = read_canvas(root);
    const auto circles = root.get_child_optional("circles");
    if (!circles) {
        throw InvalidDocument("the document has no \"circles\"");
    }
    try {
        // Each record is read once, so each circle takes its attachments over instead of copying them.
        for (auto& [key, record] : *circles) {
            if (key != "circle") {
                continue;
            }
            Circle* circle = Circle::create();
            if (!circle) {
                continue;  // logged by create
            }
            layer->addChild(circle, 0);
            circle->import_ptree(std::move(record), canvas);
            circle->born(hub, canvas);
            // Not read again: its memory goes back now, for the next circles to use, instead of all at once
            // with the document after the last one.
            record.clear();
        }
    } catch (const boost::bad_lexical_cast& e) {
        stage::log("%d, %s", kBadColourLine, e.what());
        return;
    }
    stage::log("获取首页动效的JSON配置文件: 成功的创建了首页动效");
}

// No record may point at a circle that leaves the scene: the front circle goes back to z-order 0 and the
// record to null before the circles are removed.
void clear_front_circle(Local& hub) {
    if (NodePtr front = hub.subject_front_circle.get_value()) {
        front->setLocalZOrder(0);
    }
    hub.subject_front_circle.get_subscriber().on_next(NodePtr());
}

// Rebuilds the scene for one document text.
void rebuild(FamilyScene* layer, const std::weak_ptr<Local>& weak_hub,
             const std::function<void()>& add_backdrop, const std::string& json) {
    disable_user_interact();
    if (const std::shared_ptr<Local> hub = weak_hub.lock()) {
        clear_front_circle(*hub);
    }
    layer->removeAllChildren();
    add_backdrop();
    try {
        load_document(layer, weak_hub, json);
    } catch (const std::exception& e) {
        // Caught here so that interaction comes back and the subscription lives on for the next document.
        stage::log("subject_scene_json_string_changed: the document is refused: %s", e.what());
    }
    enable_user_interact();
    // The old circles and the document's tree are freed now: their pages go back to the system rather than
    // stay resident between the new circles' blocks.
    stage::releaseFreeMemory();
}

// The document that waits while a circle is open (from its open to its return to the seat): removing the
// circles then would cut the focus sequence short and leave the host's calls unpaired. Only the latest one
// waits; a document loaded meanwhile makes it stale. Engine thread only.
struct WaitingDocument {
    std::optional<std::string> json;
};

// Handles one document text from the hub (an empty text changes nothing).
void handle_document(FamilyScene* layer, const std::weak_ptr<Local>& weak_hub,
                     const std::function<void()>& add_backdrop, WaitingDocument& waiting,
                     const std::string& json) {
    stage::log("subject_scene_json_string_changed的subscribe执行线程ID: %s, json.empty() = %d",
               stage::threadText().c_str(), json.empty() ? 1 : 0);
    if (json.empty()) {
        return;
    }
    if (focus_sequence_running()) {
        stage::log(
            "subject_scene_json_string_changed: a circle is open; the document waits until it is back "
            "on its seat");
        waiting.json = json;
        return;
    }
    waiting.json.reset();
    rebuild(layer, weak_hub, add_backdrop, json);
}

}  // namespace

void subscribe_document_road(FamilyScene* layer, const std::shared_ptr<Local>& hub,
                             std::function<void()> add_backdrop) {
    auto ignore_error = [](std::exception_ptr) {};
    // The loader holds the hub weakly and takes a strong reference for each document: a strong one here would
    // be kept by the hub's own subject and keep the hub (and its run loop) alive for ever.
    const std::weak_ptr<Local> weak_hub = hub;

    // 1. Documents reach the engine thread through the run loop, one per pumped item.
    auto waiting = std::make_shared<WaitingDocument>();
    hub->subject_scene_json_string_changed.get_observable()
        .observe_on(hub->run_loop_coordination)
        .subscribe(
            [layer, weak_hub, add_backdrop, waiting](const std::string& json) {
                handle_document(layer, weak_hub, add_backdrop, *waiting, json);
            },
            ignore_error);

    // A document that waited loads in a frame after its circle is back (the return itself runs inside the
    // circle's own action, which the load would remove):
    //   focus_out_finished: ----c--------|  back_on_the_run_loop: ----(next pumped item) load
    rxcpp::subjects::subject<bool> back_on_the_run_loop;
    back_on_the_run_loop.get_observable()
        .observe_on(hub->run_loop_coordination)
        .subscribe(
            [layer, weak_hub, add_backdrop = std::move(add_backdrop), waiting](bool) {
                if (!waiting->json || focus_sequence_running()) {
                    return;  // loaded meanwhile, or another circle is still open
                }
                const std::string json = std::move(*waiting->json);
                waiting->json.reset();
                stage::log(
                    "subject_scene_json_string_changed: the circle is back; the document that waited loads");
                rebuild(layer, weak_hub, add_backdrop, json);
            },
            ignore_error);
    hub->subject_focus_out_finished.get_observable().subscribe(
        [wake = back_on_the_run_loop.get_subscriber(), waiting](const NodePtr&) {
            if (waiting->json) {
                wake.on_next(true);
            }
        },
        ignore_error);

    // 2. JSON bridge, on the host's thread.
    g_global.subject_scene_json_changed.get_observable()
        .filter([](const Global::SceneJSONChanged& record) { return record.scene == kHomeScene; })
        .subscribe(
            [weak_hub](const Global::SceneJSONChanged& record) {
                if (const std::shared_ptr<Local> target = weak_hub.lock()) {
                    target->subject_scene_json_string_changed.get_subscriber().on_next(record.json);
                }
            },
            ignore_error);

    // 3. Text bridge, on the host's thread; the scene is not carried over.
    g_global.subject_scene_text_changed.get_observable()
        .filter([](const Global::SceneTextChanged& record) { return record.scene == kHomeScene; })
        .subscribe(
            [weak_hub](const Global::SceneTextChanged& record) {
                if (const std::shared_ptr<Local> target = weak_hub.lock()) {
                    // The text's work is done here, ahead of the frame the change lands in.
                    target->text_preparation->prepare(record.name, record.text);
                    target->subject_text_changed.get_subscriber().on_next(
                        Local::TextChanged{record.name, record.text});
                }
            },
            ignore_error);
}

}  // namespace family
