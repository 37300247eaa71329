// Value types of the engine: points, sizes, rectangles, colours and the 2D affine transform of the scene graph.
// Plain structs, no allocation; everything here is cheap to copy.
#pragma once

#include <cstdint>

namespace stage {

// A point or vector in design points (y up unless a comment says otherwise).
struct Vec2 {
    float x = 0.f;
    float y = 0.f;

    constexpr Vec2() = default;
    constexpr Vec2(float ax, float ay) : x(ax), y(ay) {}
    constexpr Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
    constexpr Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
    constexpr Vec2 operator*(float s) const { return {x * s, y * s}; }
    constexpr bool operator==(Vec2 o) const { return x == o.x && y == o.y; }
    constexpr bool operator!=(Vec2 o) const { return !(*this == o); }
};
using Point = Vec2;

// A width and height as floats.
struct Size {
    float width = 0.f;
    float height = 0.f;

    constexpr Size() = default;
    constexpr Size(float w, float h) : width(w), height(h) {}
    constexpr bool operator==(Size o) const { return width == o.width && height == o.height; }
    constexpr bool operator!=(Size o) const { return !(*this == o); }
};

// An axis-aligned rectangle: origin (lower-left) and size.
struct Rect {
    Vec2 origin;
    Size size;

    constexpr Rect() = default;
    constexpr Rect(float x, float y, float w, float h) : origin(x, y), size(w, h) {}
    constexpr float minX() const { return origin.x; }
    constexpr float minY() const { return origin.y; }
    constexpr float maxX() const { return origin.x + size.width; }
    constexpr float maxY() const { return origin.y + size.height; }
    // Edges included.
    constexpr bool containsPoint(Vec2 p) const {
        return p.x >= minX() && p.x <= maxX() && p.y >= minY() && p.y <= maxY();
    }
};

// 8-bit colours and the floating colour (components 0..1).
struct Color3B {
    uint8_t r = 255, g = 255, b = 255;
    constexpr bool operator==(Color3B o) const { return r == o.r && g == o.g && b == o.b; }
};
struct Color4B {
    uint8_t r = 255, g = 255, b = 255, a = 255;
};
struct Color4F {
    float r = 1.f, g = 1.f, b = 1.f, a = 1.f;

    constexpr Color4F() = default;
    constexpr Color4F(float ar, float ag, float ab, float aa) : r(ar), g(ag), b(ab), a(aa) {}
    constexpr Color4F(Color4B c) : r(c.r / 255.f), g(c.g / 255.f), b(c.b / 255.f), a(c.a / 255.f) {}
    constexpr bool operator==(Color4F o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
};

// The node-to-parent (or node-to-world) transform of this engine: a scale followed by a translation, since
// nodes have no rotation or skew. x' = sx·x + tx, y' = sy·y + ty.
struct Affine {
    float sx = 1.f, sy = 1.f, tx = 0.f, ty = 0.f;

    constexpr Vec2 apply(Vec2 p) const { return {sx * p.x + tx, sy * p.y + ty}; }
    // this ∘ o: first o, then this.
    constexpr Affine operator*(const Affine& o) const {
        return {sx * o.sx, sy * o.sy, sx * o.tx + tx, sy * o.ty + ty};
    }
    // Inverse; a zero scale maps everything to the translation's origin (no division by zero).
    constexpr Affine inverse() const {
        float ix = sx != 0.f ? 1.f / sx : 0.f;
        float iy = sy != 0.f ? 1.f / sy : 0.f;
        return {ix, iy, -tx * ix, -ty * iy};
    }
};

}  // namespace stage
