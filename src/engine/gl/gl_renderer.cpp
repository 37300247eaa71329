#include "gl/gl_renderer.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "gl/gl_texture.h"
#include "stage/log.h"

namespace stage {
namespace {

// Clip levels are bits of the 8-bit stencil buffer, one per level.
constexpr int kMaxClipLevels = 8;

float sanitizedThreshold(float t) {
    if (std::isnan(t))
        return 0.f;
    return std::clamp(t, -1.f, 1.f);
}

}  // namespace

std::unique_ptr<GLRenderer> GLRenderer::create(GLTarget target) {
    if (target.width <= 0 || target.height <= 0 || !target.makeCurrent) {
        log("GLRenderer: no target to draw into (%dx%d)", target.width, target.height);
        return nullptr;
    }
    std::unique_ptr<GLRenderer> renderer(new GLRenderer(std::move(target)));
    if (!renderer->init())
        return nullptr;
    return renderer;
}

GLRenderer::GLRenderer(GLTarget target)
    : target_(std::move(target)), link_(std::make_shared<GLContextLink>()) {
    link_->renderer = this;
}

bool GLRenderer::init() {
    makeCurrent();
    if (!buildProgram(drawProgram_, false) || !buildProgram(clipProgram_, true))
        return false;
    glGenBuffers(1, &vertexBuffer_);
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTextureSize_);

    glBindFramebuffer(GL_FRAMEBUFFER, target_.framebuffer);
    GLint stencilBits = 0;
    glGetIntegerv(GL_STENCIL_BITS, &stencilBits);
    clipLevels_ = std::clamp(stencilBits, 0, kMaxClipLevels);
    if (clipLevels_ < kMaxClipLevels) {
        log("GLRenderer: the surface has %d stencil bits; clipping is limited to %d levels", stencilBits,
            clipLevels_);
    }

    // Solid triangles sample this, so they batch with textured ones of the same state.
    const uint8_t white[4] = {255, 255, 255, 255};
    whiteTexture_ = makeTexture2D(1, 1, white, GL_NEAREST);

    GLenum error = glGetError();
    if (error != GL_NO_ERROR) {
        log("GLRenderer: GL error 0x%x while setting up", error);
        return false;
    }
    return true;
}

GLRenderer::~GLRenderer() {
    link_->renderer = nullptr;
    makeCurrent();
    destroyProgram(drawProgram_);
    destroyProgram(clipProgram_);
    if (vertexBuffer_ != 0)
        glDeleteBuffers(1, &vertexBuffer_);
    if (whiteTexture_ != 0)
        glDeleteTextures(1, &whiteTexture_);
}

bool GLRenderer::firstTime(Warning warning) {
    if (warned_ & warning)
        return false;
    warned_ |= warning;
    return true;
}

RefPtr<Texture> GLRenderer::createTexture(int width, int height, const uint8_t* pixels, bool premultiplied) {
    if (width <= 0 || height <= 0 || width > maxTextureSize_ || height > maxTextureSize_) {
        log("GLRenderer: texture of %dx%d refused (each side must be 1..%d)", width, height, maxTextureSize_);
        return nullptr;
    }
    makeCurrent();
    // A texture created mid-frame must not disturb the batch's binding.
    flush();
    std::vector<uint8_t> transparent;
    if (!pixels) {
        transparent.assign(static_cast<size_t>(width) * static_cast<size_t>(height) * 4, 0);
        pixels = transparent.data();
    }
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    GLuint name = makeTexture2D(width, height, pixels, GL_LINEAR);
    GLenum error = glGetError();
    if (error != GL_NO_ERROR) {
        log("GLRenderer: texture of %dx%d could not be made (GL error 0x%x)", width, height, error);
        glDeleteTextures(1, &name);
        return nullptr;
    }
    auto* texture = new GLTexture(link_, name, width, height, premultiplied);
    RefPtr<Texture> result(texture);
    texture->release();  // the RefPtr holds the only reference
    return result;
}

void GLRenderer::destroyTexture(const GLTexture* texture, GLuint name) {
    makeCurrent();
    if (batchTexture_ == texture) {
        flush();
        batchTexture_ = nullptr;
        batchName_ = 0;
        batchStraight_ = false;
    }
    glDeleteTextures(1, &name);
}

