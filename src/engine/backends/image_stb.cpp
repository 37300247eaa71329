// Pictures on the phone and in the web build: PNG and JPEG decoded by stb_image (Debian's libstb-dev headers,
// compiled here), PNG written by stb_image_write, with the same limits, refusals and premultiplied result as
// the desktop's libpng and libjpeg decoders (image_libpng.cpp).
#include <memory>

#include "detail/picture_checks.h"
#include "stage/image.h"

#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#define STBI_NO_HDR
#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

namespace stage {
namespace {

using detail::setError;

// The header's width, height and component count without decoding (stb reads PNG's IHDR and JPEG's frame).
bool readHeader(const uint8_t* data, int size, int& width, int& height, int& components) {
    return stbi_info_from_memory(data, size, &width, &height, &components) != 0;
}

std::optional<Image> decodeWithStb(const uint8_t* data, size_t size, bool jpeg, std::string* error) {
    const char* kind = jpeg ? "JPEG" : "PNG";
    if (size > static_cast<size_t>(detail::kMaxPictureFileBytes)) {
        setError(error, "picture data of " + std::to_string(size) + " bytes is too large");
        return std::nullopt;
    }
    const int length = static_cast<int>(size);
    int width = 0, height = 0, components = 0;
    // The header gives the size before anything is decoded, so the limit below is ours, not stb's.
    if (!readHeader(data, length, width, height, components)) {
        setError(error, std::string("corrupt ") + kind + ": " + stbi_failure_reason());
        return std::nullopt;
    }
    if (!detail::pictureSizeAcceptable(width, height, error))
        return std::nullopt;
    if (jpeg && components == 4) {
        setError(error, "CMYK JPEG pictures are not supported (save the picture as RGB)");
        return std::nullopt;
    }
    int w = 0, h = 0, stored = 0;
    std::unique_ptr<stbi_uc, void (*)(void*)> pixels(stbi_load_from_memory(data, length, &w, &h, &stored, 4),
                                                     stbi_image_free);
    if (!pixels) {
        setError(error, std::string("corrupt ") + kind + ": " + stbi_failure_reason());
        return std::nullopt;
    }
    Image image;
    image.width = w;
    image.height = h;
    image.pixels.assign(pixels.get(), pixels.get() + static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    detail::premultiply(image.pixels);
    return image;
}

}  // namespace

std::optional<Image> decodeImage(const uint8_t* data, size_t size, std::string* error) {
    switch (detail::pictureKind(data, size)) {
        case detail::PictureKind::Png:
            return decodeWithStb(data, size, false, error);
        case detail::PictureKind::Jpeg:
            return decodeWithStb(data, size, true, error);
        case detail::PictureKind::Unknown:
            break;
    }
    setError(error, "not a PNG or JPEG picture (unknown signature)");
    return std::nullopt;
}

bool writePng(const std::string& path, int width, int height, const uint8_t* rgba, std::string* error) {
    if (!detail::writableSize(width, height, rgba, error))
        return false;
    if (!stbi_write_png(path.c_str(), width, height, 4, rgba, width * 4)) {
        setError(error, "cannot write " + path);
        return false;
    }
    return true;
}

}  // namespace stage
