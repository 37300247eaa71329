// Textures of the GL renderer: a GL texture name plus a link to the renderer that made it. The link is cut
// when the renderer goes, so a texture that outlives its renderer only forgets its name.
#pragma once

#include <GLES2/gl2.h>

#include <memory>

#include "stage/renderer.h"

namespace stage {

class GLRenderer;

// Makes an RGBA8 2D texture of width × height from pixels (rows in GL order; null: contents undefined),
// clamped to its edges, with the given filter (GL_NEAREST or GL_LINEAR); it stays bound. Returns its name;
// errors are left for the caller's glGetError.
GLuint makeTexture2D(int width, int height, const void* pixels, GLint filter);

// Shared by a renderer and its textures; renderer is null once the renderer is destroyed.
struct GLContextLink {
    GLRenderer* renderer = nullptr;
};

class GLTexture final : public Texture {
  public:
    GLTexture(std::shared_ptr<GLContextLink> link, GLuint name, int width, int height, bool premultiplied,
              bool opaque)
        : Texture(width, height, premultiplied), link_(std::move(link)), name_(name), opaque_(opaque) {}
    ~GLTexture() override;

    GLuint name() const { return name_; }
    // True when `link` is the link of the renderer that made this texture.
    bool madeBy(const GLContextLink* link) const { return link_.get() == link; }
    // Every pixel has full alpha, so wherever it is drawn at full opacity it hides what is under it.
    bool opaque() const { return opaque_; }

  private:
    std::shared_ptr<GLContextLink> link_;
    GLuint name_;
    bool opaque_;
};

}  // namespace stage
