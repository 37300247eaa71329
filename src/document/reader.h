// Reads a home document (JSON text) into a Boost property tree. Every scalar becomes node text, objects keep
// repeated member names in document order, arrays become children with empty keys, a leading UTF-8 byte-order
// mark (EF BB BF) is skipped, a text that starts with 0xEF otherwise is not JSON, and anything but whitespace
// after the top-level value is an error.
#pragma once

#include <cstddef>
#include <string>

#include <boost/property_tree/ptree.hpp>

namespace family::document {

// Limits of what parse() accepts, checked in one pass over the text before the reader sees it.
// Deepest nesting of objects and arrays. The reader recurses once per level, so a hostile document could
// otherwise overflow the stack; real documents use fewer than ten levels.
constexpr std::size_t max_nesting = 512;
// Largest text, in bytes. A home document of 1,000 circles is about 300 KB; a 10 MB text costs the reader
// seconds and more than a gigabyte of memory on the engine thread.
constexpr std::size_t max_bytes = 2 * 1024 * 1024;
// Most values (object members and array elements, the root included). 1,000 circles with a few attachments
// each are about 50,000; every value costs the reader a tree node of a few hundred bytes.
constexpr std::size_t max_values = 200000;

// Parses the text. Throws boost::property_tree::json_parser_error on a syntax error (a broken byte-order mark:
// "broken byte-order mark (0xEF not followed by 0xBB 0xBF)", line 1), or when the text passes
// one of the limits above (messages "document larger than 2097152 bytes", "more than 200000 values",
// "nesting deeper than 512 levels", the last two with the line where the limit was passed).
boost::property_tree::ptree parse(const std::string& json);

}  // namespace family::document
