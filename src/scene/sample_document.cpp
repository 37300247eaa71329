/*
 * Turns a constant table of circles, laid out in absolute canvas coordinates, into a property tree
 * and prints it as JSON. The canvas size goes in first, then the caller's callback runs, then each
 * table row becomes one record. Positions of pictures and of the label are rewritten as offsets
 * from their circle's centre on the way. Values enter the tree as text already formatted here, so
 * neither the stream nor the global locale affects how numbers look.
 */
#include "scene/sample_document.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

#include <boost/property_tree/json_parser.hpp>

#include "stage/log.h"

#ifndef FAMILY_SAMPLE_URL
// Fallback for builds that do not define the address themselves.
#define FAMILY_SAMPLE_URL "https://home.velmorafund.example/"
#endif

namespace family {
namespace {

using boost::property_tree::ptree;

struct Point {
    float x;
    float y;
};

struct Rgba {
    int r, g, b, a;
};

// A picture inside a circle, placed by its top-left corner on the canvas.
struct SampleImage {
    const char* file;
    Point design;
    int width;
    int height;
};

// One circle, placed by the top-left corner of its bounding square; a disc colour or a button picture.
struct SampleCircle {
    const char* id;
    float size;
    Point corner;
    // Points at one of the constants below, which have static storage, so the pointer stays valid
    // for the whole process.
    const Rgba* disc;    // null: no background.color
    const char* button;  // null: no button.file
    // Both entries must be filled in: the composer writes each of them and builds a std::string
    // from file, which must not be null.
    SampleImage images[2];
};

constexpr Rgba kDisc1{82, 215, 224, 255};
constexpr Rgba kDisc2{232, 15, 123, 255};
constexpr Rgba kDisc3{210, 202, 226, 255};

constexpr const char* kShadow = "family/shadow.png";

// Row order is document order, and the first row is the one that receives the text label.
const SampleCircle kCircles[] = {
    {"Orvane",
     190,
     {482, 292},
     &kDisc1,
     nullptr,
     {{"family/zurivazurode-icon.png", {552, 332}, 50, 50},
      {"family/zurivazurode.png", {526, 400}, 108, 26}}},
    {"Telmisk",
     274,
     {94, 174},
     &kDisc2,
     nullptr,
     {{"family/plan-icon.png", {196, 226}, 70, 70}, {"family/plan.png", {136, 334}, 194, 32}}},
    {"Brevinor",
     132,
     {136, 498},
     &kDisc3,
     nullptr,
     {{"family/introduce-1.png", {184, 522}, 36, 36}, {"family/introduce-2.png", {162, 572}, 80, 20}}},
    {"Castrelle",
     226,
     {58, 784},
     nullptr,
     "family/video-1.jpg",
     {{"family/play.png", {142, 832}, 60, 60}, {"family/company.png", {110, 914}, 126, 34}}},
    {"Pellimar",
     180,
     {532, 710},
     nullptr,
     "family/activity.jpg",
     {{"family/gift2.png", {598, 747}, 46, 52}, {"family/gift1.png", {566, 812}, 112, 36}}},
    {"Vorenthe",
     220,
     {306, 952},
     nullptr,
     "family/video-2.jpg",
     {{"family/play.png", {384, 1004}, 60, 60}, {"family/app.png", {338, 1080}, 154, 62}}},
};

// The label of the first circle, centred on this canvas point; shown for text changes keyed "${Orvane}".
constexpr Point kLabelCentre{602, 342};

// A computed number as "%.9g" would print it, in the classic locale whatever the global one is.
std::string number(float value) {
    // Nine significant digits with sign, point and exponent take at most 15 characters, so 32
    // leave ample room.
    char text[32];
#if defined(__EMSCRIPTEN__)
    // The web build's C++ library has no floating-point to_chars; its printf knows no locale but the classic.
    const int length = std::snprintf(text, sizeof text, "%.9g", static_cast<double>(value));
    // The clamp turns a negative error result into an empty string and keeps the length inside the
    // buffer.
    return std::string(text, static_cast<size_t>(std::clamp(length, 0, static_cast<int>(sizeof text) - 1)));
#else
    // Nine significant digits are enough to restore any float exactly; whole values come out
    // without a fraction, 190 as "190".
    const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::general, 9);
    return std::string(text, result.ptr);
#endif
}

std::string whole(int value) {
    return std::to_string(value);
}

// The dots in the paths make nested nodes, so all four channels land under one node named by
// prefix.
void put_rgba(ptree& node, const std::string& prefix, const Rgba& c) {
    node.put(prefix + ".r", whole(c.r));
    node.put(prefix + ".g", whole(c.g));
    node.put(prefix + ".b", whole(c.b));
    node.put(prefix + ".a", whole(c.a));
}

// The offset runs from the circle's centre to the picture's top-left corner: for the first icon,
// 552 - 577 = -25 and 332 - 387 = -55.
ptree image_record(const SampleImage& image, Point centre) {
    ptree record;
    record.put("file", std::string(image.file));
    record.put("orgin.x", number(image.design.x - centre.x));
    record.put("orgin.y", number(image.design.y - centre.y));
    record.put("size.width", whole(image.width));
    record.put("size.height", whole(image.height));
    return record;
}

// Unlike a picture's, this offset leads to the label's own centre: for the first circle, 602 - 577
// = 25 and 342 - 387 = -45.
ptree label_record(Point centre) {
    ptree record;
    record.put("tag", whole(100));
    record.put("name", std::string("${Orvane}"));
    record.put("text", std::string());
    put_rgba(record, "color", {255, 255, 255, 255});
    record.put("background.visible", std::string("1"));
    put_rgba(record, "background.color", {255, 0, 0, 255});
    record.put("edge.visible", std::string("1"));
    put_rgba(record, "edge.color", {255, 255, 0, 255});
    record.put("font.size", whole(32));
    record.put("orgin.x", number(kLabelCentre.x - centre.x));
    record.put("orgin.y", number(kLabelCentre.y - centre.y));
    return record;
}

ptree circle_record(const SampleCircle& circle, bool with_label) {
    // Half the size is added to the corner: the first circle gets 482 + 95 = 577 and 292 + 95 =
    // 387.
    const Point centre{circle.corner.x + circle.size / 2.f, circle.corner.y + circle.size / 2.f};
    ptree record;
    // A null disc or button leaves its key out altogether instead of writing an empty value.
    if (circle.disc)
        put_rgba(record, "background.color", *circle.disc);
    if (circle.button)
        record.put("button.file", std::string(circle.button));
    record.put("shadow.file", std::string(kShadow));
    record.put("position.born.x", number(centre.x));
    record.put("position.born.y", number(centre.y));
    record.put("position.seat.x", number(centre.x));
    record.put("position.seat.y", number(centre.y));
    record.put("size.width", number(circle.size));
    record.put("size.height", number(circle.size));
    record.put("config.with.id", std::string(circle.id));
    record.put("config.with.url", sample_url());

    // Filled completely before it is added below, because add_child stores a copy. The pictures
    // share the key "image", so they are appended with add_child; put would overwrite the first
    // with the second.
    ptree attachments;
    for (const SampleImage& image : circle.images)
        attachments.add_child("image", image_record(image, centre));
    if (with_label)
        attachments.add_child("text", label_record(centre));
    record.add_child("attachments", attachments);
    return record;
}

}  // namespace

