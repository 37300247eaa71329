// The phone's text backend: HarfBuzz shapes the text and FreeType draws it, over a list of font files tried
// in order for each character (the phone's system fonts in their fallback order; Debian's DejaVu, Noto CJK
// and Noto Color Emoji elsewhere). Colour emoji come from the bitmaps of a colour font, scaled to the size
// asked for. Text of both directions is ordered by the Unicode bidi algorithm (FriBidi), each paragraph in
// the direction of its first strong character, as Pango decides it. Bad input is fixed, and the bitmap sized
// and placed, by the rules every backend shares (detail/text_layout.h), so labels measure as they do through
// Pango.
//
// On a phone the fonts and their order are the system's own, read from its font configuration
// (backends/font_list_android.h); where there is none, or it cannot be read, the fixed list below serves.
//
// One FreeType library and the faces opened so far serve every call for the life of the process; a mutex
// keeps calls from several threads apart, as FreeType objects are not safe to share unguarded.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_GLYPH_H
#include FT_MULTIPLE_MASTERS_H
#include FT_STROKER_H
#include <hb-ft.h>
#include <hb-ot.h>
#include <hb.h>

#include <fribidi.h>

#include <dirent.h>
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "backends/font_list_android.h"
#include "detail/prepared_text.h"
#include "detail/text_backends.h"
#include "detail/text_layout.h"
#include "detail/utf16.h"
#include "stage/log.h"

namespace stage {
namespace {

struct FontFile {
    const char* path;
    long index;  // the face inside a collection (.ttc)
};

// The fonts tried for every character, in this order, after the face a font name asks for, where no font
// configuration is read. Their folders are also where font names are looked up then.
#if defined(__ANDROID__)
constexpr FontFile kFallbackFonts[] = {
    {"/system/fonts/Roboto-Regular.ttf", 0},
    {"/system/fonts/NotoSansCJK-Regular.ttc", 0},
    {"/system/fonts/NotoColorEmoji.ttf", 0},
};
#else
constexpr FontFile kFallbackFonts[] = {
    {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 0},
    {"/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc", 0},
    {"/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf", 0},
};
#endif

// The font configuration read where there is one: the phone's, or one a test asks for. Empty: none.
struct FontConfig {
    std::string file;
    std::vector<std::string> folders;  // where the file names in it are, in order
};

FontConfig systemFontConfig() {
#if defined(__ANDROID__)
    return {"/system/etc/fonts.xml", {"/system/fonts", "/product/fonts"}};
#else
    return {};
#endif
}

// A face with its HarfBuzz font, opened the first time it is asked for a character (a phone lists some two
// hundred, and most labels need two or three). Sizes are set per call (FreeType for drawing, HarfBuzz in
// 26.6 units for shaping and metrics); a variable font's instance once, when it is opened.
class Face {
  public:
    FT_Face ft = nullptr;
    hb_font_t* hb = nullptr;
    bool colour = false;     // colour bitmaps (emoji), drawn in their own colours
    float strikePpem = 0.f;  // colour faces: the pixel size of the bitmaps, scaled to the size asked for

    Face(FT_Library library, detail::FontFace file) : library_(library), file_(std::move(file)) {}
    ~Face() {
        if (hb)
            hb_font_destroy(hb);
        if (ft)
            FT_Done_Face(ft);
    }
    Face(const Face&) = delete;
    Face& operator=(const Face&) = delete;

    // Opens the face if it is not yet; false when it cannot be opened (then never again tried).
    bool ready() {
        if (!tried_)
            open();
        return ft != nullptr;
    }

    bool has(char32_t cp) { return ready() && FT_Get_Char_Index(ft, cp) != 0; }

    // The HarfBuzz size, in 1/64 pixel, now or when the face is opened.
    void setScale(int px64) {
        scale_ = px64;
        if (hb)
            hb_font_set_scale(hb, px64, px64);
    }

  private:
    void open() {
        tried_ = true;
        if (!library_ || FT_New_Face(library_, file_.path.c_str(), file_.index, &ft) != 0) {
            ft = nullptr;
            return;
        }
        colour = FT_HAS_COLOR(ft) && !FT_IS_SCALABLE(ft) && ft->num_fixed_sizes > 0;
        if (colour) {
            // The largest strike: scaled down, it stays sharp.
            int best = 0;
            for (int i = 1; i < ft->num_fixed_sizes; ++i) {
                if (ft->available_sizes[i].y_ppem > ft->available_sizes[best].y_ppem)
                    best = i;
            }
            FT_Select_Size(ft, best);
            strikePpem = float(ft->available_sizes[best].y_ppem) / 64.f;
        }
        hb_face_t* hbFace = hb_ft_face_create_referenced(ft);
        hb = hb_font_create(hbFace);
        hb_face_destroy(hbFace);
        // Advances and extents from the font's own tables, unhinted: widths stay proportional to the size.
        hb_ot_font_set_funcs(hb);
        hb_font_set_scale(hb, scale_, scale_);
        setInstance();
    }

