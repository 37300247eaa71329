/*
 * Builds a circle in two stages: import_ptree copies a record's values into the node's fields,
 * then born turns those fields into child nodes and hands the circle to the hub. The fields must
 * therefore be set before born reads them. The builder made from the record's attachments is kept
 * and runs inside born, and only if a text_updater exists after it does the circle subscribe to
 * text changes. born announces the circle after its node tree is complete, so whoever reacts to
 * subject_born can use it at once. The destructor ends the text subscription.
 */
#include "circle/circle.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "circle/attachments.h"
#include "circle/touch_handlers.h"
#include "document/canvas.h"
#include "document/lookup.h"
#include "signals/local.h"
#include "stage/clipping_node.h"
#include "stage/director.h"
#include "stage/draw_node.h"
#include "stage/engine_thread.h"
#include "stage/log.h"
#include "stage/sprite.h"

namespace family {
namespace {

namespace doc = family::document;

double d(float value) {
    return static_cast<double>(value);
}

// A size component truncated toward zero; out-of-range or non-finite values are kept to what an int holds.
int truncated(float value) {
    // NaN would pass through std::clamp unchanged, and converting it to int is undefined, so
    // non-finite values become 0 first. Finite ones lose their fraction: 120.9 gives 120, -3.7
    // gives -3.
    if (!std::isfinite(value)) {
        return 0;
    }
    return static_cast<int>(std::clamp(value, -1e9f, 1e9f));
}

float unit_component(int value) {
    return static_cast<float>(std::clamp(value, 0, 255) / 255.0);
}

// Stores the scene point of a canvas position that was given; one that maps out of float range is ignored
// with a log line.
void map_position(const std::optional<std::pair<float, float>>& at, doc::Extent canvas, doc::Extent visible,
                  const char* key, stage::Vec2& out) {
    if (!at) {
        return;
    }
    const doc::Point p = doc::to_scene({at->first, at->second}, canvas, visible);
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) {
        stage::log("import_ptree: %s (%f, %f) lies beyond the scene; ignored", key, d(at->first),
                   d(at->second));
        return;
    }
    out = stage::Vec2(p.x, p.y);
}

// Delivers one text change to the circle's text updater, with its log lines.
void on_text_changed(Circle* circle, const Local::TextChanged& change) {
    stage::log("std::this_thread::get_id() = %s", stage::threadText().c_str());
    // text_updater takes non-const references while the change is const, so it works on copies.
    // The second log line shows the strings as the updater left them.
    std::string key = change.key;
    std::string value = change.value;
    stage::log("subject_text_changed 1 for (key, value) = (\"%s\", \"%s\") %s", key.c_str(), value.c_str(),
               circle->id.c_str());
    circle->text_updater(key, value);
    stage::log("subject_text_changed 2 for (key, value) = (\"%s\", \"%s\") %s", key.c_str(), value.c_str(),
               circle->id.c_str());
}

void subscribe_to_texts(Circle* circle, Local& hub) {
    // text_looks is read here, so it must be filled before this call. The registration comes
    // before the subscription, so the looks are registered by the time this circle receives a
    // change.
    circle->text_preparation = hub.text_preparation->add(circle->text_looks);
    // observe_on moves delivery to the hub's run loop, whatever thread emitted the change, because
    // the updater touches engine nodes. The callback holds a plain circle pointer, which is valid
    // only while text_subscription is live.
    hub.subject_text_changed.get_observable()
        .observe_on(hub.run_loop_coordination)
        .subscribe(
            circle->text_subscription,
            [circle](const Local::TextChanged& change) { on_text_changed(circle, change); },
            [](std::exception_ptr) {});
}

// A picture of the circle, or null after a log line saying which one could not be loaded.
stage::Sprite* load_picture(const std::string& file, const char* role, const std::string& circle_id) {
    stage::Sprite* sprite = stage::Sprite::create(file);
    if (!sprite) {
        stage::log("born: %s \"%s\" of circle \"%s\" cannot be loaded; skipped", role, file.c_str(),
                   circle_id.c_str());
    }
    return sprite;
}

}  // namespace

Circle* Circle::create() {
    auto* circle = new (std::nothrow) Circle();
    if (!circle) {
        stage::log("Circle::create: out of memory");
        return nullptr;
    }
    if (!circle->init()) {
        stage::log("Circle::create: the node could not be initialised");
        circle->release();
        return nullptr;
    }
    circle->autorelease();
    return circle;
}

