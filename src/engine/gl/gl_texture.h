// Textures of the GL renderer: a GL texture name plus a link to the renderer that made it. The link is cut
// when the renderer goes, so a texture that outlives its renderer only forgets its name. A texture also keeps
// where its pixels came from, so that a renderer whose context was replaced can make it again.
#pragma once

#include <GLES2/gl2.h>

#include <memory>
#include <vector>

#include "stage/renderer.h"

namespace stage {

class GLRenderer;

// Makes an RGBA8 2D texture of width × height from pixels (rows in GL order; null: contents undefined),
// clamped to its edges, with the given filter (GL_NEAREST or GL_LINEAR); it stays bound. Returns its name;
// errors are left for the caller's glGetError.
GLuint makeTexture2D(int width, int height, const void* pixels, GLint filter);

// Shared by a renderer and everything that holds GL objects of its context; renderer is null once the
// renderer is destroyed. `generation` counts the GL contexts the renderer has drawn in: it goes up by one
// whenever the host replaced the context (GLRenderer::contextReplaced). A GL name made while the generation
// was g names nothing, or an object of somebody else, once the generation is no longer g: its holder forgets
// it without deleting it and makes the object again.
struct GLContextLink {
    GLRenderer* renderer = nullptr;
    unsigned generation = 0;
};

class GLTexture final : public Texture {
  public:
    GLTexture(std::shared_ptr<GLContextLink> link, GLuint name, int width, int height, bool premultiplied,
              bool opaque, PixelSource source)
        : Texture(width, height, premultiplied),
          link_(std::move(link)),
          name_(name),
          generation_(link_->generation),
          opaque_(opaque),
          source_(std::move(source)) {}
    ~GLTexture() override;

    // The name in the context it was made in (see madeInCurrentContext).
    GLuint name() const { return name_; }
    // True when the name belongs to the renderer's current context.
    bool madeInCurrentContext() const { return generation_ == link_->generation; }
    // The renderer made it again in its current context under `name` (transparent when its pixels were
    // lost: then it is no longer opaque).
    void remade(GLuint name, bool transparent) const {
        name_ = name;
        generation_ = link_->generation;
        opaque_ = opaque_ && !transparent;
    }
    // The pixels again, from where they came from; empty when they cannot be had.
    std::vector<uint8_t> pixelsAgain() const { return source_ ? source_() : std::vector<uint8_t>(); }
    // True when `link` is the link of the renderer that made this texture.
    bool madeBy(const GLContextLink* link) const { return link_.get() == link; }
    // Every pixel has full alpha, so wherever it is drawn at full opacity it hides what is under it.
    bool opaque() const { return opaque_; }

  private:
    std::shared_ptr<GLContextLink> link_;
    // Made again lazily, when a renderer whose context was replaced first draws it.
    mutable GLuint name_;
    mutable unsigned generation_;
    mutable bool opaque_;
    PixelSource source_;
};

}  // namespace stage
