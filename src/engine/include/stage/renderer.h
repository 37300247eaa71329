// The drawing interface that nodes call while the scene is visited. The GL ES 2 renderer (headless EGL and
// window views share it) and the null renderer (no GL, pure logic tests) implement it. Nodes hand over
// triangles in world space (design points, y up) with premultiplied colours; the renderer batches consecutive
// triangles with the same texture and state into one draw call.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "stage/ref.h"
#include "stage/types.h"

namespace stage {

// A picture the renderer can draw: its pixel size and whether its colours are premultiplied. Under the null
// renderer it carries only its size.
class Texture : public Ref {
  public:
    int width() const { return width_; }
    int height() const { return height_; }
    bool premultiplied() const { return premultiplied_; }
    // Different for every texture made in the process, even one made where a freed one was: what drawing
    // that stays the same from frame to frame is recognised by.
    uint64_t serial() const { return serial_; }

  protected:
    Texture(int width, int height, bool premultiplied);
    friend class NullRenderer;

  private:
    int width_;
    int height_;
    bool premultiplied_;
    uint64_t serial_;
};

// One corner of a triangle: world position, texture coordinate (0..1, v = 0 at the top row of the picture)
// and premultiplied colour, which multiplies the texture (or is the colour itself when there is no texture).
struct Vertex {
    float x, y;
    float u, v;
    uint8_t r, g, b, a;
};

// Counters of the last finished frame.
struct RenderStats {
    int drawCalls = 0;
    int triangles = 0;
};

// Makes a texture's pixels again from what they came from (a picture file, a text and its font), the same
// size and format as at creation, for a renderer whose GL context was replaced; an empty result when they
// cannot be had any more.
using PixelSource = std::function<std::vector<uint8_t>()>;

class Renderer {
  public:
    virtual ~Renderer() = default;

    // Creates a texture from premultiplied RGBA8 pixels (rows top to bottom); premultiplied=false marks
    // straight alpha, which the renderer premultiplies when it draws. `source` makes the pixels again after
    // a context loss; without one the GL renderer keeps a copy of them.
    virtual RefPtr<Texture> createTexture(int width, int height, const uint8_t* pixels,
                                          bool premultiplied = true, PixelSource source = {}) = 0;

    // Starts a frame: clears colour, depth and stencil, and maps the design rectangle `visible` onto the
    // whole frame.
    virtual void beginFrame(const Rect& visible, Color4F clear) = 0;
    // Draws `count` vertices as a list of triangles (count is a multiple of 3); texture may be null.
    virtual void drawTriangles(const Vertex* vertices, size_t count, const Texture* texture) = 0;
    // Clipping, nestable: pushClip starts writing the stencil of a new level (nothing visible is drawn; only
    // fragments with alpha above alphaThreshold count), beginClipContent switches to drawing where the
    // stencil of every open level was written (or, inverted, where this level's was not), popClip closes the
    // level. Up to 8 levels; deeper levels draw their content unclipped.
    virtual void pushClip(float alphaThreshold, bool inverted) = 0;
    virtual void beginClipContent() = 0;
    virtual void popClip() = 0;
    // Flushes the frame; afterwards stats() describes it.
    virtual void endFrame() = 0;
    virtual RenderStats stats() const = 0;

    // Reads the last drawn frame back as RGBA8, rows top to bottom. False when there is no frame buffer.
    virtual bool readFrame(std::vector<uint8_t>& rgba, int& width, int& height) = 0;

    // Render targets: textures the renderer draws into, blended as the frame is (premultiplied), for pictures
    // of what stays the same from frame to frame. A renderer without them makes none (null) and refuses.
    // A transparent texture of width × height pixels to draw into; null when the renderer cannot.
    virtual RefPtr<Texture> createRenderTarget(int width, int height);
    // Inside a frame: what is drawn until endRenderTarget goes into `target` (cleared to transparent first)
    // with `area` (world units) mapped onto it, clipping included; then the frame goes on as it was. Not
    // nested. False, with nothing changed, when `target` is not one of this renderer's render targets.
    virtual bool beginRenderTarget(const Texture& target, const Rect& area);
    virtual void endRenderTarget();
    // Where world coordinates land in the frame being drawn, in pixels (x right, y up).
    virtual Affine worldToPixels() const;
    // A cover to be drawn over the whole frame at its end: when `cover` (solid triangles) is a black
    // rectangle of part opacity over every pixel and nothing has been drawn into the frame yet, the renderer
    // darkens the colours drawn from now on (and the frame's clear colour) as the cover would have, without
    // its pass over every pixel, and returns true: the caller then leaves the cover out and calls
    // endDarkening where it would have drawn it. False, with nothing changed, otherwise.
    virtual bool beginDarkening(const Vertex* cover, size_t count);
    virtual void endDarkening();
};

// A renderer that draws nothing: textures have sizes only, readFrame fails. Counts draws as if unbatched.
class NullRenderer final : public Renderer {
  public:
    RefPtr<Texture> createTexture(int width, int height, const uint8_t* pixels, bool premultiplied = true,
                                  PixelSource source = {}) override;
    void beginFrame(const Rect& visible, Color4F clear) override;
    void drawTriangles(const Vertex* vertices, size_t count, const Texture* texture) override;
    void pushClip(float alphaThreshold, bool inverted) override;
    void beginClipContent() override;
    void popClip() override;
    void endFrame() override;
    RenderStats stats() const override { return last_; }
    bool readFrame(std::vector<uint8_t>& rgba, int& width, int& height) override;

  private:
    RenderStats current_;
    RenderStats last_;
};

}  // namespace stage
