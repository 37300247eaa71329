// Framebuffer objects of the GL renderer. An offscreen frame: colour in a texture (core GL ES 2) and depth 24
// with stencil 8 (packed where the driver has the extension); the headless view draws into one when it has no
// pbuffer, the window view always does, so a frame can still be read back after the swap. A render target:
// one framebuffer whose colour is whichever texture is being drawn into, over depth and stencil storage that
// grows to the largest of them.
#pragma once

#include <GLES2/gl2.h>

namespace stage {

class GLFramebuffer {
  public:
    GLFramebuffer() = default;
    GLFramebuffer(const GLFramebuffer&) = delete;
    GLFramebuffer& operator=(const GLFramebuffer&) = delete;
    // Call destroy() with the context current first; by then this has nothing left to free.
    ~GLFramebuffer() = default;

    // Makes it in the current context. False, with a log line starting with `who`, when the size exceeds the
    // driver's limits or the framebuffer is incomplete.
    bool create(int width, int height, const char* who);
    // Frees the GL objects (the context must be current).
    void destroy();

    GLuint id() const { return framebuffer_; }
    GLuint colorTexture() const { return color_; }

  private:
    GLuint framebuffer_ = 0;
    GLuint color_ = 0;
    GLuint depth_ = 0;
    GLuint stencil_ = 0;
};

class GLRenderTarget {
  public:
    GLRenderTarget() = default;
    GLRenderTarget(const GLRenderTarget&) = delete;
    GLRenderTarget& operator=(const GLRenderTarget&) = delete;

    // Binds the framebuffer with `texture` (width × height) as its colour, in the current context, making or
    // growing its depth and stencil storage when needed. False, with a log line, when it is incomplete.
    bool attach(GLuint texture, int width, int height);
    // Frees the GL objects (the context must be current).
    void destroy();
    // The context they were made in is gone: the names are dropped, not deleted; attach makes them again.
    void forget();

    GLuint id() const { return framebuffer_; }

  private:
    GLuint framebuffer_ = 0;
    GLuint depth_ = 0;
    GLuint stencil_ = 0;
    int width_ = 0;  // of the depth and stencil storage
    int height_ = 0;
};

}  // namespace stage
