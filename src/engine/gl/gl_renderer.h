// The OpenGL ES 2 renderer that the headless (EGL) and window (SDL2) views share: our own shaders, one vertex
// format, batching of consecutive triangles with the same texture and state, stencil clipping nested up to 8
// levels, and readback of the frame. It needs an ES 2 context; the view that owns the context tells it where
// to draw and how to make that context current (GLTarget), so several views can live in one process.
//
// Work the pixels do not show is left out: solid triangles use a program without a texture fetch (colours
// blended across a triangle, such as a gradient's, may round one step apart from the textured program's);
// batches of opaque triangles only (full alpha, over an opaque texture or none) are drawn without blending,
// which would only have copied them; convex fans of one colour (discs) are cut into fatter triangles, which
// cover the same pixels for less rasterising; an opaque solid rectangle that covers the whole frame outside
// any clip (a colour layer under or over everything) is a clear of the colour buffer instead of a pass, and
// what was waiting to be drawn under it is dropped; a translucent one over a frame that is still only its
// clear colour is blended with that colour at its corners and drawn opaque instead of the clear (within a
// rounding step); stencil shapes that no fragment of could fail the alpha threshold are drawn without the
// alpha test; the frame's own clear waits for the first drawing so that such covers merge with it;
// closing a clip level clears its stencil bit only over the pixels its shape was drawn on; depth and stencil
// are cleared only once the frame first clips (a frame of pictures never touches them), and on a target
// that keeps its stencil only when the last frame may have left a bit set (a level left open, a new or
// resized target, a new context): there every level closed cleared its own bit already; a black translucent
// cover over the whole frame announced before anything is drawn (beginDarkening) darkens the colours of
// what is drawn under it instead of being blended over every pixel at the end.
#pragma once

#include <GLES2/gl2.h>

#include <functional>
#include <memory>
#include <vector>

#include "gl/gl_framebuffer.h"
#include "gl/gl_program.h"
#include "stage/renderer.h"

namespace stage {

class GLTexture;
struct GLContextLink;

// Where a GLRenderer draws: the frame in pixels, the framebuffer object (0 = the surface's own) with its
// colour texture when it is an offscreen one, and how to make the owning context current on the calling
// thread (cheap when it already is). keepsStencil: nothing but the renderer touches the target's depth and
// stencil and they keep their contents from frame to frame (a pbuffer, a framebuffer object of the view's
// own); a window's or a host's surface does not (a swap leaves them undefined, the host may draw).
struct GLTarget {
    int width = 0;
    int height = 0;
    GLuint framebuffer = 0;
    GLuint colorTexture = 0;
    std::function<void()> makeCurrent;
    bool keepsStencil = false;
};

class GLRenderer final : public Renderer {
  public:
    // Builds the renderer in the target's context (compiles the shaders, makes the white texture); nullptr,
    // with a log line, when that fails.
    static std::unique_ptr<GLRenderer> create(GLTarget target);
    ~GLRenderer() override;
    GLRenderer(const GLRenderer&) = delete;
    GLRenderer& operator=(const GLRenderer&) = delete;

    // Textures wider or higher than the context allows (GL_MAX_TEXTURE_SIZE) are refused with a log line and
    // a null result; null pixels give a transparent texture.
    RefPtr<Texture> createTexture(int width, int height, const uint8_t* pixels, bool premultiplied = true,
                                  PixelSource source = {}) override;
    // `clear` is a straight colour; it is premultiplied before the frame is cleared with it.
    void beginFrame(const Rect& visible, Color4F clear) override;
    void drawTriangles(const Vertex* vertices, size_t count, const Texture* texture) override;
    // A stencil fragment counts when its alpha (texture × colour) is above alphaThreshold.
    void pushClip(float alphaThreshold, bool inverted) override;
    void beginClipContent() override;
    void popClip() override;
    void endFrame() override;
    RenderStats stats() const override { return last_; }
    // Reads the target as it is now (the last frame, after endFrame). False before the first frame.
    bool readFrame(std::vector<uint8_t>& rgba, int& width, int& height) override;

