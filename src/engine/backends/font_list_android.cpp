// The reader of an Android font configuration. Its XML is read by a reader of its own, of what such files
// use: elements, attributes, text, comments, processing instructions, CDATA, a document type without an
// internal subset, and the predefined and numeric character references. Anything else, a tag left open or
// closed out of order, nesting deeper than kMaxFontListDepth, more than a phone's worth of elements or an
// element with dozens of attributes fails the whole file: a font list half understood would give a fallback
// order nobody wrote.
#include "backends/font_list_android.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <utility>

namespace stage::detail {
namespace {

using Attributes = std::vector<std::pair<std::string, std::string>>;

// What the XML reader reports, in document order. Text is the character data between two tags, decoded.
class XmlHandler {
  public:
    virtual ~XmlHandler() = default;
    // Each returns false with *error set to refuse the document.
    virtual bool start(const std::string& name, const Attributes& attributes, int depth,
                       std::string* error) = 0;
    // The depth counts the closing element itself, so it equals the depth its start() was given;
    // the root has depth 1.
    virtual void end(int depth) = 0;
    // One element's text may come in several calls, since comments, CDATA sections and child
    // elements split it. A handler that wants the whole has to append.
    virtual void text(const std::string& text, int depth) = 0;
};

constexpr size_t kMaxElements = 100000;
constexpr size_t kMaxAttributes = 32;  // of one element

// A single forward pass with one cursor, pos_, which the methods move past what they have
// accepted. On failure they return false with the reason in error_ and leave pos_ near the fault,
// from which read() works out the line. Nothing resets the cursor or the counts, so an object
// reads one document once.
class XmlReader {
  public:
    XmlReader(std::string_view xml, XmlHandler& handler) : xml_(xml), handler_(handler) {}

    bool read(std::string* error) {
        if (!readAll()) {
            *error = "line " + std::to_string(line()) + ": " + error_;
            return false;
        }
        return true;
    }

  private:
    bool fail(std::string why) {
        error_ = std::move(why);
        return false;
    }

    // Counts the line breaks before the cursor from the start of the document, which is affordable
    // because read() asks for it once, on failure.
    int line() const { return 1 + int(std::count(xml_.begin(), xml_.begin() + long(pos_), '\n')); }

    // substr() cuts the piece short near the end of the document, so a prefix that no longer fits
    // compares unequal. It needs pos_ to be no greater than the size, which the cursor moves keep
    // true.
    bool startsWith(std::string_view prefix) const { return xml_.substr(pos_, prefix.size()) == prefix; }

    // Skips past `terminator`, which must come.
    bool skipPast(std::string_view terminator, const char* what) {
        // When nothing is found pos_ stays on the opening, so the error names the line where the
        // construct began and not the last line of the file.
        const size_t found = xml_.find(terminator, pos_);
        if (found == std::string_view::npos)
            return fail(std::string("unclosed ") + what);
        pos_ = found + terminator.size();
        return true;
    }

    static bool nameStart(char c) {
        // The cast matters for bytes above 0x7F: they are negative where char is signed, and
        // isalpha() is undefined for such values.
        return std::isalpha(static_cast<unsigned char>(c)) || c == '_' || c == ':';
    }
    static bool nameChar(char c) {
        return nameStart(c) || std::isdigit(static_cast<unsigned char>(c)) || c == '-' || c == '.';
    }
    static bool space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

    void skipSpace() {
        while (pos_ < xml_.size() && space(xml_[pos_])) ++pos_;
    }

    bool readName(std::string& name) {
        const size_t from = pos_;
        if (pos_ >= xml_.size() || !nameStart(xml_[pos_]))
            return fail("a name was expected");
        while (pos_ < xml_.size() && nameChar(xml_[pos_])) ++pos_;
        name.assign(xml_.substr(from, pos_ - from));
        return true;
    }