void GLRenderer::bindFrameState() {
    glBindFramebuffer(GL_FRAMEBUFFER, target_.framebuffer);
    glViewport(0, 0, target_.width, target_.height);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_DITHER);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glActiveTexture(GL_TEXTURE0);
    glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer_);
    const auto stride = static_cast<GLsizei>(sizeof(Vertex));
    glEnableVertexAttribArray(kAttribPosition);
    glEnableVertexAttribArray(kAttribTexCoord);
    glEnableVertexAttribArray(kAttribColor);
    // Offsets into the bound buffer are passed as pointers, as GL ES 2 wants them.
    glVertexAttribPointer(kAttribPosition, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(offsetof(Vertex, x)));
    glVertexAttribPointer(kAttribTexCoord, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(offsetof(Vertex, u)));
    glVertexAttribPointer(kAttribColor, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                          reinterpret_cast<const void*>(offsetof(Vertex, r)));
}

void GLRenderer::beginFrame(const Rect& visible, Color4F clear) {
    makeCurrent();
    if (inFrame_) {
        batch_.clear();
        if (firstTime(kNestedFrame))
            log("GLRenderer: beginFrame while a frame is open; that frame is abandoned");
    }
    inFrame_ = true;
    current_ = RenderStats{};
    clips_.clear();
    batch_.clear();
    batchTexture_ = nullptr;
    batchName_ = 0;
    batchStraight_ = false;
    bindFrameState();

    // World (design points, y up) to clip space, so that `visible` covers the frame exactly.
    Rect area = visible;
    bool usable = std::isfinite(area.origin.x) && std::isfinite(area.origin.y) &&
                  std::isfinite(area.size.width) && std::isfinite(area.size.height) &&
                  area.size.width > 0.f && area.size.height > 0.f;
    if (!usable) {
        if (firstTime(kEmptyVisible)) {
            log("GLRenderer: visible rectangle is empty or not finite; drawing in frame pixels instead");
        }
        area = Rect(0.f, 0.f, static_cast<float>(target_.width), static_cast<float>(target_.height));
    }
    const float sx = 2.f / area.size.width;
    const float sy = 2.f / area.size.height;
    projection_[0] = sx;
    projection_[1] = sy;
    projection_[2] = -1.f - area.origin.x * sx;
    projection_[3] = -1.f - area.origin.y * sy;
    for (GLProgram* program : {&drawProgram_, &clipProgram_}) {
        glUseProgram(program->id);
        glUniform4fv(program->projection, 1, projection_);
    }
    glUseProgram(drawProgram_.id);
    clipWriting_ = false;
    suppressed_ = false;

    glDisable(GL_STENCIL_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glStencilMask(0xFF);
    glDepthMask(GL_TRUE);
    glClearStencil(0);
    glClearDepthf(1.f);
    const float a = std::clamp(clear.a, 0.f, 1.f);
    glClearColor(clear.r * a, clear.g * a, clear.b * a, a);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
}

void GLRenderer::drawTriangles(const Vertex* vertices, size_t count, const Texture* texture) {
    if (!inFrame_) {
        if (firstTime(kDrawOutsideFrame))
            log("GLRenderer: drawTriangles outside a frame is ignored");
        return;
    }
    if (count == 0)
        return;
    if (!vertices) {
        if (firstTime(kNullVertices))
            log("GLRenderer: drawTriangles without vertices is ignored");
        return;
    }
    if (count % 3 != 0) {
        if (firstTime(kPartialTriangle)) {
            log("GLRenderer: drawTriangles with a vertex count that is not a multiple of 3: the incomplete "
                "triangle is dropped");
        }
        count -= count % 3;
        if (count == 0)
            return;
    }
    if (suppressed_)
        return;
    if (texture != batchTexture_) {
        GLuint name = whiteTexture_;
        bool straight = false;
        if (texture) {
            auto* ours = dynamic_cast<const GLTexture*>(texture);
            if (!ours || !ours->madeBy(link_.get())) {
                if (firstTime(kForeignTexture))
                    log("GLRenderer: a texture made by another renderer is not drawn");
                return;
            }
            name = ours->name();
            straight = !ours->premultiplied();
        }
        if (name != batchName_ || straight != batchStraight_)
            flush();
        batchTexture_ = texture;
        batchName_ = name;
        batchStraight_ = straight;
    }
    batch_.insert(batch_.end(), vertices, vertices + count);
}

void GLRenderer::flush() {
    if (batch_.empty())
        return;
    makeCurrent();
    GLProgram& program = clipWriting_ ? clipProgram_ : drawProgram_;
    glUseProgram(program.id);
    const float straight = batchStraight_ ? 1.f : 0.f;
    if (program.lastStraight != straight) {
        glUniform1f(program.straightAlpha, straight);
        program.lastStraight = straight;
    }
    if (clipWriting_ && program.lastThreshold != clipThreshold_) {
        glUniform1f(program.alphaThreshold, clipThreshold_);
        program.lastThreshold = clipThreshold_;
    }
    glBindTexture(GL_TEXTURE_2D, batchName_ != 0 ? batchName_ : whiteTexture_);
    // Orphaning the buffer each time lets the driver hand out fresh storage instead of waiting for the GPU.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(batch_.size() * sizeof(Vertex)), batch_.data(),
                 GL_STREAM_DRAW);
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(batch_.size()));
    current_.drawCalls += 1;
    current_.triangles += static_cast<int>(batch_.size() / 3);
    batch_.clear();
}

