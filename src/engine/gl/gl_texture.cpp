#include "gl/gl_texture.h"

#include "gl/gl_renderer.h"

namespace stage {

GLuint makeTexture2D(int width, int height, const void* pixels, GLint filter) {
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    return name;
}

GLTexture::~GLTexture() {
    // A name of a context that is gone may name another object now: it is not deleted.
    if (link_->renderer)
        link_->renderer->destroyTexture(this, madeInCurrentContext() ? name_ : 0);
}

}  // namespace stage
