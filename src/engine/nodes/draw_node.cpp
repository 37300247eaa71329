#include "stage/draw_node.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "nodes/vertices.h"
#include "stage/log.h"

namespace stage {
namespace {

constexpr float kTwoPi = 6.28318530718f;

bool finite(Vec2 v) {
    return std::isfinite(v.x) && std::isfinite(v.y);
}

bool finiteColor(const Color4F& c) {
    return std::isfinite(c.r) && std::isfinite(c.g) && std::isfinite(c.b) && std::isfinite(c.a);
}

// The cosine and sine of each corner's angle, angle + 2π·i / segments for i < segments, for every circle
// drawn with that start angle and number of segments: computed once and shared, since a screen of circles
// draws the same few kinds (128-corner discs, 18-corner capsule ends) over and over. The values are those the
// corner code computed itself before, so every vertex stays the same to the bit. A few kinds are kept per
// thread (each engine runs on one thread), the oldest dropped first; a reference stays valid until the next
// call.
const std::vector<Vec2>& cornerDirections(float angle, unsigned int segments) {
    struct Kind {
        float angle;
        unsigned int segments;
        std::vector<Vec2> directions;  // (cos, sin)
    };
    constexpr size_t kKinds = 8;
    thread_local std::vector<Kind> kinds;
    thread_local size_t oldest = 0;
    kinds.reserve(kKinds);  // the entries never move
    for (const Kind& kind : kinds) {
        // Compared by bits, so that every angle (a NaN too) finds its own entry.
        if (kind.segments == segments && std::memcmp(&kind.angle, &angle, sizeof angle) == 0)
            return kind.directions;
    }
    std::vector<Vec2> directions(segments);
    for (unsigned int i = 0; i < segments; ++i) {
        float a = angle + kTwoPi * static_cast<float>(i) / static_cast<float>(segments);
        directions[i] = Vec2(std::cos(a), std::sin(a));
    }
    if (kinds.size() < kKinds) {
        kinds.push_back({angle, segments, std::move(directions)});
        return kinds.back().directions;
    }
    Kind& replaced = kinds[oldest];
    oldest = (oldest + 1) % kKinds;
    replaced = {angle, segments, std::move(directions)};
    return replaced.directions;
}

// The vertices of one solid circle (its fan, colour premultiplied), by everything they depend on, bit for
// bit.
struct SolidCircleKey {
    std::array<uint32_t, 7> bits;  // centre x, y, radius, angle, scale x, y, segments
    uint32_t colour;               // the premultiplied vertex colour, r g b a