Circle::~Circle() {
    // The text callback captured this circle as a plain pointer and doesn't keep it alive, so the
    // subscription has to end with the circle.
    text_subscription.unsubscribe();
}

Circle* Circle::import_ptree(const boost::property_tree::ptree& record, const stage::Size& canvas) {
    return import_record(record, canvas, nullptr);
}

Circle* Circle::import_ptree(boost::property_tree::ptree&& record, const stage::Size& canvas) {
    // A named rvalue reference is an lvalue, so the record is read through a const reference as
    // usual, and its address tells import_record that the attachments may be moved out.
    return import_record(record, canvas, &record);
}

// given_up: the same record, when its attachments may be taken over rather than copied.
Circle* Circle::import_record(const boost::property_tree::ptree& record, const stage::Size& canvas,
                              boost::property_tree::ptree* given_up) {
    // Throws boost::bad_lexical_cast for a component that is not a plain integer: nothing below is read.
    if (auto rgba = doc::get_strict_rgba(record, "background.color")) {
        // Out-of-range components are only reported here; unit_component does the clamping. A
        // component of 300 is logged and stored as 1.0, while 128 becomes about 0.502.
        for (int component : *rgba) {
            if (component < 0 || component > 255) {
                stage::log("import_ptree: background.color component %d is outside 0..255; clamped",
                           component);
            }
        }
        background_color = stage::Color4F(unit_component((*rgba)[0]), unit_component((*rgba)[1]),
                                          unit_component((*rgba)[2]), unit_component((*rgba)[3]));
    }

    // An absent key leaves its field as it was, here and in the reads below, so a sparse record
    // keeps the defaults from the class.
    if (auto file = doc::get_string(record, "button.file")) {
        button_file = *file;
    }
    if (auto file = doc::get_string(record, "shadow.file")) {
        shadow_file = *file;
    }

    const stage::Size visible = stage::Director::getInstance()->getVisibleSize();

    // Each parent is walked to once (the first of its name, as every path lookup takes it); a missing one
    // reads as an empty node, whose keys are all missing.
    static const boost::property_tree::ptree none;
    // The explicit reference return type avoids copying a whole subtree. It can't dangle: the
    // result lies either in the record or in the static empty node.
    auto child = [](const boost::property_tree::ptree& node, std::string_view name) -> const auto& {
        const boost::property_tree::ptree* found = doc::find_child(node, name);
        return found ? *found : none;
    };
    if (auto extent = doc::get_float_pair(child(record, "size"), "width", "height")) {
        size = stage::Size(extent->first, extent->second);
    }

    if (auto stencil = doc::get_float(record, "enabled.stencil")) {
        stencil_enabled = *stencil != 0.f;
    }

    const boost::property_tree::ptree& position = child(record, "position");
    const auto born_at = doc::get_float_pair(child(position, "born"), "x", "y");
    const auto seat_at = doc::get_float_pair(child(position, "seat"), "x", "y");
    const doc::Extent canvas_extent{canvas.width, canvas.height};
    const doc::Extent visible_extent{visible.width, visible.height};
    // An unusable canvas matters only when there is a position to map. Without one the else branch
    // is taken, and map_position returns before it uses either extent.
    if ((born_at || seat_at) && !doc::is_valid_canvas(canvas_extent)) {
        stage::log("import_ptree: canvas %f x %f cannot place a circle; its positions stay at (0, 0)",
                   d(canvas.width), d(canvas.height));
    } else {
        map_position(born_at, canvas_extent, visible_extent, "position.born", born_position);
        map_position(seat_at, canvas_extent, visible_extent, "position.seat", seat_position);
    }

    const boost::property_tree::ptree& with = child(record, "config.with");
    if (auto text = doc::get_string(with, "id")) {
        id = *text;
    }
    if (auto text = doc::get_string(with, "url")) {
        url = *text;
    }
    if (auto idle = doc::get_bool(with, "idle")) {
        idle_enabled = *idle;
    }

    // This comes after the size is read because the builder is given it. Moving the subtree out
    // last also means that the reads above saw the record intact.
    if (given_up) {
        if (auto attachments = given_up->get_child_optional("attachments")) {
            attachments_builder = make_attachments_builder(*this, std::move(*attachments), size);
        }
    } else if (auto attachments = record.get_child_optional("attachments")) {
        attachments_builder = make_attachments_builder(*this, *attachments, size);
    }
    return this;
}

