#include "tree_dump.h"

#include <cmath>
#include <cstdio>
#include <sstream>

#include "circle/circle.h"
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

// A small JSON writer: objects and arrays with commas handled, strings escaped.
class Json {
public:
    std::string str() const { return out_.str(); }

    void beginObject() { value(); out_ << '{'; first_ = true; }
    void endObject() { out_ << '}'; first_ = false; }
    void beginArray() { value(); out_ << '['; first_ = true; }
    void endArray() { out_ << ']'; first_ = false; }
    void key(const char* k) {
        if (!first_) out_ << ',';
        string(k);
        out_ << ':';
        first_ = true;  // the value that follows takes no comma
    }
    void str(const std::string& s) { value(); string(s); }
    void num(double v) {
        value();
        if (!std::isfinite(v)) {
            out_ << "null";
            return;
        }
        char buf[32];
        std::snprintf(buf, sizeof buf, "%.6g", v);
        out_ << buf;
    }
    void boolean(bool b) { value(); out_ << (b ? "true" : "false"); }
    void point(const char* k, stage::Vec2 p) {
        key(k);
        beginArray(); num(p.x); num(p.y); endArray();
    }
    void size(const char* k, stage::Size s) {
        key(k);
        beginArray(); num(s.width); num(s.height); endArray();
    }
    void color(const char* k, int r, int g, int b, int a) {
        key(k);
        beginArray(); num(r); num(g); num(b); num(a); endArray();
    }

private:
    void value() {
        if (!first_) out_ << ',';
        first_ = false;
    }
    void string(const std::string& s) {
        out_ << '"';
        for (unsigned char c : s) {
            switch (c) {
                case '"': out_ << "\\\""; break;
                case '\\': out_ << "\\\\"; break;
                case '\n': out_ << "\\n"; break;
                case '\t': out_ << "\\t"; break;
                case '\r': out_ << "\\r"; break;
                default:
                    if (c < 0x20) {
                        char buf[8];
                        std::snprintf(buf, sizeof buf, "\\u%04x", c);
                        out_ << buf;
                    } else {
                        out_ << c;
                    }
            }
        }
        out_ << '"';
    }
    std::ostringstream out_;
    bool first_ = true;
};

const char* kindOf(stage::Node* node) {
    if (dynamic_cast<stage::TransitionScene*>(node)) return "TransitionScene";
    if (dynamic_cast<stage::Scene*>(node)) return "Scene";
    if (dynamic_cast<stage::GradientLayer*>(node)) return "GradientLayer";
    if (dynamic_cast<stage::ColorLayer*>(node)) return "ColorLayer";
    if (dynamic_cast<stage::Sprite*>(node)) return "Sprite";
    if (dynamic_cast<stage::RichText*>(node)) return "RichText";
    if (dynamic_cast<stage::DrawNode*>(node)) return "DrawNode";
    if (dynamic_cast<stage::ClippingNode*>(node)) return "ClippingNode";
    return "Node";
}

void dumpNode(Json& j, stage::Node* node);

const char* familyKindOf(stage::Node* node) {
    if (dynamic_cast<FamilyScene*>(node)) return "FamilyScene";
    if (dynamic_cast<family::Circle*>(node)) return "family::Circle";
    return nullptr;
}

// A circle's identity, state and seat; its text drawing is in its subtree (capsule draw nodes and the label).
void dumpFamilyParticulars(Json& j, stage::Node* node) {
    auto* c = dynamic_cast<family::Circle*>(node);
    if (!c) return;
    j.key("id"); j.str(c->id);
    j.key("url"); j.str(c->url);
    j.key("touch_enabled"); j.boolean(c->touch_enabled);
    j.point("seat_position", c->seat_position);
    j.point("born_position", c->born_position);
    j.key("idle_enabled"); j.boolean(c->idle_enabled);
    j.key("stencil_enabled"); j.boolean(c->stencil_enabled);
    j.key("button_file"); j.str(c->button_file);
    j.key("shadow_file"); j.str(c->shadow_file);
    j.key("background_color");
    j.beginArray(); j.num(c->background_color.r); j.num(c->background_color.g); j.num(c->background_color.b);
    j.num(c->background_color.a); j.endArray();
}

