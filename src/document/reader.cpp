#include "document/reader.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <boost/property_tree/json_parser.hpp>

namespace family::document {
namespace {

// Refuses text past the limits before the recursive reader sees it. Brackets and commas inside strings do not
// count; values are counted as the root plus one per comma and per container opened, an upper bound of the
// members and elements there are. Invalid text is left for the reader to report: as long as the reader
// accepts the text, it agrees with this scan on where strings begin and end. Throws at the first limit
// passed, naming its line.
void refuse_past_limits(const std::string& json) {
    if (json.size() > max_bytes) {
        throw boost::property_tree::json_parser_error("document larger than " + std::to_string(max_bytes) +
                                                          " bytes (" + std::to_string(json.size()) +
                                                          " bytes)",
                                                      "", 0);
    }
    std::size_t values = 1;
    std::size_t depth = 0;
    std::size_t line = 1;
    bool in_string = false;
    for (std::size_t i = 0; i < json.size(); ++i) {
        const char c = json[i];
        if (c == '\n') {
            ++line;
        } else if (in_string) {
            if (c == '\\') {
                ++i;  // an escaped character never ends the string
            } else if (c == '"') {
                in_string = false;
            }
        } else if (c == '"') {
            in_string = true;
        } else if (c == ',' || c == '{' || c == '[') {
            if (++values > max_values) {
                throw boost::property_tree::json_parser_error(
                    "more than " + std::to_string(max_values) + " values", "", line);
            }
            if (c != ',' && ++depth > max_nesting) {
                throw boost::property_tree::json_parser_error(
                    "nesting deeper than " + std::to_string(max_nesting) + " levels", "", line);
            }
        } else if ((c == '}' || c == ']') && depth > 0) {
            --depth;
        }
    }
}

// The same scan, only answering whether the text stays within the limits: no line counting, one branch per
// character outside strings and a tight loop inside them. The text that passes here is the text that
// refuse_past_limits lets through.
bool within_limits(const std::string& json) {
    if (json.size() > max_bytes) {
        return false;
    }
    std::size_t values = 1;
    std::size_t depth = 0;
    const std::size_t size = json.size();
    const char* const text = json.data();
    for (std::size_t i = 0; i < size;) {
        switch (text[i++]) {
            case '"':
                while (i < size) {
                    const char c = text[i++];
                    if (c == '\\') {
                        ++i;  // an escaped character never ends the string
                    } else if (c == '"') {
                        break;
                    }
                }
                break;
            case ',':
                if (++values > max_values) {
                    return false;
                }
                break;
            case '{':
            case '[':
                if (++values > max_values || ++depth > max_nesting) {
                    return false;
                }
                break;
            case '}':
            case ']':
                if (depth > 0) {
                    --depth;
                }
                break;
            default:
                break;
        }
    }
    return true;
}

void check_limits(const std::string& json) {
    if (!within_limits(json)) {
        refuse_past_limits(json);
    }
}

using boost::property_tree::ptree;

// The tree-building call-backs of Boost's JSON reader, with Boost's own rules (those of its
// standard_callbacks): every scalar becomes node text (null, true and false as those words, numbers as
// written, strings unescaped), objects keep their members in order, arrays become children with empty keys.
// Only the way a child is added differs. Boost's call-backs build a (key, empty tree) pair, convert it and
// copy it into the parent, seven allocations and four frees per value; here each key's (key, empty tree)
// pair is made once and copied into the parent, three allocations (the child and its empty list of
// children) and no frees.
class TreeBuilder {
  public:
    using string = std::string;
    using char_type = char;

    void on_null() { new_value() = "null"; }
    void on_boolean(bool b) { new_value() = b ? "true" : "false"; }
    template <typename Range>
    void on_number(Range code_units) {
        new_value().assign(code_units.begin(), code_units.end());
    }
    void on_begin_number() { new_value(); }
    void on_digit(char_type d) { current_value() += d; }
    void on_end_number() {}
    void on_begin_string() { new_value(); }
    template <typename Range>
    void on_code_units(Range code_units) {
        current_value().append(code_units.begin(), code_units.end());
    }
    void on_code_unit(char_type c) { current_value() += c; }
    void on_end_string() {}
    void on_begin_array() {
        new_tree();
        stack_.back().kind = Kind::array;
    }
    void on_end_array() { end_container(); }
    void on_begin_object() {
        new_tree();
        stack_.back().kind = Kind::object;
    }
    void on_end_object() { end_container(); }

    ptree& output() { return root_; }

  private:
    enum class Kind { array, object, key, leaf };
    struct Layer {
        Kind kind;
        ptree* tree;
    };
    // Distinct keys whose pair is kept; a document with more (a hostile one) builds the rest each time.
    static constexpr std::size_t max_prototypes = 1024;

    void end_container() {
        if (stack_.back().kind == Kind::leaf) {
            stack_.pop_back();
        }
        stack_.pop_back();
    }

    string& current_value() {
        Layer& top = stack_.back();
        return top.kind == Kind::key ? key_buffer_ : top.tree->data();
    }

