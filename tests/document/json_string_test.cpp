// A text as a JSON string: what the tools write must read back as the same text, and be valid JSON even when
// the text is not valid UTF-8.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include <boost/property_tree/json_parser.hpp>

#include "document/json_string.h"

namespace {

using family::document::json_string;

struct Case {
    const char* name;
    std::string text;
    std::string json;
};

TEST(JsonString, EscapesAndRepairsAsJsonNeeds) {
    const Case cases[] = {
        {"plain", "Orvane", "\"Orvane\""},
        {"quotes and backslashes", "a\"b\\c", "\"a\\\"b\\\\c\""},
        {"control bytes", std::string("a\nb\x01", 4), "\"a\\u000ab\\u0001\""},
        {"well-formed UTF-8 kept", "圆圈😀", "\"圆圈😀\""},
        {"a stray continuation byte", "a\x80z", "\"a\xef\xbf\xbdz\""},
        {"a sequence cut short", "a\xe5\x9c", "\"a\xef\xbf\xbd\xef\xbf\xbd\""},
        {"an overlong form", "\xc0\xaf", "\"\xef\xbf\xbd\xef\xbf\xbd\""},
        {"a surrogate", "\xed\xa0\x80", "\"\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\""},
        {"empty", "", "\"\""},
    };
    for (const Case& c : cases) {
        const std::string json = json_string(c.text);
        EXPECT_EQ(json, c.json) << c.name;
        // Boost's reader takes it as a value and gives back the text (repaired where it was not UTF-8).
        std::istringstream in("{\"v\": " + json + "}");
        boost::property_tree::ptree tree;
        ASSERT_NO_THROW(boost::property_tree::read_json(in, tree)) << c.name;
        const bool repaired = json.find("\xef\xbf\xbd") != std::string::npos;
        EXPECT_EQ(tree.get<std::string>("v"), repaired ? json.substr(1, json.size() - 2) : c.text) << c.name;
    }
}

}  // namespace
