// An Android phone's font configuration (/system/etc/fonts.xml) read into what the FreeType text backend
// needs: the font files to try for each character in the system's fallback order, and the font names a
// document may give (families, aliases, PostScript names) with the file each one means. The file is read by a
// small XML reader of our own, with limits on size and nesting: a file it cannot read is refused whole.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace stage::detail {

// A variable font's setting of one of its axes, as an <axis tag="wght" stylevalue="500"/> gives it.
struct FontAxis {
    std::string tag;  // four characters: "wght", "wdth", "ital", ...
    float value = 0.f;
    bool operator==(const FontAxis& other) const { return tag == other.tag && value == other.value; }
};

// One face: a font file and the face's index inside it (a collection, .ttc, holds several); for a fallback
// face also its family's languages as the file gives them (e.g. "ja", "zh-Hans", "und-Deva"; may be empty).
// A variable font is set to its entry's axes, and where they do not set the weight ("wght"), to `weight`, the
// weight the face was chosen for; a font that is not variable draws as it is.
struct FontFace {
    std::string path;
    long index = 0;
    std::string lang;
    std::vector<FontAxis> axes;
    long weight = 400;
    bool operator==(const FontFace& other) const {
        return path == other.path && index == other.index && lang == other.lang && axes == other.axes &&
               weight == other.weight;
    }
};

struct FontList {
    // The default family's face, then each fallback family's with its languages, in the file's order
    // (families drawn only for tall "elegant" text after the others); per family the regular weight,
    // upright preferred.
    std::vector<FontFace> fallback;
    // Lower-case family names, aliases and PostScript names, with the face each one names (an alias's at the
    // alias's weight, a PostScript name's at its font's).
    std::map<std::string, FontFace> names;
    // Fonts the file names that are in none of the folders (or whose names are not plain file names).
    int missingFonts = 0;
};

// Largest font configuration read, and deepest nesting: a phone's file is some 100 KB, four levels deep.
constexpr size_t kMaxFontListBytes = 1 << 20;
constexpr int kMaxFontListDepth = 16;
// At most this many families and aliases together (a phone has some 200).
constexpr size_t kMaxFontListEntries = 2048;

// Reads the configuration in `xml`; font file names are looked up in `folders`, in order. On failure returns
// nothing, with the reason (and the line where it was found) in *error.
std::optional<FontList> parseFontList(std::string_view xml, const std::vector<std::string>& folders,
                                      std::string* error);

// The same for a file; a missing, unreadable, non-regular or larger than kMaxFontListBytes file fails too.
std::optional<FontList> readFontList(const std::string& path, const std::vector<std::string>& folders,
                                     std::string* error);

}  // namespace stage::detail
