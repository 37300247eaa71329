// The keys of the home document that the program reads: one table for every check of the linter. Each row
// says where the key lives (document root, circle record, image or text attachment), how its text is
// converted, which keys are read together, and what the program does when the key is missing or does not
// convert. Holders (`circles`, `attachments`) name the members that are records of their own. Suggestions for
// names the program does not read come from this table too.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace family::lint {

// The kinds of record that keys are relative to.
enum class Record { Root, Circle, Image, Text };

// The conversion a key's text goes through (the document lookup's conversions).
enum class Conversion { Float, Int, Bool, String, StrictInt, Holder };

// Keys read together: a pair (size.width and size.height) or a quad (background.color.r, .g, .b, .a) is used
// only when every key of it converts.
enum class Together { Alone, Pair, Quad };

// A member of a holder that is a record of its own kind (every "circle" of `circles`).
struct HeldRecord {
    const char* member;
    Record kind;
};

struct KeyRow {
    Record record = Record::Root;
    const char* path = "";  // relative to the record; names separated by '.'
    Conversion conversion = Conversion::String;
    Together together = Together::Alone;
    bool required = false;  // no fallback: the document or the record is not used without it
    const char* instead;    // what the program does when the key is missing or does not convert
    // A picture name, looked up under the search paths: what the program does when it is not found there.
    const char* picture = nullptr;
    bool byte_range = false;        // an int meant for 0..255
    const char* out_of_range = "";  // what the program does with an int outside 0..255
    bool low_byte = false;          // ... keeps its low 8 bits (else it is clamped to 0..255)
    bool unseen = false;            // its fallback has no visible effect: said after those that have one
    std::vector<HeldRecord> holds;  // a holder's record members
};

// What the loader does with a document it refuses.
extern const char kRefusedDocument[];

// Every key, grouped by record, pairs and quads in consecutive rows.
const std::vector<KeyRow>& key_table();

// The value 0..255 that the program uses for an int of a byte_range row.
int byte_used(const KeyRow& row, long long value);

// The row of a path in a record, or null.
const KeyRow* find_key(Record record, const std::string& path);

// True when path is a strict prefix of a key of the record ("size" for "size.width").
bool is_key_prefix(Record record, const std::string& path);

// The rows read together with row (itself included), in table order.
std::vector<const KeyRow*> group_of(const KeyRow& row);

// Where a group's keys meet: the path without its last name ("size" for "size.width"); the path itself for a
// key read alone.
std::string group_path(const KeyRow& row);

// What a record is called in messages ("circle record", "image attachment", ...).
const char* record_name(Record record);

// The known name that an unread name at prefix (a known prefix of the record, "" for the record itself)
// probably stands for: a known synonym ("colour" for "color", "w" for "width"), the same name in other
// letter case, or the one known name within a small edit distance; a name that is the last part of a key
// elsewhere in the record gives that key's whole path ("width" at the record gives "size.width"). The
// suggestion is a path relative to the record.
std::optional<std::string> suggest(Record record, const std::string& prefix, const std::string& name);

// The one of names nearest to wanted by edit distance, each made alike by fold first, at most reach edits
// away, and its distance; nothing when there is none that near or two are as near.
struct Nearest {
    std::string name;
    std::size_t distance = 0;
};
template <typename Names, typename Fold>
std::optional<Nearest> nearest_name(const std::string& wanted, const Names& names, std::size_t reach,
                                    Fold fold);

// Edit distance counting insertions, deletions, substitutions and swaps of neighbours, each as one.
std::size_t edit_distance(const std::string& a, const std::string& b);

template <typename Names, typename Fold>
std::optional<Nearest> nearest_name(const std::string& wanted, const Names& names, std::size_t reach,
                                    Fold fold) {
    std::optional<Nearest> nearest;
    bool tie = false;
    for (const std::string& known : names) {
        const std::string other = fold(known);
        const std::size_t distance = other == wanted ? 0 : edit_distance(wanted, other);
        if (distance > reach || (nearest && distance > nearest->distance)) {
            continue;
        }
        tie = nearest && distance == nearest->distance;
        if (!tie) {
            nearest = Nearest{known, distance};
        }
    }
    if (tie) {
        return std::nullopt;
    }
    return nearest;
}

}  // namespace family::lint
