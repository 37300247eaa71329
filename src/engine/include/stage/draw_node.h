// The draw node: solid and outlined circles and rectangles, kept as triangles in the node's own coordinates
// (built on the CPU once, when drawn into the node, and shared between nodes that drew the same single solid
// circle) and submitted every frame without allocating. Outlines
// are bands of lineWidth points centred on the shape's edge. Colours are straight (unpremultiplied) Color4F;
// the node's opacity multiplies them. Angles are in radians.
#pragma once

#include <memory>
#include <vector>

#include "stage/node.h"
#include "stage/renderer.h"

namespace stage {

class DrawNode : public Node {
  public:
    static DrawNode* create();

    // A filled ellipse of radius × (scaleX, scaleY) around center, with `segments` corners starting at angle.
    void drawSolidCircle(const Vec2& center, float radius, float angle, unsigned int segments, float scaleX,
                         float scaleY, const Color4F& color);
    // The outline of the same ellipse; drawLineToCenter adds a spoke from the first corner to the centre.
    void drawCircle(const Vec2& center, float radius, float angle, unsigned int segments,
                    bool drawLineToCenter, float scaleX, float scaleY, const Color4F& color);
    // A filled rectangle between two opposite corners.
    void drawSolidRect(const Vec2& origin, const Vec2& destination, const Color4F& color);
    // The outline of that rectangle.
    void drawRect(const Vec2& origin, const Vec2& destination, const Color4F& color);
    // Width of outlines drawn from now on, in points (default 2). Negative or non-finite: rejected.
    void setLineWidth(float width);
    float getLineWidth() const { return lineWidth_; }
    // Forgets everything drawn.
    void clear() {
        triangles_.reset();
        sharedTriangles_ = false;
        primitives_.clear();
    }
    // What was drawn into the node, shape by shape (for tree dumps and tests): a and b are the centre
    // (circles) or the two corners (rectangles).
    enum class PrimitiveKind { SolidCircle, Circle, SolidRect, Rect };
    struct Primitive {
        PrimitiveKind kind;
        Vec2 a, b;
        float radius = 0.f;
        unsigned int segments = 0;
        Color4F color;
        float lineWidth = 0.f;
    };
    const std::vector<Primitive>& getPrimitives() const { return primitives_; }
    static const char* primitiveKindName(PrimitiveKind kind);
    // Vertices drawn so far (three per triangle), in the node's coordinates.
    const std::vector<Vertex>& getTriangles() const;

    void draw(Renderer& renderer, const Affine& nodeToWorld) override;

  protected:
    DrawNode() = default;

  private:
    // The node's own vertices, to change: copied first when they are shared, made when there are none.
    std::vector<Vertex>& ownTriangles();
    void addTriangle(Vec2 a, Vec2 b, Vec2 c, const Color4F& color);
    void addQuad(Vec2 a, Vec2 b, Vec2 c, Vec2 d, const Color4F& color);  // a-b-c-d around the quad
    void addSegment(Vec2 from, Vec2 to, const Color4F& color);
    bool usableCircle(const char* what, const Vec2& center, float radius, unsigned int segments, float scaleX,
                      float scaleY) const;

    // Colours premultiplied, positions local. A node whose only shape is a solid circle shares the vertices
    // with every node of this thread that drew the very same circle (a screen of circles draws each size of
    // disc and stencil many times), and copies them before it draws anything more.
    std::shared_ptr<std::vector<Vertex>> triangles_;
    bool sharedTriangles_ = false;  // triangles_ are the shared ones: copied before any change
    std::vector<Primitive> primitives_;
    std::vector<Vertex> world_;  // scratch for draw, reused
    float lineWidth_ = 2.f;
};

}  // namespace stage
