/*
 * Writes the scene stack and the running scene's node tree as one JSON text. dumpTreeJson lists
 * the stack, then hands the running scene to dumpNode, which writes the common fields, calls
 * dumpParticulars for those that depend on the type, and recurses into the children. A clipping
 * node's stencil goes through the same recursion under a key of its own. The Json writer keeps
 * track of commas but not of nesting, so callers must follow each key with exactly one value and
 * match each begin with its end.
 */
#include "tree_dump.h"

#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <sstream>
#include <type_traits>

#include "circle/circle.h"
#include "document/json_string.h"
#include "scene/family_scene.h"
#include "stage/clipping_node.h"
#include "stage/director.h"
#include "stage/draw_node.h"
#include "stage/layers.h"
#include "stage/rich_text.h"
#include "stage/scene.h"
#include "stage/sprite.h"
#include "stage/transition_scene.h"

namespace render_tool {
namespace {

// A small JSON writer: objects and arrays with the commas handled, strings escaped, non-finite numbers as
// null.
class Json {
  public:
    std::string text() const { return out_.str(); }

    void beginObject() { open('{'); }
    void endObject() { close('}'); }
    void beginArray() { open('['); }
    void endArray() { close(']'); }
    void key(const char* k) {
        separate();
        string(k);
        out_ << ':';
        first_ = true;  // the value that follows takes no comma
    }
    // Wrap a literal in std::string before passing it: a bare const char* converts to bool more
    // readily than to std::string and would be written as true.
    void value(const std::string& s) {
        separate();
        string(s);
    }
    void value(double v) {
        separate();
        if (!std::isfinite(v)) {
            out_ << "null";
            return;
        }
        // Whole numbers (tags, sizes, colours) exactly; others to six significant digits.
        char buf[32];
        // 1334 is written as "1334" and 1234.5678 as "1234.57". The 1e15 limit keeps the first
        // form to 15 digits and a sign, well within the buffer; larger whole numbers take the
        // exponent form.
        if (v == std::floor(v) && std::fabs(v) < 1e15) {
            std::snprintf(buf, sizeof buf, "%.0f", v);
        } else {
            std::snprintf(buf, sizeof buf, "%.6g", v);
        }
        out_ << buf;
    }
    void value(bool b) {
        separate();
        out_ << (b ? "true" : "false");
    }

    // "key": value, for the three kinds of value.
    void field(const char* k, const std::string& v) {
        key(k);
        value(v);
    }
    // Takes the arithmetic types other than bool. The cast is needed because an int handed
    // straight to value would be ambiguous between its double and bool overloads; it also makes a
    // character-sized integer come out as a number.
    template <typename Number,
              std::enable_if_t<std::is_arithmetic_v<Number> && !std::is_same_v<Number, bool>, int> = 0>
    void field(const char* k, Number v) {
        key(k);
        value(static_cast<double>(v));
    }
    void field(const char* k, bool v) {
        key(k);
        value(v);
    }
    // "key": [n1, n2, ...]
    void numbers(const char* k, std::initializer_list<double> vs) {
        key(k);
        beginArray();
        for (double v : vs) value(v);
        endArray();
    }
    void point(const char* k, stage::Vec2 p) { numbers(k, {p.x, p.y}); }
    void size(const char* k, stage::Size s) { numbers(k, {s.width, s.height}); }
    // Braces refuse an implicit conversion from an integer variable to double, hence the factor
    // 1.0. The Color4F channels below widen without it.
    void color(const char* k, const stage::Color4B& c) {
        numbers(k, {1.0 * c.r, 1.0 * c.g, 1.0 * c.b, 1.0 * c.a});
    }
    void color(const char* k, const stage::Color4F& c) { numbers(k, {c.r, c.g, c.b, c.a}); }

  private:
    void open(char c) {
        separate();
        out_ << c;
        first_ = true;
    }
    // Whatever was just closed counts as an item of the container around it, so the next item
    // there needs a comma.
    void close(char c) {
        out_ << c;
        first_ = false;
    }
    // Runs before each key, value and opening bracket. For {"a":[1,2]} the flag is set at the
    // brace, after the key and at the bracket, so "a", the array and 1 get no comma; 1 then clears
    // it and 2 gets one.
    void separate() {
        if (!first_)
            out_ << ',';
        first_ = false;
    }
    // Neither this method nor its callers add quotes, so json_string has to supply them along with
    // the escapes.
    void string(const std::string& s) { out_ << family::document::json_string(s); }