    bool operator==(const SolidCircleKey& o) const { return bits == o.bits && colour == o.colour; }
};

struct SolidCircleKeyHash {
    size_t operator()(const SolidCircleKey& k) const {
        size_t h = k.colour;
        for (uint32_t b : k.bits) h = h * 1000003u ^ b;
        return h;
    }
};

uint32_t bitsOf(float f) {
    uint32_t b;
    std::memcpy(&b, &f, sizeof b);
    return b;
}

// The fan of a solid circle with the given vertex colour, written into out[0, segments * 3).
void writeFan(Vertex* out, const Vec2& center, float radius, float angle, unsigned int segments, float scaleX,
              float scaleY, const Vertex& coloured) {
    const std::vector<Vec2>& directions = cornerDirections(angle, segments);
    auto corner = [&](unsigned int i) {
        return Vec2(center.x + radius * directions[i].x * scaleX,
                    center.y + radius * directions[i].y * scaleY);
    };
    std::fill(out, out + static_cast<size_t>(segments) * 3, coloured);
    // Each corner is computed once and shared by its two triangles; the last triangle closes on corner 0
    // itself (angle + 2π would round to a slightly different point and leave a pixel-wide seam).
    const Vec2 first = corner(0);
    Vec2 previous = first;
    for (unsigned int i = 1; i <= segments; ++i, out += 3) {
        const Vec2 next = i == segments ? first : corner(i);
        out[1].x = previous.x;
        out[1].y = previous.y;
        out[2].x = next.x;
        out[2].y = next.y;
        previous = next;
    }
}

// Solid circles drawn alone into a node, shared by the nodes of this thread that draw the same one; an entry
// goes when its last node does (swept as the table grows).
std::shared_ptr<std::vector<Vertex>> sharedSolidCircle(const Vec2& center, float radius, float angle,
                                                       unsigned int segments, float scaleX, float scaleY,
                                                       const Vertex& coloured) {
    thread_local std::unordered_map<SolidCircleKey, std::weak_ptr<std::vector<Vertex>>, SolidCircleKeyHash>
        circles;
    thread_local size_t sweepAt = 64;
    const SolidCircleKey key{{bitsOf(center.x), bitsOf(center.y), bitsOf(radius), bitsOf(angle),
                              bitsOf(scaleX), bitsOf(scaleY), segments},
                             static_cast<uint32_t>(coloured.r) | static_cast<uint32_t>(coloured.g) << 8 |
                                 static_cast<uint32_t>(coloured.b) << 16 |
                                 static_cast<uint32_t>(coloured.a) << 24};
    std::weak_ptr<std::vector<Vertex>>& entry = circles[key];
    if (auto alive = entry.lock())
        return alive;
    auto made = std::make_shared<std::vector<Vertex>>(static_cast<size_t>(segments) * 3);
    writeFan(made->data(), center, radius, angle, segments, scaleX, scaleY, coloured);
    entry = made;
    if (circles.size() >= sweepAt) {
        for (auto it = circles.begin(); it != circles.end();)
            it = it->second.expired() ? circles.erase(it) : std::next(it);
        sweepAt = std::max<size_t>(64, circles.size() * 2);
    }
    return made;
}

}  // namespace

DrawNode* DrawNode::create() {
    auto* node = new DrawNode;
    node->autorelease();
    return node;
}

void DrawNode::setLineWidth(float width) {
    if (!std::isfinite(width) || width < 0.f) {
        log("DrawNode::setLineWidth: rejected width %g", static_cast<double>(width));
        return;
    }
    lineWidth_ = width;
}

const std::vector<Vertex>& DrawNode::getTriangles() const {
    static const std::vector<Vertex> none;
    return triangles_ ? *triangles_ : none;
}

std::vector<Vertex>& DrawNode::ownTriangles() {
    // Shared vertices are never changed, also when this node is the last to hold them: the table of shared
    // circles still hands them to the next node that draws that circle.
    if (!triangles_)
        triangles_ = std::make_shared<std::vector<Vertex>>();
    else if (sharedTriangles_)
        triangles_ = std::make_shared<std::vector<Vertex>>(*triangles_);
    sharedTriangles_ = false;
    return *triangles_;
}

void DrawNode::addTriangle(Vec2 a, Vec2 b, Vec2 c, const Color4F& color) {
    std::vector<Vertex>& triangles = *triangles_;  // owned: the public draw calls made sure
    Vertex v = vertexAt(a, 0.f, 0.f);
    premultiply(v, color, 255);
    triangles.push_back(v);
    v.x = b.x;
    v.y = b.y;
    triangles.push_back(v);
    v.x = c.x;
    v.y = c.y;
    triangles.push_back(v);
}

void DrawNode::addQuad(Vec2 a, Vec2 b, Vec2 c, Vec2 d, const Color4F& color) {
    addTriangle(a, b, c, color);
    addTriangle(a, c, d, color);
}

void DrawNode::addSegment(Vec2 from, Vec2 to, const Color4F& color) {
    Vec2 d = to - from;
    float length = std::sqrt(d.x * d.x + d.y * d.y);
    if (length == 0.f || lineWidth_ == 0.f)
        return;
    Vec2 n(-d.y / length * lineWidth_ * 0.5f, d.x / length * lineWidth_ * 0.5f);
    addQuad(from - n, to - n, to + n, from + n, color);
}

bool DrawNode::usableCircle(const char* what, const Vec2& center, float radius, unsigned int segments,
                            float scaleX, float scaleY) const {
    if (!finite(center) || !std::isfinite(radius) || radius < 0.f || segments < 3 || segments > 65536 ||
        !std::isfinite(scaleX) || !std::isfinite(scaleY)) {
        log("DrawNode::%s: rejected radius %g with %u segments", what, static_cast<double>(radius), segments);
        return false;
    }
    return true;
}

void DrawNode::drawSolidCircle(const Vec2& center, float radius, float angle, unsigned int segments,
                               float scaleX, float scaleY, const Color4F& color) {
    if (!usableCircle("drawSolidCircle", center, radius, segments, scaleX, scaleY) || !finiteColor(color))
        return;
    const bool alone = primitives_.empty() && getTriangles().empty();
    primitives_.push_back({PrimitiveKind::SolidCircle, center, center, radius, segments, color, 0.f});
    // One vertex colour for the whole fan.
    Vertex v = vertexAt(center, 0.f, 0.f);
    premultiply(v, color, 255);
    if (alone) {
        triangles_ = sharedSolidCircle(center, radius, angle, segments, scaleX, scaleY, v);
        sharedTriangles_ = true;
        return;
    }
    std::vector<Vertex>& triangles = ownTriangles();
    const size_t base = triangles.size();
    triangles.resize(base + static_cast<size_t>(segments) * 3);
    writeFan(triangles.data() + base, center, radius, angle, segments, scaleX, scaleY, v);
}

void DrawNode::drawCircle(const Vec2& center, float radius, float angle, unsigned int segments,
                          bool drawLineToCenter, float scaleX, float scaleY, const Color4F& color) {
    if (!usableCircle("drawCircle", center, radius, segments, scaleX, scaleY) || !finiteColor(color))
        return;
    primitives_.push_back({PrimitiveKind::Circle, center, center, radius, segments, color, lineWidth_});
    if (lineWidth_ == 0.f)
        return;
    std::vector<Vertex>& triangles = ownTriangles();
    triangles.reserve(triangles.size() + segments * 6 + (drawLineToCenter ? 6 : 0));
    float half = lineWidth_ * 0.5f;
    // Each corner of the ellipse moves half a line width in and out along the ellipse's normal there, so the
    // band has the same width all round and its joints close.
    const std::vector<Vec2>& directions = cornerDirections(angle, segments);
    auto band = [&](unsigned int i, float offset) {
        float c = directions[i].x;
        float s = directions[i].y;
        float nx = c * scaleY;
        float ny = s * scaleX;
        float n = std::sqrt(nx * nx + ny * ny);
        if (n > 0.f) {
            nx /= n;
            ny /= n;
        }
        return Vec2(center.x + radius * c * scaleX + nx * offset,
                    center.y + radius * s * scaleY + ny * offset);
    };
    for (unsigned int i = 0; i < segments; ++i) {
        unsigned int next = (i + 1) % segments;  // close exactly on the first corner
        addQuad(band(i, -half), band(next, -half), band(next, half), band(i, half), color);
    }
    if (drawLineToCenter) {
        float a = angle;
        addSegment(center,
                   Vec2(center.x + radius * std::cos(a) * scaleX, center.y + radius * std::sin(a) * scaleY),
                   color);
    }
}

void DrawNode::drawSolidRect(const Vec2& origin, const Vec2& destination, const Color4F& color) {
    if (!finite(origin) || !finite(destination) || !finiteColor(color)) {
        log("DrawNode::drawSolidRect: rejected a non-finite rectangle or colour");
        return;
    }
    primitives_.push_back({PrimitiveKind::SolidRect, origin, destination, 0.f, 0, color, 0.f});
    ownTriangles();
    addQuad(origin, Vec2(destination.x, origin.y), destination, Vec2(origin.x, destination.y), color);
}

void DrawNode::drawRect(const Vec2& origin, const Vec2& destination, const Color4F& color) {
    if (!finite(origin) || !finite(destination) || !finiteColor(color)) {
        log("DrawNode::drawRect: rejected a non-finite rectangle or colour");
        return;
    }
    primitives_.push_back({PrimitiveKind::Rect, origin, destination, 0.f, 0, color, lineWidth_});
    if (lineWidth_ == 0.f)
        return;
    ownTriangles();
    float half = lineWidth_ * 0.5f;
    float x0 = std::min(origin.x, destination.x) - half;
    float x1 = std::max(origin.x, destination.x) + half;
    float y0 = std::min(origin.y, destination.y) - half;
    float y1 = std::max(origin.y, destination.y) + half;
    float ix0 = x0 + lineWidth_;
    float ix1 = x1 - lineWidth_;
    float iy0 = y0 + lineWidth_;
    float iy1 = y1 - lineWidth_;
    if (ix0 >= ix1 || iy0 >= iy1) {
        // Thinner than the line: the band covers it all.
        addQuad({x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, color);
        return;
    }
    addQuad({x0, y0}, {x1, y0}, {x1, iy0}, {x0, iy0}, color);      // bottom
    addQuad({x0, iy1}, {x1, iy1}, {x1, y1}, {x0, y1}, color);      // top
    addQuad({x0, iy0}, {ix0, iy0}, {ix0, iy1}, {x0, iy1}, color);  // left
    addQuad({ix1, iy0}, {x1, iy0}, {x1, iy1}, {ix1, iy1}, color);  // right
}

const char* DrawNode::primitiveKindName(PrimitiveKind kind) {
    switch (kind) {
        case PrimitiveKind::SolidCircle:
            return "solid_circle";
        case PrimitiveKind::Circle:
            return "circle";
        case PrimitiveKind::SolidRect:
            return "solid_rect";
        case PrimitiveKind::Rect:
            return "rect";
    }
    return "?";
}

void DrawNode::draw(Renderer& renderer, const Affine& nodeToWorld) {
    const std::vector<Vertex>& triangles = getTriangles();
    if (triangles.empty() || opacity_ == 0)
        return;
    world_.resize(triangles.size());
    float fade = static_cast<float>(opacity_) / 255.f;
    for (size_t i = 0; i < triangles.size(); ++i) {
        Vertex v = triangles[i];
        Vec2 p = nodeToWorld.apply({v.x, v.y});
        v.x = p.x;
        v.y = p.y;
        if (opacity_ != 255) {
            v.r = colorByte(static_cast<float>(v.r) / 255.f * fade);
            v.g = colorByte(static_cast<float>(v.g) / 255.f * fade);
            v.b = colorByte(static_cast<float>(v.b) / 255.f * fade);
            v.a = colorByte(static_cast<float>(v.a) / 255.f * fade);
        }
        world_[i] = v;
    }
    renderer.drawTriangles(world_.data(), world_.size(), nullptr);
}

}  // namespace stage
