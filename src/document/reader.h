// Reads a home document (JSON text) into a Boost property tree. Every scalar becomes node text, objects keep
// repeated member names in document order, arrays become children with empty keys, a leading UTF-8 byte-order
// mark is skipped and anything but whitespace after the top-level value is an error.
#pragma once

#include <cstddef>
#include <string>

#include <boost/property_tree/ptree.hpp>

namespace family::document {

// Deepest nesting of objects and arrays that parse() accepts. The reader recurses once per level, so a hostile
// document could otherwise overflow the stack; real documents use fewer than ten levels.
constexpr std::size_t max_nesting = 512;

// Parses the text. Throws boost::property_tree::json_parser_error on a syntax error or on nesting deeper than
// max_nesting (message "nesting deeper than 512 levels", with the line where the limit was passed).
boost::property_tree::ptree parse(const std::string& json);

}  // namespace family::document
