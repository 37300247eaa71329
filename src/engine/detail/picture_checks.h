// What both picture decoders (backends/image_libpng.cpp with libpng and libjpeg, backends/image_stb.cpp with
// stb_image) check and do alike: the limits, the signatures, the refusals with their reasons and the
// premultiplied result.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ios>
#include <string>
#include <vector>

namespace stage::detail {

constexpr int kMaxPictureSide = 8192;
// Larger files cannot hold a sensible picture of at most kMaxPictureSide × kMaxPictureSide; refusing them
// early keeps a bad name from reading gigabytes into memory.
constexpr std::streamoff kMaxPictureFileBytes = 256 * 1024 * 1024;

// Puts reason into *error where the caller asked for one.
void setError(std::string* error, const std::string& reason);

// True for a size of 1..kMaxPictureSide on each side; else false, with the reason in *error.
bool pictureSizeAcceptable(long width, long height, std::string* error);

// True when there is something to write as a picture; else false, with the reason in *error.
bool writableSize(int width, int height, const uint8_t* rgba, std::string* error);

enum class PictureKind { Png, Jpeg, Unknown };

// The kind of picture the data's signature names; Unknown also for no data.
PictureKind pictureKind(const uint8_t* data, size_t size);

// Straight RGBA to premultiplied, rounding to nearest (also for the web text's canvas read-back).
void premultiply(std::vector<uint8_t>& rgba);

}  // namespace stage::detail