void dumpParticulars(Json& j, stage::Node* node) {
    if (auto* g = dynamic_cast<stage::GradientLayer*>(node)) {
        auto s = g->getStartColor(), e = g->getEndColor();
        j.color("start_color", s.r, s.g, s.b, s.a);
        j.color("end_color", e.r, e.g, e.b, e.a);
        j.point("vector", g->getVector());
    } else if (auto* c = dynamic_cast<stage::ColorLayer*>(node)) {
        auto col = c->getColor();
        j.color("color", col.r, col.g, col.b, c->getOpacity());
    }
    if (auto* s = dynamic_cast<stage::Sprite*>(node)) {
        j.key("file");
        j.str(s->getFileName());
        j.key("flipped_y");
        j.boolean(s->isFlippedY());
        if (s->getTexture()) j.size("texture_size", stage::Size(static_cast<float>(s->getTexture()->width()),
                                                                 static_cast<float>(s->getTexture()->height())));
    }
    if (auto* r = dynamic_cast<stage::RichText*>(node)) {
        j.key("elements");
        j.beginArray();
        for (const stage::RichElementText* e : r->getElements()) {
            j.beginObject();
            j.key("tag"); j.num(e->tag);
            j.key("text"); j.str(e->text);
            j.color("color", e->color.r, e->color.g, e->color.b, e->opacity);
            j.key("font"); j.str(e->fontName);
            j.key("font_size"); j.num(e->fontSize);
            j.endObject();
        }
        j.endArray();
    }
    if (auto* d = dynamic_cast<stage::DrawNode*>(node)) {
        j.key("line_width"); j.num(d->getLineWidth());
        j.key("primitives");
        j.beginArray();
        for (const auto& p : d->getPrimitives()) {
            j.beginObject();
            j.key("kind"); j.str(stage::DrawNode::primitiveKindName(p.kind));
            j.point("a", p.a);
            j.point("b", p.b);
            j.key("radius"); j.num(p.radius);
            j.key("segments"); j.num(p.segments);
            stage::Color4F c = p.color;
            j.key("color");
            j.beginArray(); j.num(c.r); j.num(c.g); j.num(c.b); j.num(c.a); j.endArray();
            j.endObject();
        }
        j.endArray();
    }
    if (auto* c = dynamic_cast<stage::ClippingNode*>(node)) {
        j.key("alpha_threshold"); j.num(c->getAlphaThreshold());
        j.key("inverted"); j.boolean(c->isInverted());
        j.key("stencil");
        if (c->getStencil()) {
            dumpNode(j, c->getStencil());
        } else {
            j.str("none");
        }
    }
    dumpFamilyParticulars(j, node);
}

void dumpNode(Json& j, stage::Node* node) {
    j.beginObject();
    j.key("kind"); j.str(familyKindOf(node) ? familyKindOf(node) : kindOf(node));
    j.key("name"); j.str(node->getName());
    j.key("tag"); j.num(node->getTag());
    j.point("position", node->getPosition());
    j.point("anchor", node->getAnchorPoint());
    j.size("content_size", node->getContentSize());
    j.key("scale");
    j.beginArray(); j.num(node->getScaleX()); j.num(node->getScaleY()); j.endArray();
    j.key("z_order"); j.num(node->getLocalZOrder());
    j.key("visible"); j.boolean(node->isVisible());
    j.key("opacity"); j.num(node->getOpacity());
    j.key("running"); j.boolean(node->isRunning());
    j.key("actions"); j.num(static_cast<double>(node->getNumberOfRunningActions()));
    dumpParticulars(j, node);
    j.key("children");
    j.beginArray();
    for (stage::Node* child : node->getChildren()) dumpNode(j, child);
    j.endArray();
    j.endObject();
}

}  // namespace

std::string dumpTreeJson(stage::Director& director, double sessionTime) {
    Json j;
    j.beginObject();
    j.key("time"); j.num(sessionTime);
    j.key("frames"); j.num(static_cast<double>(director.getTotalFrames()));
    j.key("scene_stack");
    j.beginArray();
    for (size_t i = 0; i < director.getSceneStackSize(); ++i) {
        stage::Scene* s = director.getSceneAt(i);
        j.beginObject();
        j.key("name"); j.str(s->getName());
        j.key("kind"); j.str(kindOf(s));
        j.key("running"); j.boolean(s == director.getRunningScene());
        j.endObject();
    }
    j.endArray();
    j.key("running_scene");
    if (director.getRunningScene()) {
        dumpNode(j, director.getRunningScene());
    } else {
        j.str("none");
    }
    j.endObject();
    return j.str() + "\n";
}

}  // namespace render_tool
