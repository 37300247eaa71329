/*
 * Queues textured rectangles and passes them to a real renderer as late as it can, so that parts
 * hidden under later opaque ones need not be blended. Calls to add fill items_ between begin and
 * finish, and flush empties it, either drawing each picture whole or going through drawOccluded.
 * That path walks the queue backwards over a grid of cells, where findVisible reads covered_ and
 * writes rects_ and cover then marks covered_, and afterwards emits the pictures forwards. The
 * Renderer overrides that draw, change state or read the frame flush first, which keeps the order
 * of drawing as the caller gave it.
 */
#include "nodes/picture_run.h"

#include <algorithm>
#include <cmath>

#include "detail/convex_cut.h"
#include "nodes/picture_outline.h"

namespace stage {

// Call finish before beginning again: pictures still queued are dropped here without being drawn.
// The mapping to pixels is taken once, and add uses it for the whole frame.
void PictureRun::begin(Renderer& real, const Rect& visible) {
    real_ = &real;
    toPixels_ = real.worldToPixels();
    const Vec2 low = toPixels_.apply(Vec2(visible.minX(), visible.minY()));
    const Vec2 high = toPixels_.apply(Vec2(visible.maxX(), visible.maxY()));
    // Rounding takes out the float error of the mapping, so a width of 1919.9998 counts as 1920.
    const double width = std::round(static_cast<double>(high.x) - static_cast<double>(low.x));
    const double height = std::round(static_cast<double>(high.y) - static_cast<double>(low.y));
    // A frame of no usable size leaves nothing out.
    const bool usable = width >= 1.0 && height >= 1.0 && width <= 1 << 15 && height <= 1 << 15;
    // A size of zero makes the frame area zero in flush, which then draws each picture whole and
    // never divides the frame into cells.
    width_ = usable ? static_cast<int>(width) : 0;
    height_ = usable ? static_cast<int>(height) : 0;
    clipDepth_ = 0;
    hidden_ = 0;
    pixelsLeftOut_ = 0.0;
    items_.clear();
}

void PictureRun::finish() {
    if (!real_)
        return;
    // Must come before real_ is cleared, since flush draws through it.
    flush();
    real_ = nullptr;
}

std::vector<int32_t> PictureRun::coveringRows(const std::vector<int32_t>& opaque) {
    // A frame pixel samples the texels of rows and columns k and k + 1 around it, k = floor of where it
    // falls; rows and columns k - 1 to k + 2 must be opaque.
    const size_t rows = opaque.size() / 2;
    std::vector<int32_t> covering(rows * 2);
    for (size_t k = 0; k < rows; ++k) {
        // 1 to 0 is the empty range. It stays for the bottom row and the top two, whose neighbours
        // k - 1 to k + 2 are not all in the texture.
        int32_t left = 1;
        int32_t right = 0;
        if (k >= 1 && k + 2 < rows) {
            // The four rows' runs are intersected, then narrowed for the columns: if all four run
            // from 10 up to but not including 50, the result is 11 to 47, since column 47 needs 46
            // to 49.
            left = std::max({opaque[(k - 1) * 2], opaque[k * 2], opaque[(k + 1) * 2], opaque[(k + 2) * 2]});
            right = std::min({opaque[(k - 1) * 2 + 1], opaque[k * 2 + 1], opaque[(k + 1) * 2 + 1],
                              opaque[(k + 2) * 2 + 1]});
            left += 1;   // column k - 1 opaque
            right -= 3;  // column k + 2 before the end
        }
        covering[k * 2] = left;
        covering[k * 2 + 1] = right;
    }
    return covering;
}

// Only pointers to the picture, its rows and its outline are kept, while the pixel rectangle is
// worked out now in double for the cell arithmetic.
void PictureRun::add(const Texture& picture, const std::vector<int32_t>* covering, float x0, float y0,
                     float x1, float y1, const std::vector<Vec2>* outline) {
    // The first picture settles this for the whole run, because pushClip and popClip flush before
    // the depth changes.
    if (items_.empty())
        clipped_ = clipDepth_ > 0;
    const Vec2 low = toPixels_.apply(Vec2(x0, y0));
    const Vec2 high = toPixels_.apply(Vec2(x1, y1));
    items_.push_back(Item{&picture, covering, outline, x0, y0, x1, y1, static_cast<double>(low.x),
                          static_cast<double>(low.y), static_cast<double>(high.x),
                          static_cast<double>(high.y), 0, 0});
}

void PictureRun::flush() {
    if (items_.empty())
        return;
    double area = 0.0;
    for (const Item& item : items_) area += (item.px1 - item.px0) * (item.py1 - item.py0);
    // Little overlap, or clipped pixels that are not drawn at all: whole, as they come.
    const double frame = static_cast<double>(width_) * static_cast<double>(height_);
    // The summed area exceeds the frame only if pictures overlap or reach outside it. On a 1000 ×
    // 800 frame, eight pictures of 300 × 300 (720,000 pixels) are drawn whole, while ten (900,000)
    // are worth the search.
    if (clipped_ || items_.size() < 2 || !(area > frame) || frame <= 0.0) {
        for (const Item& item : items_)
            drawWhole(*real_, *item.picture, item.x0, item.y0, item.x1, item.y1, item.outline);
    } else {
        drawOccluded();
    }
    items_.clear();
}

void PictureRun::drawWhole(Renderer& renderer, const Texture& picture, float x0, float y0, float x1, float y1,
                           const std::vector<Vec2>* outline) {
    // The upper limit on the size keeps the fixed arrays below from overflowing; an outline
    // outside the limits falls back to the full rectangle.
    if (!outline || outline->size() < 3 || outline->size() > static_cast<size_t>(kOutlineCorners)) {
        // Texture row 0 is the picture's bottom row, as the render target drew it.
        const Vertex corners[6] = {
            {x0, y0, 0.f, 0.f, 255, 255, 255, 255}, {x1, y0, 1.f, 0.f, 255, 255, 255, 255},
            {x1, y1, 1.f, 1.f, 255, 255, 255, 255}, {x0, y0, 0.f, 0.f, 255, 255, 255, 255},
            {x1, y1, 1.f, 1.f, 255, 255, 255, 255}, {x0, y1, 0.f, 1.f, 255, 255, 255, 255}};
        renderer.drawTriangles(corners, 6, &picture);
        return;
    }
    const size_t n = outline->size();
    const float w = static_cast<float>(picture.width());
    const float h = static_cast<float>(picture.height());
    Vertex corners[kOutlineCorners];
    for (size_t i = 0; i < n; ++i) {
        // Texel units become a fraction of the picture, which serves both as texture coordinate
        // and as position in the world rectangle, so the image stays in place at any scale.
        const float u = (*outline)[i].x / w;
        const float v = (*outline)[i].y / h;
        corners[i] = {x0 + (x1 - x0) * u, y0 + (y1 - y0) * v, u, v, 255, 255, 255, 255};
    }
    // A convex polygon of n corners cuts into n - 2 triangles, so 12 corners fill at most 30
    // vertices.
    Vertex triangles[3 * (kOutlineCorners - 2)];
    size_t count = 0;
    cutConvex(n, [&](size_t i, size_t j, size_t k) {
        triangles[count++] = corners[i];
        triangles[count++] = corners[j];
        triangles[count++] = corners[k];
    });
    renderer.drawTriangles(triangles, count, &picture);
}

void PictureRun::drawOccluded() {
    // Rounded up so that a partial cell at the edge counts: 100 pixels give 7 columns, the last
    // one 4 pixels wide.
    columns_ = (width_ + kCell - 1) / kCell;
    rows_ = (height_ + kCell - 1) / kCell;
    covered_.assign(static_cast<size_t>(columns_) * static_cast<size_t>(rows_), 0);
    rects_.clear();
    // Front to back: what a picture shows is what the later ones left uncovered.
    for (size_t i = items_.size(); i-- > 0;) {
        // Looked up before the picture marks its own cells, or it would hide itself.
        findVisible(items_[i]);
        cover(items_[i]);
    }
    // Drawn in the order they were added, since translucent pixels still have to blend over the
    // earlier pictures.
    for (const Item& item : items_) emit(item);
}

// Appends the uncovered parts of the picture to rects_ and records them as the range firstRect to
// endRect, the end excluded. An empty range means nothing is drawn.
void PictureRun::findVisible(Item& item) {
    item.firstRect = item.endRect = rects_.size();
    // Only pixels within the frame are drawn at all.
    const double x0 = std::max(item.px0, 0.0);
    const double y0 = std::max(item.py0, 0.0);
    const double x1 = std::min(item.px1, static_cast<double>(width_));
    const double y1 = std::min(item.py1, static_cast<double>(height_));
    if (!(x0 < x1) || !(y0 < y1)) {
        ++hidden_;
        return;
    }
    const int c0 = static_cast<int>(std::floor(x0)) / kCell;
    // Taking one off after rounding up keeps an edge that lies on a cell border out of the next
    // cell: x1 = 32 ends in column 1, x1 = 32.5 in column 2.
    const int c1 = std::min(columns_ - 1, (static_cast<int>(std::ceil(x1)) - 1) / kCell);
    const int r0 = static_cast<int>(std::floor(y0)) / kCell;
    const int r1 = std::min(rows_ - 1, (static_cast<int>(std::ceil(y1)) - 1) / kCell);
    for (int r = r0; r <= r1; ++r) {
        const uint8_t* row = covered_.data() + static_cast<size_t>(r) * static_cast<size_t>(columns_);
        const double top = std::max(y0, static_cast<double>(r * kCell));
        const double bottom = std::min(y1, static_cast<double>((r + 1) * kCell));
        for (int c = c0; c <= c1;) {
            if (row[c]) {
                ++c;
                continue;
            }
            const int start = c;
            while (c <= c1 && !row[c]) ++c;
            // Neighbouring free cells of a row become one rectangle, trimmed to the picture's own
            // edges so that it does not grow to whole cells.
            rects_.push_back(PixelRect{std::max(x0, static_cast<double>(start * kCell)), top,
                                       std::min(x1, static_cast<double>(c * kCell)), bottom});
        }
    }
    item.endRect = rects_.size();
    if (item.endRect == item.firstRect)
        ++hidden_;
    double drawn = 0.0;
    for (size_t i = item.firstRect; i < item.endRect; ++i)
        drawn += (rects_[i].x1 - rects_[i].x0) * (rects_[i].y1 - rects_[i].y0);
    // Counts only area inside the frame; a picture wholly outside it is hidden but adds nothing
    // here.
    pixelsLeftOut_ += (x1 - x0) * (y1 - y0) - drawn;
}

// Marks the cells in which every frame pixel sees only opaque texels of this picture. Marks add up
// over the run, but a cell that two pictures cover only half each stays unmarked.
void PictureRun::cover(const Item& item) {
    if (!item.covering)
        return;
    const int w = item.picture->width();
    const int h = item.picture->height();
    const std::vector<int32_t>& covering = *item.covering;
    // Only a picture drawn at its own size, pixel for pixel (at a fraction of a pixel's offset).
    if (covering.size() != static_cast<size_t>(h) * 2 || std::abs(item.px1 - item.px0 - w) > 1e-3 ||
        std::abs(item.py1 - item.py0 - h) > 1e-3)
        return;
    // Frame pixel (X, Y) falls at texture row floor(Y - py0) and column floor(X - px0), X - shift for a
    // whole X.
    const double shift = std::ceil(item.px0);
    const int r0 = std::max(0, static_cast<int>(std::floor(item.py0)) / kCell);
    const int r1 = std::min(rows_ - 1, static_cast<int>(std::ceil(item.py1)) / kCell);
    for (int r = r0; r <= r1; ++r) {
        const int yA = r * kCell;
        const int yB = std::min((r + 1) * kCell, height_);
        double xa = 0.0;
        double xb = static_cast<double>(width_ - 1);
        bool any = true;
        // Narrows xa to xb to the frame columns covered in all pixel rows of this row of cells.
        // One row that is empty or beyond the picture rules out the whole row of cells.
        for (int y = yA; y < yB && any; ++y) {
            const double k = std::floor(static_cast<double>(y) - item.py0);
            if (k < 0.0 || k >= static_cast<double>(h)) {
                any = false;
                break;
            }
            const size_t row = static_cast<size_t>(k) * 2;
            xa = std::max(xa, static_cast<double>(covering[row]) + shift);
            xb = std::min(xb, static_cast<double>(covering[row + 1]) + shift);
            any = xa <= xb;
        }
        if (!any)
            continue;
        uint8_t* row = covered_.data() + static_cast<size_t>(r) * static_cast<size_t>(columns_);
        // Starts at the first cell lying wholly at or right of xa and stops at the first whose
        // last pixel is past xb. With xa = 20 and xb = 70, cells 2 and 3 (pixels 32 to 63) are
        // marked. A cell cut off by the frame's edge needs only its pixels inside the frame.
        for (int c = static_cast<int>(std::ceil(xa / kCell)); c < columns_; ++c) {
            if (static_cast<double>(std::min((c + 1) * kCell, width_) - 1) > xb)
                break;
            row[c] = 1;
        }
    }
}

// Draws the visible rectangles of one picture in a single call, as two triangles each.
void PictureRun::emit(const Item& item) {
    if (item.firstRect == item.endRect)
        return;
    vertices_.clear();
    const double du = item.px1 - item.px0;
    const double dv = item.py1 - item.py0;
    const float wx = item.x1 - item.x0;
    const float wy = item.y1 - item.y0;
    for (size_t i = item.firstRect; i < item.endRect; ++i) {
        const PixelRect& rect = rects_[i];
        // The divisors are above zero, because a picture has rectangles only if its pixel
        // rectangle has some extent. Rectangles that touch share the same edge value and so get
        // the same vertex position, leaving no gap or double blending between them.
        const float u0 = static_cast<float>((rect.x0 - item.px0) / du);
        const float u1 = static_cast<float>((rect.x1 - item.px0) / du);
        const float v0 = static_cast<float>((rect.y0 - item.py0) / dv);
        const float v1 = static_cast<float>((rect.y1 - item.py0) / dv);
        const float x0 = item.x0 + wx * u0;
        const float x1 = item.x0 + wx * u1;
        const float y0 = item.y0 + wy * v0;
        const float y1 = item.y0 + wy * v1;
        const Vertex quad[6] = {{x0, y0, u0, v0, 255, 255, 255, 255}, {x1, y0, u1, v0, 255, 255, 255, 255},
                                {x1, y1, u1, v1, 255, 255, 255, 255}, {x0, y0, u0, v0, 255, 255, 255, 255},
                                {x1, y1, u1, v1, 255, 255, 255, 255}, {x0, y1, u0, v1, 255, 255, 255, 255}};
        vertices_.insert(vertices_.end(), quad, quad + 6);
    }
    real_->drawTriangles(vertices_.data(), vertices_.size(), item.picture);
}

// Does not flush: the pictures held back stay queued while textures are created.
RefPtr<Texture> PictureRun::createTexture(int width, int height, const uint8_t* pixels, bool premultiplied,
                                          PixelSource source) {
    return real_->createTexture(width, height, pixels, premultiplied, std::move(source));
}

// The frame size and the mapping stay as begin set them; this only passes the call on.
void PictureRun::beginFrame(const Rect& visible, Color4F clear) {
    flush();
    real_->beginFrame(visible, clear);
}

void PictureRun::drawTriangles(const Vertex* vertices, size_t count, const Texture* texture) {
    flush();
    real_->drawTriangles(vertices, count, texture);
}

// The flush comes first so that pictures added before the clip are drawn without it.
void PictureRun::pushClip(float alphaThreshold, bool inverted) {
    flush();
    ++clipDepth_;
    real_->pushClip(alphaThreshold, inverted);
}

void PictureRun::beginClipContent() {
    flush();
    real_->beginClipContent();
}

void PictureRun::popClip() {
    flush();
    // Held at zero because begin resets the depth, so a pop may arrive without a push counted
    // here.
    clipDepth_ = std::max(0, clipDepth_ - 1);
    real_->popClip();
}

void PictureRun::endFrame() {
    flush();
    real_->endFrame();
}

// Pictures still held back have not reached the real renderer, so they are not in these numbers.
RenderStats PictureRun::stats() const {
    return real_->stats();
}

bool PictureRun::readFrame(std::vector<uint8_t>& rgba, int& width, int& height) {
    // Without this the pixels read back would lack the pictures still queued.
    flush();
    return real_->readFrame(rgba, width, height);
}

RefPtr<Texture> PictureRun::createRenderTarget(int width, int height) {
    return real_->createRenderTarget(width, height);
}

bool PictureRun::beginRenderTarget(const Texture& target, const Rect& area) {
    flush();  // they belong to the frame
    return real_->beginRenderTarget(target, area);
}

void PictureRun::endRenderTarget() {
    // Pictures added while the target was in use are drawn before it ends.
    flush();
    real_->endRenderTarget();
}

Affine PictureRun::worldToPixels() const {
    return real_->worldToPixels();
}

bool PictureRun::beginDarkening(const Vertex* cover, size_t count) {
    flush();
    return real_->beginDarkening(cover, count);
}

void PictureRun::endDarkening() {
    // Pictures added during the darkening are drawn before it closes.
    flush();
    real_->endDarkening();
}

}  // namespace stage
