#include "document/lookup.h"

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

std::optional<std::string> get_string(const ptree& node, const std::string& path)
{
    if (auto child = node.get_child_optional(path)) {
        return child->data();
    }
    return std::nullopt;
}

std::string get_string(const ptree& node, const std::string& path, const std::string& fallback)
{
    return get_string(node, path).value_or(fallback);
}

std::optional<float> get_float(const ptree& node, const std::string& path)
{
    if (auto text = get_string(node, path)) {
        return to_float(*text);
    }
    return std::nullopt;
}

float get_float(const ptree& node, const std::string& path, float fallback)
{
    return get_float(node, path).value_or(fallback);
}

std::optional<int> get_int(const ptree& node, const std::string& path)
{
    if (auto text = get_string(node, path)) {
        return to_int(*text);
    }
    return std::nullopt;
}

int get_int(const ptree& node, const std::string& path, int fallback)
{
    return get_int(node, path).value_or(fallback);
}

std::optional<bool> get_bool(const ptree& node, const std::string& path)
{
    if (auto text = get_string(node, path)) {
        return to_bool(*text);
    }
    return std::nullopt;
}

bool get_bool(const ptree& node, const std::string& path, bool fallback)
{
    return get_bool(node, path).value_or(fallback);
}

std::optional<std::pair<float, float>> get_float_pair(const ptree& node, const std::string& first_path,
                                                      const std::string& second_path)
{
    auto first = get_float(node, first_path);
    auto second = get_float(node, second_path);
    if (!first || !second) {
        return std::nullopt;
    }
    return std::make_pair(*first, *second);
}

std::optional<std::array<std::string, 4>> get_rgba_texts(const ptree& node, const std::string& prefix)
{
    std::array<std::string, 4> texts;
    const char* const components[] = {"r", "g", "b", "a"};
    for (std::size_t i = 0; i < texts.size(); ++i) {
        auto text = get_string(node, prefix + "." + components[i]);
        if (!text) {
            return std::nullopt;
        }
        texts[i] = std::move(*text);
    }
    return texts;
}

std::optional<std::array<int, 4>> get_strict_rgba(const ptree& node, const std::string& prefix)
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
