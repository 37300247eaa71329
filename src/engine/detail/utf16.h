// UTF-8 <-> UTF-16 for strings that cross into and out of a Java VM (which holds text as UTF-16), and UTF-8
// to code points for the text shaper.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace stage::detail {

// Code points of UTF-8 text; each maximal invalid subsequence becomes one U+FFFD. *valid (if given) tells
// whether there was none.
std::u32string utf8ToCodePoints(std::string_view text, bool* valid = nullptr);

// UTF-16 code units of UTF-8 text; each maximal invalid subsequence becomes one U+FFFD.
std::vector<uint16_t> utf8ToUtf16(std::string_view text);

// UTF-8 text of UTF-16 code units; surrogate pairs are combined, a lone surrogate becomes U+FFFD.
std::string utf16ToUtf8(const uint16_t* units, size_t count);

}  // namespace stage::detail
