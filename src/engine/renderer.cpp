/*
 * Numbers textures as they are created and supplies Renderer's fallbacks, which report render
 * targets and darkening as unavailable.
 */
#include "stage/renderer.h"

#include <atomic>

namespace stage {
namespace {

// Incremented before use, so the first texture gets 1; atomic, so textures created on different
// threads get different numbers.
std::atomic<uint64_t> lastTextureSerial{0};

}  // namespace

Texture::Texture(int width, int height, bool premultiplied)
    : width_(width), height_(height), premultiplied_(premultiplied), serial_(++lastTextureSerial) {}

RefPtr<Texture> Renderer::createRenderTarget(int /*width*/, int /*height*/) {
    return nullptr;
}

bool Renderer::beginRenderTarget(const Texture& /*target*/, const Rect& /*area*/) {
    return false;
}

void Renderer::endRenderTarget() {}

Affine Renderer::worldToPixels() const {
    return {};
}

bool Renderer::beginDarkening(const Vertex* /*cover*/, size_t /*count*/) {
    return false;
}

void Renderer::endDarkening() {}

}  // namespace stage
