#include "gl/gl_texture.h"

#include "gl/gl_renderer.h"

namespace stage {

GLTexture::~GLTexture() {
    if (link_->renderer)
        link_->renderer->destroyTexture(this, name_);
}

}  // namespace stage
