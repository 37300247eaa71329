#include "stage/raster_cache.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "nodes/picture_outline.h"
#include "nodes/picture_run.h"
#include "stage/node.h"

namespace stage {
namespace {

// Takes the drawing of a subtree without drawing it: a fingerprint of every triangle (corners, texture
// coordinates, colours, the texture's serial), clip level and content switch, in order, and the bounds of
// the corners. Textures made meanwhile come from the real renderer.
class Fingerprint final : public Renderer {
  public:
    explicit Fingerprint(Renderer& real) : real_(real) {}

    uint64_t value() const { return hash_; }
    bool drewSomething() const { return drew_; }
    bool bounded() const { return bounded_; }
    Rect bounds() const { return Rect(minX_, minY_, maxX_ - minX_, maxY_ - minY_); }

    RefPtr<Texture> createTexture(int width, int height, const uint8_t* pixels, bool premultiplied,
                                  PixelSource source) override {
        return real_.createTexture(width, height, pixels, premultiplied, std::move(source));
    }
    void beginFrame(const Rect&, Color4F) override {}
    void drawTriangles(const Vertex* vertices, size_t count, const Texture* texture) override {
        if (!vertices || count == 0)
            return;
        mix(1);
        mix(count);
        mix(texture ? texture->serial() : 0);
        // A vertex in as few words of 64 bits as hold it (one mix each is the cost of a fingerprint).
        static_assert(sizeof(Vertex) == 20, "a vertex is two words of 64 bits and one of 32");
        struct Words {
            uint64_t first, second;
            uint32_t third;
        };
        for (size_t i = 0; i < count; ++i) {
            Words w{};
            std::memcpy(&w, &vertices[i], sizeof(Vertex));
            mix(w.first);
            mix(w.second);
            mix(w.third);
            grow(vertices[i].x, vertices[i].y);
        }
        drew_ = true;
    }
    void pushClip(float alphaThreshold, bool inverted) override {
        uint32_t bits = 0;
        std::memcpy(&bits, &alphaThreshold, sizeof bits);
        mix(2);
        mix(bits);
        mix(inverted ? 1 : 0);
    }
    void beginClipContent() override { mix(3); }
    void popClip() override { mix(4); }
    void endFrame() override {}
    RenderStats stats() const override { return {}; }
    bool readFrame(std::vector<uint8_t>&, int&, int&) override { return false; }

  private:
    void mix(uint64_t word) {
        hash_ = (hash_ ^ word) * 0x9E3779B97F4A7C15ull;
        hash_ ^= hash_ >> 29;
    }
    void grow(float x, float y) {
        if (!std::isfinite(x) || !std::isfinite(y)) {
            bounded_ = false;
            return;
        }
        minX_ = std::min(minX_, x);
        maxX_ = std::max(maxX_, x);
        minY_ = std::min(minY_, y);
        maxY_ = std::max(maxY_, y);
    }