    // A variable font at its entry's axis settings, and at the weight it was chosen for where they set none;
    // each value within its axis's range. FreeType draws and HarfBuzz measures that one instance.
    void setInstance() {
        FT_MM_Var* master = nullptr;
        if (!FT_HAS_MULTIPLE_MASTERS(ft) || FT_Get_MM_Var(ft, &master) != 0)
            return;
        std::vector<FT_Fixed> coordinates(master->num_axis);
        std::vector<hb_variation_t> variations(master->num_axis);
        for (FT_UInt i = 0; i < master->num_axis; ++i) {
            const FT_Var_Axis& axis = master->axis[i];
            double value = axis.def / 65536.0;
            if (axis.tag == FT_MAKE_TAG('w', 'g', 'h', 't'))
                value = double(file_.weight);
            for (const detail::FontAxis& setting : file_.axes) {
                if (hb_tag_from_string(setting.tag.data(), int(setting.tag.size())) == axis.tag)
                    value = double(setting.value);
            }
            value = std::clamp(value, axis.minimum / 65536.0, axis.maximum / 65536.0);
            coordinates[i] = FT_Fixed(std::lround(value * 65536.0));
            variations[i] = {hb_tag_t(axis.tag), float(value)};
        }
        FT_Done_MM_Var(library_, master);
        if (FT_Set_Var_Design_Coordinates(ft, FT_UInt(coordinates.size()), coordinates.data()) == 0)
            hb_font_set_variations(hb, variations.data(), unsigned(variations.size()));
    }