    // Render targets: the texture's own framebuffer state (clear, clips, projection) while it is drawn into,
    // the frame's back afterwards, so the frame goes on where it was.
    RefPtr<Texture> createRenderTarget(int width, int height) override;
    bool beginRenderTarget(const Texture& target, const Rect& area) override;
    void endRenderTarget() override;
    Affine worldToPixels() const override;
    bool beginDarkening(const Vertex* cover, size_t count) override;
    void endDarkening() override;

    // The host made a new GL context current (its old one, and every object in it, is gone): the programs,
    // the vertex buffer and the surface's limits are made and read again at once, each texture from its
    // pixel source when it is next drawn; the names of the old context are forgotten, never deleted. Call it
    // between frames, on the thread where the new context is current. False, with a log line, when the new
    // context cannot be set up (the renderer then draws nothing until a later call succeeds).
    bool contextReplaced();
    // True when the context current now still holds the renderer's objects (its programs and vertex buffer):
    // the host kept its context, and there is nothing to make again.
    bool objectsAreCurrent() const;
    // The surface is now width × height pixels (a host-owned surface was resized); the next frame's viewport
    // covers it. Sizes below 1 are refused with a log line.
    bool resizeTarget(int width, int height);
    // The link that textures and other holders of GL objects share (see GLContextLink::generation).
    const std::shared_ptr<GLContextLink>& contextLink() const { return link_; }

    // Copies the finished frame of an offscreen target onto `framebuffer` (0: the window's), unblended and of
    // the same size, or scaled (smoothly) onto width x height pixels of it; nothing for a target without a
    // colour texture.
    void copyFrameTo(GLuint framebuffer);
    void copyFrameTo(GLuint framebuffer, int width, int height);

  private:
    friend class GLTexture;
    struct ClipLevel {
        float threshold;
        bool inverted;
        bool writing;  // drawing the stencil shape (true) or the clipped content (false)
        // What the stencil shape was drawn over, in clip space: the bit is set nowhere else.
        float minX = 0.f, minY = 0.f, maxX = 0.f, maxY = 0.f;
        bool drawn = false;      // some shape was drawn
        bool unbounded = false;  // a corner was not finite: clear the whole frame
    };

    explicit GLRenderer(GLTarget target);
    bool init();
    void makeCurrent() const { target_.makeCurrent(); }
    void flush();
    void appendTriangles(const Vertex* vertices, size_t count);
    // Carries out what waits of the clear of `buffers`: the colour's waits for the first drawing (the
    // frame's own clear, or a cover's), depth and stencil for the first clip level.
    void resolveClear(GLbitfield buffers = GL_COLOR_BUFFER_BIT);
    // True when the triangles are a rectangle over every pixel of the frame, outside clips.
    bool coversFrame(const Vertex* vertices, size_t count) const;
    // Takes such a rectangle (six corners, solid) as a clear, or as an opaque pass instead of the colour
    // clear; false when it must be drawn as it is.
    bool coverFrame(const Vertex* corners);
    // Widens the bounds of the stencil shape being drawn by these corners.
    void growClipBounds(const Vertex* vertices, size_t count);
    void applyClipState();
    void bindFrameState();
    // At the end of drawing into a render target, with it still bound: its pixels move into a texture that
    // was never drawn into (see the definition).
    void settleDrawnTexture();
    // Maps `area` (world units) onto the whole of the target being drawn into, for every program.
    void setProjection(const Rect& area);
    void uploadProjection();
    // Called by a texture of ours that is going away: draws what still uses it, then deletes it (0: a name of
    // a replaced context, not deleted).
    void destroyTexture(const GLTexture* texture, GLuint name);
    // The texture's name in the current context, made again from its pixel source first when it was made in
    // a replaced one (transparent, with a log line, when the source gives nothing usable).
    GLuint currentName(const GLTexture& texture);
    // Misuse is logged once per renderer and kind, so a faulty node cannot flood the log every frame.
    enum Warning : unsigned {
        kNestedFrame = 1u << 0,
        kEmptyVisible = 1u << 1,
        kDrawOutsideFrame = 1u << 2,
        kNullVertices = 1u << 3,
        kPartialTriangle = 1u << 4,
        kForeignTexture = 1u << 5,
        kClipOutsideFrame = 1u << 6,
        kDeepClip = 1u << 7,
        kContentWithoutClip = 1u << 8,
        kPopWithoutClip = 1u << 9,
        kEndWithoutFrame = 1u << 10,
        kGLError = 1u << 11,
        kTargetMisuse = 1u << 12,
    };
    // True the first time `warning` comes up.
    bool firstTime(Warning warning);