    // Appends a child named key to parent and returns it.
    ptree& add_child(ptree& parent, const string& key) {
        if (const ptree::value_type* prototype = prototype_of(key)) {
            return parent.push_back(*prototype)->second;
        }
        return parent.push_back(ptree::value_type(key, empty_))->second;
    }

    // The pair of key, made on first use, or null once max_prototypes are kept. An open-addressed table of
    // indices into prototypes_, found by an FNV-1a hash of the key: cheaper than a map for the few short
    // names a document repeats.
    const ptree::value_type* prototype_of(const string& key) {
        std::uint64_t hash = 14695981039346656037ull;
        for (const char c : key) {
            hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
        }
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t i = static_cast<std::size_t>(hash) & mask;; i = (i + 1) & mask) {
            const std::uint32_t slot = slots_[i];
            if (slot == 0) {
                if (prototypes_.size() >= max_prototypes) {
                    return nullptr;
                }
                prototypes_.push_back(std::make_unique<ptree::value_type>(key, empty_));
                slots_[i] = static_cast<std::uint32_t>(prototypes_.size());
                return prototypes_.back().get();
            }
            const ptree::value_type& prototype = *prototypes_[slot - 1];
            if (prototype.first == key) {
                return &prototype;
            }
        }
    }

    ptree& new_tree() {
        if (stack_.empty()) {
            stack_.push_back({Kind::leaf, &root_});
            return root_;
        }
        Layer& top = stack_.back();
        switch (top.kind) {
            case Kind::array: {
                ptree& child = add_child(*top.tree, string());
                stack_.push_back({Kind::leaf, &child});
                return child;
            }
            case Kind::object:  // never: the parser names a member first (new_value)
            case Kind::key: {
                ptree& child = add_child(*top.tree, key_buffer_);
                top.kind = Kind::object;
                stack_.push_back({Kind::leaf, &child});
                return child;
            }
            case Kind::leaf:
                break;
        }
        stack_.pop_back();
        return new_tree();
    }

    string& new_value() {
        if (stack_.empty()) {
            return new_tree().data();
        }
        Layer& top = stack_.back();
        switch (top.kind) {
            case Kind::leaf:
                stack_.pop_back();
                return new_value();
            case Kind::object:
                top.kind = Kind::key;
                key_buffer_.clear();
                return key_buffer_;
            case Kind::array:
            case Kind::key:
                break;
        }
        return new_tree().data();
    }

    ptree root_;
    string key_buffer_;
    std::vector<Layer> stack_;
    const ptree empty_;
    std::vector<std::unique_ptr<ptree::value_type>> prototypes_;
    // 0: empty, else 1 + an index into prototypes_; twice max_prototypes, so that the table never fills.
    std::vector<std::uint32_t> slots_ = std::vector<std::uint32_t>(2 * max_prototypes, 0);
};

// A reader for the plain documents hosts send, which feeds the tree builder the same calls as Boost's parser
// does, for a part of what Boost's parser accepts: its grammar (whitespace, objects, arrays, strings, numbers
// and the three words, as its parser.hpp reads them) and its check of UTF-8 sequences, without the \u escapes
// and the byte-order mark. On anything else (those, or any error) it gives up and the text is read again by
// Boost's parser, which builds the tree or raises its own error. So a text it reads gives the tree Boost's
// parser would give; it only does without Boost's character-by-character source.
class PlainReader {
  public:
    PlainReader(const std::string& json, TreeBuilder& builder)
        : at_(json.data()), end_(json.data() + json.size()), builder_(builder) {}

    // True when the whole text was read as one value with whitespace around it.
    bool read() {
        if (at_ != end_ && static_cast<unsigned char>(*at_) == 0xef) {
            return false;  // Boost skips three bytes here
        }
        if (!value()) {
            return false;
        }
        skip_ws();
        return at_ == end_;
    }

  private:
    using Range = boost::iterator_range<const char*>;

    void skip_ws() {
        while (at_ != end_ && (*at_ == ' ' || *at_ == '\t' || *at_ == '\n' || *at_ == '\r')) {
            ++at_;
        }
    }
    bool have(char c) {
        if (at_ != end_ && *at_ == c) {
            ++at_;
            return true;
        }
        return false;
    }
    bool digit() const { return at_ != end_ && *at_ >= '0' && *at_ <= '9'; }
    void digits() {
        while (digit()) {
            ++at_;
        }
    }
    bool word(const char* rest) {
        for (; *rest; ++rest) {
            if (!have(*rest)) {
                return false;
            }
        }
        return true;
    }

    bool value() {
        skip_ws();
        if (at_ == end_) {
            return false;
        }
        switch (*at_) {
            case '{':
                return object();
            case '[':
                return array();
            case '"':
                return string();
            case 't':
                ++at_;
                if (!word("rue")) {
                    return false;
                }
                builder_.on_boolean(true);
                return true;
            case 'f':
                ++at_;
                if (!word("alse")) {
                    return false;
                }
                builder_.on_boolean(false);
                return true;
            case 'n':
                ++at_;
                if (!word("ull")) {
                    return false;
                }
                builder_.on_null();
                return true;
            default:
                return number();
        }
    }

