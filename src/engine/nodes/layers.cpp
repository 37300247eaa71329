/*
 * Draws solid and gradient rectangles the size of the node. Creation goes through initWithColor,
 * and a size it rejects makes create return null. A gradient first initialises as an opaque white
 * layer of the window's size, then takes its own colours and direction. At draw time the rectangle
 * becomes four world-space corners, each gets a premultiplied colour faded by the node's opacity,
 * and two triangles go to the renderer.
 */
#include "stage/layers.h"

#include <cmath>

#include "nodes/vertices.h"
#include "stage/director.h"
#include "stage/log.h"

namespace stage {
namespace {

bool usableLayerSize(float width, float height) {
    return std::isfinite(width) && std::isfinite(height) && width >= 0.f && height >= 0.f;
}

// The layer's rectangle (0, 0, w, h) as a quad in world space, corners in quadTriangles order.
void layerCorners(const Affine& world, Size size, Vertex corners[4]) {
    corners[0] = vertexAt(world.apply({0.f, 0.f}), 0.f, 1.f);
    corners[1] = vertexAt(world.apply({size.width, 0.f}), 1.f, 1.f);
    corners[2] = vertexAt(world.apply({0.f, size.height}), 0.f, 0.f);
    corners[3] = vertexAt(world.apply({size.width, size.height}), 1.f, 0.f);
}

}  // namespace

ColorLayer::ColorLayer() {
    // With the anchor ignored, the position is where the layer's (0, 0) corner lands.
    ignoreAnchor_ = true;
}

ColorLayer* ColorLayer::create(const Color4B& color) {
    auto* layer = new ColorLayer;
    if (!layer->initWithColor(color)) {
        // The layer has not been autoreleased yet, so the reference from new is dropped here.
        layer->release();
        return nullptr;
    }
    layer->autorelease();
    return layer;
}

ColorLayer* ColorLayer::create(const Color4B& color, float width, float height) {
    auto* layer = new ColorLayer;
    if (!layer->initWithColor(color, width, height)) {
        layer->release();
        return nullptr;
    }
    layer->autorelease();
    return layer;
}

bool ColorLayer::initWithColor(const Color4B& color) {
    Size win = Director::getInstance()->getWinSize();
    return initWithColor(color, win.width, win.height);
}

bool ColorLayer::initWithColor(const Color4B& color, float width, float height) {
    if (!usableLayerSize(width, height)) {
        log("ColorLayer::initWithColor: rejected size %g x %g", static_cast<double>(width),
            static_cast<double>(height));
        return false;
    }
    // The alpha is kept as the node's opacity, not in the colour. draw passes 255 as the colour's
    // alpha and opacity_ separately, so the alpha counts once.
    color_ = Color3B{color.r, color.g, color.b};
    opacity_ = color.a;
    setContentSize({width, height});
    return true;
}

void ColorLayer::draw(Renderer& renderer, const Affine& nodeToWorld) {
    if (opacity_ == 0)
        return;
    Vertex c[4];
    layerCorners(nodeToWorld, getContentSize(), c);
    Color4F color(Color4B{color_.r, color_.g, color_.b, 255});
    for (Vertex& v : c) premultiply(v, color, opacity_);
    Vertex triangles[6];
    quadTriangles(triangles, c[0], c[1], c[2], c[3]);
    renderer.drawTriangles(triangles, 6, nullptr);
}

GradientLayer* GradientLayer::create(const Color4B& start, const Color4B& end) {
    return create(start, end, Vec2(0.f, -1.f));
}

GradientLayer* GradientLayer::create(const Color4B& start, const Color4B& end, const Vec2& vector) {
    auto* layer = new GradientLayer;
    if (!layer->initWithColor(start, end, vector)) {
        layer->release();
        return nullptr;
    }
    layer->autorelease();
    return layer;
}

bool GradientLayer::initWithColor(const Color4B& start, const Color4B& end) {
    return initWithColor(start, end, Vec2(0.f, -1.f));
}

bool GradientLayer::initWithColor(const Color4B& start, const Color4B& end, const Vec2& vector) {
    // Full opacity here means that at first only the alphas of start and end decide how
    // transparent the gradient is.
    if (!ColorLayer::initWithColor(Color4B{255, 255, 255, 255}))
        return false;
    start_ = start;
    end_ = end;
    setVector(vector);
    return true;
}

// The length of the vector has no effect, since draw rescales the positions to 0..1: (0, -1) and
// (0, -5) give the same picture.
void GradientLayer::setVector(const Vec2& vector) {
    if (!std::isfinite(vector.x) || !std::isfinite(vector.y)) {
        log("GradientLayer::setVector: rejected a non-finite vector");
        return;
    }
    vector_ = vector;
}

void GradientLayer::draw(Renderer& renderer, const Affine& nodeToWorld) {
    if (opacity_ == 0)
        return;
    Size size = getContentSize();
    Vertex c[4];
    layerCorners(nodeToWorld, size, c);

    // Position along the vector of each corner, in the layer's own points, mapped to 0 (start) .. 1 (end).
    // A linear function of position, so Gouraud shading of the two triangles reproduces it exactly.
    const Vec2 local[4] = {{0.f, 0.f}, {size.width, 0.f}, {0.f, size.height}, {size.width, size.height}};
    float along[4];
    // For a 100 x 50 layer and vector (0, -1) the corners give 0, 0, -50, -50. With lo = -50 and
    // hi = 0, the corners at y = 50 get t = 0 (start) and those at y = 0 get t = 1 (end).
    for (int i = 0; i < 4; ++i) along[i] = local[i].x * vector_.x + local[i].y * vector_.y;
    float lo = std::min(std::min(along[0], along[1]), std::min(along[2], along[3]));
    float hi = std::max(std::max(along[0], along[1]), std::max(along[2], along[3]));
    Color4F from(start_);
    Color4F to(end_);
    for (int i = 0; i < 4; ++i) {
        // A zero vector or an empty layer makes hi equal to lo; t = 0 then avoids a division by
        // zero and paints the start colour throughout.
        float t = hi > lo ? (along[i] - lo) / (hi - lo) : 0.f;
        Color4F mixed(from.r + (to.r - from.r) * t, from.g + (to.g - from.g) * t,
                      from.b + (to.b - from.b) * t, from.a + (to.a - from.a) * t);
        premultiply(c[i], mixed, opacity_);
    }
    Vertex triangles[6];
    quadTriangles(triangles, c[0], c[1], c[2], c[3]);
    renderer.drawTriangles(triangles, 6, nullptr);
}

}  // namespace stage
