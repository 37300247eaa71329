// A text as a JSON string, for the tools that write JSON or quote document names in messages.
#pragma once

#include <string>

namespace family::document {

// `text` between double quotes, with quotes and backslashes escaped, control bytes as \u00XX, and every byte
// that does not start a well-formed UTF-8 sequence as U+FFFD, so that the result is always valid JSON.
std::string json_string(const std::string& text);

}  // namespace family::document
