// The raster cache's pictures of a frame, held back until anything else is drawn: a run of pictures that
// covers the frame more than once is drawn only where no later picture covers the pixel with its own opaque
// pixels. Each pixel then ends up exactly as in drawing every picture whole in order (an opaque pixel drawn
// over anything is itself), for a fraction of the blended pixels when many circles pile up. The frame is
// cut into cells; a cell that later opaque pictures cover whole is left out of the earlier ones. A run
// drawn inside a clip, and pictures drawn scaled or without opaque rows, are drawn whole (the last two still
// leave out what later ones cover). Everything else drawn through it goes to the real renderer after the run.
#pragma once

#include <cstdint>
#include <vector>

#include "stage/renderer.h"

namespace stage {

class PictureRun final : public Renderer {
  public:
    // Cells are this many pixels square.
    static constexpr int kCell = 16;

    // A frame drawn through `real`, its visible rectangle `visible` (what real's beginFrame was given).
    void begin(Renderer& real, const Rect& visible);
    // Draws what is held back; drawing through the run goes straight to the real renderer until begin.
    void finish();
    // True between begin and finish.
    bool active() const { return real_ != nullptr; }
    Renderer& real() { return *real_; }

    // What add() takes from a picture's opaque rows (two numbers per texture row from the bottom row up: the
    // first and one past the last column of its run of fully opaque pixels): per texture row, the first and
    // the last column (both in) that a frame pixel sampling around that row and column sees only opaque
    // texels at, one more texel on each side kept clear of the sampler's rounding; first > last for none.
    static std::vector<int32_t> coveringRows(const std::vector<int32_t>& opaque);
    // Holds back `picture` drawn whole as the rectangle (x0, y0)-(x1, y1) in world units; `covering`, when
    // not null, is what coveringRows gave for it, and `outline`, when not null, is where it can show
    // (pictureOutline). They must stay alive until the run is drawn (anything that drops a picture calls
    // flush first).
    void add(const Texture& picture, const std::vector<int32_t>* covering, float x0, float y0, float x1,
             float y1, const std::vector<Vec2>* outline = nullptr);
    // Draws the pictures held back.
    void flush();
    // Draws `picture` whole as the rectangle (x0, y0)-(x1, y1) in world units through `renderer`: only its
    // outline (texel units, pictureOutline) when one is given, which gives the same pixels.
    static void drawWhole(Renderer& renderer, const Texture& picture, float x0, float y0, float x1, float y1,
                          const std::vector<Vec2>* outline = nullptr);
    // Since begin: pictures held back and then left out whole, and the frame pixels of pictures left out.
    int hidden() const { return hidden_; }
    double pixelsLeftOut() const { return pixelsLeftOut_; }

    // Renderer: each call draws the pictures held back first.
    RefPtr<Texture> createTexture(int width, int height, const uint8_t* pixels, bool premultiplied,
                                  PixelSource source) override;
    void beginFrame(const Rect& visible, Color4F clear) override;
    void drawTriangles(const Vertex* vertices, size_t count, const Texture* texture) override;
    void pushClip(float alphaThreshold, bool inverted) override;
    void beginClipContent() override;
    void popClip() override;
    void endFrame() override;
    RenderStats stats() const override;
    bool readFrame(std::vector<uint8_t>& rgba, int& width, int& height) override;
    RefPtr<Texture> createRenderTarget(int width, int height) override;
    bool beginRenderTarget(const Texture& target, const Rect& area) override;
    void endRenderTarget() override;
    Affine worldToPixels() const override;
    // What is held back was drawn before the darkening starts, and lies under the cover where it ends.
    bool beginDarkening(const Vertex* cover, size_t count) override;
    void endDarkening() override;

  private:
    struct Item {
        const Texture* picture;
        const std::vector<int32_t>* covering;
        const std::vector<Vec2>* outline;
        float x0, y0, x1, y1;       // world
        double px0, py0, px1, py1;  // frame pixels
        size_t firstRect, endRect;  // its visible rectangles in rects_
    };
    struct PixelRect {
        double x0, y0, x1, y1;
    };

    void drawOccluded();
    void findVisible(Item& item);
    void cover(const Item& item);
    void emit(const Item& item);

    Renderer* real_ = nullptr;
    Affine toPixels_;
    int width_ = 0;
    int height_ = 0;
    int clipDepth_ = 0;
    bool clipped_ = false;  // the run held back was drawn inside a clip
    int hidden_ = 0;
    double pixelsLeftOut_ = 0.0;
    std::vector<Item> items_;
    std::vector<PixelRect> rects_;
    std::vector<uint8_t> covered_;  // per cell: covered whole by the opaque pixels of later pictures
    int columns_ = 0;
    int rows_ = 0;
    std::vector<Vertex> vertices_;
};

}  // namespace stage