    bool object() {
        ++at_;
        builder_.on_begin_object();
        skip_ws();
        if (have('}')) {
            builder_.on_end_object();
            return true;
        }
        do {
            skip_ws();
            if (at_ == end_ || *at_ != '"' || !string()) {
                return false;
            }
            skip_ws();
            if (!have(':') || !value()) {
                return false;
            }
            skip_ws();
        } while (have(','));
        if (!have('}')) {
            return false;
        }
        builder_.on_end_object();
        return true;
    }

    bool array() {
        ++at_;
        builder_.on_begin_array();
        skip_ws();
        if (have(']')) {
            builder_.on_end_array();
            return true;
        }
        do {
            if (!value()) {
                return false;
            }
            skip_ws();
        } while (have(','));
        if (!have(']')) {
            return false;
        }
        builder_.on_end_array();
        return true;
    }

    bool string() {
        ++at_;
        builder_.on_begin_string();
        const char* run = at_;
        while (at_ != end_) {
            const auto c = static_cast<unsigned char>(*at_);
            if (c == '"') {
                builder_.on_code_units(Range(run, at_));
                ++at_;
                builder_.on_end_string();
                return true;
            }
            if (c == '\\') {
                builder_.on_code_units(Range(run, at_));
                if (++at_ == end_) {
                    return false;
                }
                const char escaped = unescaped(*at_++);
                if (!escaped) {
                    return false;  // \u, or no escape at all
                }
                builder_.on_code_unit(escaped);
                run = at_;
            } else if (c < 0x20) {
                return false;
            } else if (c < 0x80) {
                ++at_;
            } else if (!utf8_sequence()) {
                return false;
            }
        }
        return false;
    }

    static char unescaped(char c) {
        switch (c) {
            case '"':
                return '"';
            case '\\':
                return '\\';
            case '/':
                return '/';
            case 'b':
                return '\b';
            case 'f':
                return '\f';
            case 'n':
                return '\n';
            case 'r':
                return '\r';
            case 't':
                return '\t';
            default:
                return 0;
        }
    }

    // A lead byte of two to four bytes and its trail bytes, as Boost's UTF-8 encoding takes them.
    bool utf8_sequence() {
        const auto lead = static_cast<unsigned char>(*at_++);
        const int trailing = lead >= 0xc0 && lead < 0xe0   ? 1
                             : lead >= 0xe0 && lead < 0xf0 ? 2
                             : lead >= 0xf0 && lead < 0xf8 ? 3
                                                           : -1;
        if (trailing < 0) {
            return false;
        }
        for (int i = 0; i < trailing; ++i) {
            if (at_ == end_ || (static_cast<unsigned char>(*at_) & 0xc0) != 0x80) {
                return false;
            }
            ++at_;
        }
        return true;
    }

    bool number() {
        const char* first = at_;
        have('-');
        if (!have('0')) {
            if (at_ == end_ || *at_ < '1' || *at_ > '9') {
                return false;
            }
            digits();
        }
        if (have('.')) {
            if (!digit()) {
                return false;
            }
            digits();
        }
        if (at_ != end_ && (*at_ == 'e' || *at_ == 'E')) {
            ++at_;
            if (at_ != end_ && (*at_ == '+' || *at_ == '-')) {
                ++at_;
            }
            if (!digit()) {
                return false;
            }
            digits();
        }
        builder_.on_number(Range(first, at_));
        return true;
    }

    const char* at_;
    const char* const end_;
    TreeBuilder& builder_;
};

// Boost's reader takes a leading 0xEF for a byte-order mark and skips it with the two bytes after it,
// whatever they are; only EF BB BF is one, and a text that starts with another 0xEF sequence is not JSON.
void refuse_broken_byte_order_mark(const std::string& json) {
    if (!json.empty() && static_cast<unsigned char>(json[0]) == 0xef && json.compare(0, 3, "\xEF\xBB\xBF") != 0) {
        throw boost::property_tree::json_parser_error("broken byte-order mark (0xEF not followed by 0xBB 0xBF)",
                                                      "", 1);
    }
}

}  // namespace

boost::property_tree::ptree parse(const std::string& json) {
    check_limits(json);
    refuse_broken_byte_order_mark(json);
    ptree tree;
    {
        TreeBuilder builder;
        if (PlainReader(json, builder).read()) {
            tree.swap(builder.output());
            return tree;
        }
    }
    // Boost's reader itself (the parser and its UTF-8 handling, as read_json runs them), over the text in
    // place: read_json over a string stream would copy the text and fetch every character through the stream
    // buffer. Same characters, same tree, same errors.
    namespace detail = boost::property_tree::json_parser::detail;
    TreeBuilder builder;
    detail::encoding<char> encoding;
    detail::read_json_internal(json.data(), json.data() + json.size(), encoding, builder, std::string());
    tree.swap(builder.output());
    return tree;
}

}  // namespace family::document