// Sets colour mask, stencil test and program from the open clip levels. While some level draws its stencil
// shape (the innermost such level w), colour is off and passing fragments set bit w; the levels opened inside
// w that draw content still restrict where. Otherwise colour is on and the test asks every open level's bit
// to be set (clear for inverted levels).
void GLRenderer::applyClipState() {
    suppressed_ = false;
    clipWriting_ = false;
    if (clips_.empty()) {
        glDisable(GL_STENCIL_TEST);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        return;
    }
    int writer = -1;
    for (int i = static_cast<int>(clips_.size()) - 1; i >= 0; --i) {
        if (clips_[static_cast<size_t>(i)].writing) {
            writer = i;
            break;
        }
    }
    GLuint mask = 0;
    GLint ref = 0;
    for (int i = writer + 1; i < static_cast<int>(clips_.size()) && i < clipLevels_; ++i) {
        mask |= 1u << i;
        if (!clips_[static_cast<size_t>(i)].inverted)
            ref |= 1 << i;
    }
    if (writer >= 0) {
        glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
        if (writer >= clipLevels_) {
            suppressed_ = true;
            return;
        }
        glEnable(GL_STENCIL_TEST);
        glStencilMask(1u << writer);
        glStencilFunc(mask != 0 ? GL_EQUAL : GL_ALWAYS, ref | (1 << writer), mask);
        glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
        clipWriting_ = true;
        clipThreshold_ = clips_[static_cast<size_t>(writer)].threshold;
        return;
    }
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glStencilMask(0);
    glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
    if (mask == 0) {
        glDisable(GL_STENCIL_TEST);
    } else {
        glEnable(GL_STENCIL_TEST);
        glStencilFunc(GL_EQUAL, ref, mask);
    }
}

void GLRenderer::pushClip(float alphaThreshold, bool inverted) {
    if (!inFrame_) {
        if (firstTime(kClipOutsideFrame))
            log("GLRenderer: pushClip outside a frame is ignored");
        return;
    }
    flush();
    if (static_cast<int>(clips_.size()) >= clipLevels_ && firstTime(kDeepClip)) {
        log("GLRenderer: clipping nested deeper than %d levels; the deeper levels draw unclipped",
            clipLevels_);
    }
    clips_.push_back(ClipLevel{sanitizedThreshold(alphaThreshold), inverted, true});
    applyClipState();
}

void GLRenderer::beginClipContent() {
    if (clips_.empty() || !clips_.back().writing) {
        if (firstTime(kContentWithoutClip)) {
            log("GLRenderer: beginClipContent without a pushClip before it is ignored");
        }
        return;
    }
    flush();
    clips_.back().writing = false;
    applyClipState();
}

