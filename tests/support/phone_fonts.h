// A phone's font configuration for tests (tests/engine/fonts/fonts.xml, written by hand) and the folders of
// Debian's fonts in which its file names are found.
#pragma once

#include <string>
#include <vector>

namespace stage::testing {

inline const std::string kPhoneFontList = std::string(FAMILY_SOURCE_DIR) + "/tests/engine/fonts/fonts.xml";

inline const std::vector<std::string> kPhoneFontFolders = {
    "/usr/share/fonts/truetype/dejavu",
    "/usr/share/fonts/opentype/noto",
    "/usr/share/fonts/truetype/noto",
    "/usr/share/fonts/truetype/lohit-devanagari",
    "/usr/share/fonts/truetype/inter-vf",
};

}  // namespace stage::testing
