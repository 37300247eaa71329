/*
 * Turns a circle's attachments subtree into nodes under its content node, in two stages. The
 * builder adds the pictures at once and installs a text updater; the updater draws a text only
 * when a change with a matching key arrives. Both closures share one read-only copy of the
 * subtree, so records can be held by pointer, but they hold the circle itself by plain pointer, so
 * it must outlive any call to them. The circle also stores the remover for the text drawn last,
 * which the next matching change runs first.
 */
#include "circle/attachments.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "circle/capsule.h"
#include "circle/circle.h"
#include "document/lookup.h"
#include "stage/director.h"
#include "stage/draw_node.h"
#include "stage/log.h"
#include "stage/rich_text.h"
#include "stage/sprite.h"
#include "stage/text.h"

namespace family {
namespace {

namespace doc = family::document;
using boost::property_tree::ptree;

using Subtree = std::shared_ptr<const ptree>;

// Makes the widening to double explicit for the %f arguments of the log calls.
double d(float value) {
    return static_cast<double>(value);
}

// An image member's keys; all of them are required.
struct ImageRecord {
    // The path handed to the sprite loader.
    std::string file;
    // ox and oy give the corner of the picture's box, not its middle, and iw and ih its extent,
    // all in design units; add_images works out the middle from them.
    float ox = 0.f;
    float oy = 0.f;
    float iw = 0.f;
    float ih = 0.f;
};

// The record's keys, or nothing after a log line naming the first missing key.
std::optional<ImageRecord> read_image(const ptree& image, size_t index, const std::string& circle_id) {
    std::optional<ImageRecord> record(std::in_place);
    // Holds the first key found missing. Once it is set, no further key is read and the whole
    // record is refused, so a half-filled record never reaches add_images.
    const char* missing = nullptr;
    if (auto file = doc::get_string(image, "file")) {
        record->file = *file;
    } else {
        missing = "file";
    }
    // "orgin" and "size" are walked to once each (the first of each name, as the path lookups take them).
    const ptree* orgin = doc::find_child(image, "orgin");
    // Null when the record has no such group; the loop below then reports the group's first key,
    // for example "size.width".
    const ptree* size = doc::find_child(image, "size");
    // One number to read: the group it sits in, its name there, the full path for the log line,
    // and the field of the record that receives it.
    struct Key {
        const ptree* parent;
        const char* name;
        const char* path;
        float* target;
    };
    // The order decides which key is named in the log: a record with a file and only "x" under
    // "orgin" is reported for "orgin.y", even if "size" is missing too.
    const Key floats[] = {
        {orgin, "x", "orgin.x", &record->ox},
        {orgin, "y", "orgin.y", &record->oy},
        {size, "width", "size.width", &record->iw},
        {size, "height", "size.height", &record->ih},
    };
    for (const Key& key : floats) {
        if (missing) {
            break;
        }
        if (auto value = key.parent ? doc::get_float(*key.parent, key.name) : std::nullopt) {
            *key.target = *value;
        } else {
            missing = key.path;
        }
    }
    if (missing) {
        stage::log("attachments: image %zu of circle \"%s\" has no usable \"%s\"; skipped", index,
                   circle_id.c_str(), missing);
        return std::nullopt;
    }
    return record;
}

// Here n is the node's size now and design the circle's size at import; their ratio carries design
// units over to the content node.
void add_images(const ptree& attachments, stage::Node* content, const stage::Size& n,
                const stage::Size& design, const std::string& circle_id) {
    const auto images = doc::records(attachments, "image");
    if (images.empty()) {
        return;
    }
    // Both sizes are divisors below. Writing the test as a negated "greater than" also catches
    // NaN, which compares false with everything.
    if (!(design.width > 0.f) || !(design.height > 0.f) || !std::isfinite(design.width) ||
        !std::isfinite(design.height)) {
        stage::log("attachments: circle \"%s\" has no usable size (%f x %f); its %zu images are skipped",
                   circle_id.c_str(), d(design.width), d(design.height), images.size());
        return;
    }
    // A bad picture is skipped on its own, and the others are still added. The index in the log
    // counts image members from 0.
    for (size_t i = 0; i < images.size(); ++i) {
        const std::optional<ImageRecord> image = read_image(images[i], i, circle_id);
        if (!image) {
            continue;
        }
        stage::Sprite* sprite = stage::Sprite::create(image->file);
        if (!sprite) {
            stage::log("attachments: image \"%s\" of circle \"%s\" cannot be loaded; skipped",
                       image->file.c_str(), circle_id.c_str());
            continue;
        }
        sprite->setFlippedY(true);
        // Places the middle of the picture's box. With ox 10, iw 40, a design width of 200 and a
        // node width of 100, x is (10 + 20) * 0.5 = 15.
        sprite->setPosition((image->ox + image->iw * 0.5f) * (n.width / design.width),
                            (image->oy + image->ih * 0.5f) * (n.height / design.height));
        // Covers iw × ih design units (scaled by node size over design size); the content size is the
        // picture's size in design units, not its pixel size.
        const stage::Size picture = sprite->getContentSize();
        // Width and height are scaled independently, so the picture may be stretched. With the
        // numbers above and a picture 80 wide, the factor is 100 / 80 * 40 / 200 = 0.25; the
        // picture then covers 20, which is its 40 design units at half size.
        sprite->setScale(n.width / picture.width * image->iw / design.width,
                         n.height / picture.height * image->ih / design.height);
        content->addChild(sprite);
    }
}

// A floating colour from 0..255 components, each kept inside 0..1.
stage::Color4F unit_color(int r, int g, int b, int a) {
    // Out-of-range values are clamped, so 300 gives 1 and -5 gives 0, while 128 gives about 0.502.
    auto unit = [](int c) { return static_cast<float>(std::clamp(c, 0, 255) / 255.0); };
    return stage::Color4F(unit(r), unit(g), unit(b), unit(a));
}

// Each component falls back on its own: with defaults 255, 0, 0, 255, a "background.color" holding
// only g = 128 gives full red, about half green, no blue and full alpha.
stage::Color4F read_unit_color(const ptree& text, const std::string& prefix, int r, int g, int b, int a) {
    return unit_color(doc::get_int(text, prefix + ".r", r), doc::get_int(text, prefix + ".g", g),
                      doc::get_int(text, prefix + ".b", b), doc::get_int(text, prefix + ".a", a));
}

// Wraps where unit_color clamps: 256 becomes 0, 300 becomes 44 and -1 becomes 255. Label colours
// go through here, capsule colours through unit_color.
uint8_t low_byte(int value) {
    return static_cast<uint8_t>(static_cast<unsigned int>(value) & 0xffu);
}

// Removes one node of a text drawing from the content node (with clean-up). Keeps the node counted, so that
// running it again after the node is gone does nothing.
std::function<void()> remover_for(stage::Node* content, stage::Node* node) {
    // The counted reference keeps the node alive, so asking for its parent stays valid after the
    // content node has dropped it. The content node is held by plain pointer and is used only
    // while the node still names it as its parent.
    return [content, drawn = stage::RefPtr<stage::Node>(node)] {
        if (drawn->getParent() == content) {
            content->removeChild(drawn.get(), true);
        }
    };
}

// Used for both the measured capsule font and the drawn label, so the two cannot disagree on the
// font.
std::string font_name_of(const ptree& record) {
    return doc::get_string(record, "font.name.android", "Droid Sans");
}

// Not range-checked: a record may give zero or a negative size, which is why text_look tests the
// size before making an element.
int font_size_of(const ptree& record) {
    return doc::get_int(record, "font.size", 18);
}

// Either part is enough to need the measurement, as fill and outline share one layout. Any value
// other than 0 counts as visible.
bool has_capsule(const ptree& record) {
    return doc::get_int(record, "background.visible", 0) != 0 || doc::get_int(record, "edge.visible", 0) != 0;
}

// The font the capsule's text is measured with (at scale 1): only its size places the capsule.
stage::FontDefinition capsule_font(const ptree& record) {
    stage::FontDefinition font;
    font.fontName = font_name_of(record);
    font.fontSize = static_cast<float>(font_size_of(record));
    font.hAlign = stage::TextHAlign::Center;
    font.vAlign = stage::TextVAlign::Top;
    font.dimensions = stage::Size(0.f, 0.f);
    font.fillColor = stage::Color3B{255, 255, 255};
    font.fillAlpha = 255;
    font.shadowEnabled = false;
    font.strokeEnabled = false;
    font.strokeColor = stage::Color3B{0, 0, 0};
    font.strokeAlpha = 255;
    font.strokeSize = 0.f;
    font.wrap = true;
    font.overflow = stage::TextOverflow::None;
    return font;
}

// The label's one element showing text, or null (with the element's log line) for an unusable font size.
stage::RichElementText* label_element(const ptree& record, int tag, const std::string& text) {
    const int red = doc::get_int(record, "color.r", 255);
    const int green = doc::get_int(record, "color.g", 255);
    const int blue = doc::get_int(record, "color.b", 255);
    const int alpha = doc::get_int(record, "color.a", 255);
    return stage::RichElementText::create(
        tag, stage::Color3B{low_byte(red), low_byte(green), low_byte(blue)}, low_byte(alpha), text,
        font_name_of(record), static_cast<float>(font_size_of(record)), 0, "", stage::Color3B{255, 255, 255},
        -1, stage::Color3B{0, 0, 0}, stage::Size(2.f, -2.f), 0, stage::Color3B{255, 255, 255});
}

// Draws one text attachment showing text; appends a remover for each node it adds.
void draw_text(const ptree& record, int tag, const std::string& text, stage::Node* content,
               std::vector<std::function<void()>>& removers) {
    const int background_visible = doc::get_int(record, "background.visible", 0);
    const stage::Color4F background = read_unit_color(record, "background.color", 255, 0, 0, 255);
    const int edge_visible = doc::get_int(record, "edge.visible", 0);
    const stage::Color4F edge = read_unit_color(record, "edge.color", 255, 0, 0, 255);
    const int ox = doc::get_int(record, "orgin.x", 0);
    const int oy = doc::get_int(record, "orgin.y", 0);

    if (has_capsule(record)) {
        // Measured, not drawn. Text bitmaps are premultiplied.
        const stage::TextSize measured = stage::measureText(text, capsule_font(record));
        stage::log("(width, height, hasPremultipliedAlpha) => (%d, %d, %d)", measured.width, measured.height,
                   1);
        // The shape is two circles of equal radius at the same height, joined by a rectangle
        // running from one centre to the other. The layout starts from the same ox and oy as the
        // label's position.
        const CapsuleLayout capsule = capsule_layout(measured.width, measured.height, ox, oy);
        const stage::Vec2 left(capsule.left_x, capsule.centre_y);
        const stage::Vec2 right(capsule.right_x, capsule.centre_y);
        const stage::Vec2 rect_from(capsule.left_x, capsule.rect_bottom);
        const stage::Vec2 rect_to(capsule.right_x, capsule.rect_top);
        const auto radius = static_cast<float>(capsule.radius);
        // Outline, fill and label are added in that order, so the label comes last and lies over
        // the capsule. Outline and fill are separate nodes, and each is present only when its own
        // flag is set.
        if (edge_visible != 0) {
            stage::DrawNode* outline = stage::DrawNode::create();
            outline->setLineWidth(2);
            content->addChild(outline);
            removers.push_back(remover_for(content, outline));
            outline->drawCircle(left, radius, 360, 18, false, 1, 1, edge);
            outline->drawCircle(right, radius, 360, 18, false, 1, 1, edge);
            outline->drawRect(rect_from, rect_to, edge);
        }
        if (background_visible != 0) {
            stage::DrawNode* fill = stage::DrawNode::create();
            content->addChild(fill);
            removers.push_back(remover_for(content, fill));
            fill->drawSolidCircle(left, radius, 360, 18, 1, 1, background);
            fill->drawSolidCircle(right, radius, 360, 18, 1, 1, background);
            fill->drawSolidRect(rect_from, rect_to, background);
        }
    }

    stage::RichText* label = stage::RichText::create();
    // Mirrored vertically, as the pictures are with setFlippedY, so texts and pictures share one
    // orientation inside the content node.
    label->setScaleY(-1.f);
    label->pushBackElement(label_element(record, tag, text));
    label->setPosition(static_cast<float>(ox), static_cast<float>(oy));
    const stage::Rect box = label->getBoundingBox();
    stage::log("boundingBox: {{x=%f, y=%f}, {w=%f, h=%f}}", d(box.origin.x), d(box.origin.y),
               d(box.size.width), d(box.size.height));
    const stage::Size content_size = label->getContentSize();
    stage::log("contentSize: {w=%f, h=%f}", d(content_size.width), d(content_size.height));
    content->addChild(label);
    removers.push_back(remover_for(content, label));
}

// How the text record named name draws a changed text, for preparing it ahead of its frame.
TextLook text_look(const ptree& record, const std::string& name) {
    TextLook look;
    look.name = name;
    // Left unset for a text without a capsule, as draw_text measures nothing for it.
    if (has_capsule(record))
        look.measured = capsule_font(record);
    if (font_size_of(record) > 0) {  // an element is made with it: one of a usable size
        // The text is empty because only the element's font is wanted; the value to show is not
        // known until a change arrives.
        if (stage::RichElementText* element = label_element(record, doc::get_int(record, "tag", -1), "")) {
            look.label = stage::RichText::fontOf(*element);
        }
    }
    // Read when the builder runs, so the look carries the content scale in force at that moment.
    look.label_scale = stage::Director::getInstance()->getContentScaleFactor();
    return look;
}

// The circle's text updater: redraws every text member named key with value (see Circle::text_updater).
std::function<void(std::string&, std::string&)> make_text_updater(Circle& circle, stage::Node* content,
                                                                  const Subtree& subtree) {
    // These pointers lead into the shared subtree. The closure below captures the subtree along
    // with them, which keeps them valid for as long as the updater exists.
    std::vector<const ptree*> texts;
    // The builder can run more than once for a circle; without this, each run would add the same
    // looks again.
    circle.text_looks.clear();
    for (const ptree& text : doc::records(*subtree, "text")) {
        texts.push_back(&text);
        // A text without a name can match no key, so no look is prepared for it.
        const std::string name = doc::get_string(text, "name", "");
        if (!name.empty())
            circle.text_looks.push_back(text_look(text, name));
    }
    Circle* self = &circle;
    return [self, content, subtree, texts = std::move(texts)](std::string& key, std::string& value) {
        for (const ptree* record : texts) {
            const int tag = doc::get_int(*record, "tag", -1);
            const std::string name = doc::get_string(*record, "name", "");
            // The test for an empty key is needed because a record without a name reads as "" and
            // would otherwise match it.
            if (key.empty() || key != name) {
                continue;
            }
            // There is one remover for the circle, not one per text, so a match takes away
            // whatever text was drawn last, even one of another name. Running it a second time is
            // harmless, as each part checks the node's parent first.
            if (self->text_remover) {
                self->text_remover();
            }
            // An empty value clears the text: after "title" was drawn as "12", a change of "title"
            // to "" removes it and draws nothing.
            if (value.empty()) {
                continue;
            }
            std::vector<std::function<void()>> removers;
            draw_text(*record, tag, value, content, removers);
            // Takes over the removers of all nodes just drawn, up to three (outline, fill and
            // label), so the next change removes them together.
            self->text_remover = [removers = std::move(removers)] {
                for (const auto& remove : removers) {
                    remove();
                }
            };
        }
    };
}

// The common end of both public overloads. The design size is captured by value, since the
// caller's reference need not last until the builder is called.
std::function<void(stage::Node*, const stage::Size&)> builder_of(Circle& circle, Subtree subtree,
                                                                 const stage::Size& design) {
    Circle* self = &circle;
    return [self, subtree = std::move(subtree), design](stage::Node* content, const stage::Size& node_size) {
        add_images(*subtree, content, node_size, design, self->id);
        // Every run installs a new updater bound to the content node it was given, so later text
        // changes are drawn into the latest one. The updater takes its own share of the subtree
        // and does not depend on the builder staying alive.
        self->text_updater = make_text_updater(*self, content, subtree);
    };
}

}  // namespace

std::function<void(stage::Node*, const stage::Size&)> make_attachments_builder(Circle& circle,
                                                                               const ptree& attachments,
                                                                               const stage::Size& design) {
    // The deep copy makes the builder independent of the caller's tree, which may change or go
    // away afterwards.
    return builder_of(circle, std::make_shared<const ptree>(attachments), design);
}

std::function<void(stage::Node*, const stage::Size&)> make_attachments_builder(Circle& circle,
                                                                               ptree&& attachments,
                                                                               const stage::Size& design) {
    // Created non-const so that the swap can fill it; it becomes read-only when passed on.
    // Swapping with a new, empty tree moves the contents without copying any node and is what
    // leaves the caller's tree empty.
    auto subtree = std::make_shared<ptree>();
    subtree->swap(attachments);
    return builder_of(circle, std::move(subtree), design);
}

}  // namespace family
