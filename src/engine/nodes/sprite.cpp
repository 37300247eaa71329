/*
 * Draws one picture as a textured quad that fills the node's content size. Both create functions
 * allocate a sprite and run an init on it; initWithFile() takes the texture from the director's
 * cache, or decodes the file and fills the cache, then hands over to initWithTexture(), which
 * derives the size. draw() needs only that texture and size, plus the node's colour, opacity and
 * flip.
 */
#include "stage/sprite.h"

#include "nodes/texture_cache.h"
#include "nodes/vertices.h"
#include "stage/director.h"
#include "stage/files.h"
#include "stage/image.h"
#include "stage/log.h"

namespace stage {

Sprite::Sprite() {
    setAnchorPoint({0.5f, 0.5f});
}

Sprite* Sprite::create(const std::string& filename) {
    auto* sprite = new Sprite;
    if (!sprite->initWithFile(filename)) {
        // A failed init gives up the reference from new here, as the sprite was not yet
        // autoreleased.
        sprite->release();
        return nullptr;
    }
    sprite->autorelease();
    return sprite;
}

Sprite* Sprite::createWithTexture(const RefPtr<Texture>& texture) {
    auto* sprite = new Sprite;
    if (!sprite->initWithTexture(texture)) {
        sprite->release();
        return nullptr;
    }
    sprite->autorelease();
    return sprite;
}

bool Sprite::initWithFile(const std::string& filename) {
    std::string path = FileUtils::getInstance()->fullPathForFilename(filename);
    if (path.empty()) {
        log("Sprite::create: cannot find the picture \"%s\"", filename.c_str());
        return false;
    }
    Director* director = Director::getInstance();
    TextureCache& cache = director->getTextureCache();
    // The key is the resolved path, so different names that lead to the same file share one
    // texture.
    RefPtr<Texture> texture = cache.find(path);
    if (!texture) {
        std::string error;
        std::optional<Image> image = decodeImageFile(path, &error);
        if (!image) {
            log("Sprite::create: cannot decode the picture \"%s\": %s", filename.c_str(), error.c_str());
            return false;
        }
        // After a context loss the picture is read from its file again.
        auto again = [path] {
            std::optional<Image> decoded = decodeImageFile(path);
            return decoded ? std::move(decoded->pixels) : std::vector<uint8_t>();
        };
        texture = director->getRenderer()->createTexture(image->width, image->height, image->pixels.data(),
                                                         true, std::move(again));
        if (!texture) {
            log("Sprite::create: cannot make a texture of the picture \"%s\"", filename.c_str());
            return false;
        }
        // Reached only after decoding and creation succeeded, so a failed file is tried again at
        // the next call.
        cache.add(path, texture);
    }
    if (!initWithTexture(texture))
        return false;
    // Set last, so a failed load leaves the earlier name.
    fileName_ = filename;
    return true;
}

bool Sprite::initWithTexture(const RefPtr<Texture>& texture) {
    if (!texture) {
        log("Sprite::initWithTexture: rejected a null texture");
        return false;
    }
    texture_ = texture;
    float scale = Director::getInstance()->getContentScaleFactor();
    // Texture pixels become units: 200 pixels at a scale factor of 2 are 100 units wide.
    setContentSize(
        {static_cast<float>(texture->width()) / scale, static_cast<float>(texture->height()) / scale});
    return true;
}

void Sprite::draw(Renderer& renderer, const Affine& nodeToWorld) {
    if (!texture_ || opacity_ == 0)
        return;
    const Size& size = getContentSize();
    // v = 0 is the picture's top row, which sits at the top (y = h) unless flipped.
    float top = flippedY_ ? 1.f : 0.f;
    // Unflipped, top is 0 and bottom 1; flipping swaps them and leaves the corners where they are.
    float bottom = 1.f - top;
    Vertex ll = vertexAt(nodeToWorld.apply({0.f, 0.f}), 0.f, bottom);
    Vertex lr = vertexAt(nodeToWorld.apply({size.width, 0.f}), 1.f, bottom);
    Vertex ul = vertexAt(nodeToWorld.apply({0.f, size.height}), 0.f, top);
    Vertex ur = vertexAt(nodeToWorld.apply({size.width, size.height}), 1.f, top);
    // Alpha is full here because the node's opacity is applied by premultiply() below.
    Color4F tint(Color4B{color_.r, color_.g, color_.b, 255});
    for (Vertex* v : {&ll, &lr, &ul, &ur}) premultiply(*v, tint, opacity_);
    Vertex triangles[6];
    quadTriangles(triangles, ll, lr, ul, ur);
    renderer.drawTriangles(triangles, 6, texture_.get());
}

}  // namespace stage