    Renderer& real_;
    uint64_t hash_ = 0xCBF29CE484222325ull;
    bool drew_ = false;
    bool bounded_ = true;
    float minX_ = std::numeric_limits<float>::max();
    float minY_ = std::numeric_limits<float>::max();
    float maxX_ = std::numeric_limits<float>::lowest();
    float maxY_ = std::numeric_limits<float>::lowest();
};

// Frames in a row that a subtree must have drawn the same before it gets a picture.
constexpr int kSettleFrames = 1;

size_t pictureBytes(const Texture& picture) {
    return static_cast<size_t>(picture.width()) * static_cast<size_t>(picture.height()) * 4;
}

// The opaque run of each row of a picture read back (rows top to bottom), by rows from the bottom.
std::vector<int32_t> opaqueRows(const std::vector<uint8_t>& rgba, int width, int height) {
    std::vector<int32_t> rows(static_cast<size_t>(height) * 2, 0);
    for (int top = 0; top < height; ++top) {
        const uint8_t* row = rgba.data() + static_cast<size_t>(top) * static_cast<size_t>(width) * 4;
        int bestStart = 0;
        int bestEnd = 0;
        for (int x = 0; x < width;) {
            if (row[static_cast<size_t>(x) * 4 + 3] != 255) {
                ++x;
                continue;
            }
            const int start = x;
            while (x < width && row[static_cast<size_t>(x) * 4 + 3] == 255) ++x;
            if (x - start > bestEnd - bestStart) {
                bestStart = start;
                bestEnd = x;
            }
        }
        const size_t fromBottom = static_cast<size_t>(height - 1 - top);
        rows[fromBottom * 2] = bestStart;
        rows[fromBottom * 2 + 1] = bestEnd;
    }
    return rows;
}

}  // namespace

RasterCache::RasterCache() : run_(std::make_unique<PictureRun>()) {}

RasterCache::~RasterCache() = default;

void RasterCache::flushRun() {
    if (run_->active())
        run_->flush();
}

void RasterCache::setBudget(size_t bytes) {
    flushRun();
    budget_ = bytes;
    while (bytes_ > budget_ && !pictures_.empty()) {
        uint64_t oldest = pictures_.begin()->first;
        uint64_t oldestFrame = pictures_.begin()->second.lastDrawn;
        for (const auto& [fingerprint, picture] : pictures_) {
            if (picture.lastDrawn < oldestFrame) {
                oldest = fingerprint;
                oldestFrame = picture.lastDrawn;
            }
        }
        dropPicture(oldest);
    }
}

bool RasterCache::hasPicture(const Node* node) const {
    auto it = entries_.find(node);
    return it != entries_.end() && it->second.drawsPicture;
}

void RasterCache::dropPictures() {
    flushRun();
    pictures_.clear();
    for (auto& [node, entry] : entries_) entry.drawsPicture = false;
    bytes_ = 0;
}

void RasterCache::forget(const Node* node) {
    due_.erase(std::remove_if(due_.begin(), due_.end(), [node](const Due& due) { return due.node == node; }),
               due_.end());
    auto it = entries_.find(node);
    if (it == entries_.end())
        return;
    flushRun();
    leavePicture(it->second);
    entries_.erase(it);
}

void RasterCache::leavePicture(Entry& entry) {
    if (!entry.drawsPicture)
        return;
    entry.drawsPicture = false;
    auto it = pictures_.find(entry.fingerprint);
    if (it != pictures_.end() && --it->second.users <= 0) {
        bytes_ -= pictureBytes(*it->second.texture);
        pictures_.erase(it);
    }
}

void RasterCache::dropPicture(uint64_t fingerprint) {
    auto it = pictures_.find(fingerprint);
    if (it == pictures_.end())
        return;
    bytes_ -= pictureBytes(*it->second.texture);
    pictures_.erase(it);
    // Rare (a smaller budget, room for a newer picture): the users are looked for among all entries.
    for (auto& [node, entry] : entries_) {
        if (entry.drawsPicture && entry.fingerprint == fingerprint)
            entry.drawsPicture = false;
    }
}

bool RasterCache::roomFor(size_t bytes) const {
    if (bytes > budget_)
        return false;
    size_t free = bytes_ < budget_ ? budget_ - bytes_ : 0;
    for (const auto& [fingerprint, picture] : pictures_) {
        if (free >= bytes)
            return true;
        if (picture.lastDrawn + 1 < frame_)
            free += pictureBytes(*picture.texture);
    }
    return free >= bytes;
}

bool RasterCache::makeRoom(size_t bytes) {
    while (bytes_ + bytes > budget_) {
        // Pictures drawn in this frame or the last are in use: dropping one would only make it again.
        const Picture* oldest = nullptr;
        uint64_t oldestKey = 0;
        for (const auto& [fingerprint, picture] : pictures_) {
            if (picture.lastDrawn + 1 < frame_ && (!oldest || picture.lastDrawn < oldest->lastDrawn)) {
                oldest = &picture;
                oldestKey = fingerprint;
            }
        }
        if (!oldest)
            return false;
        dropPicture(oldestKey);
    }
    return true;
}

Renderer& RasterCache::beginFrame(Renderer& renderer, const Rect& visible) {
    ++frame_;
    current_ = RasterCacheStats{};
    run_->begin(renderer, visible);
    return *run_;
}

void RasterCache::endFrame() {
    Renderer* real = run_->active() ? &run_->real() : nullptr;
    run_->finish();
    if (real)
        makeDuePictures(*real);
    due_.clear();
    current_.hidden = run_->hidden();
    current_.pixelsLeftOut = run_->pixelsLeftOut();
    current_.pictures = pictures_.size();
    current_.bytes = bytes_;
    current_.budget = budget_;
    stats_ = current_;
}

void RasterCache::joinPicture(Entry& entry, const Renderer* owner) {
    // Another node's picture of the same drawing is as good as its own, from the first frame on; one another
    // renderer made is of no use here.
    auto found = pictures_.find(entry.fingerprint);
    if (found != pictures_.end() && found->second.owner != owner) {
        dropPicture(entry.fingerprint);
        return;
    }
    if (!entry.drawsPicture && found != pictures_.end()) {
        entry.drawsPicture = true;
        ++found->second.users;
    }
}

void RasterCache::makeDuePictures(Renderer& real) {
    for (const Due& due : due_) {
        auto it = entries_.find(due.node);
        if (it == entries_.end())
            continue;
        Entry& entry = it->second;
        // Given a picture meanwhile (that of a node due before it), refused, or drawing something else since.
        if (entry.drawsPicture || entry.refused || entry.fingerprint != due.fingerprint)
            continue;
        joinPicture(entry, &real);
        if (!entry.drawsPicture)
            makePicture(*due.node, entry, real, &real, due.shape, due.bounds, due.phase);
    }
}

void RasterCache::visit(Node& node, Renderer& renderer, const Affine& parentToWorld) {
    const Affine world = parentToWorld * node.getNodeToParentTransform();
    auto drawDirectly = [&] {
        const bool outer = !inside_;
        inside_ = true;
        node.visitContent(renderer, world);
        inside_ = !outer;
        if (outer)
            ++current_.drawnDirectly;
    };
    // Inside a picture being taken or made, and without a budget, subtrees are drawn as they are.
    const float scale = node.getScaleX();
    const Affine pixels = renderer.worldToPixels();
    if (inside_ || budget_ == 0 || scale != node.getScaleY() || !(pixels.sx > 0.f) || !(pixels.sy > 0.f)) {
        drawDirectly();
        return;
    }

    // The node's own space in frame pixels, with its position at the origin: what it draws there does not
    // change when it moves. Within the band its own scale is left out (the picture at scale 1 is drawn
    // scaled); beyond it the picture is taken at that scale, so it changes while the scale is animated and
    // the node is drawn directly then, as a node held grown is not.
    const float pictureScale = scale >= kScaledMin && scale <= kScaledMax ? 1.f : scale;
    const Vec2 anchor = node.isIgnoreAnchorPointForPosition()
                            ? Vec2()
                            : Vec2(node.getAnchorPoint().x * node.getContentSize().width,
                                   node.getAnchorPoint().y * node.getContentSize().height);
    const float sx = pixels.sx * parentToWorld.sx * pictureScale;
    const float sy = pixels.sy * parentToWorld.sy * pictureScale;
    const Affine shape{sx, sy, -sx * anchor.x, -sy * anchor.y};
    // Drawn through the frame's run: pictures are held back in it, and belong to the renderer behind it.
    const bool throughRun = &renderer == run_.get() && run_->active();
    const bool held = throughRun && leaveOutCovered_;
    const Renderer* owner = throughRun ? &run_->real() : &renderer;
    Entry& entry = entries_[&node];
    // A node whose last picture did not fit, while it still would not at the same scale: drawn directly
    // without its fingerprint, which could only tell whether it would be worth a picture.
    if (!entry.drawsPicture && entry.wantedBytes > 0 && entry.wantedScale.x == sx &&
        entry.wantedScale.y == sy && !roomFor(entry.wantedBytes)) {
        entry.sameFrames = -1;
        drawDirectly();
        ++current_.overBudget;
        return;
    }
    Fingerprint fingerprint(renderer);
    inside_ = true;
    node.visitContent(fingerprint, shape);
    inside_ = false;

    if (entry.sameFrames < 0 || fingerprint.value() != entry.fingerprint) {
        leavePicture(entry);
        entry.fingerprint = fingerprint.value();
        entry.sameFrames = 0;
        entry.refused = false;
    } else if (entry.sameFrames < kSettleFrames) {
        ++entry.sameFrames;
    }
    if (!fingerprint.drewSomething()) {
        leavePicture(entry);
        return;
    }
    if (!fingerprint.bounded() || !std::isfinite(pictureScale) || pictureScale == 0.f) {
        leavePicture(entry);
        drawDirectly();
        return;
    }
    joinPicture(entry, owner);
    auto found = pictures_.find(entry.fingerprint);
    const Vec2 at = parentToWorld.apply(node.getPosition());
    if (!entry.drawsPicture && entry.sameFrames >= kSettleFrames && !entry.refused) {
        const Vec2 atPixels = pixels.apply(at);
        const Vec2 phase(atPixels.x - std::floor(atPixels.x), atPixels.y - std::floor(atPixels.y));
        // In the frame's run, the picture is made once the frame's own drawing is done (endFrame), so that
        // switching to its render target does not cut the frame's drawing in two; it is drawn directly
        // until then, unless it was drawn as its picture in the last frame.
        if (throughRun && entry.pictured + 1 != frame_)
            due_.push_back(Due{&node, entry.fingerprint, shape, fingerprint.bounds(), phase});
        else if (makePicture(node, entry, renderer, owner, shape, fingerprint.bounds(), phase))
            found = pictures_.find(entry.fingerprint);
    }
    if (!entry.drawsPicture) {
        drawDirectly();
        return;
    }
    drawPicture(found->second, renderer, held, at, scale / pictureScale, pixels);
    found->second.lastDrawn = frame_;
    entry.pictured = frame_;
    ++current_.drawnCached;
}

bool RasterCache::makePicture(Node& node, Entry& entry, Renderer& renderer, const Renderer* owner,
                              const Affine& shape, const Rect& bounds, Vec2 phase) {
    // Whole frame pixels around the bounds (where they will fall at the node's position now), with one to
    // spare on each side for the filtering of the quad.
    const double x0 = std::floor(static_cast<double>(bounds.minX() + phase.x)) - 1.0;
    const double y0 = std::floor(static_cast<double>(bounds.minY() + phase.y)) - 1.0;
    const double x1 = std::ceil(static_cast<double>(bounds.maxX() + phase.x)) + 1.0;
    const double y1 = std::ceil(static_cast<double>(bounds.maxY() + phase.y)) + 1.0;
    const double bytes = (x1 - x0) * (y1 - y0) * 4.0;
    entry.wantedBytes = 0;
    if (!(bytes <= static_cast<double>(budget_)) || !makeRoom(static_cast<size_t>(bytes))) {
        entry.wantedBytes = bytes <= static_cast<double>(budget_) ? static_cast<size_t>(bytes) : budget_ + 1;
        entry.wantedScale = Vec2(shape.sx, shape.sy);
        ++current_.overBudget;
        return false;
    }
    const int width = static_cast<int>(x1 - x0);
    const int height = static_cast<int>(y1 - y0);
    RefPtr<Texture> picture = renderer.createRenderTarget(width, height);
    const Rect area(static_cast<float>(x0) - phase.x, static_cast<float>(y0) - phase.y,
                    static_cast<float>(width), static_cast<float>(height));
    if (!picture || !renderer.beginRenderTarget(*picture, area)) {
        entry.refused = true;  // not tried again until it draws something else
        return false;
    }
    inside_ = true;
    node.visitContent(renderer, shape);
    inside_ = false;
    // Where its pixels show, to draw only there, and where they are opaque, for leaving out what it covers:
    // read back once (a wait for its drawing).
    std::vector<int32_t> covering;
    std::vector<Vec2> outline;
    std::vector<uint8_t> rgba;
    int readWidth = 0;
    int readHeight = 0;
    if (renderer.readFrame(rgba, readWidth, readHeight) && readWidth == width && readHeight == height) {
        covering = PictureRun::coveringRows(opaqueRows(rgba, width, height));
        outline = pictureOutline(rgba, width, height);
    }
    renderer.endRenderTarget();

    bytes_ += pictureBytes(*picture);
    Picture& made = pictures_[entry.fingerprint];
    made.texture = std::move(picture);
    made.covering = std::move(covering);
    made.outline = std::move(outline);
    made.owner = owner;
    made.area = area;
    made.users = 1;
    entry.drawsPicture = true;
    ++current_.made;
    return true;
}

void RasterCache::drawPicture(const Picture& picture, Renderer& renderer, bool held, Vec2 at, float scale,
                              const Affine& pixels) {
    // The picture's pixels are frame pixels around the node's position, drawn at `scale` of their size.
    const float fx = scale / pixels.sx;
    const float fy = scale / pixels.sy;
    const float x0 = at.x + picture.area.minX() * fx;
    const float y0 = at.y + picture.area.minY() * fy;
    const float x1 = at.x + picture.area.maxX() * fx;
    const float y1 = at.y + picture.area.maxY() * fy;
    const std::vector<Vec2>* outline = picture.outline.empty() ? nullptr : &picture.outline;
    if (held)
        run_->add(*picture.texture, picture.covering.empty() ? nullptr : &picture.covering, x0, y0, x1, y1,
                  outline);
    else
        PictureRun::drawWhole(renderer, *picture.texture, x0, y0, x1, y1, outline);
}

}  // namespace stage
