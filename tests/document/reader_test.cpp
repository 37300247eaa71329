// The home document reader: the properties of the JSON reader that the format relies on, and the nesting
// limit that keeps hostile documents from overflowing the stack.
#include "document/reader.h"
#include "document/lookup.h"

#include <cstring>
#include <random>
#include <sstream>
#include <string>

#include <gtest/gtest.h>
#include <boost/property_tree/json_parser.hpp>

namespace {

using boost::property_tree::json_parser_error;
using boost::property_tree::ptree;
using family::document::get_string;
using family::document::parse;

std::string nested_arrays(std::size_t depth) {
    return std::string(depth, '[') + std::string(depth, ']');
}

// {"a":{"a":...{"a":1}...}} with depth objects.
std::string nested_objects(std::size_t depth) {
    std::string json;
    for (std::size_t i = 0; i < depth; ++i) {
        json += "{\"a\":";
    }
    json += "1";
    json += std::string(depth, '}');
    return json;
}

// [[[]],[[]],...] with count siblings, each two levels deep.
std::string shallow_siblings(std::size_t count) {
    std::string json = "[";
    for (std::size_t i = 0; i < count; ++i) {
        // The comma goes in front of each element but the first, so two siblings give [[[]],[[]]].
        // The text is three levels deep however many siblings there are; a depth count that did
        // not go down at a closing bracket would reach 2001 for 1000 siblings.
        json += i ? ",[[]]" : "[[]]";
    }
    return json + "]";
}

TEST(Reader, SkipsByteOrderMarkAndTrailingWhitespace) {
    const ptree tree = parse("\xEF\xBB\xBF{\"canvas\": {\"size\": {\"width\": 750}}} \r\n\t ");
    EXPECT_EQ(get_string(tree, "canvas.size.width"), "750");
}

// Only EF BB BF is a byte-order mark; Boost's reader would skip any two bytes after a leading 0xEF and read
// the rest as if nothing had been there.
TEST(Reader, SkipsOnlyARealByteOrderMark) {
    const char* const broken = "broken byte-order mark (0xEF not followed by 0xBB 0xBF)";
    struct Case {
        const char* what;
        std::string text;
        const char* error;  // null: read, with "k" = "v"
    };
    const Case cases[] = {
        {"a real mark", "\xEF\xBB\xBF{\"k\": \"v\"}", nullptr},
        {"a real mark and nothing after it", "\xEF\xBB\xBF", "expected value"},
        {"two bytes of a mark, then the document", "\xEF\xBB{\"k\": \"v\"}", broken},
        {"the bytes of a mark reversed", "\xEF\xBF\xBB{\"k\": \"v\"}", broken},
        {"0xEF and two bytes that make JSON of the rest", "\xEFxx{\"k\": \"v\"}", broken},
        {"0xEF alone", "\xEF", broken},
        {"0xEF before a document on several lines", "\xEF{\n\"k\":\n\"v\"}", broken},
        {"a mark after whitespace", " \xEF\xBB\xBF{\"k\": \"v\"}", "expected value"},
        {"a second mark after the first", "\xEF\xBB\xBF\xEF\xBB\xBF{\"k\": \"v\"}", "expected value"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            const ptree tree = parse(c.text);
            EXPECT_EQ(c.error, nullptr) << "read";
            EXPECT_EQ(get_string(tree, "k"), "v");
        } catch (const json_parser_error& error) {
            // The assertion ends the test when a text that should be read is refused, because the
            // next line would otherwise compare a string with a null pointer.
            ASSERT_NE(c.error, nullptr) << error.what();
            EXPECT_EQ(error.message(), c.error);
            // The line is 1 for the document on several lines too: what is wrong stands before its
            // first newline.
            EXPECT_EQ(error.line(), 1u);
        }
    }
}

TEST(Reader, GarbageAfterDataIsASyntaxError) {
    try {
        parse("{\"circles\": {}}\n}");
        FAIL() << "garbage after the top-level value was accepted";
    } catch (const json_parser_error& error) {
        EXPECT_EQ(error.message(), "garbage after data");
        EXPECT_EQ(error.line(), 2u);
    }
}

TEST(Reader, SyntaxErrorsPropagate) {
    for (const char* text :
         {"", "{", "{\"a\": 1,}", "{\"a\" 1}", "{'a': 1}", "{\"a\": tru}", "{\"a\": \"\\q\"}"}) {
        SCOPED_TRACE(text);
        EXPECT_THROW(parse(text), json_parser_error);
    }
}

TEST(Reader, ScalarsBecomeTextWithoutTheirJsonType) {
    const ptree tree = parse(R"({"n": 200, "s": "200", "e": 1e3, "t": true, "f": false, "z": null})");
    EXPECT_EQ(get_string(tree, "n"), "200");
    EXPECT_EQ(get_string(tree, "s"), "200");
    EXPECT_EQ(get_string(tree, "e"), "1e3");
    EXPECT_EQ(get_string(tree, "t"), "true");
    EXPECT_EQ(get_string(tree, "f"), "false");
    EXPECT_EQ(get_string(tree, "z"), "null");
    // Tree equality compares data, keys and the order of children, so the number 200 and the
    // string "200" must be stored as the same text, and a caller cannot tell them apart from the
    // tree.
    EXPECT_EQ(parse(R"({"size": {"width": 200}})"), parse(R"({"size": {"width": "200"}})"));
}

TEST(Reader, KeepsRepeatedMembersAndGivesArrayElementsEmptyKeys) {
    const ptree tree =
        parse(R"({"circles": {"circle": {"id": 1}, "note": 0, "circle": {"id": 2}}, "list": [7, 8]})");
    std::string keys;
    for (const auto& [key, child] : tree.get_child("circles")) {
        // The third argument is what comes back when there is no "id": "note" is a scalar without
        // children, so its own data gives note=0. The expected order also shows that the two
        // "circle" members are neither merged nor moved together.
        keys += key + "=" + get_string(child, "id", child.data()) + ";";
    }
    EXPECT_EQ(keys, "circle=1;note=0;circle=2;");
    std::string items;
    for (const auto& [key, child] : tree.get_child("list")) {
        items += "[" + key + "]" + child.data();
    }
    EXPECT_EQ(items, "[]7[]8");
}

TEST(Reader, ReadsBackWhatBoostsWriterWrites) {
    ptree written;
    written.put("config.with.id", "q\"uote/slash\\back");
    // The space before caf is needed in the literal: c and a are hex digits and would otherwise
    // extend the escape \x97.
    written.put("text", "tab\tnl\nbell\x07 \xE6\x96\x87\xE5\xAD\x97 caf\xC3\xA9");
    std::ostringstream out;
    boost::property_tree::write_json(out, written);
    EXPECT_EQ(parse(out.str()), written) << out.str();
    EXPECT_EQ(get_string(parse(R"({"s": "caf\u00e9 \u6587"})"), "s"), "caf\xC3\xA9 \xE6\x96\x87");
}

// {"k0": [0], "k1": [1], ...}: count distinct member names.
std::string distinct_keys(int count) {
    std::string json = "{";
    for (int i = 0; i < count; ++i) {
        json += (i ? ", \"k" : "\"k") + std::to_string(i) + "\": [" + std::to_string(i) + "]";
    }
    return json + "}";
}

// What a reader makes of a text: its tree, or its error as "message @line" (and an empty tree).
struct Reading {
    ptree tree;
    std::string error;
};

template <class Read>
Reading reading(Read read) {
    try {
        return {read(), ""};
    } catch (const json_parser_error& error) {
        // Boost's what() already joins file name, line and message, so two errors with equal
        // messages but different file names count as different. Exceptions of other types are not
        // caught here and fail the test.
        return {ptree(), std::string(error.what()) + " @" + std::to_string(error.line())};
    }
}

Reading boost_reading(const std::string& text) {
    return reading([&] {
        std::istringstream in(text);
        // The tree is local to the call-back: when read_json throws, whatever it holds is dropped
        // and reading() supplies an empty one, so half-built trees are not compared.
        ptree tree;
        boost::property_tree::read_json(in, tree);
        return tree;
    });
}

Reading our_reading(const std::string& text) {
    return reading([&] { return parse(text); });
}

// parse() runs Boost's parser over the text in place with call-backs of its own that add children more
// cheaply; read_json over a string stream is the reference: the same tree for every text it accepts, the
// same error (message and line) for every text it refuses.
TEST(Reader, AgreesWithBoostsStreamReader) {
    // The text with "nul" is given its length of 14, because its embedded zero byte would end it
    // early if it were built from a plain C string.
    const std::string texts[] = {
        R"({"circles": {"circle": {"size": {"width": "190"}}, "note": [], "circle": {}, "circle": {"size": 1}}})",
        R"([[], [[1, {"a": [true, false]}], {}], "", {"": {"": ""}}, -1.5e+3])",
        R"({"\"k\u00e9y\"": {"\n": 1}, "文字": "值", "a": {"a": {"a": "deep"}}, "a": 2})",
        "\"just a string\"",
        "42",
        distinct_keys(1500),
        R"({"a": [1, -0, 2.5e-3, true, null, "x"], "a": {"": "", "b\u0000c": "\ud83d\ude00 \u00e9"}})",
        "\xEF\xBB\xBF[\"\xE6\x96\x87\", \"caf\xC3\xA9\", \"\xFF\xFE\"]",
        std::string("{\"nul\": \"a\0b\"}", 14),
        "{\"a\":\n1,\n\"b\": 01}",
        "{\"a\": \"\\ud800\"}",
        "{\"a\": \"tab\there\"}",
        "[1, 2,\n\n]",
        "{\"a\": \"unterminated",
        "\xEF\xBB\xBF",
        "  ",
        "{\"a\": -}",
        "{\"circles\": {\"circle\": {\"size\": {\"width\": \"190\"}}}} x",
    };
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        const Reading expected = boost_reading(text);
        const Reading read = our_reading(text);
        EXPECT_EQ(read.error, expected.error);
        EXPECT_EQ(read.tree, expected.tree);
    }
}

