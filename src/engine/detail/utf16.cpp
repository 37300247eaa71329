/*
 * Converts text between UTF-8 and UTF-16 and never fails on bad input: whatever cannot be decoded
 * comes out as U+FFFD. UTF-8 is checked and decoded in one place, utf8ToCodePoints, against a
 * table of lead bytes; utf8ToUtf16 re-encodes its code points one by one. The way back joins
 * surrogate pairs itself and writes bytes through appendUtf8. The functions share nothing but
 * constants.
 */
#include "detail/utf16.h"

namespace stage::detail {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Does not check cp: a surrogate would pass through as a lone unit, so callers pass decoded code
// points. U+1F600 less 0x10000 is 0xF600, which splits into 0xD83D and 0xDE00.
void appendUtf16(std::vector<uint16_t>& out, char32_t cp) {
    if (cp < 0x10000) {
        out.push_back(static_cast<uint16_t>(cp));
    } else {
        cp -= 0x10000;
        out.push_back(static_cast<uint16_t>(0xD800 + (cp >> 10)));
        out.push_back(static_cast<uint16_t>(0xDC00 + (cp & 0x3FF)));
    }
}

// Trusts cp to be no surrogate; utf16ToUtf8 replaces those first. U+20AC takes the three-byte
// branch and gives E2 82 AC.
void appendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// The sequences that lead bytes start: their length and the range their second byte must lie in, which rules
// out overlong forms, encoded surrogates and code points above U+10FFFF. Other bytes start none.
struct Lead {
    unsigned char first;
    unsigned char last;
    int length;
    unsigned char low;
    unsigned char high;
};
// E0 needs a second byte from A0 up because E0 80 to E0 9F would spell code points below U+0800;
// ED stops at 9F because ED A0 would start at U+D800.
constexpr Lead kLeads[] = {
    {0xC2, 0xDF, 2, 0x80, 0xBF}, {0xE0, 0xE0, 3, 0xA0, 0xBF}, {0xE1, 0xEC, 3, 0x80, 0xBF},
    {0xED, 0xED, 3, 0x80, 0x9F}, {0xEE, 0xEF, 3, 0x80, 0xBF}, {0xF0, 0xF0, 4, 0x90, 0xBF},
    {0xF1, 0xF3, 4, 0x80, 0xBF}, {0xF4, 0xF4, 4, 0x80, 0x8F},
};

const Lead* leadOf(unsigned char byte) {
    for (const Lead& lead : kLeads) {
        if (byte >= lead.first && byte <= lead.last)
            return &lead;
    }
    return nullptr;
}

}  // namespace

std::u32string utf8ToCodePoints(std::string_view text, bool* valid) {
    std::u32string out;
    out.reserve(text.size());
    bool clean = true;
    size_t i = 0;
    while (i < text.size()) {
        auto byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x80) {
            out.push_back(byte);
            ++i;
            continue;
        }
        const Lead* lead = leadOf(byte);
        if (!lead) {
            out.push_back(kReplacement);
            clean = false;
            ++i;
            continue;
        }
        // The shift leaves the lead byte's payload bits: the mask is 0x1F for length 2, 0x0F for 3
        // and 0x07 for 4.
        char32_t cp = byte & (0x7F >> lead->length);
        size_t j = i + 1;
        bool complete = true;
        for (int k = 1; k < lead->length; ++k, ++j) {
            unsigned char low = k == 1 ? lead->low : 0x80;
            unsigned char high = k == 1 ? lead->high : 0xBF;
            if (j >= text.size() || static_cast<unsigned char>(text[j]) < low ||
                static_cast<unsigned char>(text[j]) > high) {
                complete = false;
                break;
            }
            cp = (cp << 6) | (static_cast<unsigned char>(text[j]) & 0x3F);
        }
        // An incomplete sequence is replaced as a whole, up to the byte that broke it (which is read again).
        out.push_back(complete ? cp : kReplacement);
        clean = clean && complete;
        // j is at least i + 1, so the loop always advances. E2 82 41 gives one U+FFFD, then "A".
        i = j;
    }
    if (valid)
        *valid = clean;
    return out;
}

std::vector<uint16_t> utf8ToUtf16(std::string_view text) {
    std::vector<uint16_t> out;
    // Enough for the whole result: no sequence yields more units than it has bytes.
    out.reserve(text.size());
    for (char32_t cp : utf8ToCodePoints(text)) appendUtf16(out, cp);
    return out;
}

std::string utf16ToUtf8(const uint16_t* units, size_t count) {
    std::string out;
    // Only a lower bound, as one unit can take three bytes.
    out.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        char32_t unit = units[i];
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < count && units[i + 1] >= 0xDC00 &&
            units[i + 1] <= 0xDFFF) {
            appendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (units[i + 1] - 0xDC00));
            ++i;
        } else if (unit >= 0xD800 && unit <= 0xDFFF) {
            appendUtf8(out, kReplacement);
        } else {
            appendUtf8(out, unit);
        }
    }
    return out;
}

}  // namespace stage::detail
