/*
 * Stands in for a real display: draw calls are counted rather than drawn, and reading a frame back
 * fails. It also holds the arithmetic View uses to map frame pixels to design units. The design
 * size and the frame size together set one scale, and the visible size, the visible origin and
 * frameToDesign are derived from it on each call.
 */
#include <algorithm>
#include <cmath>
#include <memory>

#include "stage/log.h"
#include "stage/renderer.h"
#include "stage/view.h"

namespace stage {
namespace {

class NullView final : public View {
  public:
    explicit NullView(Size frame) : View(frame) {}
    Renderer& renderer() override { return renderer_; }

  private:
    NullRenderer renderer_;
};

// Infinite, NaN, zero and negative sizes all fail, since these sizes end up in the divisions that
// make the scale.
bool usableSize(Size s) {
    return std::isfinite(s.width) && std::isfinite(s.height) && s.width > 0.f && s.height > 0.f;
}

}  // namespace

RefPtr<Texture> NullRenderer::createTexture(int width, int height, const uint8_t* pixels, bool premultiplied,
                                            PixelSource source) {
    (void)pixels;
    (void)source;
    // Zero is accepted; only negative sizes yield an empty RefPtr.
    if (width < 0 || height < 0) {
        log("NullRenderer::createTexture: rejected size %d x %d", width, height);
        return {};
    }
    RefPtr<Texture> texture(new Texture(width, height, premultiplied));
    texture->release();  // the RefPtr holds the only reference
    return texture;
}

void NullRenderer::beginFrame(const Rect& visible, Color4F clear) {
    (void)visible;
    (void)clear;
    current_ = {};
}

void NullRenderer::drawTriangles(const Vertex* vertices, size_t count, const Texture* texture) {
    (void)vertices;
    (void)texture;
    if (count == 0)
        return;
    ++current_.drawCalls;
    // Whole triangles only: 7 vertices add 2, and 2 vertices add a draw call but no triangle.
    current_.triangles += static_cast<int>(count / 3);
}

void NullRenderer::pushClip(float alphaThreshold, bool inverted) {
    (void)alphaThreshold;
    (void)inverted;
}

void NullRenderer::beginClipContent() {}

void NullRenderer::popClip() {}

void NullRenderer::endFrame() {
    // Until this copy, last_ keeps the figures of the previous frame.
    last_ = current_;
}

bool NullRenderer::readFrame(std::vector<uint8_t>& rgba, int& width, int& height) {
    rgba.clear();
    width = 0;
    height = 0;
    return false;
}

void View::setDesignResolutionSize(float width, float height, ResolutionPolicy policy) {
    (void)policy;  // no-border is the only policy
    if (!usableSize({width, height})) {
        log("View::setDesignResolutionSize: rejected design size %g x %g", static_cast<double>(width),
            static_cast<double>(height));
        return;
    }
    design_ = {width, height};
    // The larger ratio makes the design cover the frame and crops the other axis. A 1000 x 2000
    // frame with a 500 x 800 design gives max(2, 2.5) = 2.5, so 400 x 800 units are visible.
    scale_ = std::max(frame_.width / width, frame_.height / height);
}

bool View::contextReplaced() {
    log("View: this view owns its GL context; it is never replaced");
    return false;
}

bool View::resize(Size frame) {
    log("View: this view owns its surface; a resize to %g x %g is refused", static_cast<double>(frame.width),
        static_cast<double>(frame.height));
    return false;
}

void View::setFrameSize(Size frame) {
    frame_ = frame;
    scale_ = std::max(frame_.width / design_.width, frame_.height / design_.height);
}

Size View::getVisibleSize() const {
    return {frame_.width / scale_, frame_.height / scale_};
}

Vec2 View::getVisibleOrigin() const {
    Size visible = getVisibleSize();
    // Half of the cropped part lies on each side: (500 - 400) / 2 = 50 in that example, and 0
    // vertically.
    return {(design_.width - visible.width) / 2.f, (design_.height - visible.height) / 2.f};
}

Vec2 View::frameToDesign(Vec2 framePixel) const {
    Vec2 origin = getVisibleOrigin();
    // Frame pixels count down from the top while design units count up, hence the flip: pixel (0,
    // 0) of the example becomes (50, 800).
    return {origin.x + framePixel.x / scale_, origin.y + (frame_.height - framePixel.y) / scale_};
}

std::unique_ptr<View> createNullView(Size frame) {
    if (!usableSize(frame)) {
        log("createNullView: rejected frame size %g x %g, using 750 x 1334", static_cast<double>(frame.width),
            static_cast<double>(frame.height));
        frame = {750.f, 1334.f};
    }
    return std::make_unique<NullView>(frame);
}

}  // namespace stage