    FT_Library library_;
    detail::FontFace file_;
    bool tried_ = false;
    int scale_ = 0;
};

std::string lowerCase(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The languages that draw the ideographs they share with Chinese in forms of their own, and that a label
// shows by its other letters: kana are only Japanese, hangul only Korean.
enum class CjkLanguage { None, Japanese, Korean };

CjkLanguage cjkLanguageOf(const std::u32string& text) {
    for (char32_t cp : text) {
        if ((cp >= 0x3040 && cp <= 0x30FF) || (cp >= 0x31F0 && cp <= 0x31FF) ||
            (cp >= 0xFF66 && cp <= 0xFF9F))
            return CjkLanguage::Japanese;
        if ((cp >= 0xAC00 && cp <= 0xD7AF) || (cp >= 0x1100 && cp <= 0x11FF) ||
            (cp >= 0x3130 && cp <= 0x318F))
            return CjkLanguage::Korean;
    }
    return CjkLanguage::None;
}

// A font family's language tags ("ja", "ko-Kore", "zh-Hans und-Zsye"...) as one of those languages.
CjkLanguage cjkLanguageOf(const std::string& tags) {
    size_t start = 0;
    while (start < tags.size()) {
        const size_t end = std::min(tags.find_first_of(" ,", start), tags.size());
        const std::string primary =
            lowerCase(tags.substr(start, std::min(tags.find('-', start), end) - start));
        if (primary == "ja")
            return CjkLanguage::Japanese;
        if (primary == "ko")
            return CjkLanguage::Korean;
        start = end + 1;
    }
    return CjkLanguage::None;
}

class FontStack {
  public:
    explicit FontStack(const FontConfig& config) {
        if (FT_Init_FreeType(&library_) != 0) {
            log("renderText: FreeType cannot start; text is drawn as empty bitmaps");
            library_ = nullptr;
            return;
        }
        const detail::FontList list = fontList(config);
        names_ = list.names;
        for (const detail::FontFace& file : list.fallback) {
            Face* face = faceOf(file);
            if (std::find(fallbacks_.begin(), fallbacks_.end(), face) == fallbacks_.end()) {
                fallbacks_.push_back(face);
                languages_.push_back(cjkLanguageOf(file.lang));
            }
        }
        // The first face that opens is the default: its metrics set the lines' height.
        auto usable =
            std::find_if(fallbacks_.begin(), fallbacks_.end(), [](Face* face) { return face->ready(); });
        if (usable == fallbacks_.end())
            log("renderText: none of the fallback fonts can be opened; text is drawn as empty bitmaps");
        languages_.erase(languages_.begin(), languages_.begin() + (usable - fallbacks_.begin()));
        fallbacks_.erase(fallbacks_.begin(), usable);
    }

    ~FontStack() {
        opened_.clear();
        if (library_)
            FT_Done_FreeType(library_);
    }
    FontStack(const FontStack&) = delete;
    FontStack& operator=(const FontStack&) = delete;

    // The faces to try for a font name, in order: the named family's face (when there is one), the default
    // face, the fallbacks of the text's language (a font list's Japanese or Korean families, where the text
    // shows it is one of those), then the other fallbacks. Empty when no font could be opened at all.
    std::vector<Face*> chain(const std::string& fontName, CjkLanguage language) {
        std::vector<Face*> faces;
        if (fallbacks_.empty())
            return faces;
        Face* named = fontName.empty() ? nullptr : byName(fontName);
        if (named && !named->ready())
            named = nullptr;
        if (named)
            faces.push_back(named);
        auto add = [&](size_t i) {
            if (fallbacks_[i] != named)
                faces.push_back(fallbacks_[i]);
        };
        add(0);
        for (size_t i = 1; i < fallbacks_.size() && language != CjkLanguage::None; ++i) {
            if (languages_[i] == language)
                add(i);
        }
        for (size_t i = 1; i < fallbacks_.size(); ++i) {
            if (language == CjkLanguage::None || languages_[i] != language)
                add(i);
        }
        return faces;
    }

    FT_Library library() const { return library_; }

  private:
    // Where a family's regular face is: its file, its index in the file, and whether it is styled
    // "Regular" or "Book" (preferred over the family's other upright faces).
    struct Entry {
        detail::FontFace file;
        bool plain = false;
    };

    // The configuration's font list, or the fixed one when there is none or it cannot be used.
    detail::FontList fontList(const FontConfig& config) {
        detail::FontList list;
        if (!config.file.empty()) {
            std::string error;
            if (std::optional<detail::FontList> read =
                    detail::readFontList(config.file, config.folders, &error)) {
                if (read->missingFonts > 0)
                    log("renderText: %d of the fonts in the font list %s are in none of its folders",
                        read->missingFonts, config.file.c_str());
                scanFolders_ = config.folders;
                return std::move(*read);
            }
            log("renderText: the font list %s is not used (%s); the fixed fallback fonts are",
                config.file.c_str(), error.c_str());
        }
        for (const FontFile& file : kFallbackFonts) {
            list.fallback.push_back({file.path, file.index, {}, {}, 400});
            std::string folder(file.path);
            folder.resize(folder.rfind('/'));
            if (std::find(scanFolders_.begin(), scanFolders_.end(), folder) == scanFolders_.end())
                scanFolders_.push_back(folder);
        }
        return list;
    }

    // One face per file, index and instance (a variable font's weight and axis settings).
    Face* faceOf(const detail::FontFace& file) {
        std::string key = file.path + "#" + std::to_string(file.index) + "@" + std::to_string(file.weight);
        for (const detail::FontAxis& axis : file.axes)
            key += " " + axis.tag + "=" + std::to_string(axis.value);
        std::unique_ptr<Face>& face = opened_[key];
        if (!face)
            face = std::make_unique<Face>(library_, file);
        return face.get();
    }

    // The face a font name gives: a family, alias or PostScript name of the font list, else the regular face
    // of a family found among the font files in the font folders (read once).
    Face* byName(const std::string& fontName) {
        const std::string name = lowerCase(fontName);
        if (auto listed = names_.find(name); listed != names_.end())
            return faceOf(listed->second);
        if (!scanned_) {
            scanned_ = true;
            scanFolders();
        }
        auto found = families_.find(name);
        return found == families_.end() ? nullptr : faceOf(found->second.file);
    }

    void scanFolders() {
        for (const std::string& folder : scanFolders_) {
            DIR* dir = opendir(folder.c_str());
            if (!dir)
                continue;
            std::vector<std::string> names;
            while (dirent* entry = readdir(dir)) names.emplace_back(entry->d_name);
            closedir(dir);
            std::sort(names.begin(), names.end());  // the same choice on every run
            for (const std::string& name : names) {
                const std::string ext = lowerCase(name.size() > 4 ? name.substr(name.size() - 4) : "");
                if (ext == ".ttf" || ext == ".otf" || ext == ".ttc")
                    scanFile(folder + "/" + name);
            }
        }
    }

    void scanFile(const std::string& path) {
        FT_Face ft = nullptr;
        if (FT_New_Face(library_, path.c_str(), 0, &ft) != 0)
            return;
        const long count = ft->num_faces;
        for (long index = 0; index < count; ++index) {
            if (index > 0 && FT_New_Face(library_, path.c_str(), index, &ft) != 0)
                continue;
            const bool regular = (ft->style_flags & (FT_STYLE_FLAG_BOLD | FT_STYLE_FLAG_ITALIC)) == 0;
            if (regular && ft->family_name) {
                const std::string family = lowerCase(ft->family_name);
                const bool plain = ft->style_name && (std::strcmp(ft->style_name, "Regular") == 0 ||
                                                      std::strcmp(ft->style_name, "Book") == 0);
                auto found = families_.find(family);
                if (found == families_.end() || (plain && !found->second.plain))
                    families_[family] = Entry{{path, index, {}, {}, 400}, plain};
            }
            FT_Done_Face(ft);
        }
    }

    FT_Library library_ = nullptr;
    std::map<std::string, std::unique_ptr<Face>> opened_;
    std::vector<Face*> fallbacks_;
    std::vector<CjkLanguage> languages_;             // of each fallback face
    std::map<std::string, detail::FontFace> names_;  // the font list's names
    std::vector<std::string> scanFolders_;
    std::map<std::string, Entry> families_;
    bool scanned_ = false;
};

// The font stack and the mutex every use of it (and of the glyph cache) holds, kept for the life of the
// process; the stack is made on first use, from the configuration's font config.
std::mutex& fontMutex() {
    static std::mutex* mutex = new std::mutex;
    return *mutex;
}

std::unique_ptr<FontStack>& fontStackSlot() {
    static auto* slot = new std::unique_ptr<FontStack>;
    return *slot;
}

FontStack& fontStack() {
    std::unique_ptr<FontStack>& slot = fontStackSlot();
    if (!slot)
        slot = std::make_unique<FontStack>(systemFontConfig());
    return *slot;
}

// ---- choosing a face per character ----

bool isVariationSelector(char32_t cp) {
    return (cp >= 0xFE00 && cp <= 0xFE0F) || (cp >= 0xE0100 && cp <= 0xE01EF);
}

// Characters that belong to the one before them: joiners, variation selectors, emoji modifiers and tags, the
// keycap, combining marks.
bool attachesToPrevious(char32_t cp) {
    if (cp == 0x200D || isVariationSelector(cp) || (cp >= 0x1F3FB && cp <= 0x1F3FF) ||
        (cp >= 0xE0020 && cp <= 0xE007F) || cp == 0x20E3)
        return true;
    switch (hb_unicode_general_category(hb_unicode_funcs_get_default(), cp)) {
        case HB_UNICODE_GENERAL_CATEGORY_NON_SPACING_MARK:
        case HB_UNICODE_GENERAL_CATEGORY_SPACING_MARK:
        case HB_UNICODE_GENERAL_CATEGORY_ENCLOSING_MARK:
            return true;
        default:
            return false;
    }
}

// Emoji shown as pictures by default, or asked for as pictures by U+FE0F.
bool wantsColour(const std::u32string& text, size_t i) {
    const char32_t cp = text[i];
    if (i + 1 < text.size() && text[i + 1] == 0xFE0F)
        return true;
    if (i + 1 < text.size() && text[i + 1] == 0xFE0E)
        return false;
    return (cp >= 0x1F000 && cp <= 0x1FAFF) || (cp >= 0x231A && cp <= 0x231B) ||
           (cp >= 0x23E9 && cp <= 0x23F3) || (cp >= 0x25FD && cp <= 0x25FE) ||
           (cp >= 0x2614 && cp <= 0x2615) || (cp >= 0x2648 && cp <= 0x2653) || cp == 0x26A1 || cp == 0x26BD ||
           cp == 0x26BE || cp == 0x26C4 || cp == 0x26C5 || cp == 0x26D4 || cp == 0x26EA || cp == 0x26F5 ||
           cp == 0x26FA || cp == 0x26FD || cp == 0x2705 || cp == 0x2728 || cp == 0x274C || cp == 0x2753 ||
           cp == 0x2757 || cp == 0x2B50 || cp == 0x2B55;
}

Face* faceFor(const std::u32string& text, size_t i, Face* previous, const std::vector<Face*>& chain) {
    const char32_t cp = text[i];
    if (previous && (attachesToPrevious(cp) || (i > 0 && text[i - 1] == 0x200D && previous->colour)) &&
        (previous->has(cp) || previous->colour || cp == 0x200D || isVariationSelector(cp)))
        return previous;
    // A space stays in the text face before it (as Pango keeps it): its width is that face's.
    if (previous && !previous->colour && previous->has(cp) &&
        hb_unicode_general_category(hb_unicode_funcs_get_default(), cp) ==
            HB_UNICODE_GENERAL_CATEGORY_SPACE_SEPARATOR)
        return previous;
    if (wantsColour(text, i)) {
        for (Face* face : chain) {
            if (face->has(cp) && face->colour)
                return face;
        }
    }
    for (Face* face : chain) {
        if (face->has(cp))
            return face;
    }
    return previous ? previous : chain.front();  // drawn as the first face's "missing glyph" box
}

// ---- layout ----

struct Glyph {
    Face* face;
    unsigned id;
    double x, y;  // pen position on the line, pixels, y down from the baseline
};

struct Line {
    std::vector<Glyph> glyphs;  // in visual order, left to right
    double width = 0, ascent = 0, descent = 0;
    double x = 0;              // where the line starts, for the alignment
    bool rightToLeft = false;  // its paragraph's direction
};

struct Layout {
    std::vector<Line> lines;
    detail::TextExtents extents;
};

struct Metrics {
    double ascent, descent;
};

Metrics metricsOf(Face* face) {
    hb_font_extents_t e{};
    hb_font_get_h_extents(face->hb, &e);
    return {e.ascender / 64.0, -e.descender / 64.0};
}

// A paragraph's direction and its embedding levels by the Unicode bidi algorithm (even: left to right, odd:
// right to left).
struct Bidi {
    bool rightToLeft = false;
    std::vector<FriBidiLevel> levels;
};

// The paragraph reads right to left when its first strong character does, or, with none, as the paragraph
// before it reads (`previous`; the first one left to right): as Pango decides it. Where FriBidi fails (out of
// memory) every level is the paragraph's own.
Bidi bidiOf(const std::u32string& text, bool previous) {
    Bidi bidi;
    const auto* chars = reinterpret_cast<const FriBidiChar*>(text.data());
    const auto length = FriBidiStrIndex(text.size());
    std::vector<FriBidiCharType> types(text.size());
    std::vector<FriBidiBracketType> brackets(text.size());
    fribidi_get_bidi_types(chars, length, types.data());
    fribidi_get_bracket_types(chars, length, types.data(), brackets.data());
    const FriBidiParType direction = fribidi_get_par_direction(types.data(), length);
    bidi.rightToLeft = direction == FRIBIDI_PAR_ON ? previous : direction == FRIBIDI_PAR_RTL;
    FriBidiParType base = bidi.rightToLeft ? FRIBIDI_PAR_RTL : FRIBIDI_PAR_LTR;
    bidi.levels.assign(text.size(), FriBidiLevel(bidi.rightToLeft ? 1 : 0));
    std::vector<FriBidiLevel> levels(text.size());
    if (!text.empty() &&
        fribidi_get_par_embedding_levels_ex(types.data(), brackets.data(), length, &base, levels.data()) != 0)
        bidi.levels = std::move(levels);
    return bidi;
}

// A shaped glyph with the character it starts at, before it is put on a line; in the text's logical order.
struct Shaped {
    Face* face;
    unsigned id;
    double advance, dx, dy;
    size_t cluster;  // index of its first character in the paragraph
    FriBidiLevel level;
};

// Shapes each run of one face and one embedding level in its direction.
std::vector<Shaped> shapeParagraph(const std::u32string& text, const std::vector<FriBidiLevel>& levels,
                                   const std::vector<Face*>& chain) {
    std::vector<Shaped> out;
    hb_buffer_t* buffer = hb_buffer_create();
    size_t start = 0;
    Face* runFace = nullptr;
    auto shapeRun = [&](size_t end) {
        if (end <= start || !runFace)
            return;
        const FriBidiLevel level = levels[start];
        hb_buffer_clear_contents(buffer);
        hb_buffer_add_utf32(buffer, reinterpret_cast<const uint32_t*>(text.data()), int(text.size()),
                            unsigned(start), int(end - start));
        hb_buffer_set_direction(buffer, level % 2 ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
        hb_buffer_guess_segment_properties(buffer);  // script and language
        hb_shape(runFace->hb, buffer, nullptr, 0);
        unsigned count = 0;
        const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer, &count);
        const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buffer, &count);
        const size_t first = out.size();
        for (unsigned g = 0; g < count; ++g) {
            // Whole pixels, as Pango places glyphs: the same text measures the same in both backends.
            out.push_back({runFace, info[g].codepoint, std::round(pos[g].x_advance / 64.0),
                           std::round(pos[g].x_offset / 64.0), -std::round(pos[g].y_offset / 64.0),
                           info[g].cluster, level});
        }
        // HarfBuzz gives a right-to-left run in visual order: back to logical order for breaking lines (the
        // line's reordering turns it round again).
        if (level % 2)
            std::reverse(out.begin() + std::ptrdiff_t(first), out.end());
    };
    for (size_t i = 0; i < text.size(); ++i) {
        Face* face = faceFor(text, i, runFace, chain);
        if (face != runFace || (i > 0 && levels[i] != levels[i - 1])) {
            shapeRun(i);
            start = i;
            runFace = face;
        }
    }
    shapeRun(text.size());
    hb_buffer_destroy(buffer);
    return out;
}

// Where a line may break before character i: after a space, or around ideographs and kana.
bool breakBefore(const std::u32string& text, size_t i) {
    if (i == 0 || i >= text.size())
        return false;
    auto ideographic = [](char32_t cp) { return cp >= 0x2E80 && cp <= 0x9FFF; };
    return text[i - 1] == U' ' || (ideographic(text[i]) && !attachesToPrevious(text[i])) ||
           ideographic(text[i - 1]);
}

// The glyphs [first, end) of a line in visual order: from the highest level down to the lowest odd one, each
// stretch of glyphs at that level or higher turned round (the bidi algorithm's rule for reordering a line).
std::vector<size_t> visualOrder(const std::vector<Shaped>& shaped, size_t first, size_t end) {
    std::vector<size_t> order(end - first);
    FriBidiLevel highest = 0, lowestOdd = FriBidiLevel(FRIBIDI_BIDI_MAX_EXPLICIT_LEVEL + 2);
    for (size_t g = first; g < end; ++g) {
        order[g - first] = g;
        highest = std::max(highest, shaped[g].level);
        if (shaped[g].level % 2)
            lowestOdd = std::min(lowestOdd, shaped[g].level);
    }
    for (int level = highest; level >= lowestOdd; --level) {
        for (size_t i = 0; i < order.size();) {
            if (shaped[order[i]].level < level) {
                ++i;
                continue;
            }
            size_t j = i;
            while (j < order.size() && shaped[order[j]].level >= level) ++j;
            std::reverse(order.begin() + std::ptrdiff_t(i), order.begin() + std::ptrdiff_t(j));
            i = j;
        }
    }
    return order;
}

// Puts the paragraph's glyphs on lines no wider than maxWidth (0: one line): at the last break before the
// glyph that does not fit, else (a word longer than the line) right before that glyph. Each line's glyphs are
// placed in visual order; the spaces that end it are left out (they count for no width either).
void breakLines(const std::u32string& text, const std::vector<Shaped>& shaped, double maxWidth,
                const Metrics& base, bool rightToLeft, std::vector<Line>& lines) {
    size_t first = 0;
    do {
        size_t end = shaped.size();
        if (maxWidth > 0) {
            double x = 0;
            size_t lastBreak = first;
            for (size_t g = first; g < shaped.size(); ++g) {
                if (g > first && shaped[g].cluster != shaped[g - 1].cluster &&
                    breakBefore(text, shaped[g].cluster))
                    lastBreak = g;
                // Spaces at the end of a line do not count.
                if (x + shaped[g].advance > maxWidth + 1e-6 && text[shaped[g].cluster] != U' ' && g > first) {
                    end = lastBreak > first ? lastBreak : g;
                    while (end > first && end < shaped.size() &&
                           shaped[end].cluster == shaped[end - 1].cluster)
                        --end;  // never inside a cluster
                    if (end == first)
                        end = g;
                    break;
                }
                x += shaped[g].advance;
            }
        }
        size_t shown = end;
        while (shown > first && text[shaped[shown - 1].cluster] == U' ') --shown;
        Line line;
        line.ascent = base.ascent;
        line.descent = base.descent;
        line.rightToLeft = rightToLeft;
        double x = 0;
        for (size_t g : visualOrder(shaped, first, shown)) {
            const Shaped& s = shaped[g];
            line.glyphs.push_back({s.face, s.id, x + s.dx, s.dy});
            x += s.advance;
        }
        for (size_t g = first; g < end; ++g) {
            const Metrics m = metricsOf(shaped[g].face);
            line.ascent = std::max(line.ascent, m.ascent);
            line.descent = std::max(line.descent, m.descent);
        }
        line.width = std::max(0.0, x);
        lines.push_back(std::move(line));
        first = end;
    } while (first < shaped.size());
}

Layout layOut(const std::u32string& text, const std::vector<Face*>& chain, float px, TextHAlign align,
              float wrapWidth) {
    for (Face* face : chain) face->setScale(int(std::lround(px * 64)));
    const Metrics base = metricsOf(chain.front());
    Layout layout;
    size_t start = 0;
    bool rightToLeft = false;
    while (true) {
        const size_t end = std::min(text.find(U'\n', start), text.size());
        const std::u32string paragraph = text.substr(start, end - start);
        const Bidi bidi = bidiOf(paragraph, rightToLeft);
        rightToLeft = bidi.rightToLeft;
        breakLines(paragraph, shapeParagraph(paragraph, bidi.levels, chain), wrapWidth, base, rightToLeft,
                   layout.lines);
        if (end >= text.size())
            break;
        start = end + 1;
    }
    double width = 0, height = 0;
    for (const Line& line : layout.lines) {
        width = std::max(width, line.width);
        height += line.ascent + line.descent;
    }
    // A right-to-left paragraph's lines start at the right: left and right alignment swap, as in Pango.
    auto mirrored = [](TextHAlign a) {
        return a == TextHAlign::Left ? TextHAlign::Right : a == TextHAlign::Right ? TextHAlign::Left : a;
    };
    const double alignWidth = wrapWidth > 0 ? double(wrapWidth) : width;
    for (Line& line : layout.lines)
        line.x = (alignWidth - line.width) * detail::alignFactor(line.rightToLeft ? mirrored(align) : align);
    layout.extents = {0, 0, width, height};
    return layout;
}

// ---- drawing ----

// Premultiplied RGBA, rows top to bottom.
struct Canvas {
    int width, height;
    std::vector<uint8_t> rgba;
};

struct Paint {
    int r, g, b, a;  // premultiplied, 0..255
};

Paint paintOf(Color3B c, uint8_t alpha) {
    auto mul = [alpha](int v) { return (v * alpha + 127) / 255; };
    return {mul(c.r), mul(c.g), mul(c.b), alpha};
}

// Source over the canvas pixel, both premultiplied, src scaled by cover/255.
void blendPixel(uint8_t* dst, int r, int g, int b, int a, int cover) {
    if (cover <= 0 || a <= 0)
        return;
    const int sr = r * cover / 255, sg = g * cover / 255, sb = b * cover / 255, sa = a * cover / 255;
    const int keep = 255 - sa;
    dst[0] = uint8_t(sr + (dst[0] * keep + 127) / 255);
    dst[1] = uint8_t(sg + (dst[1] * keep + 127) / 255);
    dst[2] = uint8_t(sb + (dst[2] * keep + 127) / 255);
    dst[3] = uint8_t(sa + (dst[3] * keep + 127) / 255);
}

// A rendered glyph: grey coverage (outline glyphs) or premultiplied B, G, R, A (colour glyphs), rows top to
// bottom, its top-left corner at (left, -top) from the pen.
struct GlyphImage {
    int left = 0, top = 0, width = 0, rows = 0;
    bool colour = false;
    std::vector<uint8_t> pixels;
};

GlyphImage imageOf(const FT_Bitmap& bitmap, int left, int top) {
    GlyphImage image;
    image.left = left;
    image.top = top;
    image.width = int(bitmap.width);
    image.rows = int(bitmap.rows);
    image.colour = bitmap.pixel_mode == FT_PIXEL_MODE_BGRA;
    const size_t rowBytes = size_t(image.width) * (image.colour ? 4 : 1);
    image.pixels.resize(rowBytes * size_t(image.rows));
    for (int y = 0; y < image.rows; ++y) {
        std::memcpy(image.pixels.data() + rowBytes * size_t(y),
                    bitmap.buffer + std::ptrdiff_t(y) * bitmap.pitch, rowBytes);
    }
    return image;
}

// Rendered glyphs, kept between calls (a label changes often, its glyphs seldom): by face, glyph, size and
// stroke. Emptied when it holds more than kBudget bytes.
class GlyphCache {
  public:
    struct Key {
        const Face* face;
        unsigned id;
        long size64;    // pixel size in 1/64
        long stroke64;  // the outline's radius in 1/64, or -1 for the glyph's body
        bool operator==(const Key& o) const {
            return face == o.face && id == o.id && size64 == o.size64 && stroke64 == o.stroke64;
        }
    };

