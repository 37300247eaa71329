// Layers: rectangles filled with one colour (ColorLayer) or a two-colour gradient (GradientLayer). They are
// window-sized unless told otherwise, ignore their anchor (placed by the lower-left corner) and draw their
// colour premultiplied, with the node's opacity applied (FadeIn on a colour layer fades it in).
#pragma once

#include "stage/node.h"

namespace stage {

class ColorLayer : public Node {
  public:
    // A window-sized layer of this colour (alpha becomes the opacity).
    static ColorLayer* create(const Color4B& color = Color4B{0, 0, 0, 0});
    static ColorLayer* create(const Color4B& color, float width, float height);

    // Initialises as a transparent black, window-sized layer.
    bool init() override { return initWithColor(Color4B{0, 0, 0, 0}); }
    // Colour and opacity from color, size of the window (or the given size; unusable sizes are rejected with
    // a log line and false).
    virtual bool initWithColor(const Color4B& color);
    virtual bool initWithColor(const Color4B& color, float width, float height);

    void draw(Renderer& renderer, const Affine& nodeToWorld) override;

  protected:
    ColorLayer();
};

class GradientLayer : public ColorLayer {
  public:
    // A window-sized gradient from start to end along vector (default: (0, -1), top to bottom).
    static GradientLayer* create(const Color4B& start, const Color4B& end);
    static GradientLayer* create(const Color4B& start, const Color4B& end, const Vec2& vector);

    bool init() override { return initWithColor(Color4B{0, 0, 0, 255}, Color4B{0, 0, 0, 255}); }
    using ColorLayer::initWithColor;
    virtual bool initWithColor(const Color4B& start, const Color4B& end);
    virtual bool initWithColor(const Color4B& start, const Color4B& end, const Vec2& vector);

    // Start and end colours, with their own alpha.
    const Color4B& getStartColor() const { return start_; }
    void setStartColor(const Color4B& color) { start_ = color; }
    const Color4B& getEndColor() const { return end_; }
    void setEndColor(const Color4B& color) { end_ = color; }
    // Direction: the colour is the start colour at the layer's corner furthest against the vector and the end
    // colour at the corner furthest along it, linear in between. Non-finite vectors are rejected; a zero
    // vector shows the start colour.
    const Vec2& getVector() const { return vector_; }
    void setVector(const Vec2& vector);

    void draw(Renderer& renderer, const Affine& nodeToWorld) override;

  protected:
    GradientLayer() = default;

  private:
    Color4B start_{0, 0, 0, 255};
    Color4B end_{0, 0, 0, 255};
    Vec2 vector_{0.f, -1.f};
};

}  // namespace stage
