#include "gl/gl_renderer.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "detail/convex_cut.h"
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

bool samePlace(const Vertex& a, const Vertex& b) {
    return a.x == b.x && a.y == b.y;
}

bool sameLook(const Vertex& a, const Vertex& b) {
    return a.u == b.u && a.v == b.v && a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

float cross(const Vertex& o, const Vertex& a, const Vertex& b) {
    return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

// The number of triangles from `first` on that make a closed fan of one look around a convex rim: each
// triangle (centre, rim i, rim i + 1) with the same centre, the last closing on the first rim corner, every
// vertex with the same colour and texture coordinate, the rim turning the same way at every corner and
// going round once, around the centre. 0 when the triangles there are not such a fan.
size_t convexFanAt(const Vertex* v, size_t first, size_t count) {
    const Vertex& centre = v[first];
    size_t end = first;
    while (end + 3 <= count && samePlace(v[end], centre) &&
           (end == first || samePlace(v[end + 1], v[end - 1])) && sameLook(v[end], centre) &&
           sameLook(v[end + 1], centre) && sameLook(v[end + 2], centre))
        end += 3;
    const size_t n = (end - first) / 3;  // rim corners
    if (n < 4 || !samePlace(v[end - 1], v[first + 1]))
        return 0;
    auto rim = [&](size_t i) -> const Vertex& { return v[first + 3 * (i % n) + 1]; };
    const float turn = cross(rim(0), rim(1), rim(2));
    if (!(turn != 0.f) || !std::isfinite(turn))
        return 0;
    int xTurns = 0;  // a convex rim that goes round once changes its x direction twice
    float dx = rim(1).x - rim(0).x;
    for (size_t i = 0; i < n; ++i) {
        // The rim turns the same way at every corner, and the centre is inside it (each triangle of the fan
        // is wound the same way too): then the fan covers the rim's polygon exactly once.
        const float t = cross(rim(i), rim(i + 1), rim(i + 2));
        const float around = cross(centre, rim(i), rim(i + 1));
        if (!((t > 0.f) == (turn > 0.f)) || t == 0.f || !std::isfinite(t) ||
            !((around > 0.f) == (turn > 0.f)) || around == 0.f || !std::isfinite(around))
            return 0;
        const float next = rim(i + 2).x - rim(i + 1).x;
        if (next != 0.f) {
            if (dx != 0.f && (next > 0.f) != (dx > 0.f))
                ++xTurns;
            dx = next;
        }
    }
    return xTurns == 2 ? n : 0;
}

// The convex polygon of the fan's rim (n corners), cut again (cutConvex). The polygon is the fan's, and of
// one look, so exactly the same pixels are drawn.
void appendRecutFan(std::vector<Vertex>& out, const Vertex* fan, size_t n) {
    auto rim = [&](size_t i) -> const Vertex& { return fan[3 * (i % n) + 1]; };
    cutConvex(n, [&](size_t i, size_t j, size_t k) {
        out.push_back(rim(i));
        out.push_back(rim(j));
        out.push_back(rim(k));
    });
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
    for (unsigned flags = 0; flags < kProgramVariants; ++flags) {
        if (isProgramVariant(flags) && !buildProgram(programs_[flags], flags))
            return false;
    }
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
    renderTarget_.destroy();
    for (GLProgram& program : programs_) destroyProgram(program);
    if (vertexBuffer_ != 0)
        glDeleteBuffers(1, &vertexBuffer_);
}

bool GLRenderer::firstTime(Warning warning) {
    if (warned_ & warning)
        return false;
    warned_ |= warning;
    return true;
}

RefPtr<Texture> GLRenderer::createTexture(int width, int height, const uint8_t* pixels, bool premultiplied,
                                          PixelSource source) {
    if (width <= 0 || height <= 0 || width > maxTextureSize_ || height > maxTextureSize_) {
        log("GLRenderer: texture of %dx%d refused (each side must be 1..%d)", width, height, maxTextureSize_);
        return nullptr;
    }
    makeCurrent();
    // A texture created mid-frame must not disturb the batch's binding.
    flush();
    std::vector<uint8_t> transparent;
    bool opaque = pixels != nullptr;
    if (!pixels) {
        transparent.assign(static_cast<size_t>(width) * static_cast<size_t>(height) * 4, 0);
        pixels = transparent.data();
    }
    const size_t bytes = static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
    for (size_t i = 3; opaque && i < bytes; i += 4) opaque = pixels[i] == 255;
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    GLuint name = makeTexture2D(width, height, pixels, GL_LINEAR);
    GLenum error = glGetError();
    if (error != GL_NO_ERROR) {
        log("GLRenderer: texture of %dx%d could not be made (GL error 0x%x)", width, height, error);
        glDeleteTextures(1, &name);
        return nullptr;
    }
    if (!source) {
        // Nothing to make the pixels again from: a copy of them is.
        source = [copy = std::vector<uint8_t>(pixels, pixels + bytes)] { return copy; };
    }
    auto* texture = new GLTexture(link_, name, width, height, premultiplied, opaque, std::move(source));
    RefPtr<Texture> result(texture);
    texture->release();  // the RefPtr holds the only reference
    return result;
}

void GLRenderer::destroyTexture(const GLTexture* texture, GLuint name) {
    makeCurrent();
    if (drawnInto_ == texture)
        drawnInto_ = nullptr;  // gone while drawn into: nothing to copy
    if (batchTexture_ == texture) {
        flush();
        batchTexture_ = nullptr;
        batchName_ = 0;
        batchStraight_ = false;
        batchTextureOpaque_ = true;
    }
    if (name != 0)
        glDeleteTextures(1, &name);
}

GLuint GLRenderer::currentName(const GLTexture& texture) {
    if (texture.madeInCurrentContext())
        return texture.name();
    const int w = texture.width();
    const int h = texture.height();
    const size_t bytes = static_cast<size_t>(w) * static_cast<size_t>(h) * 4;
    std::vector<uint8_t> pixels = texture.pixelsAgain();
    const bool lost = pixels.size() != bytes;
    if (lost) {
        log("GLRenderer: the pixels of a %dx%d texture cannot be made again after the GL context was "
            "replaced; it is drawn transparent",
            w, h);
        pixels.assign(bytes, 0);
    }
    // The upload binds the texture: what is batched under the old binding is drawn first.
    flush();
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    const GLuint name = makeTexture2D(w, h, pixels.data(), GL_LINEAR);
    texture.remade(name, lost);
    return name;
}

bool GLRenderer::contextReplaced() {
    // The old context took its objects with it, and the new one hands out the same names again: every name
    // held is forgotten, never deleted, and everything is made anew.
    ++link_->generation;
    for (GLProgram& program : programs_) program = GLProgram{};
    vertexBuffer_ = 0;
    renderTarget_.forget();
    inTarget_ = false;
    drawnInto_ = nullptr;
    frameClips_.clear();
    batch_.clear();
    batchTexture_ = nullptr;
    batchName_ = 0;
    clips_.clear();
    pendingClear_ = 0;
    stencilClean_ = false;
    inFrame_ = false;
    frameDrawn_ = false;
    if (!init()) {
        log("GLRenderer: the new GL context cannot be set up");
        return false;
    }
    return true;
}

bool GLRenderer::objectsAreCurrent() const {
    // A new context knows none of these names until something makes them in it; the renderer makes nothing
    // between the host's report and this question.
    for (const GLProgram& program : programs_) {
        if (program.id != 0 && glIsProgram(program.id) != GL_TRUE)
            return false;
    }
    return vertexBuffer_ != 0 && glIsBuffer(vertexBuffer_) == GL_TRUE;
}

bool GLRenderer::resizeTarget(int width, int height) {
    if (width < 1 || height < 1) {
        log("GLRenderer: resize to %dx%d refused", width, height);
        return false;
    }
    target_.width = width;
    target_.height = height;
    stencilClean_ = false;  // new storage, or the host's
    return true;
}

void GLRenderer::bindFrameState() {
    glBindFramebuffer(GL_FRAMEBUFFER, target_.framebuffer);
    glViewport(0, 0, target_.width, target_.height);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_DITHER);
    glEnable(GL_BLEND);
    blending_ = true;
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    blendDarkens_ = false;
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
    if (!clips_.empty() || !frameClips_.empty() || !target_.keepsStencil)
        stencilClean_ = false;  // levels of an abandoned frame left their bits
    if (inFrame_) {
        batch_.clear();
        if (firstTime(kNestedFrame))
            log("GLRenderer: beginFrame while a frame is open; that frame is abandoned");
    }
    if (inTarget_) {
        inTarget_ = false;
        target_.framebuffer = frameState_.framebuffer;
        target_.width = frameState_.width;
        target_.height = frameState_.height;
    }
    inFrame_ = true;
    keep_ = 255;
    current_ = RenderStats{};
    clips_.clear();
    batch_.clear();
    batchTexture_ = nullptr;
    batchName_ = 0;
    batchStraight_ = false;
    batchTextureOpaque_ = true;
    batchTranslucent_ = false;
    batchDiscards_ = false;
    batchTinted_ = false;
    batchDarkens_ = false;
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
    setProjection(area);
    writer_ = -1;
    clipWriting_ = false;
    suppressed_ = false;

    glDisable(GL_STENCIL_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    // Cleared when the first drawing comes (or at the end): a cover drawn first becomes this clear's colour.
    const float a = std::clamp(clear.a, 0.f, 1.f);
    pendingColor_[0] = clear.r * a;
    pendingColor_[1] = clear.g * a;
    pendingColor_[2] = clear.b * a;
    pendingColor_[3] = a;
    pendingClear_ = GL_COLOR_BUFFER_BIT | (stencilClean_ ? 0 : GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
}

void GLRenderer::setProjection(const Rect& area) {
    const float sx = 2.f / area.size.width;
    const float sy = 2.f / area.size.height;
    projection_[0] = sx;
    projection_[1] = sy;
    projection_[2] = -1.f - area.origin.x * sx;
    projection_[3] = -1.f - area.origin.y * sy;
    uploadProjection();
}

void GLRenderer::uploadProjection() {
    for (const GLProgram& program : programs_) {
        if (program.id == 0)
            continue;
        glUseProgram(program.id);
        glUniform4fv(program.projection, 1, projection_);
    }
}

void GLRenderer::resolveClear(GLbitfield buffers) {
    const GLbitfield mask = pendingClear_ & buffers;
    if (mask == 0)
        return;
    makeCurrent();
    pendingClear_ &= ~mask;
    if (mask & GL_COLOR_BUFFER_BIT) {
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glClearColor(pendingColor_[0], pendingColor_[1], pendingColor_[2], pendingColor_[3]);
    }
    if (mask & GL_STENCIL_BUFFER_BIT) {
        glStencilMask(0xFF);
        glClearStencil(0);
        if (!inTarget_)
            stencilClean_ = true;
    }
    if (mask & GL_DEPTH_BUFFER_BIT) {
        glDepthMask(GL_TRUE);
        glClearDepthf(1.f);
    }
    glClear(mask);
    if (!clips_.empty())
        applyClipState();  // the masks of the open levels
}

bool GLRenderer::coversFrame(const Vertex* v, size_t count) const {
    // Two triangles, outside clips.
    if (count != 6 || !clips_.empty())
        return false;
    // Every corner is a corner of the bounding rectangle...
    float minX = v[0].x, maxX = v[0].x, minY = v[0].y, maxY = v[0].y;
    for (size_t i = 1; i < count; ++i) {
        minX = std::min(minX, v[i].x);
        maxX = std::max(maxX, v[i].x);
        minY = std::min(minY, v[i].y);
        maxY = std::max(maxY, v[i].y);
    }
    if (!(minX < maxX) || !(minY < maxY) || !std::isfinite(minX) || !std::isfinite(maxX) ||
        !std::isfinite(minY) || !std::isfinite(maxY))
        return false;
    auto corner = [&](const Vertex& p) {
        const bool left = p.x == minX;
        const bool bottom = p.y == minY;
        if (!left && p.x != maxX)
            return -1;
        if (!bottom && p.y != maxY)
            return -1;
        return (left ? 0 : 1) | (bottom ? 0 : 2);
    };
    int corners[6];
    for (size_t i = 0; i < count; ++i) {
        corners[i] = corner(v[i]);
        if (corners[i] < 0)
            return false;
    }
    // ...each triangle has three different ones, and the two share a diagonal (two opposite corners): the
    // triangles are the two halves of the rectangle.
    unsigned first = 0;
    unsigned second = 0;
    for (int i = 0; i < 3; ++i) {
        first |= 1u << corners[i];
        second |= 1u << corners[3 + i];
    }
    const unsigned shared = first & second;
    if (__builtin_popcount(first) != 3 || __builtin_popcount(second) != 3 || (first | second) != 0xFu ||
        (shared != 0x9u && shared != 0x6u))  // corners 0 and 3, or 1 and 2
        return false;
    // ...and the rectangle holds the centre of every pixel of the frame.
    const float w = static_cast<float>(target_.width);
    const float h = static_cast<float>(target_.height);
    const float left = (minX * projection_[0] + projection_[2] + 1.f) * 0.5f * w;
    const float right = (maxX * projection_[0] + projection_[2] + 1.f) * 0.5f * w;
    const float bottom = (minY * projection_[1] + projection_[3] + 1.f) * 0.5f * h;
    const float top = (maxY * projection_[1] + projection_[3] + 1.f) * 0.5f * h;
    return std::min(left, right) < 0.5f && std::max(left, right) > w - 0.5f && std::min(bottom, top) < 0.5f &&
           std::max(bottom, top) > h - 0.5f;
}

bool GLRenderer::coverFrame(const Vertex* v) {
    const bool oneColour = std::all_of(v, v + 6, [&](const Vertex& c) {
        return c.r == v[0].r && c.g == v[0].g && c.b == v[0].b && c.a == v[0].a;
    });
    if (oneColour && v[0].a == 255) {
        // Every pixel becomes this colour, whatever was there: what waits to be drawn is covered, and a clear
        // does the rest.
        batch_.clear();
        batchTranslucent_ = false;
        pendingClear_ |= GL_COLOR_BUFFER_BIT;
        for (int i = 0; i < 3; ++i) pendingColor_[i] = static_cast<float>((&v[0].r)[i]) / 255.f;
        pendingColor_[3] = 1.f;
        return true;
    }
    // A translucent cover over a frame that is still only its opaque clear colour: blended with that colour
    // corner by corner (blending is linear, so across the triangles too), it becomes an opaque pass that
    // replaces the colour clear, or the clear itself when it is one colour. Within a rounding step of
    // blending each pixel.
    if (!(pendingClear_ & GL_COLOR_BUFFER_BIT) || !batch_.empty() || pendingColor_[3] != 1.f)
        return false;
    Vertex blended[6];
    for (int i = 0; i < 6; ++i) {
        blended[i] = v[i];
        const int keep = 255 - v[i].a;
        for (int c = 0; c < 3; ++c) {
            const auto ground = static_cast<int>(std::lround(pendingColor_[c] * 255.f));
            const int under = (ground * keep + 127) / 255;
            (&blended[i].r)[c] = static_cast<uint8_t>(std::min(255, (&v[i].r)[c] + under));
        }
        blended[i].a = 255;
    }
    if (oneColour)
        return coverFrame(blended);
    pendingClear_ &= ~static_cast<GLbitfield>(GL_COLOR_BUFFER_BIT);
    batchTexture_ = nullptr;
    batchName_ = 0;
    batchStraight_ = false;
    batchTextureOpaque_ = true;
    batchTranslucent_ = false;
    batch_.insert(batch_.end(), blended, blended + 6);
    return true;
}

void GLRenderer::growClipBounds(const Vertex* v, size_t count) {
    if (writer_ < 0 || writer_ >= static_cast<int>(clips_.size()))
        return;
    ClipLevel& level = clips_[static_cast<size_t>(writer_)];
    for (size_t i = 0; i < count; ++i) {
        const float x = v[i].x * projection_[0] + projection_[2];
        const float y = v[i].y * projection_[1] + projection_[3];
        if (!std::isfinite(x) || !std::isfinite(y)) {
            level.unbounded = true;
            continue;
        }
        if (!level.drawn) {
            level.drawn = true;
            level.minX = level.maxX = x;
            level.minY = level.maxY = y;
            continue;
        }
        level.minX = std::min(level.minX, x);
        level.maxX = std::max(level.maxX, x);
        level.minY = std::min(level.minY, y);
        level.maxY = std::max(level.maxY, y);
    }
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
    // A darkened translucent texture is drawn with blending anyway: the blending scales its colour, and the
    // vertices stay as they are, white for pictures, which then need not be multiplied in every pixel.
    const auto* ours = texture ? dynamic_cast<const GLTexture*>(texture) : nullptr;
    const bool blendDarkens = keep_ != 255 && ours && !ours->opaque();
    if (keep_ != 255 && !blendDarkens) {
        darkened_.assign(vertices, vertices + count);
        for (Vertex& c : darkened_) {
            c.r = static_cast<uint8_t>((c.r * keep_ + 127) / 255);
            c.g = static_cast<uint8_t>((c.g * keep_ + 127) / 255);
            c.b = static_cast<uint8_t>((c.b * keep_ + 127) / 255);
        }
        vertices = darkened_.data();
    }
    if (texture == nullptr && coversFrame(vertices, count) && coverFrame(vertices))
        return;
    if (clipWriting_)
        growClipBounds(vertices, count);
    if (blendDarkens != batchDarkens_) {
        flush();
        batchDarkens_ = blendDarkens;
    }
    if (texture != batchTexture_) {
        GLuint name = 0;
        bool straight = false;
        bool opaque = true;
        if (texture) {
            if (!ours || !ours->madeBy(link_.get())) {
                if (firstTime(kForeignTexture))
                    log("GLRenderer: a texture made by another renderer is not drawn");
                return;
            }
            name = currentName(*ours);
            straight = !ours->premultiplied();
            opaque = ours->opaque();
        }
        if (name != batchName_ || straight != batchStraight_)
            flush();
        batchTexture_ = texture;
        batchName_ = name;
        batchStraight_ = straight;
        batchTextureOpaque_ = opaque;
    }
    // A batch that is all opaque triangles (full alpha in every vertex, over an opaque texture or none) is
    // drawn without blending: blending would only have copied them over what is under them, which then need
    // not be read. Stencil shapes draw no colour, so for them it does not matter.
    if (!clipWriting_ && !batchTranslucent_) {
        batchTranslucent_ = !batchTextureOpaque_;
        for (size_t i = 0; i < count && !batchTranslucent_; ++i) batchTranslucent_ = vertices[i].a != 255;
    }
    // A textured batch whose vertices are all white is drawn by the variant that does not multiply by them.
    if (texture && !batchTinted_) {
        for (size_t i = 0; i < count && !batchTinted_; ++i) {
            const Vertex& c = vertices[i];
            batchTinted_ = (c.r & c.g & c.b & c.a) != 255;
        }
    }
    // A stencil shape whose alpha is above the threshold everywhere (full-alpha texture or none, every vertex
    // alpha above it) would never discard a fragment: it is drawn without the alpha test, which costs a
    // software rasteriser its early stencil work. The margin keeps clear of rounding at the threshold.
    if (clipWriting_ && !batchDiscards_) {
        batchDiscards_ = !batchTextureOpaque_;
        for (size_t i = 0; i < count && !batchDiscards_; ++i)
            batchDiscards_ = !(static_cast<float>(vertices[i].a) / 255.f > clipThreshold_ + 1e-5f);
    }
    appendTriangles(vertices, count);
}

// Convex fans of one look (the discs of draw nodes) are cut again into fatter triangles: a fan's long thin
// triangles from the centre each cross many pixel blocks and tiles for the few pixels they cover, which a
// tiling rasteriser pays for.
void GLRenderer::appendTriangles(const Vertex* vertices, size_t count) {
    size_t i = 0;
    while (i < count) {
        const size_t fan = count - i >= 12 ? convexFanAt(vertices, i, count) : 0;
        if (fan > 0) {
            appendRecutFan(batch_, vertices + i, fan);
            i += fan * 3;
        } else {
            batch_.insert(batch_.end(), vertices + i, vertices + i + 3);
            i += 3;
        }
    }
}

void GLRenderer::flush() {
    if (batch_.empty())
        return;
    makeCurrent();
    resolveClear();
    const bool textured = batchName_ != 0;
    const bool alphaTest = clipWriting_ && batchDiscards_;
    unsigned flags = alphaTest ? kClipWrite : 0u;
    if (textured)
        flags |= kTextured | (batchStraight_ ? kStraight : 0u) | (batchTinted_ ? 0u : kUntinted);
    GLProgram& program = programs_[flags];
    glUseProgram(program.id);
    const bool blend = batchTranslucent_ || clipWriting_;
    if (blend != blending_) {
        if (blend)
            glEnable(GL_BLEND);
        else
            glDisable(GL_BLEND);
        blending_ = blend;
    }
    if (batchDarkens_) {
        const float k = static_cast<float>(keep_) / 255.f;
        glBlendColor(k, k, k, 1.f);
    }
    if (batchDarkens_ != blendDarkens_) {
        if (batchDarkens_)
            glBlendFuncSeparate(GL_CONSTANT_COLOR, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        else
            glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        blendDarkens_ = batchDarkens_;
    }
    if (textured)
        glBindTexture(GL_TEXTURE_2D, batchName_);
    if (alphaTest && program.lastThreshold != clipThreshold_) {
        glUniform1f(program.alphaThreshold, clipThreshold_);
        program.lastThreshold = clipThreshold_;
    }
    // Orphaning the buffer each time lets the driver hand out fresh storage instead of waiting for the GPU.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(batch_.size() * sizeof(Vertex)), batch_.data(),
                 GL_STREAM_DRAW);
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(batch_.size()));
    current_.drawCalls += 1;
    current_.triangles += static_cast<int>(batch_.size() / 3);
    batch_.clear();
    batchTranslucent_ = false;
    batchDiscards_ = false;
    batchTinted_ = false;
}

// Sets colour mask, stencil test and program from the open clip levels. While some level draws its stencil
// shape (the innermost such level w), colour is off and passing fragments set bit w; the levels opened inside
// w that draw content still restrict where. Otherwise colour is on and the test asks every open level's bit
// to be set (clear for inverted levels).
void GLRenderer::applyClipState() {
    suppressed_ = false;
    clipWriting_ = false;
    writer_ = -1;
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
        writer_ = writer;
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
    // The stencil is cleared when the first level of the frame opens: frames without clipping never
    // touch it.
    resolveClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    if (static_cast<int>(clips_.size()) >= clipLevels_ && firstTime(kDeepClip)) {
        log("GLRenderer: clipping nested deeper than %d levels; the deeper levels draw unclipped",
            clipLevels_);
    }
    ClipLevel level;
    level.threshold = sanitizedThreshold(alphaThreshold);
    level.inverted = inverted;
    level.writing = true;
    clips_.push_back(level);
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
    const ClipLevel& closing = clips_.back();
    if (level < clipLevels_ && (closing.drawn || closing.unbounded)) {
        // Only this level's bit is cleared (glClear ignores the stencil test but honours the write mask), and
        // only where its shape was drawn (the scissor), with a pixel to spare all round.
        const bool scissored = !closing.unbounded;
        if (scissored) {
            const float w = static_cast<float>(target_.width);
            const float h = static_cast<float>(target_.height);
            auto pixel = [](float ndc, float size, float spare) {
                return static_cast<int>(std::clamp(std::floor((ndc + 1.f) * 0.5f * size + spare), 0.f, size));
            };
            const int x0 = pixel(closing.minX, w, -1.f);
            const int x1 = pixel(closing.maxX, w, 2.f);
            const int y0 = pixel(closing.minY, h, -1.f);
            const int y1 = pixel(closing.maxY, h, 2.f);
            glEnable(GL_SCISSOR_TEST);
            glScissor(x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0));
        }
        glStencilMask(1u << level);
        glClear(GL_STENCIL_BUFFER_BIT);
        if (scissored)
            glDisable(GL_SCISSOR_TEST);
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
    if (inTarget_) {
        if (firstTime(kTargetMisuse))
            log("GLRenderer: frame ended while drawing into a render target; that drawing is ended first");
        endRenderTarget();
    }
    flush();
    resolveClear();
    if (!clips_.empty()) {
        log("GLRenderer: frame ended with %d clip levels open; they are closed",
            static_cast<int>(clips_.size()));
        stencilClean_ = false;  // their bits stay
        clips_.clear();
        applyClipState();
    }
    inFrame_ = false;
    keep_ = 255;
    frameDrawn_ = true;
    last_ = current_;
    GLenum error = glGetError();
    if (error != GL_NO_ERROR && firstTime(kGLError)) {
        log("GLRenderer: GL error 0x%x during the frame", error);
    }
}

RefPtr<Texture> GLRenderer::createRenderTarget(int width, int height) {
    if (width <= 0 || height <= 0 || width > maxTextureSize_ || height > maxTextureSize_) {
        log("GLRenderer: render target of %dx%d refused (each side must be 1..%d)", width, height,
            maxTextureSize_);
        return nullptr;
    }
    makeCurrent();
    flush();  // the batch's binding stays as it was drawn
    GLuint name = makeTexture2D(width, height, nullptr, GL_LINEAR);
    const GLenum error = glGetError();
    if (error != GL_NO_ERROR) {
        log("GLRenderer: render target of %dx%d could not be made (GL error 0x%x)", width, height, error);
        glDeleteTextures(1, &name);
        return nullptr;
    }
    // Drawing into it after makeTexture2D's binding: the batch must bind its own texture again.
    batchName_ = 0;
    batchTexture_ = nullptr;
    // What is drawn into it is its owner's to draw again after a context loss; until then it is what a new
    // one is, transparent.
    auto transparent = [bytes = static_cast<size_t>(width) * static_cast<size_t>(height) * 4] {
        return std::vector<uint8_t>(bytes, 0);
    };
    auto* texture = new GLTexture(link_, name, width, height, true, false, std::move(transparent));
    RefPtr<Texture> result(texture);
    texture->release();  // the RefPtr holds the only reference
    return result;
}

bool GLRenderer::beginRenderTarget(const Texture& target, const Rect& area) {
    auto* ours = dynamic_cast<const GLTexture*>(&target);
    const bool usable = std::isfinite(area.origin.x) && std::isfinite(area.origin.y) &&
                        std::isfinite(area.size.width) && std::isfinite(area.size.height) &&
                        area.size.width > 0.f && area.size.height > 0.f;
    if (!inFrame_ || inTarget_ || !ours || !ours->madeBy(link_.get()) || !usable) {
        if (firstTime(kTargetMisuse)) {
            log("GLRenderer: beginRenderTarget needs an open frame, no render target open, a texture of this "
                "renderer and an area of finite positive size; refused");
        }
        return false;
    }
    makeCurrent();
    flush();  // what the frame has waiting goes into the frame
    drawnInto_ = ours;
    if (!renderTarget_.attach(currentName(*ours), target.width(), target.height())) {
        drawnInto_ = nullptr;
        glBindFramebuffer(GL_FRAMEBUFFER, target_.framebuffer);
        return false;
    }
    frameState_.framebuffer = target_.framebuffer;
    frameState_.width = target_.width;
    frameState_.height = target_.height;
    std::copy(projection_, projection_ + 4, frameState_.projection);
    frameState_.pendingClear = pendingClear_;
    std::copy(pendingColor_, pendingColor_ + 4, frameState_.pendingColor);
    frameState_.keep = keep_;
    keep_ = 255;  // a picture is drawn as it is, wherever it goes
    frameClips_.swap(clips_);
    clips_.clear();
    inTarget_ = true;

    target_.framebuffer = renderTarget_.id();
    target_.width = target.width();
    target_.height = target.height();
    bindFrameState();
    glDisable(GL_STENCIL_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    setProjection(area);
    applyClipState();
    // Transparent to start with, as a picture of nothing is.
    pendingClear_ = GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT;
    std::fill(pendingColor_, pendingColor_ + 4, 0.f);
    return true;
}

void GLRenderer::endRenderTarget() {
    if (!inTarget_) {
        if (firstTime(kTargetMisuse))
            log("GLRenderer: endRenderTarget without beginRenderTarget is ignored");
        return;
    }
    makeCurrent();
    flush();
    resolveClear();
    settleDrawnTexture();
    clips_.clear();  // levels left open inside the picture close with it
    inTarget_ = false;
    target_.framebuffer = frameState_.framebuffer;
    target_.width = frameState_.width;
    target_.height = frameState_.height;
    pendingClear_ = frameState_.pendingClear;
    std::copy(frameState_.pendingColor, frameState_.pendingColor + 4, pendingColor_);
    keep_ = frameState_.keep;
    clips_.swap(frameClips_);
    frameClips_.clear();
    bindFrameState();
    std::copy(frameState_.projection, frameState_.projection + 4, projection_);
    uploadProjection();
    applyClipState();
}

// llvmpipe treats a texture that was drawn into as one the frame may still be drawing: a frame that samples
// it flushes its drawing so far and waits for that, before going on (every frame; with the six pictures of
// the sample's circles the steady frame took 2.0 ms instead of 1.3). So once the drawing ends, the pixels are
// copied on the GPU into a texture that was never drawn into, which takes the drawn one's place under the
// same texture object. Where the copy cannot be made, the texture stays as it was drawn.
void GLRenderer::settleDrawnTexture() {
    const GLTexture* drawn = drawnInto_;
    drawnInto_ = nullptr;
    if (!drawn)
        return;
    GLuint copy = makeTexture2D(drawn->width(), drawn->height(), nullptr, GL_LINEAR);
    glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, drawn->width(), drawn->height());
    // makeTexture2D's binding: the batch must bind its own texture again.
    batchName_ = 0;
    batchTexture_ = nullptr;
    const GLenum error = glGetError();
    if (error != GL_NO_ERROR) {
        if (firstTime(kGLError)) {
            log("GLRenderer: a render target's pixels could not be copied (GL error 0x%x); it is drawn "
                "from as it was drawn into",
                error);
        }
        glDeleteTextures(1, &copy);
        return;
    }
    const GLuint drawnName = drawn->name();
    drawn->remade(copy, false);
    glDeleteTextures(1, &drawnName);  // detached from the bound render target with it
}

bool GLRenderer::beginDarkening(const Vertex* cover, size_t count) {
    if (!inFrame_ || inTarget_ || keep_ != 255 || !cover || !coversFrame(cover, count))
        return false;
    const Vertex& c = cover[0];
    const bool black = std::all_of(cover, cover + count, [&](const Vertex& v) {
        return v.r == 0 && v.g == 0 && v.b == 0 && v.a == c.a;
    });
    // Nothing drawn into the frame yet: its clear still waits, and nothing waits to be drawn over it.
    if (!black || c.a == 0 || c.a == 255 || !(pendingClear_ & GL_COLOR_BUFFER_BIT) || !batch_.empty())
        return false;
    keep_ = 255 - c.a;
    for (int i = 0; i < 3; ++i) {
        const auto level = static_cast<int>(std::lround(pendingColor_[i] * 255.f));
        pendingColor_[i] = static_cast<float>((level * keep_ + 127) / 255) / 255.f;
    }
    return true;
}

void GLRenderer::endDarkening() {
    flush();  // what its blending darkens
    keep_ = 255;
    batchDarkens_ = false;
}

Affine GLRenderer::worldToPixels() const {
    // Clip space (projection) to pixels: (ndc + 1) / 2 × size.
    const float hw = 0.5f * static_cast<float>(target_.width);
    const float hh = 0.5f * static_cast<float>(target_.height);
    return {projection_[0] * hw, projection_[1] * hh, (projection_[2] + 1.f) * hw,
            (projection_[3] + 1.f) * hh};
}

void GLRenderer::copyFrameTo(GLuint framebuffer) {
    copyFrameTo(framebuffer, target_.width, target_.height);
}

void GLRenderer::copyFrameTo(GLuint framebuffer, int width, int height) {
    if (target_.colorTexture == 0)
        return;
    makeCurrent();
    flush();
    resolveClear();
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glViewport(0, 0, width, height);
    glDisable(GL_BLEND);
    glDisable(GL_STENCIL_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    GLProgram& copy = programs_[kTextured | kUntinted];
    glUseProgram(copy.id);
    // The unit square onto the whole destination; texture row 0 is the frame's bottom row, as GL stores it.
    const float unit[4] = {2.f, 2.f, -1.f, -1.f};
    glUniform4fv(copy.projection, 1, unit);
    glBindTexture(GL_TEXTURE_2D, target_.colorTexture);
    // A frame shown at another size is filtered; the target keeps its exact pixels for drawing and reading.
    const bool scaled = width != target_.width || height != target_.height;
    if (scaled) {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    }
    const Vertex square[6] = {{0, 0, 0, 0, 255, 255, 255, 255}, {1, 0, 1, 0, 255, 255, 255, 255},
                              {1, 1, 1, 1, 255, 255, 255, 255}, {0, 0, 0, 0, 255, 255, 255, 255},
                              {1, 1, 1, 1, 255, 255, 255, 255}, {0, 1, 0, 1, 255, 255, 255, 255}};
    glBufferData(GL_ARRAY_BUFFER, sizeof square, square, GL_STREAM_DRAW);
    glDrawArrays(GL_TRIANGLES, 0, 6);
    if (scaled) {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    }

    // Back to the frame's own state, in case drawing goes on.
    glUniform4fv(copy.projection, 1, projection_);
    glViewport(0, 0, target_.width, target_.height);
    glEnable(GL_BLEND);
    blending_ = true;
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
    resolveClear();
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
