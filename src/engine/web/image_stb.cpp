// Pictures in the web build: PNG and JPEG decoded by stb_image (Debian's libstb-dev headers, compiled here),
// PNG written by stb_image_write, with the same limits, refusals and premultiplied result as the desktop's
// libpng and libjpeg decoders (image.cpp).
#include <cerrno>
#include <cstring>
#include <fstream>
#include <memory>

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

// Sides up to and including 8192 pass. The largest picture let through takes 8192 x 8192 x 4 =
// 268435456 bytes as RGBA, which still fits a 32-bit size_t.
constexpr int kMaxSide = 8192;
// Well below the largest int, which is what lets decodeWithStb narrow a size to the int that stb
// takes.
constexpr std::streamoff kMaxFileBytes = 256 * 1024 * 1024;

// Callers may pass a null error, and the reason is then dropped. Success leaves the string
// untouched, so an old message stays in it.
void setError(std::string* error, const std::string& reason) {
    if (error)
        *error = reason;
}

bool sizeAcceptable(long width, long height, std::string* error) {
    if (width <= 0 || height <= 0) {
        setError(error,
                 "picture has no pixels (" + std::to_string(width) + " x " + std::to_string(height) + ")");
        return false;
    }
    if (width > kMaxSide || height > kMaxSide) {
        setError(error, "picture is " + std::to_string(width) + " x " + std::to_string(height) +
                            " pixels, larger than the limit of " + std::to_string(kMaxSide) + " on a side");
        return false;
    }
    return true;
}

// Scales the colours by their alpha in place, adding 127 so that the division rounds to nearest:
// 200 at alpha 128 gives (25600 + 127) / 255 = 100. Alpha 255 would change nothing and is skipped;
// alpha 0 gives 127 / 255 = 0, so fully transparent pixels lose their colour. A second run over
// the same pixels would darken them again.
void premultiply(std::vector<uint8_t>& rgba) {
    for (size_t i = 0; i + 3 < rgba.size(); i += 4) {
        unsigned a = rgba[i + 3];
        if (a == 255)
            continue;
        for (size_t c = 0; c < 3; ++c) rgba[i + c] = static_cast<uint8_t>((rgba[i + c] * a + 127) / 255);
    }
}

// The header's width, height and component count without decoding (stb reads PNG's IHDR and JPEG's frame).
bool readHeader(const uint8_t* data, int size, int& width, int& height, int& components) {
    return stbi_info_from_memory(data, size, &width, &height, &components) != 0;
}

std::optional<Image> decodeWithStb(const uint8_t* data, size_t size, bool jpeg, std::string* error) {
    const char* kind = jpeg ? "JPEG" : "PNG";
    if (size > static_cast<size_t>(kMaxFileBytes)) {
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
    if (!sizeAcceptable(width, height, error))
        return std::nullopt;
    if (jpeg && components == 4) {
        setError(error, "CMYK JPEG pictures are not supported (save the picture as RGB)");
        return std::nullopt;
    }
    int w = 0, h = 0, stored = 0;
    // Asking for 4 components makes stb expand grey and RGB pictures to RGBA, with alpha 255 where
    // the file has none. The buffer belongs to stb, so it goes back through stbi_image_free when
    // this function returns.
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
    premultiply(image.pixels);
    return image;
}

}  // namespace

// Chooses the decoder by the leading bytes, not by a file name. The size is compared before memcmp
// reads, so null, empty or short input ends in the unknown-signature error.
std::optional<Image> decodeImage(const uint8_t* data, size_t size, std::string* error) {
    static const uint8_t kPng[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    static const uint8_t kJpeg[] = {0xff, 0xd8, 0xff};
    if (data && size >= sizeof kPng && std::memcmp(data, kPng, sizeof kPng) == 0)
        return decodeWithStb(data, size, false, error);
    if (data && size >= sizeof kJpeg && std::memcmp(data, kJpeg, sizeof kJpeg) == 0)
        return decodeWithStb(data, size, true, error);
    setError(error, "not a PNG or JPEG picture (unknown signature)");
    return std::nullopt;
}

std::optional<Image> decodeImageFile(const std::string& path, std::string* error) {
    // Opening at the end makes tellg return the file's length, so the limit is checked before the
    // buffer is allocated.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) {
        setError(error, std::string("cannot open the file: ") + std::strerror(errno));
        return std::nullopt;
    }
    std::streamoff length = in.tellg();
    if (length < 0) {
        setError(error, "cannot read the file");
        return std::nullopt;
    }
    if (length > kMaxFileBytes) {
        setError(error, "file of " + std::to_string(length) + " bytes is too large for a picture");
        return std::nullopt;
    }
    std::vector<uint8_t> bytes(static_cast<size_t>(length));
    // Back to the start, since the open left the position at the end. An empty file reads zero
    // bytes here and is then refused by decodeImage.
    in.seekg(0);
    if (!in.read(reinterpret_cast<char*>(bytes.data()), length)) {
        setError(error, "cannot read the file");
        return std::nullopt;
    }
    return decodeImage(bytes.data(), bytes.size(), error);
}

// rgba must hold width x height x 4 bytes in rows without padding. They are written as given:
// premultiplied colours are not converted back.
bool writePng(const std::string& path, int width, int height, const uint8_t* rgba, std::string* error) {
    if (width <= 0 || height <= 0 || rgba == nullptr) {
        setError(error, "nothing to write (" + std::to_string(width) + " x " + std::to_string(height) + ")");
        return false;
    }
    if (!stbi_write_png(path.c_str(), width, height, 4, rgba, width * 4)) {
        setError(error, "cannot write " + path);
        return false;
    }
    return true;
}

}  // namespace stage
