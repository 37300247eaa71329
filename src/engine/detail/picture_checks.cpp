/*
 * Holds the shared checks around reading and writing pictures, plus the conversion to
 * premultiplied alpha. The checks report refusal by returning false and leave the reason in an
 * optional error string, which stays untouched on success. The kind of a picture is taken from its
 * leading bytes.
 */
#include "detail/picture_checks.h"

#include <cstring>

namespace stage::detail {

void setError(std::string* error, const std::string& reason) {
    if (error)
        *error = reason;
}

bool pictureSizeAcceptable(long width, long height, std::string* error) {
    if (width <= 0 || height <= 0) {
        setError(error,
                 "picture has no pixels (" + std::to_string(width) + " x " + std::to_string(height) + ")");
        return false;
    }
    if (width > kMaxPictureSide || height > kMaxPictureSide) {
        setError(error, "picture is " + std::to_string(width) + " x " + std::to_string(height) +
                            " pixels, larger than the limit of " + std::to_string(kMaxPictureSide) +
                            " on a side");
        return false;
    }
    return true;
}

bool writableSize(int width, int height, const uint8_t* rgba, std::string* error) {
    if (width <= 0 || height <= 0 || rgba == nullptr) {
        setError(error, "nothing to write (" + std::to_string(width) + " x " + std::to_string(height) + ")");
        return false;
    }
    return true;
}

PictureKind pictureKind(const uint8_t* data, size_t size) {
    static const uint8_t kPng[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    static const uint8_t kJpeg[] = {0xff, 0xd8, 0xff};
    auto starts = [&](const uint8_t* prefix, size_t length) {
        // The null and length tests come before memcmp, so data shorter than a signature is not
        // read past its end.
        return data != nullptr && size >= length && std::memcmp(data, prefix, length) == 0;
    };
    if (starts(kPng, sizeof kPng))
        return PictureKind::Png;
    if (starts(kJpeg, sizeof kJpeg))
        return PictureKind::Jpeg;
    return PictureKind::Unknown;
}

void premultiply(std::vector<uint8_t>& rgba) {
    for (size_t i = 0; i + 3 < rgba.size(); i += 4) {
        unsigned a = rgba[i + 3];
        if (a == 255)
            continue;
        // Adding 127 before the division rounds to nearest: a component of 100 at alpha 130 gives
        // 13127 / 255 = 51, where plain truncation would give 50.
        for (size_t c = 0; c < 3; ++c) rgba[i + c] = static_cast<uint8_t>((rgba[i + c] * a + 127) / 255);
    }
}

}  // namespace stage::detail
