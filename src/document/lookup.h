// Typed reading of home document values. Every value is node text; each kind of key has one conversion, and a
// key counts as missing when its path is absent or its text does not convert. Paths walk child names separated
// by '.', taking the first child where a name repeats. Conversions use the classic locale, whatever the
// program's global locale is.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <boost/property_tree/ptree.hpp>

namespace family::document {

using boost::property_tree::ptree;

// Float by stream extraction: integers, decimals, exponent notation, optional sign; the whole text must be used,
// surrounding whitespace allowed.
std::optional<float> to_float(const std::string& text);
// Int by stream extraction: digits with optional sign; a decimal point or any other trailing text fails.
std::optional<int> to_int(const std::string& text);
// Bool by stream extraction, retried in word form: "1", "0", "true", "false" (case-sensitive).
std::optional<bool> to_bool(const std::string& text);
// Strict int by lexical conversion: digits with optional sign only, no whitespace. Throws
// boost::bad_lexical_cast otherwise.
int to_strict_int(const std::string& text);

// The node at path (the node itself for ""), or null: what ptree's get_child_optional(path) finds in a tree
// read or built in document order (the first child of each name in that order).
const ptree* find_child(const ptree& node, std::string_view path);

// The text at path, as is.
std::optional<std::string> get_string(const ptree& node, std::string_view path);
std::string get_string(const ptree& node, std::string_view path, const std::string& fallback);
// The float at path.
std::optional<float> get_float(const ptree& node, std::string_view path);
float get_float(const ptree& node, std::string_view path, float fallback);
// The int at path.
std::optional<int> get_int(const ptree& node, std::string_view path);
int get_int(const ptree& node, std::string_view path, int fallback);
// The bool at path.
std::optional<bool> get_bool(const ptree& node, std::string_view path);
bool get_bool(const ptree& node, std::string_view path, bool fallback);

// Both floats, only when both are present (sizes, positions): e.g. "size.width" and "size.height".
std::optional<std::pair<float, float>> get_float_pair(const ptree& node, std::string_view first_path,
                                                      std::string_view second_path);
// The four texts at prefix.r, .g, .b, .a, only when all four are present.
std::optional<std::array<std::string, 4>> get_rgba_texts(const ptree& node, std::string_view prefix);
// The four strict ints at prefix.r, .g, .b, .a, only when all four texts are present; throws
// boost::bad_lexical_cast when one of them is not a plain integer.
std::optional<std::array<int, 4>> get_strict_rgba(const ptree& node, std::string_view prefix);

// The children of holder whose key is name, in document order (e.g. every "circle" of "circles"). A JSON array
// holder has only empty keys and yields none. The references are valid while holder lives unchanged.
std::vector<std::reference_wrapper<const ptree>> records(const ptree& holder, const std::string& name);

}  // namespace family::document