// Random small texts, most of them JSON, many of them broken by a random edit: odd whitespace, every escape,
// UTF-8 sequences good and bad, control characters, numbers of every form, repeated and empty names.
class RandomText {
  public:
    // The seed fixes the generator's numbers, but the standard leaves open how
    // uniform_int_distribution maps them and in which order the operands of + are evaluated, so
    // the same seed may give other texts with another compiler or library.
    explicit RandomText(unsigned seed) : random_(seed) {}

    std::string next() {
        std::string text = ws() + value(0) + ws();
        // About two texts in three stay as built; the rest get one to three edits. The check for
        // an empty text is needed because pick(0) has no valid range, and erasing can use up a
        // short text such as "7".
        for (int edits = pick(3) == 0 ? 1 + pick(3) : 0; edits > 0 && !text.empty(); --edits) {
            const size_t at = pick(text.size());
            const char* const bytes = "{}[]\",:\\ -0e.+u\x01\xc3\xa9\xff";
            switch (pick(3)) {
                case 0:
                    text.erase(at, 1);
                    break;
                case 1:
                    text.insert(at, 1, bytes[pick(std::strlen(bytes))]);
                    break;
                default:
                    text[at] = bytes[pick(std::strlen(bytes))];
                    break;
            }
        }
        return text;
    }