const std::string& sample_url() {
    // Built on the first call and kept until exit, so the returned reference may be held.
    static const std::string url = FAMILY_SAMPLE_URL;
    return url;
}

void compose_sample_document(ptree& tree, const std::function<void()>& after_canvas) {
    // Without this, composing into a used tree would append a second "circles" node.
    tree.clear();
    tree.put("canvas.size.width", whole(750));
    tree.put("canvas.size.height", whole(1334));
    if (after_canvas)
        after_canvas();

    ptree& circles = tree.add_child("circles", ptree());
    bool first = true;
    for (const SampleCircle& circle : kCircles) {
        // Repeated "circle" keys are intended: the records are siblings told apart by order and
        // id, not elements of a JSON array.
        circles.add_child("circle", circle_record(circle, first));
        first = false;
    }
}

// The callback takes no argument and cannot reach this local tree, so here it only marks the
// moment between canvas and circles.
ptree compose_sample_document(const std::function<void()>& after_canvas) {
    ptree tree;
    compose_sample_document(tree, after_canvas);
    return tree;
}

bool write_sample_document(std::ostream& out, const std::function<void()>& after_canvas) {
    // Composed outside the try block: an exception from the callback passes to the caller and is
    // not reported as a write failure.
    const ptree tree = compose_sample_document(after_canvas);
    try {
        // The writer throws when the stream has failed by the end of the text.
        boost::property_tree::write_json(out, tree, true);
    } catch (const boost::property_tree::json_parser_error& e) {
        stage::log("write_sample_document: the sample document could not be written (%s)", e.what());
        return false;
    }
    out.flush();
    return true;
}

}  // namespace family