    template <class Make>
    const GlyphImage& get(const Key& key, Make make) {
        if (auto found = images_.find(key); found != images_.end())
            return found->second;
        GlyphImage image = make();
        if (bytes_ + image.pixels.size() > kBudget) {
            images_.clear();
            bytes_ = 0;
        }
        bytes_ += image.pixels.size();
        return images_.emplace(key, std::move(image)).first->second;
    }

    void clear() {
        images_.clear();
        bytes_ = 0;
    }

  private:
    static constexpr size_t kBudget = 8 << 20;
    struct Hash {
        size_t operator()(const Key& k) const {
            size_t h = std::hash<const void*>()(k.face);
            for (long v : {long(k.id), k.size64, k.stroke64}) h = h * 1000003u ^ std::hash<long>()(v);
            return h;
        }
    };
    std::unordered_map<Key, GlyphImage, Hash> images_;
    size_t bytes_ = 0;
};

GlyphCache& glyphCache() {
    static GlyphCache* cache = new GlyphCache;  // used under the font stack's mutex
    return *cache;
}

// The glyph's body, or with a stroker its outline band (the path stroked on both sides; the body covers the
// inner half), at the size the face was last set to.
GlyphImage renderOutline(Face* face, unsigned id, FT_Stroker stroker) {
    if (FT_Load_Glyph(face->ft, id, FT_LOAD_NO_BITMAP | FT_LOAD_TARGET_LIGHT) != 0)
        return {};
    FT_GlyphSlot slot = face->ft->glyph;
    if (!stroker) {
        if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0)
            return {};
        return imageOf(slot->bitmap, slot->bitmap_left, slot->bitmap_top);
    }
    FT_Glyph outline = nullptr;
    if (FT_Get_Glyph(slot, &outline) != 0)
        return {};
    GlyphImage image;
    if (FT_Glyph_Stroke(&outline, stroker, 1) == 0 &&
        FT_Glyph_To_Bitmap(&outline, FT_RENDER_MODE_NORMAL, nullptr, 1) == 0) {
        auto* bitmap = reinterpret_cast<FT_BitmapGlyph>(outline);
        image = imageOf(bitmap->bitmap, bitmap->left, bitmap->top);
    }
    FT_Done_Glyph(outline);
    return image;
}

// A colour glyph at `scale` times its strike's size, premultiplied R, G, B, A: each pixel the area-weighted
// mean of the strike's pixels it covers, placed at whole pixels.
GlyphImage renderColour(Face* face, unsigned id, double scale) {
    if (FT_Load_Glyph(face->ft, id, FT_LOAD_COLOR) != 0 ||
        face->ft->glyph->bitmap.pixel_mode != FT_PIXEL_MODE_BGRA)
        return {};
    const FT_GlyphSlot slot = face->ft->glyph;
    const FT_Bitmap& strike = slot->bitmap;
    GlyphImage image;
    image.colour = true;
    image.left = int(std::lround(slot->bitmap_left * scale));
    image.top = int(std::lround(slot->bitmap_top * scale));
    image.width = int(std::ceil(strike.width * scale));
    image.rows = int(std::ceil(strike.rows * scale));
    image.pixels.resize(size_t(image.width) * size_t(image.rows) * 4);
    // The mean over an image pixel, which covers 1 / scale² strike pixels; parts of it outside the strike are
    // transparent.
    const double area = scale * scale;
    for (int y = 0; y < image.rows; ++y) {
        const double sy0 = y / scale, sy1 = std::min(double(strike.rows), (y + 1) / scale);
        for (int x = 0; x < image.width; ++x) {
            const double sx0 = x / scale, sx1 = std::min(double(strike.width), (x + 1) / scale);
            double sum[4] = {0, 0, 0, 0};
            for (int sy = int(sy0); sy < int(std::ceil(sy1)); ++sy) {
                const double wy = std::min(sy1, sy + 1.0) - std::max(sy0, double(sy));
                const uint8_t* row = strike.buffer + std::ptrdiff_t(sy) * strike.pitch;
                for (int sx = int(sx0); sx < int(std::ceil(sx1)); ++sx) {
                    const double weight = wy * (std::min(sx1, sx + 1.0) - std::max(sx0, double(sx)));
                    const uint8_t* p = row + sx * 4;  // B, G, R, A
                    sum[0] += weight * p[2];
                    sum[1] += weight * p[1];
                    sum[2] += weight * p[0];
                    sum[3] += weight * p[3];
                }
            }
            uint8_t* out = image.pixels.data() + (size_t(y) * size_t(image.width) + size_t(x)) * 4;
            for (int c = 0; c < 4; ++c) out[c] = uint8_t(std::clamp(int(sum[c] * area + 0.5), 0, 255));
        }
    }
    return image;
}

// A grey coverage image in one paint, its top-left corner at (left, top) of the canvas.
void blendCoverage(Canvas& canvas, const GlyphImage& image, int left, int top, Paint paint) {
    for (int y = 0; y < image.rows; ++y) {
        const int cy = top + y;
        if (cy < 0 || cy >= canvas.height)
            continue;
        const uint8_t* row = image.pixels.data() + size_t(y) * size_t(image.width);
        for (int x = 0; x < image.width; ++x) {
            const int cx = left + x;
            if (cx < 0 || cx >= canvas.width)
                continue;
            uint8_t* dst = canvas.rgba.data() + (size_t(cy) * size_t(canvas.width) + size_t(cx)) * 4;
            blendPixel(dst, paint.r, paint.g, paint.b, paint.a, row[x]);
        }
    }
}

// A colour image (premultiplied R, G, B, A) at (left, top) of the canvas, its alpha scaled by alpha/255.
void blendColour(Canvas& canvas, const GlyphImage& image, int left, int top, int alpha) {
    for (int y = 0; y < image.rows; ++y) {
        const int cy = top + y;
        if (cy < 0 || cy >= canvas.height)
            continue;
        for (int x = 0; x < image.width; ++x) {
            const int cx = left + x;
            if (cx < 0 || cx >= canvas.width)
                continue;
            const uint8_t* p = image.pixels.data() + (size_t(y) * size_t(image.width) + size_t(x)) * 4;
            uint8_t* dst = canvas.rgba.data() + (size_t(cy) * size_t(canvas.width) + size_t(cx)) * 4;
            blendPixel(dst, p[0], p[1], p[2], p[3], alpha);
        }
    }
}

// What is drawn of each glyph: its outline band (stroke), its body (fill), or the shape of both as opaque
// coverage (the shadow's mask).
enum class Pass { Stroke, Fill, Mask };

// The stroker and the radius it was set to (1/64 pixel), or none.
struct Stroke {
    FT_Stroker stroker = nullptr;
    long radius64 = -1;
};

void drawGlyph(Canvas& canvas, const Glyph& glyph, double originX, double originY, float px, Pass pass,
               const Stroke& stroke, Paint paint, int colourAlpha) {
    Face* face = glyph.face;
    GlyphCache& cache = glyphCache();
    const double penX = originX + glyph.x, penY = originY + glyph.y;
    const long size64 = std::lround(px * 64);
    const int x = int(std::lround(penX)), y = int(std::lround(penY));
    if (face->colour) {
        if (pass == Pass::Stroke)
            return;
        const GlyphImage& image = cache.get({face, glyph.id, size64, -1}, [&] {
            return renderColour(face, glyph.id, double(px) / double(face->strikePpem));
        });
        blendColour(canvas, image, x + image.left, y - image.top, pass == Pass::Mask ? 255 : colourAlpha);
        return;
    }
    auto outline = [&](const Stroke& with) -> const GlyphImage& {
        return cache.get({face, glyph.id, size64, with.radius64}, [&] {
            FT_Set_Char_Size(face->ft, 0, FT_F26Dot6(size64), 0, 0);
            return renderOutline(face, glyph.id, with.stroker);
        });
    };
    if (pass != Pass::Fill && stroke.stroker) {
        const GlyphImage& band = outline(stroke);
        blendCoverage(canvas, band, x + band.left, y - band.top, paint);
    }
    if (pass != Pass::Stroke) {
        const GlyphImage& body = outline(Stroke{});
        blendCoverage(canvas, body, x + body.left, y - body.top, paint);
    }
}

void drawLayout(Canvas& canvas, const Layout& layout, double x, double y, float px, Pass pass,
                const Stroke& stroke, Paint paint, int colourAlpha) {
    double top = y;
    for (const Line& line : layout.lines) {
        const double baseline = top + line.ascent;
        for (const Glyph& glyph : line.glyphs)
            drawGlyph(canvas, glyph, x + line.x, baseline, px, pass, stroke, paint, colourAlpha);
        top += line.ascent + line.descent;
    }
}

// Cuts at kMaxTextBytes on a character boundary and replaces bytes that are not UTF-8 (NUL included), each
// with one log line.
std::u32string usableText(const std::string& utf8) {
    std::string text = utf8;
    detail::cutToTextLimit(text);
    bool valid = true;
    std::u32string codePoints = detail::utf8ToCodePoints(text, &valid);
    for (char32_t& cp : codePoints) {
        if (cp == 0) {
            cp = 0xFFFD;
            valid = false;
        }
    }
    if (!valid)
        log("renderText: text is not valid UTF-8; bad bytes are drawn as U+FFFD");
    return codePoints;
}

}  // namespace

