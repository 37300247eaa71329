// Helpers of the nodes' draw code: premultiplied 8-bit vertex colours and quads in world space.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "stage/renderer.h"
#include "stage/types.h"

namespace stage {

inline uint8_t colorByte(float unit) {
    return static_cast<uint8_t>(std::lround(std::clamp(unit, 0.f, 1.f) * 255.f));
}

// Straight colour with alpha (0..1) times opacity (0..255), premultiplied.
inline void premultiply(Vertex& v, Color4F c, uint8_t opacity) {
    float a = std::clamp(c.a, 0.f, 1.f) * static_cast<float>(opacity) / 255.f;
    v.r = colorByte(c.r * a);
    v.g = colorByte(c.g * a);
    v.b = colorByte(c.b * a);
    v.a = colorByte(a);
}

inline Vertex vertexAt(Vec2 world, float u, float v) {
    return Vertex{world.x, world.y, u, v, 255, 255, 255, 255};
}

// Two triangles of the quad with corners (lower-left, lower-right, upper-left, upper-right).
inline void quadTriangles(Vertex* out, const Vertex& ll, const Vertex& lr, const Vertex& ul,
                          const Vertex& ur) {
    out[0] = ll;
    out[1] = lr;
    out[2] = ul;
    out[3] = ul;
    out[4] = lr;
    out[5] = ur;
}

}  // namespace stage
