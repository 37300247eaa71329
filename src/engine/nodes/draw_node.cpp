#include "stage/draw_node.h"

#include <cmath>
#include <cstring>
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

void DrawNode::addTriangle(Vec2 a, Vec2 b, Vec2 c, const Color4F& color) {
    Vertex v = vertexAt(a, 0.f, 0.f);
    premultiply(v, color, 255);
    triangles_.push_back(v);
    v.x = b.x;
    v.y = b.y;
    triangles_.push_back(v);
    v.x = c.x;
    v.y = c.y;
    triangles_.push_back(v);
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
    primitives_.push_back({PrimitiveKind::SolidCircle, center, center, radius, segments, color, 0.f});
    const std::vector<Vec2>& directions = cornerDirections(angle, segments);
    auto corner = [&](unsigned int i) {
        return Vec2(center.x + radius * directions[i].x * scaleX,
                    center.y + radius * directions[i].y * scaleY);
    };
    // One vertex colour for the whole fan, written in place.
    Vertex v = vertexAt(center, 0.f, 0.f);
    premultiply(v, color, 255);
    const size_t base = triangles_.size();
    triangles_.resize(base + static_cast<size_t>(segments) * 3, v);
    Vertex* out = triangles_.data() + base;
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

void DrawNode::drawCircle(const Vec2& center, float radius, float angle, unsigned int segments,
                          bool drawLineToCenter, float scaleX, float scaleY, const Color4F& color) {
    if (!usableCircle("drawCircle", center, radius, segments, scaleX, scaleY) || !finiteColor(color))
        return;
    primitives_.push_back({PrimitiveKind::Circle, center, center, radius, segments, color, lineWidth_});
    if (lineWidth_ == 0.f)
        return;
    triangles_.reserve(triangles_.size() + segments * 6 + (drawLineToCenter ? 6 : 0));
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
    if (triangles_.empty() || opacity_ == 0)
        return;
    world_.resize(triangles_.size());
    float fade = static_cast<float>(opacity_) / 255.f;
    for (size_t i = 0; i < triangles_.size(); ++i) {
        Vertex v = triangles_[i];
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
