/*
 * Builds the table of document keys once and answers questions about it: which row a path has,
 * whether a path leads to longer keys, which rows are read as a group, and which known name a
 * stray one was probably meant to be. make_table() fills the rows through the helpers of Rows, and
 * key_table() keeps the result for the life of the program, so lookups can hand out pointers into
 * it. The lookups scan the rows in order, so the order in make_table() is also the order of their
 * answers. suggest() tries its guesses from surest to loosest and ends at the first that fits.
 */
#include "keys.h"

#include <algorithm>
#include <cctype>
#include <set>
#include <utility>

namespace family::lint {

// The extern declaration in the header gives this constant external linkage; without it a const at
// namespace scope would be private to its source file. The linter's own messages use the same
// text.
const char kRefusedDocument[] = "the document is refused: the backdrop stays alone until the next document";

namespace {

constexpr const char* kRefused = kRefusedDocument;
constexpr char kDiscRed[] = "the disc stays opaque red (255, 0, 0, 255)";
constexpr char kClamped[] = "clamped to 0..255";
// Besides being shown, this text marks the rows that wrap instead of clamping: byte() compares
// against its address. A row that should wrap has to pass this very constant, not a literal with
// the same words.
constexpr char kLowByte[] = "only its low 8 bits are used";
constexpr char kImageSkipped[] = "the image is skipped";

// Rows are written as the key, its conversion and what the program does without it, then what else holds.
struct Rows {
    std::vector<KeyRow> rows;

