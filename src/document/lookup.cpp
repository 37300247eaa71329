#include "document/lookup.h"

#include <algorithm>
#include <locale>
#include <sstream>

#include <boost/lexical_cast.hpp>

namespace family::document {
namespace {

// A stream over text that reads numbers and words the same under any global locale.
std::istringstream classic_stream(const std::string& text)
{
    std::istringstream in(text);
    in.imbue(std::locale::classic());
    return in;
}

// True when a successful extraction left nothing but whitespace behind.
bool used_whole_text(std::istringstream& in)
{
    if (in.fail()) {
        return false;
    }
    if (!in.eof()) {
        in >> std::ws;
    }
    return in.eof();
}

// The value of a text that is an optional '-' and one to nine digits, nothing else: the plain integers that
// documents are made of, converted without a stream. For these the stream's result is known exactly: an int
// as is, a float as the nearest float to the integer (what strtof gives, and what converting the integer
// gives, both rounding to nearest), "-0" as negative zero. Any other text goes through the stream.
std::optional<int> plain_integer(const std::string& text, bool& negative)
{
    const size_t size = text.size();
    negative = size > 0 && text[0] == '-';
    const size_t first = negative ? 1 : 0;
    if (size == first || size - first > 9) {
        return std::nullopt;
    }
    int value = 0;
    for (size_t i = first; i < size; ++i) {
        const char c = text[i];
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        value = value * 10 + (c - '0');
    }
    return value;
}

template <typename T>
std::optional<T> extract(const std::string& text)
{
    std::istringstream in = classic_stream(text);
    T value{};
    in >> value;
    if (!used_whole_text(in)) {
        return std::nullopt;
    }
    return value;
}

}  // namespace

std::optional<float> to_float(const std::string& text)
{
    bool negative = false;
    if (const auto integer = plain_integer(text, negative)) {
        const auto magnitude = static_cast<float>(*integer);
        return negative ? -magnitude : magnitude;
    }
    return extract<float>(text);
}

std::optional<int> to_int(const std::string& text)
{
    bool negative = false;
    if (const auto integer = plain_integer(text, negative)) {
        return negative ? -*integer : *integer;
    }
    return extract<int>(text);
}

std::optional<bool> to_bool(const std::string& text)
{
    // The four usual spellings directly; anything else as the two stream extractions read it.
    if (text == "1" || text == "true") {
        return true;
    }
    if (text == "0" || text == "false") {
        return false;
    }
    if (auto digit = extract<bool>(text)) {
        return digit;
    }
    std::istringstream in = classic_stream(text);
    bool value = false;
    in >> std::boolalpha >> value;
    if (!used_whole_text(in)) {
        return std::nullopt;
    }
    return value;
}

int to_strict_int(const std::string& text)
{
    return boost::lexical_cast<int>(text);
}

const ptree* find_child(const ptree& node, std::string_view path)
{
    // Boost's own walk (string_path::reduce and walk_path): names split at every '.', a trailing '.' ends the
    // path, each name the first child of that name in document order (what ptree::find gives for a tree read
    // or built in order), without building a path object. The children are few: they are scanned in order,
    // which is cheaper than the tree's search by string comparisons.
    const ptree* at = &node;
    size_t position = 0;
    while (position < path.size()) {
        const size_t dot = std::min(path.find('.', position), path.size());
        const std::string_view name = path.substr(position, dot - position);
        position = dot < path.size() ? dot + 1 : dot;
        const ptree* next = nullptr;
        for (const auto& child : *at) {
            if (std::string_view(child.first) == name) {
                next = &child.second;
                break;
            }
        }
        if (!next) {
            return nullptr;
        }
        at = next;
    }
    return at;
}

std::optional<std::string> get_string(const ptree& node, std::string_view path)
{
    if (const ptree* child = find_child(node, path)) {
        return child->data();
    }
    return std::nullopt;
}

std::string get_string(const ptree& node, std::string_view path, const std::string& fallback)
{
    const ptree* child = find_child(node, path);
    return child ? child->data() : fallback;
}

std::optional<float> get_float(const ptree& node, std::string_view path)
{
    if (const ptree* child = find_child(node, path)) {
        return to_float(child->data());
    }
    return std::nullopt;
}

float get_float(const ptree& node, std::string_view path, float fallback)
{
    return get_float(node, path).value_or(fallback);
}

std::optional<int> get_int(const ptree& node, std::string_view path)
{
    if (const ptree* child = find_child(node, path)) {
        return to_int(child->data());
    }
    return std::nullopt;
}

int get_int(const ptree& node, std::string_view path, int fallback)
{
    return get_int(node, path).value_or(fallback);
}

std::optional<bool> get_bool(const ptree& node, std::string_view path)
{
    if (const ptree* child = find_child(node, path)) {
        return to_bool(child->data());
    }
    return std::nullopt;
}

bool get_bool(const ptree& node, std::string_view path, bool fallback)
{
    return get_bool(node, path).value_or(fallback);
}

std::optional<std::pair<float, float>> get_float_pair(const ptree& node, std::string_view first_path,
                                                      std::string_view second_path)
{
    auto first = get_float(node, first_path);
    auto second = get_float(node, second_path);
    if (!first || !second) {
        return std::nullopt;
    }
    return std::make_pair(*first, *second);
}

std::optional<std::array<std::string, 4>> get_rgba_texts(const ptree& node, std::string_view prefix)
{
    std::array<std::string, 4> texts;
    const char* const components[] = {"r", "g", "b", "a"};
    // The node at prefix is walked to once: prefix + ".r" names its child "r", unless prefix is empty or ends
    // with '.', whose joined paths walk otherwise.
    const bool walk_once = !prefix.empty() && prefix.back() != '.';
    const ptree* colour = walk_once ? find_child(node, prefix) : &node;
    if (!colour) {
        return std::nullopt;
    }
    std::string path;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if (!walk_once) {
            path.assign(prefix);
            path += '.';
        } else {
            path.clear();
        }
        path += components[i];
        const ptree* child = find_child(*colour, path);
        if (!child) {
            return std::nullopt;
        }
        texts[i] = child->data();
    }
    return texts;
}

std::optional<std::array<int, 4>> get_strict_rgba(const ptree& node, std::string_view prefix)
{
    auto texts = get_rgba_texts(node, prefix);
    if (!texts) {
        return std::nullopt;
    }
    std::array<int, 4> rgba{};
    for (std::size_t i = 0; i < rgba.size(); ++i) {
        rgba[i] = to_strict_int((*texts)[i]);
    }
    return rgba;
}

std::vector<std::reference_wrapper<const ptree>> records(const ptree& holder, const std::string& name)
{
    std::vector<std::reference_wrapper<const ptree>> found;
    for (const auto& [key, child] : holder) {
        if (key == name) {
            found.emplace_back(child);
        }
    }
    return found;
}

}  // namespace family::document