  private:
    // Gives 0 to n - 1, both included. n must be at least 1: for 0 the subtraction wraps to the
    // largest size_t, and the result would be useless as an index.
    size_t pick(size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(random_); }

    std::string ws() {
        static const char* const spaces[] = {"", "", " ", "\n", "\t", "\r\n  "};
        return spaces[pick(6)];
    }
    std::string string() {
        // clang-format off
        static const char* const pieces[] = {
            "a", "id", "circle", "", " ", "\\\"", "\\\\", "\\/", "\\b", "\\f", "\\n", "\\r", "\\t", "\\u00e9",
            "\\ud83d\\ude00", "\\ud800", "\\q", "\xe6\x96\x87", "\xc3\xa9", "\xf0\x9f\x98\x80", "\xc3", "\x80",
            "\xbf\x80", "\xf7\xbf\xbf\xbf", "\xf8\x80", "\x01", "\x1f", "\x7f", "'",
        };
        // clang-format on
        std::string out = "\"";
        // Zero to three pieces are joined, so empty names and equal names within one object come
        // up. Pieces with a doubled backslash are JSON escapes, those with a single \x are raw
        // bytes; some, such as \q, make a string that is refused.
        for (size_t n = pick(4); n > 0; --n) out += pieces[pick(sizeof pieces / sizeof *pieces)];
        return out + "\"";
    }
    std::string value(int depth) {
        // Malformed numbers and cut-off words stand among the good ones, so a text can be refused
        // even when next() made no edit to it.
        static const char* const scalars[] = {"0",    "-0",    "7",    "-12",  "190",  "01", "1.5",    "1.",
                                              ".5",   "-",     "2e3",  "2E+3", "2e-3", "2e", "1.5e10", "-0.0",
                                              "true", "false", "null", "tru",  "nul",  "+1"};
        // Below depth 4 the five draws are one for an object, one for an array, one for a string
        // and two for scalars. From depth 4 on the value is a scalar, which ends the recursion, so
        // containers nest at most four deep.
        switch (depth < 4 ? pick(5) : 4) {
            case 0: {
                std::string out = "{" + ws();
                for (size_t n = pick(4), i = 0; i < n; ++i)
                    out += (i ? "," : "") + ws() + string() + ws() + ":" + value(depth + 1);
                return out + ws() + "}";
            }
            case 1: {
                std::string out = "[" + ws();
                for (size_t n = pick(4), i = 0; i < n; ++i) out += (i ? "," : "") + value(depth + 1);
                return out + ws() + "]";
            }
            case 2:
                return ws() + string() + ws();
            default:
                return ws() + scalars[pick(sizeof scalars / sizeof *scalars)] + ws();
        }
    }