    // The returned reference points into the vector, so it holds only until the next row is added,
    // which may move the rows. Set further fields right after the call, as make_table() does.
    KeyRow& add(Record record, const char* path, Conversion conversion, const char* instead) {
        KeyRow row;
        row.record = record;
        row.path = path;
        row.conversion = conversion;
        row.instead = instead;
        rows.push_back(std::move(row));
        return rows.back();
    }
    // Marks the row as half of a pair but does not say which row is the other half. That follows
    // in group_of() from the record and the path before the last dot, so "size.width" and
    // "size.height" meet at "size".
    KeyRow& pair(Record record, const char* path, const char* instead) {
        KeyRow& row = add(record, path, Conversion::Float, instead);
        row.together = Together::Pair;
        return row;
    }
    KeyRow& byte(Record record, const char* path, Conversion conversion, const char* instead,
                 const char* out_of_range) {
        KeyRow& row = add(record, path, conversion, instead);
        row.byte_range = true;
        row.out_of_range = out_of_range;
        // Compares pointers, not characters: true when the caller passed kLowByte itself.
        row.low_byte = out_of_range == kLowByte;
        return row;
    }
};

std::vector<KeyRow> make_table() {
    using C = Conversion;
    Rows t;

    t.pair(Record::Root, "canvas.size.width", kRefused).required = true;
    t.pair(Record::Root, "canvas.size.height", kRefused).required = true;
    // The reference is used up before the next add(), which could leave it dangling.
    KeyRow& circles = t.add(Record::Root, "circles", C::Holder, kRefused);
    circles.required = true;
    circles.holds = {{"circle", Record::Circle}};

    // The four rows stand in the order r, g, b, a, and the linter matches them by index with the
    // colour values it gets back.
    for (const char* path :
         {"background.color.r", "background.color.g", "background.color.b", "background.color.a"}) {
        t.byte(Record::Circle, path, C::StrictInt, kDiscRed, kClamped).together = Together::Quad;
    }
    // Two outcomes differ here: without the key the disc is drawn, but with a key whose picture is
    // not found neither is. That is why the row carries both an instead and a picture text.
    t.add(Record::Circle, "button.file", C::String, "the disc is drawn").picture =
        "neither the picture nor the disc is drawn";
    t.add(Record::Circle, "shadow.file", C::String, "no shadow is drawn").picture = "no shadow is drawn";
    t.pair(Record::Circle, "size.width", "the circle stays 0 x 0 and shows nothing");
    t.pair(Record::Circle, "size.height", "the circle stays 0 x 0 and shows nothing");
    t.add(Record::Circle, "enabled.stencil", C::Float, "clipping to the disc stays on");
    // Marked unseen so that a message about the whole of "position" names the seat's fallback
    // first, although these rows come earlier in the table.
    for (const char* path : {"position.born.x", "position.born.y"}) {
        t.pair(Record::Circle, path,
               "the fly-in start stays (0, 0); no visible effect, the fly-in picks its own start")
            .unseen = true;
    }
    for (const char* path : {"position.seat.x", "position.seat.y"}) {
        t.pair(Record::Circle, path, "the seat stays at scene point (0, 0), the bottom-left corner");
    }
    t.add(Record::Circle, "config.with.id", C::String, "the id is \"UnknownID\"");
    t.add(Record::Circle, "config.with.url", C::String, "the url is empty");
    t.add(Record::Circle, "config.with.idle", C::Bool, "the circle keeps floating idly");
    t.add(Record::Circle, "attachments", C::Holder, "the circle has no attachments").holds = {
        {"image", Record::Image}, {"text", Record::Text}};

    KeyRow& file = t.add(Record::Image, "file", C::String, kImageSkipped);
    file.required = true;
    file.picture = kImageSkipped;
    for (const char* path : {"orgin.x", "orgin.y", "size.width", "size.height"}) {
        t.pair(Record::Image, path, kImageSkipped).required = true;
    }

    t.add(Record::Text, "tag", C::Int, "falls back to tag -1");
    t.add(Record::Text, "name", C::String, "the attachment is never drawn");
    t.add(Record::Text, "text", C::String, "not used: the drawn text is the text change's");
    for (const char* path : {"color.r", "color.g", "color.b"}) {
        t.byte(Record::Text, path, C::Int, "falls back to 255", kLowByte);
    }
    t.byte(Record::Text, "color.a", C::Int, "falls back to 255 (opaque)", kLowByte);
    t.add(Record::Text, "background.visible", C::Int,
          "falls back to 0: no capsule is filled behind the text");
    t.byte(Record::Text, "background.color.r", C::Int, "falls back to 255", kClamped);
    t.byte(Record::Text, "background.color.g", C::Int, "falls back to 0", kClamped);
    t.byte(Record::Text, "background.color.b", C::Int, "falls back to 0", kClamped);
    t.byte(Record::Text, "background.color.a", C::Int, "falls back to 255", kClamped);
    t.add(Record::Text, "edge.visible", C::Int, "falls back to 0: no capsule outline is drawn");
    t.byte(Record::Text, "edge.color.r", C::Int, "falls back to 255", kClamped);
    t.byte(Record::Text, "edge.color.g", C::Int, "falls back to 0", kClamped);
    t.byte(Record::Text, "edge.color.b", C::Int, "falls back to 0", kClamped);
    t.byte(Record::Text, "edge.color.a", C::Int, "falls back to 255", kClamped);
    t.add(Record::Text, "font.name.android", C::String, "the font is \"Droid Sans\"");
    t.add(Record::Text, "font.size", C::Int, "falls back to 18");
    t.add(Record::Text, "orgin.x", C::Int, "falls back to 0");
    t.add(Record::Text, "orgin.y", C::Int, "falls back to 0");
    // The rows are a member of a local object, so returning them without the move would copy the
    // whole vector.
    return std::move(t.rows);
}

// Names people write for a name the program reads.
const std::pair<const char*, const char*> kSynonyms[] = {
    {"origin", "orgin"}, {"colour", "color"},  {"w", "width"},   {"h", "height"},
    {"red", "r"},        {"green", "g"},       {"blue", "b"},    {"alpha", "a"},
    {"pos", "position"}, {"bg", "background"}, {"img", "image"}, {"circle", "circles"},
};

std::string lower(std::string text) {
    for (char& c : text) {
        // std::tolower is undefined for negative values other than EOF, and char may be signed, so
        // bytes of 0x80 and above must go through unsigned char first.
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return text;
}

std::string first_name(const std::string& path) {
    return path.substr(0, path.find('.'));
}

std::string last_name(const std::string& path) {
    const std::size_t dot = path.rfind('.');
    return dot == std::string::npos ? path : path.substr(dot + 1);
}

// The names known right below prefix in the record.
std::set<std::string> names_at(Record record, const std::string& prefix) {
    // A set, because several rows share a name: under "size" of a circle the rows give width and
    // height, and for an empty prefix "size" itself comes up twice. It also puts the names in
    // alphabetical order.
    std::set<std::string> names;
    for (const KeyRow& row : key_table()) {
        if (row.record != record) {
            continue;
        }
        const std::string path = row.path;
        if (prefix.empty()) {
            // The test for the dot below keeps a prefix such as "col" from matching "color.r"; an
            // empty prefix has no dot after it and needs this branch of its own.
            names.insert(first_name(path));
        } else if (path.size() > prefix.size() && path.compare(0, prefix.size(), prefix) == 0 &&
                   path[prefix.size()] == '.') {
            names.insert(first_name(path.substr(prefix.size() + 1)));
        } else if (path == prefix) {
            // A holder has no longer paths below it in the table; the names known there are its
            // record members, so "circles" at the root gives "circle".
            for (const HeldRecord& held : row.holds) {
                names.insert(held.member);
            }
        }
    }
    return names;
}

std::string joined(const std::string& prefix, const std::string& name) {
    return prefix.empty() ? name : prefix + "." + name;
}

}  // namespace

const std::vector<KeyRow>& key_table() {
    // Built on the first call and not changed afterwards, so the addresses of its rows stay valid.
    // group_of() and find_key() depend on that when they return pointers.
    static const std::vector<KeyRow> table = make_table();
    return table;
}

int byte_used(const KeyRow& row, long long value) {
    if (row.low_byte) {
        // The remainder of a negative number is negative or zero in C++, so 256 is added before
        // the second remainder. 300 gives 44, and -1 gives -1, then 255, then 255.
        return static_cast<int>(((value % 256) + 256) % 256);
    }
    return static_cast<int>(std::clamp<long long>(value, 0, 255));
}

const KeyRow* find_key(Record record, const std::string& path) {
    for (const KeyRow& row : key_table()) {
        if (row.record == record && path == row.path) {
            return &row;
        }
    }
    return nullptr;
}

bool is_key_prefix(Record record, const std::string& path) {
    for (const KeyRow& row : key_table()) {
        const std::string key = row.path;
        // The character after the prefix has to be a dot, and the key has to be longer than the
        // path. So "size" is a prefix of "size.width", while "siz" and "size.width" itself are
        // not.
        if (row.record == record && key.size() > path.size() && key.compare(0, path.size(), path) == 0 &&
            key[path.size()] == '.') {
            return true;
        }
    }
    return false;
}

std::vector<const KeyRow*> group_of(const KeyRow& row) {
    std::vector<const KeyRow*> group;
    for (const KeyRow& other : key_table()) {
        // A row read alone is recognised by its address, so row must be a reference into
        // key_table(), not a copy. Comparing group paths keeps "position.born" and "position.seat"
        // apart, which are both pairs of the circle record.
        if (&other == &row || (row.together != Together::Alone && other.record == row.record &&
                               other.together == row.together && group_path(other) == group_path(row))) {
            group.push_back(&other);
        }
    }
    return group;
}

std::string group_path(const KeyRow& row) {
    const std::string path = row.path;
    const std::size_t dot = path.rfind('.');
    // Alone rows keep their whole path even when it has dots: "button.file" stays "button.file".
    if (row.together == Together::Alone || dot == std::string::npos) {
        return path;
    }
    return path.substr(0, dot);
}

const char* record_name(Record record) {
    switch (record) {
        case Record::Root:
            return "the document root";
        case Record::Circle:
            return "a circle record";
        case Record::Image:
            return "an image attachment";
        case Record::Text:
            return "a text attachment";
    }
    return "";
}

std::optional<std::string> suggest(Record record, const std::string& prefix, const std::string& name) {
    const std::set<std::string> names = names_at(record, prefix);
    const std::string folded = lower(name);
    // Synonyms come first because they can be too far away for the edit distance, such as "w" for
    // "width". One counts only if the name it stands for is known at this prefix: "w" fits under
    // "size" but not under "color".
    for (const auto& [written, meant] : kSynonyms) {
        if (folded == written && names.count(meant)) {
            return joined(prefix, meant);
        }
    }
    for (const std::string& known : names) {
        if (lower(known) == folded) {
            return joined(prefix, known);
        }
    }
    // The one nearest name, if it is near enough and no other is as near.
    const auto nearest = nearest_name(folded, names, name.size() <= 4 ? 1 : 2, lower);
    if (nearest && nearest->distance < std::max<std::size_t>(name.size(), 2)) {
        return joined(prefix, nearest->name);
    }
    // The one key of the record that ends in this name.
    std::optional<std::string> elsewhere;
    // Reached when nothing at this prefix fits. The name must match the last part of a path
    // exactly, letter case included: "width" in a circle gives "size.width", while "x" ends both
    // the born and the seat paths and gives nothing.
    for (const KeyRow& row : key_table()) {
        if (row.record == record && last_name(row.path) == name && row.path != name) {
            if (elsewhere) {
                return std::nullopt;  // more than one place; nothing to say
            }
            elsewhere = row.path;
        }
    }
    return elsewhere;
}

std::size_t edit_distance(const std::string& a, const std::string& b) {
    const std::size_t n = a.size();
    const std::size_t m = b.size();
    // d[i][j] is the distance between the first i bytes of a and the first j bytes of b; row and
    // column 0 are the cost of deleting or inserting everything so far.
    std::vector<std::vector<std::size_t>> d(n + 1, std::vector<std::size_t>(m + 1));
    for (std::size_t i = 0; i <= n; ++i) {
        d[i][0] = i;
    }
    for (std::size_t j = 0; j <= m; ++j) {
        d[0][j] = j;
    }
    for (std::size_t i = 1; i <= n; ++i) {
        for (std::size_t j = 1; j <= m; ++j) {
            const std::size_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
            // Two neighbours swapped cost one edit instead of two substitutions: "orign" and
            // "orgin" are 1 apart, counted from the cell before both swapped letters.
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
            }
        }
    }
    return d[n][m];
}

}  // namespace family::lint
