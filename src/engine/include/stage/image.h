// Pictures: PNG and JPEG decoding into premultiplied RGBA8, and writing RGBA8 frames as PNG. Pure CPU work
// (libpng and libjpeg on the desktop, stb_image on the phone and the web); the renderer turns decoded
// pictures into textures.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace stage {

// A decoded picture: rows top to bottom, 4 bytes per pixel (R, G, B, A), colour premultiplied by alpha.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;
};

// Decodes a PNG or JPEG file, recognised by its signature (not its name). On failure returns nothing and puts
// a one-line reason into *error (if given). Pictures larger than 8192 pixels on a side are refused, as are
// truncated or damaged data, CMYK JPEGs and files over 256 MiB. Samples are taken as stored (no gamma or
// colour-profile conversion).
std::optional<Image> decodeImageFile(const std::string& path, std::string* error = nullptr);
std::optional<Image> decodeImage(const uint8_t* data, size_t size, std::string* error = nullptr);

// Writes RGBA8 pixels (rows top to bottom, stride = width × 4) as a PNG file. False, with a reason, on failure.
bool writePng(const std::string& path, int width, int height, const uint8_t* rgba, std::string* error = nullptr);

}  // namespace stage