    // Expects a code point decode() has checked: not zero, not a surrogate, at most 0x10FFFF, so
    // four bytes are enough. For example 0xE9 takes the second branch: 0xC0 | 3 gives 0xC3 and
    // 0x80 | 0x29 gives 0xA9.
    static void appendUtf8(std::string& out, unsigned long cp) {
        if (cp < 0x80) {
            out += char(cp);
        } else if (cp < 0x800) {
            out += char(0xC0 | (cp >> 6));
            out += char(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += char(0xE0 | (cp >> 12));
            out += char(0x80 | ((cp >> 6) & 0x3F));
            out += char(0x80 | (cp & 0x3F));
        } else {
            out += char(0xF0 | (cp >> 18));
            out += char(0x80 | ((cp >> 12) & 0x3F));
            out += char(0x80 | ((cp >> 6) & 0x3F));
            out += char(0x80 | (cp & 0x3F));
        }
    }

    // Decodes the character references in raw text or an attribute value.
    bool decode(std::string_view raw, std::string& out) {
        out.clear();
        for (size_t i = 0; i < raw.size(); ++i) {
            if (raw[i] != '&') {
                out += raw[i];
                continue;
            }
            const size_t semicolon = raw.find(';', i);
            // The distance limit refuses a bare '&' whose next ';' belongs to later text. The
            // longest plain hexadecimal form, "&#x10FFFF;", has its ';' 9 characters on and fits.
            if (semicolon == std::string_view::npos || semicolon - i > 12)
                return fail("a character reference without its ';'");
            const std::string_view ref = raw.substr(i + 1, semicolon - i - 1);
            static const std::pair<std::string_view, char> kNamed[] = {
                {"lt", '<'}, {"gt", '>'}, {"amp", '&'}, {"quot", '"'}, {"apos", '\''}};
            bool known = false;
            for (const auto& [name, c] : kNamed) {
                if (ref == name) {
                    out += c;
                    known = true;
                }
            }
            if (!known) {
                if (ref.size() < 2 || ref[0] != '#')
                    return fail("an unknown entity &" + std::string(ref) + ";");
                const bool hex = ref[1] == 'x';
                const std::string digits(ref.substr(hex ? 2 : 1));
                char* stop = nullptr;
                const unsigned long cp = std::strtoul(digits.c_str(), &stop, hex ? 16 : 10);
                // strtoul() would also take leading blanks and a sign, which the test of the first
                // digit refuses. It has to reach the end of the digits, so "&#6z;" fails, and a
                // number too large for the type comes back as the greatest value and fails the
                // range test. "&#65;" and "&#x41;" both give 'A'.
                if (digits.empty() || *stop != '\0' ||
                    !std::isxdigit(static_cast<unsigned char>(digits[0])) || cp == 0 || cp > 0x10FFFF ||
                    (cp >= 0xD800 && cp <= 0xDFFF))
                    return fail("a bad character reference &" + std::string(ref) + ";");
                appendUtf8(out, cp);
            }
            // Stands on the ';', and the loop's own increment then steps past it.
            i = semicolon;
        }
        return true;
    }

    // Reads one start, end or empty-element tag with pos_ on its '<'. `open` is the stack that
    // pairs the tags: a start tag pushes its name, and an end tag has to match the top. The
    // handler hears of a start tag after all its attributes have been read and checked.
    bool readTag(std::vector<std::string>& open) {
        ++pos_;  // '<'
        if (pos_ < xml_.size() && xml_[pos_] == '/') {
            ++pos_;
            std::string name;
            if (!readName(name))
                return false;
            skipSpace();
            if (pos_ >= xml_.size() || xml_[pos_] != '>')
                return fail("unclosed </" + name + ">");
            ++pos_;
            if (open.empty() || open.back() != name)
                return fail("</" + name + "> closes " + (open.empty() ? "nothing" : "<" + open.back() + ">"));
            // Called before the pop, so that the depth still counts the element being closed.
            handler_.end(int(open.size()));
            open.pop_back();
            return true;
        }
        std::string name;
        if (!readName(name))
            return false;
        if (open.empty() && rootSeen_)
            return fail("a second root element <" + name + ">");
        // Tested before the push, so kMaxFontListDepth is itself still an allowed depth.
        if (int(open.size()) >= kMaxFontListDepth)
            return fail("elements nested deeper than " + std::to_string(kMaxFontListDepth));
        if (++elements_ > kMaxElements)
            return fail("more than " + std::to_string(kMaxElements) + " elements");
        Attributes attributes;
        while (true) {
            // Remembered to tell whether a blank came before the next attribute: in a="1"b="2" the
            // cursor stands on b with nothing skipped, and the tag is refused.
            const size_t before = pos_;
            skipSpace();
            if (pos_ >= xml_.size())
                return fail("unclosed <" + name + ">");
            if (xml_[pos_] == '>' || startsWith("/>"))
                break;
            if (pos_ == before)
                return fail("attributes of <" + name + "> run together");
            if (attributes.size() >= kMaxAttributes)
                return fail("more than " + std::to_string(kMaxAttributes) + " attributes in <" + name + ">");
            std::string key;
            if (!readName(key))
                return false;
            skipSpace();
            if (pos_ >= xml_.size() || xml_[pos_] != '=')
                return fail("attribute " + key + " of <" + name + "> has no value");
            ++pos_;
            skipSpace();
            if (pos_ >= xml_.size() || (xml_[pos_] != '"' && xml_[pos_] != '\''))
                return fail("attribute " + key + " of <" + name + "> is not quoted");
            const char quote = xml_[pos_++];
            const size_t close = xml_.find(quote, pos_);
            if (close == std::string_view::npos)
                return fail("unclosed attribute " + key + " of <" + name + ">");
            const std::string_view raw = xml_.substr(pos_, close - pos_);
            // Looks at the raw value, before decoding, so a written "&lt;" is accepted. A value
            // that lost its closing quote and ran on into the next tag is caught here too.
            if (raw.find('<') != std::string_view::npos)
                return fail("'<' in attribute " + key + " of <" + name + ">");
            std::string value;
            if (!decode(raw, value))
                return false;
            // A plain search is enough, as kMaxAttributes keeps the list short. It uses key, so it
            // has to come before key is moved into the list.
            for (const auto& attribute : attributes) {
                if (attribute.first == key)
                    return fail("attribute " + key + " twice in <" + name + ">");
            }
            attributes.emplace_back(std::move(key), std::move(value));
            pos_ = close + 1;
        }
        // The loop above ends on '>' or on "/>" and nothing else, so a '/' here means an empty
        // element with two characters to step over.
        const bool empty = xml_[pos_] == '/';
        pos_ += empty ? 2 : 1;
        rootSeen_ = true;
        // Pushed before start() is called, so the depth passed on includes this element.
        open.push_back(name);
        std::string why;
        if (!handler_.start(name, attributes, int(open.size()), &why))
            return fail(why);
        // An empty element gets its end() at once, so the handler sees <a/> and <a></a> alike.
        if (empty) {
            handler_.end(int(open.size()));
            open.pop_back();
        }
        return true;
    }

    // Takes the document piece by piece, choosing by how each begins. The longer openings have to
    // be tested before the bare '<', since readTag() would refuse "<?" and "<!" for want of a
    // name.
    bool readAll() {
        std::vector<std::string> open;  // the names of the elements open, outermost first
        std::string text;
        while (pos_ < xml_.size()) {
            if (startsWith("<?")) {
                if (!skipPast("?>", "processing instruction"))
                    return false;
            } else if (startsWith("<!--")) {
                if (!skipPast("-->", "comment"))
                    return false;
            } else if (startsWith("<![CDATA[")) {
                const size_t from = pos_ + 9;
                if (open.empty())
                    return fail("CDATA outside the root element");
                if (!skipPast("]]>", "CDATA section"))
                    return false;
                // pos_ is already past "]]>", hence the 3 taken off. The section goes to the
                // handler without decoding, because '&' stands for itself in CDATA.
                handler_.text(std::string(xml_.substr(from, pos_ - 3 - from)), int(open.size()));
            } else if (startsWith("<!DOCTYPE")) {
                const size_t close = xml_.find('>', pos_);
                if (rootSeen_)
                    return fail("a document type inside the document");
                if (close == std::string_view::npos)
                    return fail("unclosed document type");
                // A '[' before the first '>' opens an internal subset. Its declarations may hold
                // '>' characters of their own, so the first '>' would not be the end of the
                // document type.
                if (xml_.substr(pos_, close - pos_).find('[') != std::string_view::npos)
                    return fail("a document type with declarations of its own (not read)");
                pos_ = close + 1;
            } else if (xml_[pos_] == '<') {
                if (!readTag(open))
                    return false;
            } else {
                // With no further '<', find() gives npos and min() turns it into the end of the
                // document, so trailing text is still checked.
                const size_t next = std::min(xml_.find('<', pos_), xml_.size());
                const std::string_view raw = xml_.substr(pos_, next - pos_);
                if (open.empty()) {
                    if (!std::all_of(raw.begin(), raw.end(), space))
                        return fail("text outside the root element");
                } else {
                    // The buffer is shared by all runs of text; decode() clears it first, so
                    // nothing carries over from the run before.
                    if (!decode(raw, text))
                        return false;
                    handler_.text(text, int(open.size()));
                }
                pos_ = next;
            }
        }
        if (!open.empty())
            return fail("unclosed <" + open.back() + "> at the end of the file");
        // Reached by an empty document, or one of nothing but blanks, comments and processing
        // instructions.
        if (!rootSeen_)
            return fail("no element");
        return true;
    }

    // A view, not a copy: the caller's text has to outlive the reader.
    std::string_view xml_;
    XmlHandler& handler_;
    size_t pos_ = 0;
    size_t elements_ = 0;
    bool rootSeen_ = false;
    std::string error_;
};

std::string lowerCase(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string trimmed(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n") + 1 - first);
}

// Returns a pointer into the list, good for as long as the list is unchanged. Null means absent,
// which callers can thus tell from an attribute that is present but empty.
const std::string* attribute(const Attributes& attributes, const char* key) {
    for (const auto& [name, value] : attributes) {
        if (name == key)
            return &value;
    }
    return nullptr;
}

// A whole number attribute within [low, high], or the fallback when absent; false when it is not one.
bool number(const Attributes& attributes, const char* key, long low, long high, long fallback, long& out) {
    const std::string* value = attribute(attributes, key);
    out = fallback;
    if (!value)
        return true;
    char* stop = nullptr;
    const long parsed = std::strtol(value->c_str(), &stop, 10);
    // An empty value is refused, not taken as absent. "400px" fails because strtol() stops at the
    // 'p', and a number beyond long is clamped to its limit, which lies outside the ranges used
    // here.
    if (value->empty() || *stop != '\0' || parsed < low || parsed > high)
        return false;
    out = parsed;
    return true;
}

// An <axis>'s setting: a tag of four printable characters and a decimal number ("400", "-10", "0.5"; read by
// hand, the same in every locale).
bool axisOf(const Attributes& attributes, FontAxis& axis) {
    const std::string* tag = attribute(attributes, "tag");
    const std::string* value = attribute(attributes, "stylevalue");
    if (!tag || tag->size() != 4 || !value)
        return false;
    for (char c : *tag) {
        if (c < 0x20 || c > 0x7E)
            return false;
    }
    // Indexing an empty string at 0 is allowed and gives '\0', so an empty value gets through here
    // and is refused below for having no digits.
    size_t i = (*value)[0] == '-' || (*value)[0] == '+' ? 1 : 0;
    double number = 0, unit = 1;
    int digits = 0;
    bool point = false;
    // Stops after a 13th digit, which the test below then refuses, so a long run of digits is not
    // read to its end. For "-10.5" the sign is skipped, number goes 1, 10, then unit becomes 0.1
    // and adds 0.5, and the sign is put back at the end.
    for (; i < value->size() && digits <= 12; ++i) {
        const char c = (*value)[i];
        if (c == '.' && !point) {
            point = true;
        } else if (c >= '0' && c <= '9') {
            ++digits;
            if (point)
                number += (unit /= 10) * (c - '0');
            else
                number = number * 10 + (c - '0');
        } else {
            return false;
        }
    }
    if (digits == 0 || digits > 12)
        return false;
    axis.tag = *tag;
    axis.value = float((*value)[0] == '-' ? -number : number);
    return true;
}

struct FontEntry {
    std::string file;
    long weight = 400;
    bool italic = false;
    long index = 0;
    std::string postScriptName;
    std::vector<FontAxis> axes;
};

struct Family {
    // Each is empty when the attribute was absent. An empty name matters later: it makes the
    // family a fallback.
    std::string name, lang, variant;
    std::vector<FontEntry> fonts;
};

struct Alias {
    std::string name, to;
    long weight = 0;  // 0: the family's regular weight
};

// Collects the families and aliases of a <familyset>; other elements are passed over.
class FontListHandler : public XmlHandler {
  public:
    std::vector<Family> families;
    std::vector<Alias> aliases;

    bool start(const std::string& name, const Attributes& attributes, int depth,
               std::string* error) override {
        // Cuts the list back to this element's ancestors before adding its name, so open_[depth -
        // 1] is the element just opened.
        open_.resize(size_t(depth - 1));
        open_.push_back(name);
        if (depth == 1 && name != "familyset") {
            *error = "the root element is <" + name + ">, not <familyset>";
            return false;
        }
        if (depth == 2 && (name == "family" || name == "alias")) {
            // One limit for both kinds together, tested before either is added.
            if (families.size() + aliases.size() >= kMaxFontListEntries) {
                *error = "more than " + std::to_string(kMaxFontListEntries) + " families and aliases";
                return false;
            }
            const std::string* familyName = attribute(attributes, "name");
            // A family is kept even without a name, but an alias that lacks its name or its target
            // is passed over without an error.
            if (name == "family") {
                const std::string* lang = attribute(attributes, "lang");
                const std::string* variant = attribute(attributes, "variant");
                families.push_back(
                    {familyName ? *familyName : "", lang ? *lang : "", variant ? *variant : "", {}});
            } else if (const std::string* to = attribute(attributes, "to"); familyName && to) {
                Alias alias{*familyName, *to, 0};
                // The fallback of 0 cannot be mistaken for a written weight, since the accepted
                // range begins at 1.
                if (!number(attributes, "weight", 1, 1000, 0, alias.weight)) {
                    *error = "alias " + *familyName + " has a bad weight";
                    return false;
                }
                aliases.push_back(std::move(alias));
            }
        } else if (inFont(depth)) {
            FontEntry font;
            const std::string* style = attribute(attributes, "style");
            const std::string* postScriptName = attribute(attributes, "postScriptName");
            font.italic = style && *style == "italic";
            font.postScriptName = postScriptName ? *postScriptName : "";
            if (!number(attributes, "weight", 1, 1000, 400, font.weight) ||
                !number(attributes, "index", 0, 0xFFFF, 0, font.index)) {
                *error = "a font with a bad weight or index";
                return false;
            }
            // A family is there to take it: inFont() holds only inside a <family> at depth 2, and
            // that element's start added one.
            families.back().fonts.push_back(std::move(font));
        } else if (inFont(depth - 1) && name == "axis") {
            // At depth 4 the two names inFont() looks at are still those of the enclosing family
            // and font, so this takes an <axis> directly inside a <font>, and that font is the
            // last one added.
            FontAxis axis;
            if (!axisOf(attributes, axis)) {
                *error = "a font axis with a bad tag or value";
                return false;
            }
            families.back().fonts.back().axes.push_back(std::move(axis));
        }
        return true;
    }

    void end(int depth) override { open_.resize(size_t(depth - 1)); }

    // A font's own text is its file name (its <axis> children have none).
    void text(const std::string& text, int depth) override {
        // Appended, as the name may be split by <axis> children or comments. The line breaks and
        // indentation around them come along and are trimmed when the file is looked up.
        if (inFont(depth))
            families.back().fonts.back().file += text;
    }

  private:
    // Whether the element open at `depth` is a <font> of a <family>.
    bool inFont(int depth) const {
        return depth == 3 && open_.size() >= 3 && open_[1] == "family" && open_[2] == "font";
    }

    std::vector<std::string> open_;  // the names of the elements open, outermost first
};

// The family's face nearest to `weight`, upright preferred, to be drawn at that weight; none when it has
// none.
std::optional<FontFace> nearest(const std::vector<std::pair<FontEntry, FontFace>>& fonts, long weight) {
    const FontFace* best = nullptr;
    long bestCost = 0;
    for (const auto& [entry, face] : fonts) {
        // Weights lie between 1 and 1000, so the 10000 outweighs any difference between them, and
        // an italic is chosen just where the family has no upright face. Asked for 400, an upright
        // 700 costs 300 and beats an italic 400 at 10000. On a tie the earlier font stays.
        const long cost = std::labs(entry.weight - weight) + (entry.italic ? 10000 : 0);
        if (!best || cost < bestCost) {
            best = &face;
            bestCost = cost;
        }
    }
    if (!best)
        return std::nullopt;
    FontFace face = *best;
    // The copy carries the weight asked for, not the one its font entry stated.
    face.weight = weight;
    return face;
}

// A plain file name found in one of the folders; empty when it is none.
std::string resolve(const std::string& file, const std::vector<std::string>& folders) {
    // A '/' or a dot name could lead out of the folders. A zero byte would cut the path short in
    // the C calls below, which would then look at a different file.
    if (file.empty() || file == "." || file == ".." || file.find('/') != std::string::npos ||
        file.find('\0') != std::string::npos)
        return {};
    // The order of the folders decides: the first with a readable regular file of that name is
    // used.
    for (const std::string& folder : folders) {
        const std::string path = folder + "/" + file;
        struct stat info {};
        if (stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(path.c_str(), R_OK) == 0)
            return path;
    }
    return {};
}

}  // namespace

// Works in passes over what the handler collected: find the font files, build the fallback order,
// then fill the names from families, aliases and PostScript names in that order of precedence.
// Malformed XML or an empty fallback list fails the whole; a font file that is not there is just
// counted.
std::optional<FontList> parseFontList(std::string_view xml, const std::vector<std::string>& folders,
                                      std::string* error) {
    FontListHandler handler;
    XmlReader reader(xml, handler);
    if (!reader.read(error))
        return std::nullopt;

    FontList list;
    // Each family's fonts that are there, with their faces.
    std::vector<std::vector<std::pair<FontEntry, FontFace>>> found(handler.families.size());
    // found runs parallel to handler.families, so one index serves for both. A family with no file
    // present keeps an empty entry, for which nearest() gives nothing.
    for (size_t f = 0; f < handler.families.size(); ++f) {
        for (const FontEntry& font : handler.families[f].fonts) {
            const std::string path = resolve(trimmed(font.file), folders);
            if (path.empty()) {
                ++list.missingFonts;
                continue;
            }
            found[f].emplace_back(font, FontFace{path, font.index, {}, font.axes, font.weight});
        }
    }
    // The default family is the first; the fallbacks are those without a name. "elegant" ones come last.
    std::vector<size_t> elegant;
    // Maps a lower-cased name to the family's index. emplace() leaves an existing key alone, so of
    // two families with the same name the first one counts.
    std::map<std::string, size_t> named;
    auto addFallback = [&](size_t f) {
        if (std::optional<FontFace> face = nearest(found[f], 400)) {
            face->lang = handler.families[f].lang;
            list.fallback.push_back(std::move(*face));
        }
    };
    for (size_t f = 0; f < handler.families.size(); ++f) {
        const Family& family = handler.families[f];
        if (!family.name.empty())
            named.emplace(lowerCase(family.name), f);
        // With families "sans-serif", "serif" and one without a name, in that order, the first and
        // the third pass this test and "serif" is reached by name alone.
        if (f > 0 && !family.name.empty())
            continue;
        if (family.variant == "elegant")
            elegant.push_back(f);
        else
            addFallback(f);
    }
    for (size_t f : elegant) addFallback(f);
    // Tested before the names are filled in: named families after the first do not make up for an
    // empty fallback list.
    if (list.fallback.empty()) {
        *error = "no family has a font that is there";
        return std::nullopt;
    }
    for (const auto& [name, f] : named) {
        if (std::optional<FontFace> face = nearest(found[f], 400))
            list.names[name] = std::move(*face);
    }
    for (const Alias& alias : handler.aliases) {
        // The target is looked for among the families only, so an alias of an alias gives no name,
        // nor does one whose family has no font present.
        const auto target = named.find(lowerCase(alias.to));
        if (target == named.end())
            continue;
        // emplace() does not replace a name already there, so a family goes before an alias of the
        // same name, and an earlier alias before a later one.
        if (std::optional<FontFace> face = nearest(found[target->second], alias.weight ? alias.weight : 400))
            list.names.emplace(lowerCase(alias.name), std::move(*face));
    }
    // A font may also be named by its PostScript name, where no family or alias has that name.
    for (const auto& fonts : found) {
        for (const auto& [entry, face] : fonts) {
            // Uses the font's own face, with the weight from its entry, where the names above are
            // given the weight asked for.
            if (!entry.postScriptName.empty())
                list.names.emplace(lowerCase(entry.postScriptName), face);
        }
    }
    return list;
}

std::optional<FontList> readFontList(const std::string& path, const std::vector<std::string>& folders,
                                     std::string* error) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) {
        *error = "not found";
        return std::nullopt;
    }
    // Tested before the file is opened, since opening a named pipe for reading would wait for a
    // writer.
    if (!S_ISREG(info.st_mode)) {
        *error = "not a regular file";
        return std::nullopt;
    }
    if (size_t(info.st_size) > kMaxFontListBytes) {
        *error = "larger than " + std::to_string(kMaxFontListBytes) + " bytes";
        return std::nullopt;
    }
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        *error = "cannot be read";
        return std::nullopt;
    }
    // One byte more than allowed: a file that grew since it was looked at is refused too.
    std::string xml(kMaxFontListBytes + 1, '\0');
    // Shrinks the buffer to the bytes read. A full buffer means the file is over the limit, which
    // the size test below catches.
    xml.resize(std::fread(xml.data(), 1, xml.size(), file));
    // Has to be asked before fclose(), after which the stream may no longer be used.
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed || xml.size() > kMaxFontListBytes) {
        *error = failed ? "cannot be read" : "larger than " + std::to_string(kMaxFontListBytes) + " bytes";
        return std::nullopt;
    }
    // The parser works on a view of xml, which lives until this call has returned.
    return parseFontList(xml, folders, error);
}

}  // namespace stage::detail
