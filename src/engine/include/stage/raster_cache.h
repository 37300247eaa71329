// The raster cache: a subtree that may be cached (Node::setRasterCacheable) and draws the same pixels from
// frame to frame is drawn once into a picture of its own at the frame's pixel scale, and from then on as one
// quad wherever it moves. What it draws is fingerprinted every frame (every triangle, texture and clip, in
// the node's own space), so anything that changes its pixels (a child, a label, a colour, a child's opacity,
// a picture, the content scale, the frame size) makes it draw directly again until it has stayed the same for
// a frame; moving it or changing its z-order does not. The picture is made at the end of the frame that finds
// it due, after the frame's own drawing, which a render target switched to midway would cut in two (on a
// tiling GPU a store and a load of the whole frame; on llvmpipe one more pass of its threads), so the node is
// drawn directly in that frame too; a node drawn as its picture in the frame before, whose picture went (a
// lost context, a smaller budget), gets it again at once, so that its frames stay the same. Its own scale
// within a small band (a press pulse) scales the picture of scale 1; beyond it the picture is taken at that
// scale, so while such a scale is animated (a fly-in, a focus jump) the subtree is drawn directly, and once
// it holds (a circle opened and grown) it gets a picture at that scale. Subtrees with the same fingerprint
// draw the same pixels, so they share one picture (a thousand copies of a few kinds of circle need a few
// pictures). Pictures live within a byte budget, the least recently drawn go first, and a node that does not
// fit is drawn directly. A picture is read back once when made and drawn only within an outline of its pixels
// that show. When the cached nodes pile up (more pictures than the frame holds), a picture is drawn only
// where later pictures do not cover it with opaque pixels, which gives the same frame. Needs a renderer with
// render targets (the GL one); under others everything is drawn directly. Engine-thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "stage/ref.h"
#include "stage/renderer.h"
#include "stage/types.h"

namespace stage {

class Node;
class PictureRun;

// The cache's figures: pictures kept and their bytes now, and what the last finished frame did.
struct RasterCacheStats {
    size_t pictures = 0;    // pictures kept (one for all the nodes that draw the same)
    size_t bytes = 0;       // their bytes (4 per pixel)
    size_t budget = 0;      // the most bytes pictures may take
    int drawnCached = 0;    // cacheable nodes drawn as their picture in the last frame
    int drawnDirectly = 0;  // cacheable nodes drawn directly in the last frame
    int made = 0;           // pictures made in the last frame
    int overBudget = 0;     // of the nodes drawn directly, those whose picture did not fit
    int hidden = 0;         // of the nodes drawn as their picture, those later opaque pictures covered whole
    double pixelsLeftOut = 0.0;  // frame pixels of pictures left out under later opaque ones
};

class RasterCache {
  public:
    // The default budget: the sample's six circles take about 1 MB at 750 × 1334 and 2.2 MB at 1080 wide.
    static constexpr size_t kDefaultBudget = 4u << 20;
    // The node's own scale between these draws its picture of scale 1 scaled; beyond them the picture is
    // of the scale itself.
    static constexpr float kScaledMin = 0.75f;
    static constexpr float kScaledMax = 1.f;

    RasterCache();
    ~RasterCache();
    RasterCache(const RasterCache&) = delete;
    RasterCache& operator=(const RasterCache&) = delete;

    // Bytes pictures may take; 0 draws every node directly. Pictures beyond a smaller budget are dropped.
    void setBudget(size_t bytes);
    size_t budget() const { return budget_; }
    const RasterCacheStats& stats() const { return stats_; }
    // Leaving out what later opaque pictures cover (on by default); off draws every picture whole, which
    // gives the same frame at more cost (for comparing the two).
    void setLeavingOutCovered(bool on) { leaveOutCovered_ = on; }
    bool leavingOutCovered() const { return leaveOutCovered_; }
    // True while the cache holds a picture of `node`.
    bool hasPicture(const Node* node) const;

