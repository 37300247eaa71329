/*
 * Makes and frees the framebuffers the renderer draws into, with one helper giving both classes
 * their depth and stencil storage. GLFramebuffer has a fixed size and owns its colour texture:
 * create checks the size, builds the attachments and undoes them when the result is incomplete.
 * GLRenderTarget borrows the texture passed to attach and keeps its framebuffer and storage
 * between calls. A successful create or attach leaves its framebuffer bound, so the caller
 * restores any other binding. A name of 0 means nothing is held.
 */
#include "gl/gl_framebuffer.h"

#include <GLES2/gl2ext.h>

#include <algorithm>

#include "gl/extension_list.h"
#include "gl/gl_texture.h"
#include "stage/log.h"

namespace stage {
namespace {

bool glHasExtension(const char* name) {
    return hasExtension(reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS)), name);
}

// Gives the bound framebuffer depth 24 and stencil 8 of width × height: one packed renderbuffer where the
// driver has them, else two. Names still 0 are made; existing ones get new storage.
void attachDepthStencil(int width, int height, GLuint& depth, GLuint& stencil) {
    if (depth == 0)
        glGenRenderbuffers(1, &depth);
    glBindRenderbuffer(GL_RENDERBUFFER, depth);
    // One renderbuffer serves both attachments here, so a `stencil` of 0 stays 0 and `depth` alone
    // has to be freed.
    if (glHasExtension("GL_OES_packed_depth_stencil")) {
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8_OES, width, height);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth);
        return;
    }
    // Without GL_OES_depth24 the depth falls back to 16 bits, a format core GL ES 2 has.
    const GLenum depthFormat =
        glHasExtension("GL_OES_depth24") ? GL_DEPTH_COMPONENT24_OES : GL_DEPTH_COMPONENT16;
    glRenderbufferStorage(GL_RENDERBUFFER, depthFormat, width, height);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
    if (stencil == 0)
        glGenRenderbuffers(1, &stencil);
    glBindRenderbuffer(GL_RENDERBUFFER, stencil);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_STENCIL_INDEX8, width, height);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, stencil);
}

}  // namespace

bool GLFramebuffer::create(int width, int height, const char* who) {
    GLint maxRenderbuffer = 0;
    GLint maxTexture = 0;
    GLint viewport[2] = {0, 0};
    glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &maxRenderbuffer);
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTexture);
    glGetIntegerv(GL_MAX_VIEWPORT_DIMS, viewport);
    // The attachments and the viewport must all fit, so the smallest limit counts: renderbuffers
    // to 4096 with textures and viewport to 8192 allow 4096.
    const GLint limitW = std::min({maxRenderbuffer, maxTexture, viewport[0]});
    const GLint limitH = std::min({maxRenderbuffer, maxTexture, viewport[1]});
    if (width < 1 || height < 1 || width > limitW || height > limitH) {
        log("%s: a framebuffer of %dx%d is outside the GL limit %dx%d", who, width, height, limitW, limitH);
        return false;
    }
    glGenFramebuffers(1, &framebuffer_);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);

    color_ = makeTexture2D(width, height, nullptr, GL_NEAREST);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color_, 0);

    attachDepthStencil(width, height, depth_, stencil_);
    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        log("%s: the framebuffer of %dx%d is incomplete (status 0x%x, GL error 0x%x)", who, width, height,
            status, glGetError());
        // Sets the names back to 0 as well, so a failed create holds nothing.
        destroy();
        return false;
    }
    return true;
}

void GLFramebuffer::destroy() {
    if (framebuffer_ != 0)
        glDeleteFramebuffers(1, &framebuffer_);
    if (color_ != 0)
        glDeleteTextures(1, &color_);
    if (depth_ != 0)
        glDeleteRenderbuffers(1, &depth_);
    if (stencil_ != 0)
        glDeleteRenderbuffers(1, &stencil_);
    framebuffer_ = color_ = depth_ = stencil_ = 0;
}

bool GLRenderTarget::attach(GLuint texture, int width, int height) {
    if (framebuffer_ == 0)
        glGenFramebuffers(1, &framebuffer_);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    // Storage only grows, each side on its own: after 256x64, a texture of 100x200 makes it
    // 256x200, and one of 200x100 then changes nothing.
    if (width > width_ || height > height_) {
        width_ = std::max(width, width_);
        height_ = std::max(height, height_);
        attachDepthStencil(width_, height_, depth_, stencil_);
    }
    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        log("GLRenderTarget: drawing into a texture of %dx%d is not possible (status 0x%x, GL error 0x%x)",
            width, height, status, glGetError());
        return false;
    }
    return true;
}

// The colour texture belongs to the caller and is not deleted.
void GLRenderTarget::destroy() {
    if (framebuffer_ != 0)
        glDeleteFramebuffers(1, &framebuffer_);
    if (depth_ != 0)
        glDeleteRenderbuffers(1, &depth_);
    if (stencil_ != 0)
        glDeleteRenderbuffers(1, &stencil_);
    forget();
}

// The sizes must be zeroed with the names: otherwise a later attach of a texture no larger than
// the old storage would skip attachDepthStencil, leaving the new framebuffer without depth and
// stencil.
void GLRenderTarget::forget() {
    framebuffer_ = depth_ = stencil_ = 0;
    width_ = height_ = 0;
}

}  // namespace stage
