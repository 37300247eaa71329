/*
 * Checks a home document against the key table and reports what the program would ignore, replace
 * or refuse, with a place in the text for each finding. Linter::run() parses the text, pairs the
 * tree with an index of positions and walks both together: structure() looks at the names that are
 * there, then keys() looks for the names the table expects, and holder() descends into circles and
 * attachments, where the same two steps repeat. structure() has to come first because it fills
 * explained_, which silences findings about missing keys. Names of text attachments are collected
 * on the way and compared with the text changes at the end.
 */
#include "lint.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <thread>
#include <utility>

#include <boost/lexical_cast.hpp>
#include <boost/property_tree/json_parser/error.hpp>

#include "app/family_app.h"
#include "document/canvas.h"
#include "document/json_string.h"
#include "document/lookup.h"
#include "document/reader.h"
#include "keys.h"
#include "pictures.h"
#include "stage/files.h"
#include "stage/log.h"

namespace family::lint {
namespace {

namespace doc = family::document;
using boost::property_tree::ptree;

constexpr const char* kRefused = kRefusedDocument;

// A value of the document: the reader's node, its place in the text and its path.
struct Node {
    // Both pointers are borrowed from the tree and the position index that run() keeps as locals,
    // so a Node must not be used after run() returns.
    const ptree* tree = nullptr;
    const PositionNode* pos = nullptr;
    std::string path;

    // Asks the index rather than the tree, because a property tree holds an empty object, an empty
    // array and an empty text alike, as a node without children or data.
    bool container() const { return pos->object || pos->array; }
};

// Member names that are plain words are written as they are in paths; others are quoted.
bool plain_word(const std::string& name) {
    // An empty name is not plain, so it is quoted and stays visible in a path.
    return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-';
    });
}

// Text between double quotes, escaped as JSON does.
std::string quoted(const std::string& text) {
    return document::json_string(text);
}

std::string joined(const std::string& prefix, const std::string& name) {
    return prefix.empty() ? name : prefix + "." + name;
}

std::string member_path(const std::string& parent, const std::string& name) {
    if (plain_word(name)) {
        return parent.empty() ? name : parent + "." + name;
    }
    // Brackets and quotes keep a dotted member name apart from nesting: a member "a.b" of "size"
    // becomes size["a.b"], not size.a.b. No dot goes before the bracket.
    return parent + "[" + quoted(name) + "]";
}

// The child at sequence index i. Its path carries [n] when its name repeats among its siblings; an array
// element always does.
Node child_at(const Node& node, std::size_t i) {
    // Stepping to the child and counting its namesakes both take time in proportion to the number
    // of siblings. That suits single lookups from locate(); a walk over a whole object uses
    // children() instead.
    auto it = node.tree->begin();
    std::advance(it, static_cast<std::ptrdiff_t>(i));
    Node child{&it->second, &node.pos->children[i], ""};
    if (node.pos->array) {
        child.path = node.path + "[" + std::to_string(i) + "]";
        return child;
    }
    const std::string& name = it->first;
    std::size_t occurrence = 0;
    std::size_t count = 0;
    std::size_t k = 0;
    for (const auto& [other, value] : *node.tree) {
        if (other == name) {
            // Counts the namesakes before i, so the second of two members named "circle" gets [1].
            occurrence += k < i ? 1 : 0;
            ++count;
        }
        ++k;
    }
    child.path = member_path(node.path, name);
    if (count > 1) {
        child.path += "[" + std::to_string(occurrence) + "]";
    }
    return child;
}

// The number of children the reader's tree and the index agree on (always all of them).
std::size_t child_count(const Node& node) {
    return std::min(node.tree->size(), node.pos->children.size());
}

struct Child {
    std::string name;
    Node node;
};

// Every child in document order, with paths as child_at gives them, in one pass (documents may hold a
// hundred thousand members in one object).
std::vector<Child> children(const Node& node, const std::set<std::string>& indexed = {}) {
    // The counts have to be complete before the first path is made, since the first of several
    // namesakes needs its [0] as well.
    std::map<std::string, std::size_t> counts;
    for (const auto& member : *node.tree) {
        ++counts[member.first];
    }
    std::map<std::string, std::size_t> seen;
    std::vector<Child> out;
    const std::size_t n = child_count(node);
    out.reserve(n);
    auto it = node.tree->begin();
    for (std::size_t i = 0; i < n; ++i, ++it) {
        Child child{it->first, {&it->second, &node.pos->children[i], ""}};
        if (node.pos->array) {
            child.node.path = node.path + "[" + std::to_string(i) + "]";
        } else {
            const std::size_t occurrence = seen[child.name]++;
            child.node.path = member_path(node.path, child.name);
            // Names in indexed get their number even when they occur once, so a lone circle is
            // still "circles.circle[0]" and its path does not change when a second one is added.
            if (counts[child.name] > 1 || indexed.count(child.name)) {
                child.node.path += "[" + std::to_string(occurrence) + "]";
            }
        }
        out.push_back(std::move(child));
    }
    return out;
}

// Where a path ends: the node the reader's lookup finds at every name (ptree::find, which gives the first of
// repeated names), or the deepest one found on the way.
struct Located {
    Node node;
    bool complete = false;
};

Located locate(const Node& from, const std::string& path) {
    // Starts as complete and is turned to false at the first name that is not found; at.node then
    // stays at the deepest node reached, which callers use to place a finding about the missing
    // key.
    Located at{from, true};
    std::size_t start = 0;
    // After the last name start is one past the end of the path, which ends the loop.
    while (start <= path.size()) {
        std::size_t end = path.find('.', start);
        if (end == std::string::npos) {
            end = path.size();
        }
        const std::string name = path.substr(start, end - start);
        const auto found = at.node.tree->find(name);
        if (found == at.node.tree->not_found()) {
            at.complete = false;
            return at;
        }
        // find() gives an iterator of the lookup by name, while the position index is ordered as
        // the document is, so it is turned into a sequence iterator and its distance from the
        // start taken.
        const auto index =
            static_cast<std::size_t>(std::distance(at.node.tree->begin(), at.node.tree->to_iterator(found)));
        // Keeps child_at() from reading past the index's children should the two trees differ in
        // size.
        if (index >= child_count(at.node)) {
            at.complete = false;
            return at;
        }
        at.node = child_at(at.node, index);
        start = end + 1;
    }
    return at;
}

