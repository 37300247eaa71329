// Reading a picture file, the same in every build; the decoding is the build's own (image.cpp on the
// desktop, web/image_stb.cpp in the browser).
#include <cerrno>
#include <cstring>
#include <fstream>

#include "detail/picture_checks.h"
#include "stage/image.h"

namespace stage {

std::optional<Image> decodeImageFile(const std::string& path, std::string* error) {
    using detail::setError;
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
    if (length > detail::kMaxPictureFileBytes) {
        setError(error, "file of " + std::to_string(length) + " bytes is too large for a picture");
        return std::nullopt;
    }
    std::vector<uint8_t> bytes(static_cast<size_t>(length));
    in.seekg(0);
    if (!in.read(reinterpret_cast<char*>(bytes.data()), length)) {
        setError(error, "cannot read the file");
        return std::nullopt;
    }
    return decodeImage(bytes.data(), bytes.size(), error);
}

}  // namespace stage
