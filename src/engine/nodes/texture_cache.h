// Textures of picture files by full path, owned by the director (emptied when the view, and so the renderer,
// changes). Internal to the engine.
#pragma once

#include <string>
#include <unordered_map>

#include "stage/renderer.h"

namespace stage {

class TextureCache {
  public:
    // The cached texture of this file, or null.
    RefPtr<Texture> find(const std::string& fullPath) const {
        auto it = textures_.find(fullPath);
        return it == textures_.end() ? RefPtr<Texture>() : it->second;
    }
    void add(const std::string& fullPath, RefPtr<Texture> texture) {
        textures_[fullPath] = std::move(texture);
    }
    void clear() { textures_.clear(); }

  private:
    std::unordered_map<std::string, RefPtr<Texture>> textures_;
};

}  // namespace stage
