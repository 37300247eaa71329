// Small PNG pictures of known pixel sizes and colours, written into a fresh temporary folder that is removed
// afterwards; the folder serves as a search path of a test world.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "stage/image.h"

namespace family::testing {

class PictureFolder {
  public:
    PictureFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "circle-pictures-XXXXXX").string();
        if (!mkdtemp(pattern.data())) {
            ADD_FAILURE() << "mkdtemp failed";
        }
        path_ = pattern;
    }
    ~PictureFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    PictureFolder(const PictureFolder&) = delete;
    PictureFolder& operator=(const PictureFolder&) = delete;

    // Writes name (a relative path) as a width × height picture of one straight RGBA colour.
    void add(const std::string& name, int width, int height, std::array<uint8_t, 4> rgba) {
        const std::filesystem::path file = std::filesystem::path(path_) / name;
        std::filesystem::create_directories(file.parent_path());
        std::vector<uint8_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
        for (size_t i = 0; i < pixels.size(); i += 4) {
            for (size_t c = 0; c < 4; ++c) {
                pixels[i + c] = rgba[c];
            }
        }
        std::string error;
        if (!stage::writePng(file.string(), width, height, pixels.data(), &error)) {
            ADD_FAILURE() << "writePng " << file << ": " << error;
        }
    }

    const std::string& path() const { return path_; }

  private:
    std::string path_;
};

}  // namespace family::testing
