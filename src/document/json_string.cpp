/*
 * Builds a quoted JSON string in one pass over the bytes, where json_string escapes or copies and
 * sequence_length decides how many bytes from the current one may be copied unchanged.
 */
#include "document/json_string.h"

#include <cstddef>
#include <cstdio>

namespace family::document {
namespace {

// The length of the UTF-8 sequence at text[i], or 0 when the bytes there are not one.
std::size_t sequence_length(const std::string& text, std::size_t i) {
    const auto lead = static_cast<unsigned char>(text[i]);
    std::size_t length = 0;
    unsigned minimum = 0;
    unsigned code = 0;
    if (lead < 0x80) {
        return 1;
    } else if ((lead & 0xe0) == 0xc0) {
        length = 2;
        minimum = 0x80;
        code = lead & 0x1fu;
    } else if ((lead & 0xf0) == 0xe0) {
        length = 3;
        minimum = 0x800;
        code = lead & 0x0fu;
    } else if ((lead & 0xf8) == 0xf0) {
        length = 4;
        minimum = 0x10000;
        code = lead & 0x07u;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text is refused before its missing bytes are read.
    if (i + length > text.size()) {
        return 0;
    }
    for (std::size_t k = 1; k < length; ++k) {
        const auto byte = static_cast<unsigned char>(text[i + k]);
        if ((byte & 0xc0) != 0x80) {
            return 0;
        }
        // Each trail byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
        code = (code << 6) | (byte & 0x3fu);
    }
    // The minimum refuses overlong forms, such as C0 80 for code 0; surrogates and codes above
    // 0x10FFFF are not valid UTF-8 either.
    if (code < minimum || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff)) {
        return 0;
    }
    return length;
}

}  // namespace

std::string json_string(const std::string& text) {
    std::string out = "\"";
    for (std::size_t i = 0; i < text.size();) {
        const char c = text[i];
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
            ++i;
        } else if (byte < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
            out += escaped;
            ++i;
        } else if (const std::size_t length = sequence_length(text, i)) {
            out.append(text, i, length);
            i += length;
        } else {
            out += "\xef\xbf\xbd";
            // Only one byte is skipped, so scanning resumes at the next one: a lone E2 82 gives
            // two replacement characters.
            ++i;
        }
    }
    return out + "\"";
}

}  // namespace family::document