    GLTarget target_;
    std::shared_ptr<GLContextLink> link_;
    GLProgram programs_[kProgramVariants];  // by GLProgramFlag bits; id 0 where no variant
    GLuint vertexBuffer_ = 0;
    GLint maxTextureSize_ = 0;
    int clipLevels_ = 8;  // levels backed by stencil bits: 8, or fewer on a surface with fewer bits

    // The batch: vertices waiting for one draw call, all with batchTexture_ (null: solid, batchName_ 0).
    std::vector<Vertex> batch_;
    const Texture* batchTexture_ = nullptr;
    GLuint batchName_ = 0;
    bool batchStraight_ = false;
    bool batchTextureOpaque_ = true;  // no texture, or an opaque one
    bool batchTranslucent_ = false;   // some of the batch is translucent: it needs blending
    bool batchDiscards_ = false;      // a stencil shape some of whose fragments may fail the alpha test
    bool batchTinted_ = false;        // some vertex of a textured batch is not white
    bool batchDarkens_ = false;       // the batch is darkened by its blending (see drawTriangles)
    bool blending_ = true;            // GL_BLEND is on
    bool blendDarkens_ = false;       // the blend function scales the source colour by keep_ / 255

    std::vector<ClipLevel> clips_;
    int writer_ = -1;           // the level whose stencil shape is being drawn, if any
    bool clipWriting_ = false;  // the clip program (alpha threshold discard) is in use
    float clipThreshold_ = 0.f;
    bool suppressed_ = false;  // drawing the stencil of a level beyond the stencil bits: draws nothing

    GLbitfield pendingClear_ = 0;  // buffers still to clear before anything is drawn
    // Every stencil bit of the frame's target is 0 (cleared, and each level closed since cleared its own);
    // depth is never tested, so it needs no clear of its own.
    bool stencilClean_ = false;
    float pendingColor_[4] = {0.f, 0.f, 0.f, 0.f};

    bool inFrame_ = false;
    bool frameDrawn_ = false;
    RenderStats current_;
    RenderStats last_;
    std::vector<uint8_t> rowScratch_;

    float projection_[4] = {1.f, 1.f, 0.f, 0.f};
    // Darkening (see beginDarkening): vertex colours are scaled by keep_ / 255 into darkened_ as they come,
    // but for translucent textures, which the blending darkens.
    int keep_ = 255;
    std::vector<Vertex> darkened_;
    unsigned warned_ = 0;

    // Drawing into a render target: the frame's own state, kept until it ends.
    GLRenderTarget renderTarget_;
    bool inTarget_ = false;
    const GLTexture* drawnInto_ = nullptr;  // the texture being drawn into, while inTarget_
    struct FrameState {
        GLuint framebuffer = 0;
        int width = 0;
        int height = 0;
        float projection[4] = {};
        GLbitfield pendingClear = 0;
        float pendingColor[4] = {};
        int keep = 255;
    } frameState_;
    std::vector<ClipLevel> frameClips_;
};

}  // namespace stage