namespace {

// The text laid out as it is drawn (size shrunk into the box when asked) and its place on the bitmap.
struct PlacedText {
    Layout layout;
    detail::TextPlacement place;
    float px = 0.f;
};

// Lays out non-empty text with the font mutex held; false when there is no face to draw it with.
bool layOutPlaced(PlacedText& out, const std::u32string& text, const FontDefinition& font,
                  const detail::TextRequest& request) {
    float px = request.px;
    const float boxW = request.boxW, boxH = request.boxH;
    const bool wrapped = request.wrapped;
    const std::vector<Face*> chain = fontStack().chain(font.fontName, cjkLanguageOf(text));
    if (chain.empty())
        return false;
    const float wrapWidth = wrapped ? boxW : 0.f;
    if (font.overflow == TextOverflow::Shrink && (boxW > 0.f || boxH > 0.f)) {
        px = detail::shrinkToFit(px, boxW, boxH, wrapped, [&](float size) {
            return layOut(text, chain, size, font.hAlign, wrapWidth).extents;
        });
    }
    out.layout = layOut(text, chain, px, font.hAlign, wrapWidth);
    out.place = detail::placeText(font, request.scale, px, out.layout.extents, boxW, boxH, wrapped);
    out.px = px;
    return true;
}

}  // namespace