void Circle::born(std::shared_ptr<family::Local> hub, const stage::Size& /*canvas*/) {
    if (!hub) {
        stage::log("born: circle \"%s\" has no hub; it stays unborn", id.c_str());
        return;
    }
    // Children are the mark of a circle already born. Without this check a second call would add a
    // second tree and announce the circle again.
    if (getChildrenCount() > 0) {
        stage::log("born: circle \"%s\" is already born", id.c_str());
        return;
    }
    const int w = truncated(size.width);
    const int h = truncated(size.height);
    const auto wf = static_cast<float>(w);
    const auto hf = static_cast<float>(h);

    // B1
    setContentSize(stage::Size(wf, hf));

    // B2
    stage::Node* container = stage::Node::create();
    stage::Node* content = nullptr;
    if (stencil_enabled) {
        // The radius uses integer division: a circle 101 wide and 80 high gets a stencil of radius
        // 50, while its plain disc below has radius 50.5.
        stage::DrawNode* stencil = stage::DrawNode::create();
        stencil->drawSolidCircle(stage::Vec2(0.f, 0.f), static_cast<float>(std::max(w, h) / 2), 360, 128, 1,
                                 1, stage::Color4F(1.f, 0.f, 0.f, 1.f));
        content = stage::ClippingNode::create(stencil);
    } else {
        content = stage::Node::create();
    }

    // B3, B4: face, attachments, shadow, in this order.
    std::vector<std::function<void()>> steps;
    // The choice depends on the file name alone. If the named picture fails to load, the step adds
    // nothing, and the disc isn't drawn in its place.
    if (!button_file.empty()) {
        steps.emplace_back([this, content, wf, hf] {
            stage::Sprite* button = load_picture(button_file, "button", id);
            if (!button) {
                return;
            }
            // The container is mirrored vertically further down, so the picture is flipped here to
            // come out upright.
            button->setFlippedY(true);
            // Stretched to w × h design units: the content size is the picture's size in design units (its
            // pixel size over the content scale factor).
            const stage::Size picture = button->getContentSize();
            button->setScale(wf / picture.width, hf / picture.height);
            button->setPosition(0.f, 0.f);
            content->addChild(button);
        });
    } else {
        steps.emplace_back([this, content, wf] {
            stage::DrawNode* disc = stage::DrawNode::create();
            disc->drawSolidCircle(stage::Vec2(0.f, 0.f), wf * 0.5f, 360, 128, 1, 1, background_color);
            content->addChild(disc);
        });
    }
    if (attachments_builder) {
        steps.emplace_back([this, content, wf, hf, hub] {
            attachments_builder(content, stage::Size(wf, hf));
            // Tested after the builder has run, since the builder is what installs the updater. A
            // circle without a text label never subscribes.
            if (text_updater) {
                subscribe_to_texts(this, *hub);
            }
        });
    }
    if (!shadow_file.empty()) {
        steps.emplace_back([this, content, wf] {
            stage::Sprite* shadow = load_picture(shadow_file, "shadow", id);
            if (!shadow) {
                return;
            }
            // One factor serves both axes, so the shadow keeps its proportions and matches the
            // circle's width only: a 200 x 100 picture on a circle 50 wide is drawn 50 x 25.
            shadow->setScale(wf / shadow->getContentSize().width);
            shadow->setPosition(0.f, 0.f);
            content->addChild(shadow);
        });
    }
    // The steps run now, in the order they were added, and that order decides what is drawn on
    // top. The copies of hub they captured go away with the vector when born returns.
    for (const auto& step : steps) {
        step();
    }

    // B5, B6
    container->addChild(content);
    container->setScale(1.f, -1.f);
    addChild(container);
    // A settled circle draws the same pixels from frame to frame while it floats: one picture of it will do.
    setRasterCacheable(true);

    // Both scales must be set before the announcement below, because fly_in reads them to shrink
    // the circle from 3 to 1. They replace the defaults of Object.
    focus_scale = stage::Vec2(3.f, 3.f);
    seat_scale = stage::Vec2(1.f, 1.f);
    // Hidden so that the circle doesn't show at its unplaced position. The Show action in fly_in
    // reveals it after the random delay, once it has been placed at the start point.
    setVisible(false);
    hub->subject_born.get_subscriber().on_next(NodePtr(this));
    install_touch_listener(*this, hub);
}

std::vector<Circle*> circles_among(const stage::Node& parent) {
    std::vector<Circle*> circles;
    // Children of other kinds are skipped. The pointers are plain and own nothing, so they are
    // good only while the circles live.
    for (stage::Node* child : parent.getChildren()) {
        if (auto* circle = dynamic_cast<Circle*>(child))
            circles.push_back(circle);
    }
    return circles;
}

}  // namespace family
