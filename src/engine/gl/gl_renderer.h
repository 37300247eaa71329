// The OpenGL ES 2 renderer that the headless (EGL) and window (SDL2) views share: our own shaders, one vertex
// format, batching of consecutive triangles with the same texture and state, stencil clipping nested up to 8
// levels, and readback of the frame. It needs an ES 2 context; the view that owns the context tells it where
// to draw and how to make that context current (GLTarget), so several views can live in one process.
#pragma once

#include <GLES2/gl2.h>

#include <functional>
#include <memory>
#include <vector>

#include "gl/gl_program.h"
#include "stage/renderer.h"

namespace stage {

class GLTexture;
struct GLContextLink;

// Where a GLRenderer draws: the frame in pixels, the framebuffer object (0 = the surface's own) with its
// colour texture when it is an offscreen one, and how to make the owning context current on the calling
// thread (cheap when it already is).
struct GLTarget {
    int width = 0;
    int height = 0;
    GLuint framebuffer = 0;
    GLuint colorTexture = 0;
    std::function<void()> makeCurrent;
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
    RefPtr<Texture> createTexture(int width, int height, const uint8_t* pixels,
                                  bool premultiplied = true) override;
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

    // Copies the finished frame of an offscreen target onto `framebuffer` (0: the window's), unblended and of
    // the same size; nothing for a target without a colour texture.
    void copyFrameTo(GLuint framebuffer);

  private:
    friend class GLTexture;
    struct ClipLevel {
        float threshold;
        bool inverted;
        bool writing;  // drawing the stencil shape (true) or the clipped content (false)
    };

    explicit GLRenderer(GLTarget target);
    bool init();
    void makeCurrent() const { target_.makeCurrent(); }
    void flush();
    void applyClipState();
    void bindFrameState();
    // Called by a texture of ours that is going away: draws what still uses it, then deletes it.
    void destroyTexture(const GLTexture* texture, GLuint name);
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
    };
    // True the first time `warning` comes up.
    bool firstTime(Warning warning);

    GLTarget target_;
    std::shared_ptr<GLContextLink> link_;
    GLProgram drawProgram_;
    GLProgram clipProgram_;
    GLuint vertexBuffer_ = 0;
    GLuint whiteTexture_ = 0;
    GLint maxTextureSize_ = 0;
    int clipLevels_ = 8;  // levels backed by stencil bits: 8, or fewer on a surface with fewer bits

    // The batch: vertices waiting for one draw call, all with batchTexture_ (null = the white texture).
    std::vector<Vertex> batch_;
    const Texture* batchTexture_ = nullptr;
    GLuint batchName_ = 0;
    bool batchStraight_ = false;

    std::vector<ClipLevel> clips_;
    bool clipWriting_ = false;  // the clip program (alpha threshold discard) is in use
    float clipThreshold_ = 0.f;
    bool suppressed_ = false;  // drawing the stencil of a level beyond the stencil bits: draws nothing

    bool inFrame_ = false;
    bool frameDrawn_ = false;
    RenderStats current_;
    RenderStats last_;
    std::vector<uint8_t> rowScratch_;

    float projection_[4] = {1.f, 1.f, 0.f, 0.f};
    unsigned warned_ = 0;
};

}  // namespace stage
