// Fuzzes the reader of a phone's font configuration: the input bytes are a fonts.xml, read against the
// folders of Debian's fonts. A file is either refused with its reason, or gives a font list whose every face
// is a plain file name inside one of the folders, with axis settings of four-character tags and finite
// values; anything else (a crash, a hang, a face outside the folders) is reported.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "backends/font_list_android.h"
#include "phone_fonts.h"

namespace {

bool insideAFolder(const std::string& path) {
    for (const std::string& folder : stage::testing::kPhoneFontFolders) {
        if (path.size() > folder.size() + 1 && path.compare(0, folder.size(), folder) == 0 &&
            path[folder.size()] == '/' && path.find('/', folder.size() + 1) == std::string::npos)
            return true;
    }
    return false;
}

bool usable(const stage::detail::FontFace& face) {
    for (const stage::detail::FontAxis& axis : face.axes) {
        if (axis.tag.size() != 4 || !std::isfinite(axis.value))
            return false;
    }
    return insideAFolder(face.path);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view xml(reinterpret_cast<const char*>(data), size);
    std::string error;
    const auto list = stage::detail::parseFontList(xml, stage::testing::kPhoneFontFolders, &error);
    if (!list) {
        if (error.empty())
            std::abort();  // refused without a reason
        return 0;
    }
    if (list->fallback.empty() || list->missingFonts < 0)
        std::abort();
    for (const auto& face : list->fallback) {
        if (!usable(face))
            std::abort();
    }
    for (const auto& [name, face] : list->names) {
        if (!usable(face))
            std::abort();
    }
    return 0;
}
