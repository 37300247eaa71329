// Reading a picture file, the same in every build: through the resource lookup's reader, so a full path inside
// the root's archive (an APK) reads like a file; the decoding is the configuration's own
// (backends/image_libpng.cpp on the desktop, backends/image_stb.cpp on the phone and in the browser).
#include "detail/picture_checks.h"
#include "stage/files.h"
#include "stage/image.h"

namespace stage {

std::optional<Image> decodeImageFile(const std::string& path, std::string* error) {
    std::string why;
    std::optional<std::vector<uint8_t>> bytes =
        FileUtils::getInstance()->getDataFromFullPath(path, &why, static_cast<size_t>(detail::kMaxPictureFileBytes));
    if (!bytes) {
        detail::setError(error, why);
        return std::nullopt;
    }
    return decodeImage(bytes->data(), bytes->size(), error);
}

}  // namespace stage