TextSize detail::measureTextFreeType(const std::string& utf8, const FontDefinition& font, float scale) {
    if (utf8.empty())
        return {};
    const detail::TextRequest request = detail::textRequest(font, scale);
    const std::u32string text = usableText(utf8);
    std::lock_guard<std::mutex> lock(fontMutex());
    PlacedText placed;
    if (!layOutPlaced(placed, text, font, request))
        return {};
    return {placed.place.width, placed.place.height};
}

TextBitmap detail::renderTextFreeType(const std::string& utf8, const FontDefinition& font, float scale) {
    TextBitmap bitmap;
    if (utf8.empty())
        return bitmap;
    const detail::TextRequest request = detail::textRequest(font, scale);
    const std::u32string text = usableText(utf8);
    std::lock_guard<std::mutex> lock(fontMutex());
    FontStack& stack = fontStack();
    PlacedText placed;
    if (!layOutPlaced(placed, text, font, request))
        return bitmap;
    const Layout& layout = placed.layout;
    const detail::TextPlacement& place = placed.place;
    const float px = placed.px;

    Canvas canvas{place.width, place.height,
                  std::vector<uint8_t>(size_t(place.width) * size_t(place.height) * 4)};
    Stroke stroke;
    if (place.strokeWidth > 0 && FT_Stroker_New(stack.library(), &stroke.stroker) == 0) {
        stroke.radius64 = std::lround(place.strokeWidth / 2 * 64);
        FT_Stroker_Set(stroke.stroker, FT_Fixed(stroke.radius64), FT_STROKER_LINECAP_ROUND,
                       FT_STROKER_LINEJOIN_ROUND, 0);
    }
    if (place.shadow) {
        Canvas mask{place.width, place.height, std::vector<uint8_t>(canvas.rgba.size())};
        drawLayout(mask, layout, place.x + place.shadowX, place.y + place.shadowY, px, Pass::Mask, stroke,
                   Paint{0, 0, 0, 255}, 255);
        // Only the mask's alpha counts; blurred, it is the shadow's coverage.
        std::vector<uint8_t> alpha(size_t(place.width) * size_t(place.height));
        for (size_t i = 0; i < alpha.size(); ++i) alpha[i] = mask.rgba[i * 4 + 3];
        detail::blurAlpha(alpha.data(), place.width, place.height, place.width, place.shadowBlur);
        const int opacity = int(std::lround(std::clamp(double(font.shadowOpacity), 0.0, 1.0) * 255));
        for (size_t i = 0; i < alpha.size(); ++i) blendPixel(&canvas.rgba[i * 4], 0, 0, 0, opacity, alpha[i]);
    }
    if (stroke.stroker) {
        drawLayout(canvas, layout, place.x, place.y, px, Pass::Stroke, stroke,
                   paintOf(font.strokeColor, font.strokeAlpha), font.fillAlpha);
        FT_Stroker_Done(stroke.stroker);
    }
    drawLayout(canvas, layout, place.x, place.y, px, Pass::Fill, Stroke{},
               paintOf(font.fillColor, font.fillAlpha), font.fillAlpha);
    bitmap.width = place.width;
    bitmap.height = place.height;
    bitmap.pixels = std::move(canvas.rgba);
    return bitmap;
}

void detail::useFontList(const std::string& fontsXml, const std::vector<std::string>& folders) {
    std::lock_guard<std::mutex> lock(fontMutex());
    glyphCache().clear();   // its keys are the faces that go now
    forgetPreparedTexts();  // and so do the faces prepared texts were drawn with
    fontStackSlot() =
        std::make_unique<FontStack>(fontsXml.empty() ? systemFontConfig() : FontConfig{fontsXml, folders});
}

}  // namespace stage
