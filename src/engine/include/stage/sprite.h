// The sprite: a picture from a file (looked up through FileUtils, decoded once and cached as a texture by
// full path) or from a texture. Its content size is the texture's pixel size divided by the director's
// content scale factor; anchor at its centre. Colour and opacity tint the picture.
#pragma once

#include <string>

#include "stage/node.h"
#include "stage/renderer.h"

namespace stage {

class Sprite : public Node {
  public:
    // The picture named filename (a resource name, see FileUtils); null with one log line naming the file
    // when it cannot be found or decoded.
    static Sprite* create(const std::string& filename);
    // A sprite showing the texture (null texture: rejected with a log line).
    static Sprite* createWithTexture(const RefPtr<Texture>& texture);

    virtual bool initWithFile(const std::string& filename);
    virtual bool initWithTexture(const RefPtr<Texture>& texture);

    const RefPtr<Texture>& getTexture() const { return texture_; }
    // The resource name the sprite was made from ("" for a sprite made from a texture).
    const std::string& getFileName() const { return fileName_; }
    // Mirrors the picture top to bottom (the node's geometry stays).
    void setFlippedY(bool flipped) { flippedY_ = flipped; }
    bool isFlippedY() const { return flippedY_; }

    void draw(Renderer& renderer, const Affine& nodeToWorld) override;

  protected:
    Sprite();

  private:
    RefPtr<Texture> texture_;
    std::string fileName_;
    bool flippedY_ = false;
};

}  // namespace stage