// How a value reads in a message: its text in quotes, or what kind of container it is.
std::string describe(const Node& node) {
    if (node.pos->object) {
        return "an object";
    }
    if (node.pos->array) {
        return "an array";
    }
    std::string text = node.tree->data();
    // Long texts are cut so that the result has 40 bytes: 37 of the text and three dots.
    if (text.size() > 40) {
        text = text.substr(0, 37) + "...";
    }
    return quoted(text);
}

// The shape of a tree without places, for the case the index could not follow text the reader accepted.
PositionNode shape_of(const ptree& tree) {
    PositionNode node;
    // The property tree stores array elements as members with empty names, so a node whose
    // children are all nameless is taken for an array. An empty node gets neither flag and counts
    // as a value.
    const bool array = !tree.empty() && std::all_of(tree.begin(), tree.end(),
                                                    [](const auto& member) { return member.first.empty(); });
    node.array = array;
    node.object = !tree.empty() && !array;
    for (const auto& member : tree) {
        node.children.push_back(shape_of(member.second));
    }
    return node;
}

std::string count_of(std::size_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

std::string joined_list(const std::vector<std::string>& items) {
    std::string out;
    for (const std::string& item : items) {
        out += out.empty() ? item : ", " + item;
    }
    return out;
}

// What stage::FileUtils makes of a picture name.
struct PictureLookup {
    bool found = false;
    std::string refusal;  // FileUtils' reason, when it refused the name
};

// Looks the name up. FileUtils says why it refuses a name only in its log line, so that line is taken from
// the log while the lookup runs (only this thread's; other lines go on to the sink that was there before).
PictureLookup look_up(const std::string& name) {
    PictureLookup result;
    const std::thread::id me = std::this_thread::get_id();
    std::string refusal;
    // Taking the old sink out first makes it available to the new one, which passes on the lines
    // that are not meant for this lookup.
    stage::LogSink previous = stage::setLogSink(nullptr);
    // previous is captured by value and refusal by reference, so the sink must be replaced again
    // before this function returns and refusal goes away.
    stage::setLogSink([previous, me, &refusal](const std::string& line) {
        if (std::this_thread::get_id() == me && line.rfind("FileUtils: refused ", 0) == 0) {
            refusal = line;
        } else if (previous) {
            previous(line);
        } else {
            std::fprintf(stderr, "%s\n", line.c_str());
        }
    });
    result.found = stage::FileUtils::getInstance()->isFileExist(name);
    stage::setLogSink(previous);
    if (!result.found && !refusal.empty()) {
        // "FileUtils: refused "NAME": WHY"; quotes inside NAME are escaped in the line.
        const std::size_t end_of_name = refusal.find("\": ", std::string("FileUtils: refused \"").size());
        result.refusal = end_of_name == std::string::npos ? refusal : refusal.substr(end_of_name + 3);
    }
    return result;
}

// A circle being linted: its place among the circles, for what a colour that stops the load hides.
struct CircleContext {
    // Counted from 0 in document order; with count it tells how many circles come before and after
    // this one.
    std::size_t index = 0;
    std::size_t count = 0;
    // Filled by held_record() before the circle's keys are checked, because messages about an
    // unusable size mention the images.
    std::size_t images = 0;
    std::map<std::string, Node> text_names;  // the first text attachment of each name
};

// A named text attachment, for the texts file.
struct NamedText {
    std::string name;
    Node at;
};

// Holds the state of one walk over one document. run() moves the findings out and leaves the other
// collections filled, so an object serves for a single run.
class Linter {
  public:
    Linter(const std::string& text, const std::string& file, const LintOptions& options)
        : text_(text), file_(file), options_(options) {}

    std::vector<Finding> run() {
        ptree tree;
        try {
            // Text the reader refuses gives findings from refused() alone; they are returned
            // unsorted, in the order they were added.
            tree = doc::parse(text_);
        } catch (const boost::property_tree::json_parser::json_parser_error& error) {
            refused(error);
            return std::move(findings_);
        }
        PositionIndex index = index_positions(text_);
        // Kept in a local for the whole walk because the nodes point into it. When the index has
        // no root, the shape is rebuilt from the tree, so that the checks can still run.
        const PositionNode root_position = index.root ? std::move(*index.root) : shape_of(tree);
        document({&tree, &root_position, ""});
        // Runs after the document is walked, since it needs the names of text attachments gathered
        // there.
        if (options_.texts) {
            check_texts(*options_.texts);
        }
        // Findings of the linted document come first, then those of the texts file, each part by
        // line and column. The sort is stable, so findings at one place keep the order in which
        // they were made.
        std::stable_sort(findings_.begin(), findings_.end(), [this](const Finding& a, const Finding& b) {
            const bool a_here = a.file == file_;
            const bool b_here = b.file == file_;
            if (a_here != b_here) {
                return a_here;
            }
            return std::make_pair(a.at.line, a.at.column) < std::make_pair(b.at.line, b.at.column);
        });
        return std::move(findings_);
    }

  private:
    void add(TextPosition at, std::string path, const char* code, Severity severity, std::string message,
             std::string instead) {
        findings_.push_back(
            {file_, std::move(path), at, code, severity, std::move(message), std::move(instead)});
    }

    static Severity severity_in(Record record) {
        // A fault at the root makes the program refuse the whole document, while one in a circle
        // or attachment costs that record or less.
        return record == Record::Root ? Severity::Error : Severity::Warning;
    }

    // A finding about a missing key is not repeated where one about a misspelled name or a value in place of
    // members already explains it (the same path, one inside it, or one around it).
    bool explained(const std::string& path) const {
        auto inside = [](const std::string& inner, const std::string& outer) {
            // The dot is part of the comparison, so "size.width" lies inside "size" but "sizes"
            // does not.
            return inner.size() > outer.size() && inner.compare(0, outer.size() + 1, outer + ".") == 0;
        };
        return std::any_of(explained_.begin(), explained_.end(), [&](const std::string& done) {
            return path == done || inside(path, done) || inside(done, path);
        });
    }

    // The reader refused the text: a syntax error or one of its limits.
    void refused(const boost::property_tree::json_parser::json_parser_error& error) {
        const std::string message = error.message();
        const int line = static_cast<int>(error.line());
        auto starts = [&message](const std::string& prefix) { return message.rfind(prefix, 0) == 0; };
        // The reader counts lines as this index does; the column is the index's where both stop on one line.
        auto column_on = [this](int on_line) {
            // Scans the text a second time to find where the index stopped. If it stopped on
            // another line, its column would mislead, and column 1 is used.
            const PositionIndex index = index_positions(text_);
            return index.stopped && index.stopped->line == on_line ? index.stopped->column : 1;
        };
        // The cases are told apart by the start of the reader's message, built from the same
        // limits, so the wording here has to follow the reader's. A message that matches none of
        // them is reported as a syntax error.
        if (starts("document larger than " + std::to_string(doc::max_bytes) + " bytes")) {
            add({1, 1}, "", "too-large", Severity::Error,
                message + ": the loader reads at most " + std::to_string(doc::max_bytes) + " bytes",
                kRefused);
        } else if (starts("more than " + std::to_string(doc::max_values) + " values")) {
            add({std::max(line, 1), 1}, "", "too-many-values", Severity::Error,
                message + ": the loader reads at most " + std::to_string(doc::max_values) + " values",
                kRefused);
        } else if (starts("nesting deeper than " + std::to_string(doc::max_nesting) + " levels")) {
            add({std::max(line, 1), column_on(line)}, "", "too-deep", Severity::Error,
                message + ": the loader reads at most " + std::to_string(doc::max_nesting) +
                    " levels of objects and arrays",
                kRefused);
        } else {
            // The line is raised to at least 1, because findings count lines from 1 and the error
            // may carry 0.
            const TextPosition stop{std::max(line, 1), column_on(line)};
            missing_separator(message, stop);  // on a line before: said first
            add(stop, "", "syntax", Severity::Error, "not JSON: " + message, kRefused);
        }
    }

    // A member or element that starts a line where a ',' or the closing bracket was expected: the one
    // missing belongs at the end of the line before, which is where it is also reported.
    void missing_separator(const std::string& message, TextPosition stop) {
        // These are the two messages of the parser that mean a separator or closing bracket was
        // expected; any other syntax error is left to the finding at the stop itself.
        const bool object = message == "expected '}' or ','";
        if (!object && message != "expected ']' or ','") {
            return;
        }
        std::vector<std::string> lines;
        std::istringstream in(text_);
        // Reads no further than the line of the stop, so the last element of lines is that line.
        for (std::string text; static_cast<int>(lines.size()) < stop.line && std::getline(in, text);) {
            lines.push_back(text);
        }
        if (static_cast<int>(lines.size()) < stop.line) {
            return;
        }
        auto blank_before = [](const std::string& text, std::size_t end) {
            return text.substr(0, end).find_first_not_of(" \t\r") == std::string::npos;
        };
        auto columns = [](const std::string& text, std::size_t end) {  // characters, as positions.h counts
            return static_cast<int>(
                std::count_if(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(end),
                              [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
        };
        const std::string& stopped = lines[static_cast<std::size_t>(stop.line - 1)];
        std::size_t at = 0;  // the byte of the stop's column
        for (int column = 0; at < stopped.size(); ++at) {
            // Continuation bytes of UTF-8 (binary 10xxxxxx) do not start a character and are
            // skipped in the count. If the column lies past the end, at stays at the size of the
            // line and the whole line is tested.
            if ((static_cast<unsigned char>(stopped[at]) & 0xC0) != 0x80 && ++column == stop.column) {
                break;
            }
        }
        if (!blank_before(stopped, at)) {
            return;  // the stop is inside its line: the place is already right
        }
        for (int before = stop.line - 1; before >= 1; --before) {
            const std::string& text = lines[static_cast<std::size_t>(before - 1)];
            const std::size_t last = text.find_last_not_of(" \t\r");
            if (last == std::string::npos) {
                continue;
            }
            add({before, columns(text, last + 1) + 1}, "", "syntax", Severity::Error,
                std::string("not JSON: a ',' or the closing ") + (object ? "'}'" : "']'") +
                    " is missing at the end of this line (the reader stopped at line " +
                    std::to_string(stop.line) + ", column " + std::to_string(stop.column) + ")",
                kRefused);
            return;
        }
    }

    void document(const Node& root) {
        // Without an object at the top there are no names to look up, so this one finding stands
        // for all the missing keys.
        if (!root.pos->object) {
            add(root.pos->value, "", "expected-object", Severity::Error,
                "the document is " + (root.pos->array ? std::string("an array") : "a single value") +
                    "; a home document is an object with \"canvas\" and \"circles\"",
                kRefused);
            return;
        }
        // Record and node are the same at the top of a record; structure() then moves node down
        // into nested objects while record stays, because paths in the table are relative to the
        // record. The call must precede keys(), which relies on what it explains.
        structure(Record::Root, root, root, "");
        keys(Record::Root, root, nullptr);
    }

    // Names in the record that the program does not read, repeated names of which only the first is read,
    // and arrays or values where members are looked up.
    void structure(Record kind, const Node& record, const Node& node, const std::string& prefix) {
        std::map<std::string, std::size_t> seen;
        for (const auto& [name, child] : children(node)) {
            const std::string full = joined(prefix, name);
            if (name.find('.') != std::string::npos) {
                // Tested before the table, since a member literally named "size.width" would match
                // the row of that path although no lookup reaches it.
                unread(kind, record, child, prefix, name);  // lookups split paths at dots: never found
                continue;
            }
            const KeyRow* row = find_key(kind, full);
            const bool prefix_of_keys = is_key_prefix(kind, full);
            // Only names the program reads are reported as repeated; a repeated unknown name gets
            // the unknown or misspelled finding each time. The later copies are not looked into,
            // as their content has no effect.
            if (seen[name]++ > 0 && (row || prefix_of_keys)) {
                add(child.pos->key, child.path, "duplicate-key", Severity::Warning,
                    quoted(name) + " is written again in " + describe_record(kind, prefix) +
                        "; the program reads only the first",
                    "ignored");
                continue;
            }
            if (row) {
                continue;  // values are checked by keys(), holders by holder()
            }
            if (prefix_of_keys) {
                // The program would look up members by name here, which neither an array nor a
                // single value has, so the keys below it count as missing.
                if (!child.pos->object) {
                    const std::vector<std::string> names = names_below(kind, full);
                    add(child.pos->key, child.path, child.pos->array ? "array" : "expected-object",
                        severity_in(kind),
                        quoted(name) + " is " + (child.pos->array ? "an array" : "a value") +
                            "; the program looks up its members " + joined_list(names) + " by name",
                        "it finds none: " + fallbacks(kind, full).text);
                    // Remembered so that keys() can leave out the missing keys below this path,
                    // which this finding already accounts for.
                    explained_.insert(child.path);
                } else {
                    structure(kind, record, child, full);
                }
                continue;
            }
            unread(kind, record, child, prefix, name);
        }
    }

    // A name the program does not read: a dotted name, a near miss, or an unknown key.
    void unread(Record kind, const Node& record, const Node& child, const std::string& prefix,
                const std::string& name) {
        const std::string full = joined(prefix, name);
        // A dotted name that matches no key or prefix falls through to the suggestions and the
        // unknown key below.
        if (name.find('.') != std::string::npos && (find_key(kind, full) || is_key_prefix(kind, full))) {
            // "size.width" is read as {"size": {"width": ...}}.
            std::string nested = "...";
            // Wraps from the last name outwards. For "size.width" the first round takes "width"
            // and gives {"width": ...}, the second takes "size" and gives {"size": {"width":
            // ...}}, and then no dot is left and the loop ends.
            std::size_t end = name.size();
            while (end != std::string::npos) {
                const std::size_t dot = end == 0 ? std::string::npos : name.rfind('.', end - 1);
                const std::size_t begin = dot == std::string::npos ? 0 : dot + 1;
                nested = "{" + quoted(name.substr(begin, end - begin)) + ": " + nested + "}";
                end = dot;
            }
            const Consequence then = consequence(kind, record, full);
            add(child.pos->key, child.path, "dotted-key", then.severity,
                quoted(name) +
                    " is one member name; the program reads it as members inside members: " + nested,
                "ignored; " + then.text);
            explained_.insert(key_path(record, full));
            return;
        }
        // The consequence is worked out for the suggested key, not for the written one: what
        // matters to the reader of the message is what the program does while that key is missing.
        if (const auto suggestion = suggest(kind, prefix, name)) {
            const Consequence then = consequence(kind, record, *suggestion);
            add(child.pos->key, child.path, "misspelled-key", then.severity,
                quoted(name) + " is not read in " + describe_record(kind, prefix) + "; did you mean " +
                    quoted(last_part(*suggestion, prefix)) + "?",
                "ignored; " + then.text);
            // The key meant is recorded, not the name written, because missing() and pair() ask
            // about the paths of the table.
            explained_.insert(key_path(record, *suggestion));
            return;
        }
        add(child.pos->key, child.path, "unknown-key", Severity::Warning,
            quoted(name) + " is not a key of " + describe_record(kind, prefix), "ignored");
    }

    static std::string last_part(const std::string& suggestion, const std::string& prefix) {
        // Drops the prefix the message already names, so "size.width" under "size" reads "width".
        // A suggestion from elsewhere in the record does not start with the prefix and is kept
        // whole.
        if (!prefix.empty() && suggestion.compare(0, prefix.size() + 1, prefix + ".") == 0) {
            return suggestion.substr(prefix.size() + 1);
        }
        return suggestion;
    }

    static std::string describe_record(Record kind, const std::string& prefix) {
        std::string where = record_name(kind);
        return prefix.empty() ? where : quoted(prefix) + " of " + where;
    }

    static std::vector<std::string> names_below(Record kind, const std::string& prefix) {
        std::vector<std::string> names;
        for (const KeyRow& row : key_table()) {
            const std::string path = row.path;
            if (row.record == kind && path.compare(0, prefix.size() + 1, prefix + ".") == 0) {
                // Gives whole remainders, not just the next name: "position" of a circle yields
                // born.x, born.y, seat.x and seat.y.
                names.push_back(path.substr(prefix.size() + 1));
            }
        }
        return names;
    }

    static const KeyRow* first_below(Record kind, const std::string& prefix) {
        // An exact row goes first; otherwise the first row below the path will do, since the
        // caller asks only whether there is one.
        if (const KeyRow* row = find_key(kind, prefix)) {
            return row;
        }
        for (const KeyRow& row : key_table()) {
            const std::string path = row.path;
            if (row.record == kind && path.compare(0, prefix.size() + 1, prefix + ".") == 0) {
                return &row;
            }
        }
        return nullptr;
    }

    struct Consequence {
        std::string text;
        Severity severity = Severity::Warning;
    };

    // What the program does for every key at or under path when none of them is there: each fallback once,
    // the keys named where its words do not name them, the ones a user sees before the ones without a
    // visible effect (a circle's seat before its fly-in start); an error where the document cannot do
    // without one of them.
    static Consequence fallbacks(Record kind, const std::string& path) {
        // Pointers into the table, so sorting them for the message leaves the table's own order
        // alone.
        std::vector<const KeyRow*> rows;
        for (const KeyRow& row : key_table()) {
            const std::string key = row.path;
            if (row.record == kind && (key == path || key.compare(0, path.size() + 1, path + ".") == 0)) {
                rows.push_back(&row);
            }
        }
        // false sorts before true: required keys come first, then those with a visible fallback,
        // then the unseen ones. Within these the table's order is kept.
        std::stable_sort(rows.begin(), rows.end(), [](const KeyRow* a, const KeyRow* b) {
            return std::make_pair(!a->required, a->unseen) < std::make_pair(!b->required, b->unseen);
        });
        // The fallbacks in that order, each with the keys it is for.
        std::vector<std::pair<std::string, std::vector<std::string>>> said;
        Consequence then;
        for (const KeyRow* row : rows) {
            auto it = std::find_if(said.begin(), said.end(),
                                   [row](const auto& s) { return s.first == row->instead; });
            if (it == said.end()) {
                said.push_back({row->instead, {}});
                // The iterator is taken again because push_back may have moved the elements.
                it = std::prev(said.end());
            }
            it->second.push_back(row->path);
            if (row->required) {
                // One required key among the rows is enough to raise the severity to that of the
                // record.
                then.severity = severity_in(kind);
            }
        }
        std::vector<std::string> parts;
        for (const auto& [instead, keys] : said) {
            // "falls back to 255" says nothing of which key: name them.
            const bool nameless = instead.rfind("falls back", 0) == 0;
            // With a single row the fallback needs no name beside it, since the caller's message
            // already says which key is meant.
            if (!nameless || rows.size() == 1) {
                parts.push_back(instead);
            } else if (keys.size() == 1) {
                parts.push_back(keys[0] + " " + instead);
            } else {
                // Turns the verb into the plural by cutting "falls" off the front. A text
                // attachment without "color" gives "color.r, color.g, color.b fall back to 255;
                // color.a falls back to 255 (opaque)".
                parts.push_back(joined_list(keys) + " fall" + instead.substr(std::string("falls").size()));
            }
        }
        for (const std::string& part : parts) {
            then.text += then.text.empty() ? part : "; " + part;
        }
        return then;
    }

    // What follows for the key a misspelled name stands for: nothing more when that key is there anyway.
    static Consequence consequence(Record kind, const Node& record, const std::string& meant) {
        // If the right key is present too, the stray name costs nothing but itself, and the
        // default severity, a warning, stays.
        if (locate(record, meant).complete || !first_below(kind, meant)) {
            return {quoted(meant) + " is there as well and is read"};
        }
        Consequence then = fallbacks(kind, meant);
        then.text = quoted(meant) + " counts as missing: " + then.text;
        return then;
    }

    // Every key of the table for this record.
    void keys(Record kind, const Node& record, CircleContext* circle) {
        // Rows of a group follow one another in the table, and the first of them stands for the
        // whole group; this set keeps the others from repeating the check.
        std::set<std::string> groups_done;
        for (const KeyRow& row : key_table()) {
            if (row.record != kind) {
                continue;
            }
            if (row.conversion == Conversion::Holder) {
                holder(kind, row, record);
                continue;
            }
            if (row.together == Together::Alone) {
                alone(kind, row, record);
            } else if (groups_done.insert(group_path(row)).second) {
                if (row.together == Together::Pair) {
                    // Image attachments have a "size" pair as well, and the circle around them is
                    // still passed in while they are checked. Giving pair() no circle there keeps
                    // an image's size from being judged as the circle's.
                    pair(kind, row, record, kind == Record::Circle ? circle : nullptr);
                } else if (circle) {
                    quad(row, record, *circle);
                }
            }
        }
    }

    std::string key_path(const Node& record, const std::string& relative) const {
        return record.path.empty() ? relative : record.path + "." + relative;
    }

    void missing(Record kind, const KeyRow& row, const Node& record, const Located& at) {
        const std::string path = key_path(record, row.path);
        if (explained(path)) {
            return;
        }
        // Placed at the deepest object that was found, which is where the key would have to be
        // added: with "canvas" present but no "size", the finding points at "canvas".
        add(at.node.pos->key, path, "missing-key", severity_in(kind),
            describe_record(kind, "") + " needs " + quoted(row.path), row.instead);
    }

    void alone(Record kind, const KeyRow& row, const Node& record) {
        const Located at = locate(record, row.path);
        // An absent key that has a fallback is normal and is passed over without a finding.
        if (!at.complete) {
            if (row.required) {
                missing(kind, row, record, at);
            }
            return;
        }
        const Node& node = at.node;
        if (node.container()) {
            // A container has no text of its own, so as a string it reads as empty, while the
            // number and bool conversions fail on it and the row's fallback applies.
            add(node.pos->value, node.path, "expected-value", severity_in(kind),
                quoted(row.path) + " is " + describe(node) + "; the program needs a value here",
                row.conversion == Conversion::String ? "it reads as empty text" : row.instead);
            return;
        }
        switch (row.conversion) {
            case Conversion::String:
                // Any text is a valid string, so only picture names have something to check. An
                // empty name is passed over for a circle's button and shadow, but an image is
                // looked up even then.
                if (row.picture && (kind == Record::Image || !node.tree->data().empty())) {
                    picture(row, node);
                }
                break;
            case Conversion::Float:
                if (!doc::get_float(*record.tree, row.path)) {
                    bad_value(kind, row, node, "is not a number");
                }
                break;
            case Conversion::Int:
                // Converts through the same lookup function as the program's own reading, so the
                // linter does not need a second idea of what counts as a whole number. The range
                // matters only for rows that hold a byte.
                if (const auto value = doc::get_int(*record.tree, row.path)) {
                    if (row.byte_range && (*value < 0 || *value > 255)) {
                        out_of_range(row, node, *value);
                    }
                } else {
                    bad_value(kind, row, node, "is not a whole number");
                }
                break;
            case Conversion::Bool:
                if (!doc::get_bool(*record.tree, row.path)) {
                    bad_value(kind, row, node, "is not 1, 0, true or false");
                }
                break;
            // Not handled here: keys() sends strict integers to quad() as a group and holders to
            // holder().
            case Conversion::StrictInt:
            case Conversion::Holder:
                break;
        }
    }

    // A colour component outside 0..255, with the value the program uses instead.
    void out_of_range(const KeyRow& row, const Node& node, int value) {
        // Shows the rule together with its result, for example 300 becomes 255 where the value is
        // clamped and 44 where the low 8 bits are kept.
        add(node.pos->value, node.path, "out-of-range", Severity::Warning,
            std::to_string(value) + " is outside 0..255",
            std::string(row.out_of_range) + ": " + std::to_string(value) + " becomes " +
                std::to_string(byte_used(row, value)));
    }

    void bad_value(Record kind, const KeyRow& row, const Node& node, const char* why) {
        add(node.pos->value, node.path, "bad-value", severity_in(kind),
            quoted(row.path) + ": " + describe(node) + " " + why, row.instead);
    }

    // Keys read only together (floats): each must convert, else the pair is not used.
    void pair(Record kind, const KeyRow& first, const Node& record, CircleContext* circle) {
        const std::vector<const KeyRow*> rows = group_of(first);
        const std::string group = group_path(first);
        std::vector<std::string> present;
        // The two lists are filled by presence, not by validity: a value that does not convert
        // counts as present, gets its own finding, and does not lead to one about an incomplete
        // pair.
        std::vector<std::string> absent;
        bool all_convert = true;
        for (const KeyRow* row : rows) {
            const Located at = locate(record, row->path);
            if (!at.complete) {
                absent.push_back(row->path);
                all_convert = false;
                if (row->required) {
                    missing(kind, *row, record, at);
                }
                continue;
            }
            present.push_back(row->path);
            if (at.node.container()) {
                add(at.node.pos->value, at.node.path, "expected-value", severity_in(kind),
                    quoted(row->path) + " is " + describe(at.node) + "; the program needs a number here",
                    row->instead);
                all_convert = false;
            } else if (!doc::get_float(*record.tree, row->path)) {
                bad_value(kind, *row, at.node, "is not a number");
                all_convert = false;
            }
        }
        // If the group itself is missing, this is the deepest object above it, which still has a
        // place in the text.
        const Located group_at = locate(record, group);
        const Node& group_node = group_at.node;
        if (all_convert) {
            // Both keys converted one by one, so the pair is now read as the program reads it, and
            // the values are judged together.
            const auto values = doc::get_float_pair(*record.tree, rows[0]->path, rows[1]->path);
            if (values) {
                settled_pair(kind, first, group_node, *values, circle);
            }
            return;
        }
        // For a required pair the loop has already reported each key that is absent or unusable,
        // so a finding about the pair would only repeat them.
        if (first.required || explained(key_path(record, group))) {
            return;
        }
        if (!present.empty() && !absent.empty()) {
            add(group_node.pos->key, key_path(record, group), "incomplete", Severity::Warning,
                joined_list(present) + " is given but " + joined_list(absent) +
                    " is missing; the program uses them only together",
                first.instead);
        } else if (present.empty() && circle && group == "size") {
            // Neither key of a circle's size is there. Other pairs may be left out without a word,
            // but a circle without a size shows nothing, which is worth saying.
            add(record.pos->key, key_path(record, group), "empty-circle", Severity::Warning,
                "the circle has no size",
                std::string("it stays 0 x 0 and shows nothing") + images_skipped(*circle));
        }
    }

    static std::string images_skipped(const CircleContext& circle) {
        return circle.images ? "; its " + count_of(circle.images, "image is", "images are") + " skipped" : "";
    }

    // A pair that converts: the canvas must be usable, a circle's size must show something.
    void settled_pair(Record kind, const KeyRow& first, const Node& group_node,
                      std::pair<float, float> values, CircleContext* circle) {
        const std::string group = group_path(first);
        std::ostringstream size;
        size << values.first << " x " << values.second;
        // The root has no circle context, so the two tests in this method do not both apply to one
        // pair.
        if (kind == Record::Root && group == "canvas.size" &&
            !doc::is_valid_canvas({values.first, values.second})) {
            add(group_node.pos->key, group_node.path, "canvas-invalid", Severity::Error,
                "the canvas is " + size.str() + "; both sides must be finite and greater than zero",
                kRefused);
        }
        if (circle && group == "size" && !doc::is_valid_canvas({values.first, values.second})) {
            // The images need a design size greater than zero both ways; the disc and the clip need a width.
            std::string instead;
            // Written as a negated comparison so that NaN, for which every comparison is false,
            // counts as unusable too; infinity needs the second test.
            if (!(values.first > 0.f) || !std::isfinite(values.first)) {
                instead = "the circle shows nothing";
            }
            if (circle->images) {
                // With a size of 100 x 0 the width is usable, so only the images are affected: two
                // of them give "its 2 images are skipped". With 0 x 100 the same words follow "the
                // circle shows nothing". If the width is usable and there are no images, nothing
                // is reported.
                instead += instead.empty() ? "its " : "; its ";
                instead += count_of(circle->images, "image is", "images are") + " skipped";
            }
            if (!instead.empty()) {
                add(group_node.pos->key, group_node.path, "empty-circle", Severity::Warning,
                    "the circle's size is " + size.str(), instead);
            }
        }
    }

    // The disc's colour: all four components or none, each a plain integer, else the load stops here.
    void quad(const KeyRow& first, const Node& record, const CircleContext& circle) {
        const std::string group = group_path(first);
        const std::vector<const KeyRow*> rows = group_of(first);
        // Asked before the strict conversion, which throws on bad text: an incomplete colour is
        // not used at all, so its components must not be reported as stopping the load.
        const auto texts = doc::get_rgba_texts(*record.tree, group);
        if (!texts) {
            std::vector<std::string> present;
            std::vector<std::string> absent;
            for (const KeyRow* row : rows) {
                (locate(record, row->path).complete ? present : absent)
                    .push_back(last_part(row->path, group));
            }
            // With no component present the colour was simply left out, which is allowed.
            if (!present.empty() && !explained(key_path(record, group))) {
                add(locate(record, group).node.pos->key, key_path(record, group), "incomplete",
                    Severity::Warning,
                    quoted(group) + " has " + joined_list(present) + " but not " + joined_list(absent) +
                        "; the program uses the colour only with all four",
                    first.instead);
            }
            return;
        }
        // The conversion throws at a bad component without saying which one it was, so the handler
        // below tries them again one at a time.
        try {
            const auto rgba = doc::get_strict_rgba(*record.tree, group);
            // rgba and rows run in the same order, r, g, b, a, so one index serves both.
            for (std::size_t i = 0; rgba && i < rows.size(); ++i) {
                if ((*rgba)[i] < 0 || (*rgba)[i] > 255) {
                    const Node node = locate(record, rows[i]->path).node;
                    out_of_range(*rows[i], node, (*rgba)[i]);
                }
            }
        } catch (const boost::bad_lexical_cast&) {
            // For the second of four circles index is 1 and after is 2: the message says that it
            // and the 2 circles after it are not shown and that the circle before it stays.
            const std::size_t after = circle.count - circle.index - 1;
            std::string instead = "the load stops at this circle: it ";
            if (after == 0) {
                instead += "is not shown";
            } else {
                instead += after == 1
                               ? "and the circle after it are not shown"
                               : "and the " + std::to_string(after) + " circles after it are not shown";
            }
            if (circle.index == 1) {
                instead += "; the circle before it stays";
            } else if (circle.index > 1) {
                instead += "; the " + std::to_string(circle.index) + " circles before it stay";
            }
            // Each component that is not a plain integer gets a finding of its own with the same
            // consequence, so several can be corrected in one go.
            for (const KeyRow* row : rows) {
                const Node node = locate(record, row->path).node;
                try {
                    doc::to_strict_int(node.tree->data());
                } catch (const boost::bad_lexical_cast&) {
                    add(node.pos->value, node.path, "strict-colour", Severity::Error,
                        quoted(row->path) + ": " + describe(node) + " is not a plain integer", instead);
                }
            }
        }
    }

    void picture(const KeyRow& row, const Node& node) {
        if (!options_.check_pictures) {
            return;
        }
        const std::string& name = node.tree->data();
        const PictureLookup lookup = look_up(name);
        if (lookup.found) {
            return;
        }
        // A refusal is about the form of the name, not about missing files, so neither the search
        // paths nor a similar picture is mentioned.
        if (!lookup.refusal.empty()) {
            add(node.pos->value, node.path, "picture-refused", Severity::Warning,
                quoted(name) + " is refused by the picture lookup: " + lookup.refusal, row.picture);
            return;
        }
        const stage::FileUtils* files = stage::FileUtils::getInstance();
        // An empty resource root is shown as "." so that the message does not end in nothing.
        const std::string root = files->getResourceRoot().empty() ? "." : files->getResourceRoot();
        std::string where = joined_list(files->getSearchPaths());
        const std::vector<std::string> resolutions = files->getSearchResolutionsOrder();
        if (!resolutions.empty()) {
            where += " (and their " + joined_list(resolutions) + ")";
        }
        std::string message =
            quoted(name) + " is not found under " + (where.empty() ? "" : where + " in ") + root;
        if (const auto meant = nearest_picture(name)) {
            message += "; did you mean " + quoted(*meant) + "?";
        }
        add(node.pos->value, node.path, "picture-not-found", Severity::Warning, message, row.picture);
    }

    // The one picture under the search paths that a name not found probably stands for, if it is found.
    std::optional<std::string> nearest_picture(const std::string& name) {
        // The list is made on the first picture that is not found and kept for the rest of the
        // run, so documents without such a picture do not pay for it. The optional tells "not
        // listed yet" from "listed and empty".
        if (!picture_names_) {
            picture_names_ = pictures_under_search_paths();
        }
        const std::optional<std::string> meant = meant_picture(name, *picture_names_);
        // The candidate goes through the real lookup as well, so that a name is not suggested
        // which the program could not find either.
        if (!meant || !look_up(*meant).found) {
            return std::nullopt;
        }
        return meant;
    }

    // A holder and its records.
    void holder(Record owner, const KeyRow& row, const Node& record) {
        const Located at = locate(record, row.path);
        if (!at.complete) {
            if (row.required) {
                missing(owner, row, record, at);
            }
            return;
        }
        const Node& node = at.node;
        std::vector<std::string> members;
        // Members that are records get a number in their paths even when there is just one of
        // them; other names inside the holder get one only when repeated.
        std::set<std::string> indexed;
        for (const HeldRecord& held : row.holds) {
            members.push_back(quoted(held.member));
            indexed.insert(held.member);
        }
        // At the root the row's text speaks of a refused document, which fits a missing "circles".
        // Here the key is present but holds no members to find, so the words differ.
        const std::string none = owner == Record::Root ? "no circle is shown" : row.instead;
        if (!node.pos->object) {
            add(node.pos->key, node.path, node.pos->array ? "array" : "expected-object", severity_in(owner),
                quoted(row.path) + " is " + (node.pos->array ? "a JSON array" : "a value") +
                    "; the program looks for its members named " + joined_list(members) + " and finds none",
                none);
            return;
        }
        // Counted before the walk, because the message about a colour that stops the load tells
        // how many circles follow.
        const std::size_t circles = owner == Record::Root ? doc::records(*node.tree, "circle").size() : 0;
        std::size_t circle_index = 0;
        for (const auto& [name, child] : children(node, indexed)) {
            // The init capture gives the name an ordinary reference, since C++17 lambdas cannot
            // capture a structured binding directly.
            const auto held =
                std::find_if(row.holds.begin(), row.holds.end(),
                             [&member = name](const HeldRecord& h) { return member == h.member; });
            if (held == row.holds.end()) {
                held_unread(owner, row, child, name);
                continue;
            }
            if (held->kind == Record::Circle) {
                // The images are left at 0 here and counted in held_record(), once the member is
                // known to be an object.
                CircleContext context{circle_index++, circles, 0, {}};
                // Points at a local of this loop round, so it is cleared before the context goes
                // away. While it is set, the attachments below can reach the circle they belong
                // to.
                current_circle_ = &context;
                held_record(held->kind, child);
                current_circle_ = nullptr;
            } else {
                // Images and texts come here from the circle's own "attachments", and
                // current_circle_ still names that circle.
                held_record(held->kind, child);
            }
        }
        // An empty "circles" object does not lead to a refused document, hence a warning instead
        // of the error for a missing one.
        if (owner == Record::Root && circles == 0) {
            add(node.pos->key, node.path, "no-circles", Severity::Warning,
                "\"circles\" has no member named \"circle\"", "the home screen shows no circle");
        }
    }

    void held_unread(Record owner, const KeyRow& row, const Node& child, const std::string& name) {
        std::vector<std::string> members;
        for (const HeldRecord& held : row.holds) {
            members.push_back(quoted(held.member));
        }
        const std::string instead = "ignored: only members named " + joined_list(members) + " are read";
        // The holder's path serves as prefix, so names_at() offers its record members: "circel"
        // inside "circles" leads to "circles.circle", shown as "circle".
        if (const auto suggestion = suggest(owner, row.path, name)) {
            add(child.pos->key, child.path, "misspelled-key", Severity::Warning,
                quoted(name) + " is not read in " + quoted(row.path) + "; did you mean " +
                    quoted(last_part(*suggestion, row.path)) + "?",
                instead);
        } else {
            add(child.pos->key, child.path, "unknown-key", Severity::Warning,
                quoted(name) + " is not read in " + quoted(row.path), instead);
        }
    }

    void held_record(Record kind, const Node& node) {
        if (!node.pos->object) {
            // Without members each key of the record is missing, so one finding with the overall
            // result replaces a list of single fallbacks.
            const char* instead = kind == Record::Circle
                                      ? "the circle gets every default: 0 x 0, it shows nothing"
                                  : kind == Record::Image ? "the image is skipped"
                                                          : "the attachment is never drawn";
            add(node.pos->key, node.path, node.pos->array ? "array" : "expected-object", Severity::Warning,
                std::string(record_name(kind)) + " written as " + (node.pos->array ? "an array" : "a value") +
                    " has no keys",
                instead);
            return;
        }
        if (kind == Record::Circle && current_circle_) {
            // Needed before the size is checked: a circle without a usable size skips its images.
            if (const auto attachments = node.tree->get_child_optional("attachments")) {
                current_circle_->images = doc::records(*attachments, "image").size();
            }
        }
        // What explains a missing key lies inside the same record.
        std::set<std::string> outer;
        // The record starts with an empty set and the outer one waits in the local; the second
        // swap puts it back. This way a circle's own entries return after each of its attachments.
        std::swap(outer, explained_);
        structure(kind, node, node, "");
        keys(kind, node, current_circle_);
        // Names of texts need more than the check for presence and kind that the table's row
        // gives, which has no finding for an absent name.
        if (kind == Record::Text) {
            text_name(node);
        }
        std::swap(outer, explained_);
    }

    // A text attachment is drawn only for changes whose key equals its name.
    void text_name(const Node& record) {
        const Located at = locate(record, "name");
        if (at.complete && at.node.container()) {
            return;  // reported as a value expected
        }
        const std::string name = doc::get_string(*record.tree, "name", "");
        if (name.empty()) {
            // Points at the empty value if there is one, otherwise at the attachment that lacks
            // the name.
            add(at.complete ? at.node.pos->value : record.pos->key, key_path(record, "name"), "empty-name",
                Severity::Warning,
                at.complete ? "the text attachment's name is empty" : "the text attachment has no name",
                "it is never drawn: no text change matches an empty name");
            return;
        }
        if (current_circle_) {
            // emplace() leaves an existing entry alone, so first is the earliest attachment of
            // that name in this circle, and fresh is false for the later ones. The same name in
            // another circle is no repetition.
            const auto [first, fresh] = current_circle_->text_names.emplace(name, at.node);
            if (!fresh) {
                add(at.node.pos->value, at.node.path, "duplicate-text-name", Severity::Warning,
                    "another text attachment of this circle is named " + quoted(name) + " (line " +
                        std::to_string(first->second.pos->value.line) + ")",
                    "both draw on every change of " + quoted(name) +
                        "; each drawing replaces the one before, so only the last shows");
            }
        }
        // Repeated names are kept too, so that each attachment no change reaches is reported at
        // its own place.
        named_texts_.push_back({name, at.node});
    }

    // Text changes that reach no attachment, and attachments that no change reaches.
    void check_texts(const Texts& texts) {
        std::set<std::string> names;
        for (const NamedText& named : named_texts_) {
            names.insert(named.name);
        }
        std::set<std::string> keys_given;
        for (const TextChange& change : texts.changes) {
            if (change.key.empty()) {
                continue;  // reported when the file was read
            }
            keys_given.insert(change.key);
            if (names.count(change.key)) {
                continue;
            }
            std::string message = "no text attachment of " + file_ + " is named " + quoted(change.key);
            std::optional<std::string> nearest;
            // One more than the largest distance accepted, so a name at most 2 edits away is
            // suggested. Since the comparison is strict, the alphabetically first of equally near
            // names wins.
            std::size_t best = 3;
            for (const std::string& name : names) {
                const std::size_t distance = edit_distance(change.key, name);
                if (distance < best) {
                    best = distance;
                    nearest = name;
                }
            }
            if (nearest) {
                message += "; did you mean " + quoted(*nearest) + "?";
            }
            // Written directly instead of through add(), which would put the linted document's
            // name on a finding that belongs to the texts file. The change's key takes the place
            // of a path.
            findings_.push_back({texts.file,
                                 change.key,
                                 {change.line, 1},
                                 "text-key-unmatched",
                                 Severity::Warning,
                                 message,
                                 "the change draws nothing"});
        }
        // The reverse direction: names from the document against the keys given. Empty keys were
        // left out of the set, and empty names did not enter the list.
        for (const NamedText& named : named_texts_) {
            if (!keys_given.count(named.name)) {
                add(named.at.pos->value, named.at.path, "text-unreached", Severity::Warning,
                    "no line of " + texts.file + " has the key " + quoted(named.name),
                    "the attachment draws nothing with these texts");
            }
        }
    }

    // These three refer to the caller's objects, which have to outlive the linter.
    const std::string& text_;
    const std::string& file_;
    const LintOptions& options_;
    std::vector<Finding> findings_;
    // Paths of keys whose absence another finding already accounts for. Belongs to the record
    // being checked; held_record() swaps it on the way in and out.
    std::set<std::string> explained_;
    // The circle whose record or attachments are being checked, or null outside of circles.
    CircleContext* current_circle_ = nullptr;
    // Gathered across all circles and used by check_texts(); the nodes in it still point into the
    // tree and index of run().
    std::vector<NamedText> named_texts_;
    std::optional<std::vector<std::string>> picture_names_;
};

}  // namespace

Texts read_texts(const std::string& content, const std::string& file, std::vector<Finding>& findings) {
    // Problems found while reading the lines are appended to the caller's list, at column 1
    // because a problem carries just its line. The changes that were read are returned even when
    // there were problems.
    host_side::Texts read = host_side::readTexts(content);
    for (const host_side::TextsProblem& problem : read.problems) {
        findings.push_back({file,
                            "",
                            {problem.line, 1},
                            "texts-line",
                            problem.error ? Severity::Error : Severity::Warning,
                            problem.message,
                            problem.instead});
    }
    return {file, std::move(read.changes)};
}

std::vector<Finding> lint_document(const std::string& text, const std::string& file,
                                   const LintOptions& options) {
    // The linter is a temporary that lives until the end of this statement, which keeps its
    // references to the arguments valid for the whole run.
    return Linter(text, file, options).run();
}

std::string clean_line(const std::string& text, const std::string& file) {
    // Stays 0 when the text does not parse or has no "circles". The function trusts the caller
    // that there were no findings and only adds the count.
    std::size_t circles = 0;
    try {
        const ptree tree = doc::parse(text);
        if (const auto holder = tree.get_child_optional("circles")) {
            circles = doc::records(*holder, "circle").size();
        }
    } catch (const boost::property_tree::json_parser::json_parser_error&) {
        // not clean then; said as it is
    }
    return file + ": clean, " + count_of(circles, "circle", "circles");
}

void use_app_search_paths(const std::string& root) {
    // Sets the shared instance that look_up() also uses, so it affects picture checks in the whole
    // process and has to happen before a document is linted with them.
    stage::FileUtils::getInstance()->setResourceRoot(root);
    useAppResourceLookup();
}

const char* severity_name(Severity severity) {
    return severity == Severity::Error ? "error" : "warning";
}

}  // namespace family::lint