    std::mt19937 random_;
};

// Plain texts are read without Boost's character source and anything else by Boost's parser; either way the
// tree, or the error and its line, are read_json's over a stream, for thousands of random texts.
TEST(Reader, AgreesWithBoostsStreamReaderOnRandomTexts) {
    RandomText texts(20240611);
    int accepted = 0;
    for (int i = 0; i < 4000; ++i) {
        const std::string text = texts.next();
        SCOPED_TRACE(text);
        const Reading expected = boost_reading(text);
        const Reading read = our_reading(text);
        ASSERT_EQ(read.error, expected.error);
        ASSERT_EQ(read.tree, expected.tree);
        accepted += read.error.empty();
    }
    // The two bounds keep the comparison from becoming one-sided: of the 4000 texts at least 401
    // have to be accepted and at least 401 refused.
    EXPECT_GT(accepted, 400) << "enough of them are JSON";
    EXPECT_LT(accepted, 3600) << "enough of them are not";
}

struct NestingCase {
    const char* name;
    std::string json;
    bool accepted;
};

TEST(Reader, RefusesNestingDeeperThanTheLimit) {
    // The 100000 open brackets are unclosed, yet the message expected is the one about nesting, so
    // the depth has to be refused before the missing ends are noticed. In the escaped-quote case,
    // taking \" for the end of the string would make the braces after it count as levels.
    const NestingCase cases[] = {
        {"arrays at the limit", nested_arrays(family::document::max_nesting), true},
        {"arrays one past the limit", nested_arrays(family::document::max_nesting + 1), false},
        {"objects at the limit", nested_objects(family::document::max_nesting), true},
        {"objects one past the limit", nested_objects(family::document::max_nesting + 1), false},
        {"100000 open brackets", std::string(100000, '['), false},
        {"brackets inside a string", "{\"s\": \"" + std::string(100000, '[') + "\"}", true},
        {"brackets after an escaped quote", "{\"s\": \"\\\"" + std::string(100000, '{') + "\"}", true},
        {"siblings do not add up", shallow_siblings(1000), true},
    };
    for (const NestingCase& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.accepted) {
            EXPECT_NO_THROW(parse(c.json));
            continue;
        }
        try {
            parse(c.json);
            ADD_FAILURE() << "accepted";
        } catch (const json_parser_error& error) {
            // The limit is written out in the text, so a change of max_nesting has to be made here
            // and in the next test as well.
            EXPECT_EQ(error.message(), "nesting deeper than 512 levels");
        }
    }
}

