// Pictures on the phone and in the web build: PNG and JPEG decoded by stb_image (Debian's libstb-dev headers,
// compiled here), PNG written by stb_image_write, with the same limits, refusals and premultiplied result as
// the desktop's libpng and libjpeg decoders (image_libpng.cpp). stb_image checks less than those: the chunks'
// CRCs, a file that ends early and a JPEG's colour space and number of scans are checked here first.
#include <array>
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

// ---- what stb_image does not check: the same refusals as the desktop's decoders ----

// A chunk's CRC-32 (ISO 3309, as PNG uses it) over its type and data.
uint32_t crc32(const uint8_t* bytes, size_t size) {
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t n = 0; n < 256; ++n) {
            uint32_t c = n;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    uint32_t c = 0xFFFFFFFFu;
    for (size_t i = 0; i < size; ++i) c = table[(c ^ bytes[i]) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

uint32_t bigEndian32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

// Walks a PNG's chunks up to IEND: each critical chunk's CRC must hold and the file must not end early.
// Faults before the first IDAT are "corrupt", later ones "corrupt or truncated", as libpng reports them.
bool pngChunksSound(const uint8_t* data, size_t size, std::string* error) {
    size_t at = 8;
    bool inData = false;
    while (true) {
        const char* kind = inData ? "corrupt or truncated PNG: " : "corrupt PNG: ";
        if (size - at < 12) {
            setError(error, std::string(kind) + "file ends early");
            return false;
        }
        const uint32_t length = bigEndian32(data + at);
        const std::string type(reinterpret_cast<const char*>(data + at + 4), 4);
        if (type == "IDAT")
            inData = true;
        kind = inData ? "corrupt or truncated PNG: " : "corrupt PNG: ";
        if (length > size - at - 12) {
            setError(error, std::string(kind) + "file ends early");
            return false;
        }
        const bool critical = (data[at + 4] & 0x20) == 0;
        if (critical && crc32(data + at + 4, length + 4) != bigEndian32(data + at + 8 + length)) {
            setError(error, std::string(kind) + type + ": CRC error");
            return false;
        }
        if (type == "IEND")
            return true;
        at += 12 + size_t(length);
    }
}

// What a JPEG's markers say: the frame's component count, the number of scans, and whether the image ends.
struct JpegMarkers {
    int components = 0;
    int scans = 0;
    bool complete = false;
};

JpegMarkers jpegMarkers(const uint8_t* data, size_t size) {
    JpegMarkers found;
    size_t at = 2;
    while (at + 1 < size) {
        // Between segments and inside entropy-coded data: only 0xFF followed by a marker code counts.
        if (data[at] != 0xFF || data[at + 1] == 0xFF) {
            ++at;
            continue;
        }
        const uint8_t marker = data[at + 1];
        if (marker == 0x00 || (marker >= 0xD0 && marker <= 0xD7)) {  // a stuffed byte, a restart
            at += 2;
            continue;
        }
        if (marker == 0xD9) {
            found.complete = true;
            break;
        }
        if (at + 3 >= size)
            break;
        const size_t length = size_t(data[at + 2]) << 8 | data[at + 3];
        const bool frame =
            marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame && at + 9 < size)
            found.components = data[at + 9];
        if (marker == 0xDA)
            ++found.scans;
        at += 2 + length;
    }
    return found;
}

// A progressive JPEG needs a few dozen scans; thousands are a known way to make a decoder spin for minutes.
constexpr int kMaxJpegScans = 1000;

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
    if (!jpeg && !pngChunksSound(data, size, error))
        return std::nullopt;
    const JpegMarkers markers = jpeg ? jpegMarkers(data, size) : JpegMarkers{};
    if (markers.scans > kMaxJpegScans) {
        setError(error, "corrupt JPEG: more than " + std::to_string(kMaxJpegScans) + " progressive scans");
        return std::nullopt;
    }
    int width = 0, height = 0, components = 0;
    // The header gives the size before anything is decoded, so the limit below is ours, not stb's.
    if (!readHeader(data, length, width, height, components)) {
        setError(error, std::string("corrupt ") + kind + ": " + stbi_failure_reason());
        return std::nullopt;
    }
    if (!detail::pictureSizeAcceptable(width, height, error))
        return std::nullopt;
    if (jpeg && markers.components == 4) {
        setError(error, "CMYK JPEG pictures are not supported (save the picture as RGB)");
        return std::nullopt;
    }
    if (jpeg && markers.scans == 0) {
        setError(error, "corrupt JPEG: the data ends before the first scan");
        return std::nullopt;
    }
    if (jpeg && !markers.complete) {
        setError(error, "corrupt or truncated JPEG: Premature end of JPEG file");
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
    if (data == nullptr || size == 0) {
        setError(error, "empty picture data");
        return std::nullopt;
    }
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
