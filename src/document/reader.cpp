#include "document/reader.h"

#include <string>

// Boost's JSON reader pulls in the old global bind placeholders; keep them quiet and out of our way.
#define BOOST_BIND_GLOBAL_PLACEHOLDERS
#include <boost/property_tree/json_parser.hpp>

namespace family::document {
namespace {

// Refuses text past the limits before the recursive reader sees it. Brackets and commas inside strings do not
// count; values are counted as the root plus one per comma and per container opened, an upper bound of the
// members and elements there are. Invalid text is left for the reader to report: as long as the reader
// accepts the text, it agrees with this scan on where strings begin and end.
void check_limits(const std::string& json) {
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

}  // namespace

boost::property_tree::ptree parse(const std::string& json) {
    check_limits(json);
    // Boost's reader itself (the parser, the UTF-8 handling and the tree-building call-backs of read_json),
    // run over the text in place: read_json over a string stream would copy the text and fetch every
    // character through the stream buffer. Same characters, same tree, same errors.
    namespace detail = boost::property_tree::json_parser::detail;
    using ptree = boost::property_tree::ptree;
    detail::standard_callbacks<ptree> callbacks;
    detail::encoding<char> encoding;
    detail::read_json_internal(json.data(), json.data() + json.size(), encoding, callbacks, std::string());
    ptree tree;
    tree.swap(callbacks.output());
    return tree;
}

}  // namespace family::document