TEST(Reader, NestingErrorNamesTheLine) {
    try {
        parse("{\n\"circles\":\n" + std::string(600, '['));
        FAIL() << "accepted";
    } catch (const json_parser_error& error) {
        EXPECT_EQ(error.line(), 3u);
        EXPECT_NE(std::string(error.what()).find("nesting deeper than 512 levels"), std::string::npos);
    }
}

TEST(Reader, ParsesLargeDocuments) {
    std::string json = "{\"circles\": {";
    for (int i = 0; i < 20000; ++i) {
        // Each entry nests four values (circle, config, with, id), so the text holds 80002 values
        // with the two outer objects and stays under a million bytes, inside both size limits.
        json += (i ? ", " : "") + std::string(R"("circle": {"config": {"with": {"id": ")") +
                std::to_string(i) + "\"}}}";
    }
    json += "}}";
    const ptree tree = parse(json);
    const auto circles = family::document::records(tree.get_child("circles"), "circle");
    ASSERT_EQ(circles.size(), 20000u);
    EXPECT_EQ(get_string(circles.back(), "config.with.id"), "19999");
}

// Text of exactly `bytes` bytes holding an array of `values - 1` zeros (the array itself is the root value).
std::string zeros_array(std::size_t values, std::size_t bytes = 0) {
    std::string json = "[";
    // The count starts at 1 for the array itself: 3 values give "[0,0]", while 0 and 1 both give
    // "[]".
    for (std::size_t i = 1; i < values; ++i) {
        json += i > 1 ? ",0" : "0";
    }
    json += "]";
    if (json.size() < bytes) {
        // The padding is trailing whitespace, which adds bytes but no values. A text already
        // longer than the size asked for is left as it is, which is what the default of 0 relies
        // on.
        json += std::string(bytes - json.size(), ' ');
    }
    return json;
}

TEST(Reader, RefusesDocumentsPastTheSizeLimits) {
    using family::document::max_bytes;
    using family::document::max_values;
    struct Case {
        const char* what;
        std::string json;
        const char* refusal;  // null: accepted
    };
    // The two limits are tested apart: 200000 values take 399999 bytes, far below the byte limit.
    // The last case has more commas than the value limit but holds two values, an array and a
    // string.
    const Case cases[] = {
        {"bytes at the limit", zeros_array(2, max_bytes), nullptr},
        {"bytes one past the limit", zeros_array(2, max_bytes + 1), "document larger than 2097152 bytes"},
        {"values at the limit", zeros_array(max_values), nullptr},
        {"values one past the limit", zeros_array(max_values + 1), "more than 200000 values"},
        {"commas inside strings are no values", "[\"" + std::string(max_values + 1, ',') + "\"]", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (!c.refusal) {
            EXPECT_NO_THROW(parse(c.json));
            continue;
        }
        try {
            parse(c.json);
            ADD_FAILURE() << "accepted";
        } catch (const json_parser_error& error) {
            EXPECT_NE(error.message().find(c.refusal), std::string::npos) << error.message();
        }
    }
}

}  // namespace