    std::ostringstream out_;
    // True where the next item takes no comma. One flag serves any depth, because close leaves it
    // in the right state for the outer container.
    bool first_ = true;
};

// dynamic_cast also matches derived types, so the order of the tests decides the answer: a type
// has to be tested before its bases. A type that is not listed reports the first listed one it
// derives from, or "Node".
const char* kindOf(stage::Node* node) {
    if (dynamic_cast<FamilyScene*>(node))
        return "FamilyScene";
    if (dynamic_cast<family::Circle*>(node))
        return "family::Circle";
    if (dynamic_cast<stage::TransitionScene*>(node))
        return "TransitionScene";
    if (dynamic_cast<stage::Scene*>(node))
        return "Scene";
    if (dynamic_cast<stage::GradientLayer*>(node))
        return "GradientLayer";
    if (dynamic_cast<stage::ColorLayer*>(node))
        return "ColorLayer";
    if (dynamic_cast<stage::Sprite*>(node))
        return "Sprite";
    if (dynamic_cast<stage::RichText*>(node))
        return "RichText";
    if (dynamic_cast<stage::DrawNode*>(node))
        return "DrawNode";
    if (dynamic_cast<stage::ClippingNode*>(node))
        return "ClippingNode";
    return "Node";
}

// Declared ahead because the two functions call each other: dumpNode asks for the particulars, and
// a stencil among those is dumped as a node.
void dumpNode(Json& j, stage::Node* node);

// What is particular to the node's kind. A circle's text drawing is in its subtree: the capsule's draw nodes
// and the label.
void dumpParticulars(Json& j, stage::Node* node) {
    // The else keeps a gradient from getting a plain "color" as well. The tests after this pair
    // are independent, so a node that matches several gets the fields of each.
    if (auto* g = dynamic_cast<stage::GradientLayer*>(node)) {
        j.color("start_color", g->getStartColor());
        j.color("end_color", g->getEndColor());
        j.point("vector", g->getVector());
    } else if (auto* c = dynamic_cast<stage::ColorLayer*>(node)) {
        // The layer's colour has no alpha of its own, so its opacity is written as the fourth
        // channel.
        const stage::Color3B col = c->getColor();
        j.color("color", stage::Color4B{col.r, col.g, col.b, c->getOpacity()});
    }
    if (auto* s = dynamic_cast<stage::Sprite*>(node)) {
        j.field("file", s->getFileName());
        j.field("flipped_y", s->isFlippedY());
        // Without a texture the key is left out altogether, so a reader of the dump must not count
        // on it.
        if (s->getTexture())
            j.numbers("texture_size", {1.0 * s->getTexture()->width(), 1.0 * s->getTexture()->height()});
    }
    if (auto* r = dynamic_cast<stage::RichText*>(node)) {
        j.key("elements");
        j.beginArray();
        for (const stage::RichElementText* e : r->getElements()) {
            j.beginObject();
            j.field("tag", e->tag);
            j.field("text", e->text);
            j.color("color", stage::Color4B{e->color.r, e->color.g, e->color.b, e->opacity});
            j.field("font", e->fontName);
            j.field("font_size", e->fontSize);
            j.endObject();
        }
        j.endArray();
    }
    if (auto* d = dynamic_cast<stage::DrawNode*>(node)) {
        j.field("line_width", d->getLineWidth());
        j.key("primitives");
        j.beginArray();
        // Every primitive is written with the same fields, whatever its kind.
        for (const auto& p : d->getPrimitives()) {
            j.beginObject();
            j.field("kind", std::string(stage::DrawNode::primitiveKindName(p.kind)));
            j.point("a", p.a);
            j.point("b", p.b);
            j.field("radius", p.radius);
            j.field("segments", p.segments);
            j.color("color", p.color);
            j.endObject();
        }
        j.endArray();
    }
    if (auto* c = dynamic_cast<stage::ClippingNode*>(node)) {
        j.field("alpha_threshold", c->getAlphaThreshold());
        j.field("inverted", c->isInverted());
        // The key is written before the test so that either branch supplies its one value: a whole
        // node object, or the string "none".
        j.key("stencil");
        if (c->getStencil()) {
            dumpNode(j, c->getStencil());
        } else {
            j.value(std::string("none"));
        }
    }
    if (auto* c = dynamic_cast<family::Circle*>(node)) {
        j.field("id", c->id);
        j.field("url", c->url);
        j.field("touch_enabled", c->touch_enabled);
        j.point("seat_position", c->seat_position);
        j.point("born_position", c->born_position);
        j.field("idle_enabled", c->idle_enabled);
        j.field("stencil_enabled", c->stencil_enabled);
        j.field("button_file", c->button_file);
        j.field("shadow_file", c->shadow_file);
        j.color("background_color", c->background_color);
    }
}

// Writes the node before its children, to the full depth of the tree. The node must not be null,
// as it is used at once. A leaf still gets "children", as an empty array.
void dumpNode(Json& j, stage::Node* node) {
    j.beginObject();
    j.field("kind", std::string(kindOf(node)));
    j.field("name", node->getName());
    j.field("tag", node->getTag());
    j.point("position", node->getPosition());
    j.point("anchor", node->getAnchorPoint());
    j.size("content_size", node->getContentSize());
    j.numbers("scale", {node->getScaleX(), node->getScaleY()});
    j.field("z_order", node->getLocalZOrder());
    j.field("visible", node->isVisible());
    j.field("opacity", node->getOpacity());
    j.field("running", node->isRunning());
    j.field("actions", node->getNumberOfRunningActions());
    dumpParticulars(j, node);
    j.key("children");
    j.beginArray();
    // Children come in the order getChildren holds them, with no sorting by z-order here; each
    // one's "z_order" is in its own object.
    for (stage::Node* child : node->getChildren()) dumpNode(j, child);
    j.endArray();
    j.endObject();
}

}  // namespace

std::string dumpTreeJson(stage::Director& director, double sessionTime) {
    Json j;
    j.beginObject();
    j.field("time", sessionTime);
    j.field("frames", director.getTotalFrames());
    j.key("scene_stack");
    j.beginArray();
    // Stack entries are only summaries; a scene that waits below the running one appears here
    // without its nodes.
    for (size_t i = 0; i < director.getSceneStackSize(); ++i) {
        stage::Scene* s = director.getSceneAt(i);
        j.beginObject();
        j.field("name", s->getName());
        j.field("kind", std::string(kindOf(s)));
        // Compared by address. Should the running scene not be on the stack, every entry says
        // false and the tree below still shows it.
        j.field("running", s == director.getRunningScene());
        j.endObject();
    }
    j.endArray();
    j.key("running_scene");
    if (director.getRunningScene()) {
        dumpNode(j, director.getRunningScene());
    } else {
        j.value(std::string("none"));
    }
    j.endObject();
    return j.text() + "\n";
}

}  // namespace render_tool