    // Drops every picture (they are made again, lazily, when next drawn): for a new renderer or GL context.
    void dropPictures();
    // A node goes away: its entry goes with it.
    void forget(const Node* node);

    // Frame boundaries (the director calls them around the scene's visit): the scene is drawn through the
    // renderer that beginFrame returns, which holds pictures back until something else is drawn (or the
    // frame ends), to leave out what later ones cover. `visible` is what `renderer`'s frame was begun with.
    Renderer& beginFrame(Renderer& renderer, const Rect& visible);
    void endFrame();
    // Draws the visible cacheable `node` (cached or directly) under `parentToWorld`.
    void visit(Node& node, Renderer& renderer, const Affine& parentToWorld);

  private:
    // A picture of what a fingerprint draws, for every node that draws it.
    struct Picture {
        RefPtr<Texture> texture;
        const Renderer* owner = nullptr;  // the renderer that made it
        Rect area;                        // in the nodes' pixel space (origin at the node's position)
        uint64_t lastDrawn = 0;           // frame it was last drawn in
        int users = 0;                    // entries drawing it
        // Read back once when made: where it covers what is under it with opaque pixels
        // (PictureRun::coveringRows), and where it can show (pictureOutline: drawn only there). Empty when
        // it could not be read.
        std::vector<int32_t> covering;
        std::vector<Vec2> outline;
    };
    struct Entry {
        uint64_t fingerprint = 0;
        int sameFrames = -1;        // frames in a row with this fingerprint (-1: none yet)
        bool refused = false;       // the renderer could not make a picture for this fingerprint
        bool drawsPicture = false;  // one of the users of pictures_[fingerprint]
        uint64_t pictured = 0;      // frame it was last drawn as its picture in
        size_t wantedBytes = 0;     // what its last picture that did not fit would have taken,
        Vec2 wantedScale;           // at this scale of its space to frame pixels
    };

    // Makes room for `bytes` by dropping pictures not drawn in this frame or the last, least recent first;
    // roomFor says whether it could.
    bool makeRoom(size_t bytes);
    bool roomFor(size_t bytes) const;
    // The entry stops drawing its picture, which goes when nobody draws it any more.
    void leavePicture(Entry& entry);
    // The picture goes, whoever draws it.
    void dropPicture(uint64_t fingerprint);
    // The entry draws the picture of its fingerprint that `owner` made, if there is one (one of another
    // renderer goes).
    void joinPicture(Entry& entry, const Renderer* owner);
    bool makePicture(Node& node, Entry& entry, Renderer& renderer, const Renderer* owner, const Affine& shape,
                     const Rect& bounds, Vec2 phase);
    // Makes the pictures that fell due in this frame's run, through its real renderer.
    void makeDuePictures(Renderer& real);
    // held: into the frame's run (renderer is the run), otherwise straight through renderer.
    void drawPicture(const Picture& picture, Renderer& renderer, bool held, Vec2 at, float scale,
                     const Affine& pixels);
    // Draws what the run holds back, before a picture can go.
    void flushRun();

    // A node whose picture is due, made at the end of the frame from what makePicture needs.
    struct Due {
        Node* node = nullptr;
        uint64_t fingerprint = 0;
        Affine shape;
        Rect bounds;
        Vec2 phase;
    };
    std::vector<Due> due_;  // this frame's, in the order they were drawn
    std::unordered_map<const Node*, Entry> entries_;
    std::unordered_map<uint64_t, Picture> pictures_;  // by the fingerprint they draw
    size_t budget_ = kDefaultBudget;
    size_t bytes_ = 0;
    uint64_t frame_ = 0;
    RasterCacheStats stats_;
    RasterCacheStats current_;
    bool inside_ = false;  // taking or making a picture: cacheable nodes within are drawn as they are
    std::unique_ptr<PictureRun> run_;
    bool leaveOutCovered_ = true;
};

}  // namespace stage