void GLRenderer::popClip() {
    if (clips_.empty()) {
        if (firstTime(kPopWithoutClip))
            log("GLRenderer: popClip without an open clip level is ignored");
        return;
    }
    flush();
    const int level = static_cast<int>(clips_.size()) - 1;
    if (level < clipLevels_) {
        // Only this level's bit is cleared; glClear ignores the stencil test but honours the write mask.
        glStencilMask(1u << level);
        glClear(GL_STENCIL_BUFFER_BIT);
    }
    clips_.pop_back();
    applyClipState();
}

void GLRenderer::endFrame() {
    if (!inFrame_) {
        if (firstTime(kEndWithoutFrame))
            log("GLRenderer: endFrame without beginFrame is ignored");
        return;
    }
    flush();
    if (!clips_.empty()) {
        log("GLRenderer: frame ended with %d clip levels open; they are closed",
            static_cast<int>(clips_.size()));
        clips_.clear();
        applyClipState();
    }
    inFrame_ = false;
    frameDrawn_ = true;
    last_ = current_;
    GLenum error = glGetError();
    if (error != GL_NO_ERROR && firstTime(kGLError)) {
        log("GLRenderer: GL error 0x%x during the frame", error);
    }
}

void GLRenderer::copyFrameTo(GLuint framebuffer) {
    if (target_.colorTexture == 0)
        return;
    makeCurrent();
    flush();
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glViewport(0, 0, target_.width, target_.height);
    glDisable(GL_BLEND);
    glDisable(GL_STENCIL_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glUseProgram(drawProgram_.id);
    // The unit square onto the whole destination; texture row 0 is the frame's bottom row, as GL stores it.
    const float unit[4] = {2.f, 2.f, -1.f, -1.f};
    glUniform4fv(drawProgram_.projection, 1, unit);
    if (drawProgram_.lastStraight != 0.f) {
        glUniform1f(drawProgram_.straightAlpha, 0.f);
        drawProgram_.lastStraight = 0.f;
    }
    glBindTexture(GL_TEXTURE_2D, target_.colorTexture);
    const Vertex square[6] = {{0, 0, 0, 0, 255, 255, 255, 255}, {1, 0, 1, 0, 255, 255, 255, 255},
                              {1, 1, 1, 1, 255, 255, 255, 255}, {0, 0, 0, 0, 255, 255, 255, 255},
                              {1, 1, 1, 1, 255, 255, 255, 255}, {0, 1, 0, 1, 255, 255, 255, 255}};
    glBufferData(GL_ARRAY_BUFFER, sizeof square, square, GL_STREAM_DRAW);
    glDrawArrays(GL_TRIANGLES, 0, 6);

    // Back to the frame's own state, in case drawing goes on.
    glUniform4fv(drawProgram_.projection, 1, projection_);
    glEnable(GL_BLEND);
    glBindFramebuffer(GL_FRAMEBUFFER, target_.framebuffer);
    applyClipState();
}

bool GLRenderer::readFrame(std::vector<uint8_t>& rgba, int& width, int& height) {
    if (!frameDrawn_ && !inFrame_) {
        log("GLRenderer: readFrame before the first frame");
        return false;
    }
    makeCurrent();
    flush();
    const int w = target_.width;
    const int h = target_.height;
    const size_t row = static_cast<size_t>(w) * 4;
    rgba.resize(row * static_cast<size_t>(h));
    glBindFramebuffer(GL_FRAMEBUFFER, target_.framebuffer);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    GLenum error = glGetError();
    if (error != GL_NO_ERROR) {
        log("GLRenderer: reading the frame failed (GL error 0x%x)", error);
        return false;
    }
    // GL returns the bottom row first.
    rowScratch_.resize(row);
    for (int top = 0, bottom = h - 1; top < bottom; ++top, --bottom) {
        uint8_t* a = rgba.data() + static_cast<size_t>(top) * row;
        uint8_t* b = rgba.data() + static_cast<size_t>(bottom) * row;
        std::memcpy(rowScratch_.data(), a, row);
        std::memcpy(a, b, row);
        std::memcpy(b, rowScratch_.data(), row);
    }
    width = w;
    height = h;
    return true;
}

}  // namespace stage
