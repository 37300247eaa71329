// Typed lookups in home documents: each conversion with its boundaries, the "all present" rules of the
// records, paths through repeated names, and the record lists, all on parsed JSON text.
#include "document/lookup.h"
#include "document/reader.h"

#include <cmath>
#include <locale>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <boost/lexical_cast.hpp>
#include <gtest/gtest.h>

namespace {

namespace doc = family::document;
using boost::property_tree::ptree;

// A document holding one member "v" whose value is the given JSON literal.
ptree value_doc(const std::string& literal)
{
    // The literal goes in unquoted, so a case chooses the JSON type itself: 18 makes a number and
    // "\"18\"" makes a string.
    return doc::parse("{\"v\": " + literal + "}");
}

// One row of a conversion table. An empty expected value means that the text is present but does
// not convert to T.
template <typename T>
struct ConversionCase {
    const char* literal;  // JSON text of the value
    std::optional<T> expected;
};

// Numbers and strings convert by the same rule: white space around the number is allowed, anything
// else left over is not. 1e39 is above the largest float, about 3.4e38, and must give no value
// rather than infinity.
TEST(Conversion, Float)
{
    const ConversionCase<float> cases[] = {
        {"1e3", 1000.0f},     {"\"1e3\"", 1000.0f}, {"\" 2\"", 2.0f},      {"\"2 \"", 2.0f},
        {"\"\\t2\\n\"", 2.0f}, {"-1.5", -1.5f},      {"\"+4\"", 4.0f},      {"\".5\"", 0.5f},
        {"2.5E-1", 0.25f},    {"0", 0.0f},          {"\"2x\"", {}},        {"\"\"", {}},
        {"\" \"", {}},        {"\"2 3\"", {}},      {"\"1,5\"", {}},       {"\"0x10\"", {}},
        {"\"nan\"", {}},      {"\"inf\"", {}},      {"\"1e39\"", {}},      {"\"-1e39\"", {}},
        {"true", {}},         {"null", {}},         {"{\"x\": 1}", {}},    {"[1]", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.literal);
        EXPECT_EQ(doc::get_float(value_doc(c.literal), "v"), c.expected);
        // The fallback must show up exactly where the form without one is empty. No row expects
        // -7, so a fallback cannot pass for a converted value.
        EXPECT_EQ(doc::get_float(value_doc(c.literal), "v", -7.0f), c.expected.value_or(-7.0f));
    }
}

// Nothing is rounded or clamped: 18.5 and even "18." give no value, 2147483647 is the last int
// that converts, and one more is already a failure.
TEST(Conversion, Int)
{
    const ConversionCase<int> cases[] = {
        {"18", 18},        {"\"18\"", 18},    {"-3", -3},           {"\"+4\"", 4},           {"\" 7 \"", 7},
        {"18.5", {}},      {"\"18.\"", {}},   {"1e2", {}},          {"\"0x10\"", {}},        {"\"\"", {}},
        {"\"12abc\"", {}}, {"true", {}},      {"\"2147483647\"", 2147483647},  {"\"2147483648\"", {}},
        {"\"-2147483649\"", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.literal);
        EXPECT_EQ(doc::get_int(value_doc(c.literal), "v"), c.expected);
        EXPECT_EQ(doc::get_int(value_doc(c.literal), "v", -7), c.expected.value_or(-7));
    }
}

// The digits 0 and 1 and the lower-case words are the accepted forms, with white space around them
// allowed. A number such as 2 or -1 does not count as true, so callers with a fallback get the
// fallback there.
TEST(Conversion, Bool)
{
    const ConversionCase<bool> cases[] = {
        {"\"1\"", true}, {"1", true},       {"\"0\"", false},   {"0", false},       {"true", true},
        {"false", false}, {"\"true\"", true}, {"\" false \"", false}, {"\"True\"", {}}, {"\"FALSE\"", {}},
        {"\"yes\"", {}}, {"\"2\"", {}},      {"\"-1\"", {}},     {"\"1.0\"", {}},    {"\"truex\"", {}},
        {"\"tru\"", {}}, {"\"\"", {}},       {"null", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.literal);
        EXPECT_EQ(doc::get_bool(value_doc(c.literal), "v"), c.expected);
    }
}

// Unlike get_int, the strict conversion does not skip white space: " 255" throws here, while " 7 "
// reads as 7 there. A leading plus sign is still accepted.
TEST(Conversion, StrictIntThrowsOnAnythingButAPlainInteger)
{
    const ConversionCase<int> cases[] = {
        {"255", 255}, {"\"255\"", 255}, {"-1", -1},    {"\"+4\"", 4},          {"0", 0},
        {"255.0", {}}, {"\" 255\"", {}}, {"\"255 \"", {}}, {"\"\"", {}},        {"\"0x10\"", {}},
        {"1e2", {}},   {"true", {}},    {"\"99999999999\"", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.literal);
        // to_strict_int takes a text and not a node, so the value is fetched first, just as
        // written. That is why 255.0 arrives with its decimals and throws although its value is
        // whole.
        const std::string text = doc::get_string(value_doc(c.literal), "v", "<missing>");
        if (c.expected) {
            EXPECT_EQ(doc::to_strict_int(text), *c.expected);
        } else {
            // The exception type is part of the contract: the disc colour test below expects the
            // same type to come out of get_strict_rgba.
            EXPECT_THROW(doc::to_strict_int(text), boost::bad_lexical_cast);
        }
    }
}

// Plain integer texts are converted without a stream; whatever the path, each conversion gives what stream
// extraction under the classic locale gives, to the bit (the sign of zero included), at the edges of that
// path and just past them.
template <typename T>
std::optional<T> by_stream(const std::string& text, bool words = false)
{
    std::istringstream in(text);
    // A new stream takes the global locale. Setting the classic one keeps this reference the same
    // whatever the process has installed.
    in.imbue(std::locale::classic());
    T value{};
    // With boolalpha the stream reads the words true and false instead of digits, so one call
    // covers one of the two spellings and a caller who wants both must call twice.
    if (words) {
        in >> std::boolalpha;
    }
    in >> value;
    // The whole text must be used up, apart from trailing white space. "5 " read as an int passes
    // because std::ws reaches the end, while "5." leaves the point behind and gives no value.
    if (in.fail() || !(in.eof() || (in >> std::ws).eof())) {
        return std::nullopt;
    }
    return value;
}

TEST(Conversion, PlainIntegersConvertAsTheStreamReadsThem)
{
    // The rows sit around the limits of the types. Floats hold every integer up to 16777216 (2 to
    // the power of 24); 16777217 lies halfway between two floats and has to round as the stream
    // rounds it. 2147483647 and 2147483648 lie on either side of the int limit, and the signs,
    // spaces and broken forms are near misses of a plain integer.
    const std::string texts[] = {
        "0",         "-0",         "7",          "-7",         "007",         "-000",        "190",
        "1334",      "-25",        "16777216",   "16777217",   "16777219",    "123456789",   "-987654321",
        "999999999", "1000000000", "2147483647", "2147483648", "-2147483648", "99999999999", "+5",
        " 5",        "5 ",         "-",          "",           "--1",         "-+1",         "1-",
        "5.",        "5.0",        "1e3",        "0x1",        "12a",         "\xd9\xa3",    "true",
        "false",     "1",          "01",         "00",         "2",           "True",
    };
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        const auto f = doc::to_float(text);
        const auto expected_f = by_stream<float>(text);
        // This has to be an ASSERT: the block below dereferences both optionals after testing just
        // one of them.
        ASSERT_EQ(f.has_value(), expected_f.has_value());
        if (f) {
            EXPECT_EQ(*f, *expected_f);
            // Negative and positive zero compare equal, so the check above cannot tell "-0" from
            // "0". The sign bit can.
            EXPECT_EQ(std::signbit(*f), std::signbit(*expected_f));
        }
        EXPECT_EQ(doc::to_int(text), by_stream<int>(text));
        // Digits are tried first and words second. "01" is read as the number 1 and gives true,
        // "true" fails as a number and is read as a word, and "2" and "True" fail both ways.
        const auto expected_b = by_stream<bool>(text) ? by_stream<bool>(text) : by_stream<bool>(text, true);
        EXPECT_EQ(doc::to_bool(text), expected_b);
    }
}

// No trimming and no number formatting: the spaces in the file name stay, and 1.50 keeps its last
// zero because the text of the number is returned and not its value.
TEST(Conversion, StringIsTheTextAsIs)
{
    const ptree tree = doc::parse(R"({"button": {"file": " a b.png "}, "empty": "", "n": 1.50})");
    EXPECT_EQ(doc::get_string(tree, "button.file"), " a b.png ");
    EXPECT_EQ(doc::get_string(tree, "empty"), "");
    EXPECT_EQ(doc::get_string(tree, "n"), "1.50");
    EXPECT_EQ(doc::get_string(tree, "shadow.file"), std::nullopt);
    EXPECT_EQ(doc::get_string(tree, "shadow.file", "UnknownID"), "UnknownID");
    // The fallback stands in for a missing path, not for an empty text. A member that is present
    // and empty reads as empty, so callers must handle that case themselves.
    EXPECT_EQ(doc::get_string(tree, "empty", "UnknownID"), "");
}

// A numeric punctuation that writes decimals as "1,5" and groups thousands, as some user locales do.
struct CommaDecimals : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    // The string holds one byte of value 3, which means groups of three digits, so this locale
    // reads "1.000" as one thousand.
    std::string do_grouping() const override { return "\3"; }
    // This is the word that a boolalpha stream would accept for true under this locale.
    std::string do_truename() const override { return "wahr"; }
};

TEST(Conversion, IgnoresTheGlobalLocale)
{
    // The new locale owns the facet and deletes it with its last copy, so there is no delete here.
    // The call returns the locale that was global before, which is needed to put it back.
    const std::locale previous = std::locale::global(std::locale(std::locale::classic(), new CommaDecimals));
    // The document is parsed under the changed locale too, so the reader is covered as well as the
    // conversions.
    const ptree tree = doc::parse(R"({"f": 1.5, "c": "1,5", "g": "1.000", "b": "true", "w": "wahr"})");
    const auto f = doc::get_float(tree, "f");
    const auto c = doc::get_float(tree, "c");
    const auto g = doc::get_int(tree, "g");
    const auto b = doc::get_bool(tree, "b");
    const auto w = doc::get_bool(tree, "w");
    // The locale is global to the process, so it goes back before the checks. They compare values
    // already read, and later tests run under the former locale.
    std::locale::global(previous);
    // Each value would differ if the global locale were used: the point in 1.5 would be a
    // thousands separator, "1,5" would read as 1.5, "1.000" as 1000 and "wahr" as true.
    EXPECT_EQ(f, 1.5f);
    EXPECT_EQ(c, std::nullopt);
    EXPECT_EQ(g, std::nullopt);
    EXPECT_EQ(b, true);
    EXPECT_EQ(w, std::nullopt);
}

TEST(Paths, FirstOccurrenceOfARepeatedNameWins)
{
    const ptree record = doc::parse(R"({
        "id": "first", "id": "second",
        "position": {"seat": {"x": 10}},
        "position": {"seat": {"x": 20, "y": 30}}
    })");
    EXPECT_EQ(doc::get_string(record, "id"), "first");
    EXPECT_EQ(doc::get_float(record, "position.seat.x"), 10.0f);
    // The walk does not fall back to the second "position" for a key the first one lacks.
    EXPECT_EQ(doc::get_float(record, "position.seat.y"), std::nullopt);
    // A pair is never put together from two records: x is found as 10, but y is missing from the
    // first "position", so there is no pair at all.
    EXPECT_EQ(doc::get_float_pair(record, "position.seat.x", "position.seat.y"), std::nullopt);
}

TEST(Paths, FirstOccurrenceIsByDocumentOrderNotByValue)
{
    // The first value is also the last in alphabetical order, so a lookup that went by sorted
    // values would give "a" and fail.
    const ptree record = doc::parse(R"({"k": "z", "k": "a", "k": "m"})");
    EXPECT_EQ(doc::get_string(record, "k"), "z");
}

// The lookups walk paths themselves; they find what ptree's get_child_optional finds, for ordinary paths and
// odd ones (empty names, a leading or trailing '.', a name that repeats, array elements).
TEST(Paths, FindWhatThePropertyTreeFinds)
{
    // Empty names are real keys here: "a..b" goes through the member named "" inside the first "a"
    // and finds "empty name". Array elements have empty names as well, so "list.." steps into the
    // array, while "list." stays at the array itself.
    const ptree record = doc::parse(R"({"a": {"b": {"c": "1"}, "": {"b": "empty name"}}, "a": {"x": "2"},
        "": {"": "both empty"}, "list": ["p", "q"], "z": "3"})");
    const char* const paths[] = {"",       ".",      "..",  "a",       "a.",          "a.b",
                                 "a.b.c",  "a.b.c.", "a.x", "a..b",    ".a",          "list.",
                                 "list..", "z",      "z.z", "missing", "a.missing.c", "a.b..c"};
    for (const char* path : paths) {
        SCOPED_TRACE(std::string("\"") + path + "\"");
        const auto expected = record.get_child_optional(path);
        const ptree* found = doc::find_child(record, path);
        ASSERT_EQ(found != nullptr, static_cast<bool>(expected));
        if (found) {
            // Addresses are compared, not contents, so the result must be the very node inside
            // record and not an equal one elsewhere or a copy.
            EXPECT_EQ(found, &*expected);
        }
        // A found node gives its own text even when it is an object, so "a" has a value here. No
        // value means that the path leads nowhere.
        EXPECT_EQ(doc::get_string(record, path),
                  expected ? std::optional<std::string>(expected->data()) : std::nullopt);
    }
}

// The colour texts walk to their prefix once; they are the texts at prefix.r, .g, .b and .a all the same,
// for any prefix.
TEST(Paths, ColourTextsAreTheTextsAtTheirFourPaths)
{
    // The same component names appear at several depths with different numbers, so a walk that
    // ends at the wrong level gives wrong texts. Prefix "" stands for the path ".r" and must find
    // 5 in the member named "", not the 10 at the root; "x" finds 2 and "x." finds 1.
    const ptree record = doc::parse(R"({"c": {"r": 1, "g": 2, "b": 3, "a": 4}, "c": {"r": 9},
        "": {"r": 5, "g": 6, "b": 7, "a": 8}, "r": 10, "g": 11, "b": 12, "a": 13,
        "x": {"": {"r": 1, "g": 1, "b": 1, "a": 1}, "r": 2, "g": 2, "b": 2, "a": 2}, "half": {"r": 1, "g": 2}})");
    for (const std::string prefix : {"c", "", "x", "x.", "x..", "half", "missing", "c.r"}) {
        SCOPED_TRACE("\"" + prefix + "\"");
        std::optional<std::array<std::string, 4>> expected = std::array<std::string, 4>{};
        const char* const components[] = {"r", "g", "b", "a"};
        // The condition tests expected as well, since a missing component resets it and the next
        // round would otherwise write into an empty optional. "half" ends this way at its missing
        // b.
        for (size_t i = 0; i < 4 && expected; ++i) {
            const auto text = record.get_optional<std::string>(prefix + "." + components[i]);
            if (text)
                (*expected)[i] = *text;
            else
                expected.reset();
        }
        EXPECT_EQ(doc::get_rgba_texts(record, prefix), expected);
    }
}

// A record as JSON text and the seat it should give; an empty seat stands for a missing coordinate
// as well as for one that does not convert.
struct PairCase {
    const char* record;
    std::optional<std::pair<float, float>> seat;
};

// A coordinate of 0 is a real value and not a missing one. With y as "top" the good x of 375 is
// dropped too, because half a seat is no seat.
TEST(AllPresent, SeatNeedsBothCoordinates)
{
    const PairCase cases[] = {
        {R"({"position": {"seat": {"x": 375, "y": 0}}})", std::make_pair(375.0f, 0.0f)},
        {R"({"position": {"seat": {"x": "375", "y": "1e2"}}})", std::make_pair(375.0f, 100.0f)},
        {R"({"position": {"seat": {"x": 375}}})", {}},
        {R"({"position": {"seat": {"y": 0}}})", {}},
        {R"({"position": {"seat": {"x": 375, "y": "top"}}})", {}},
        {R"({"position": {"born": {"x": 1, "y": 2}}})", {}},
        {R"({})", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.record);
        EXPECT_EQ(doc::get_float_pair(doc::parse(c.record), "position.seat.x", "position.seat.y"), c.seat);
    }
}

// There are three outcomes: a colour, no colour, and an exception. An empty rgba alone cannot tell
// the last two apart, so throws does.
struct ColourCase {
    const char* record;
    std::optional<std::array<int, 4>> rgba;  // empty: the default stays
    bool throws;
};

// Presence is settled before any conversion. "255.0" without an "a" quietly gives no colour, but
// with all four members there the same kind of text throws. An empty text counts as present, so it
// throws too.
TEST(AllPresent, DiscColourIsStrictOnlyWhenAllFourTextsArePresent)
{
    const ColourCase cases[] = {
        {R"({"background": {"color": {"r": 10, "g": "20", "b": 30, "a": 255}}})", std::array<int, 4>{10, 20, 30, 255},
         false},
        {R"({"background": {"color": {"r": 255, "g": 0, "b": 0}}})", {}, false},
        {R"({"background": {"color": {"r": "255.0", "g": 0, "b": 0}}})", {}, false},
        {R"({"background": {"color": {"r": 255.0, "g": 0, "b": 0, "a": 255}}})", {}, true},
        {R"({"background": {"color": {"r": 255, "g": 0, "b": 0, "a": " 255"}}})", {}, true},
        {R"({"background": {"color": {"r": 255, "g": 0, "b": 0, "a": ""}}})", {}, true},
        {R"({"background": {"visible": 1}})", {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.record);
        const ptree record = doc::parse(c.record);
        if (c.throws) {
            EXPECT_THROW(doc::get_strict_rgba(record, "background.color"), boost::bad_lexical_cast);
            // The same record still yields its four texts, which shows that the exception comes
            // from converting them and not from finding them.
            EXPECT_TRUE(doc::get_rgba_texts(record, "background.color").has_value());
        } else {
            EXPECT_EQ(doc::get_strict_rgba(record, "background.color"), c.rgba);
        }
    }
    // The texts come back in the order r, g, b, a, and numbers and strings look alike: 10 and "20"
    // are both plain texts here.
    const auto texts = doc::get_rgba_texts(doc::parse(cases[0].record), "background.color");
    EXPECT_EQ(texts, (std::array<std::string, 4>{"10", "20", "30", "255"}));
}

// How the keys of circle and text records read with their fallbacks.
struct FallbackCase {
    const char* record;
    const char* path;
    enum { Float, Int, Bool } kind;
    // One float type serves all three kinds so that the rows fit in one table: bools are written
    // as 0 and 1, and ints as small whole numbers that a float holds exactly. The switch in the
    // test turns them back.
    float fallback;
    float expected;
};

// An int key is not truncated: 12.7 at orgin.x gives the fallback 0 and not 12. Keys must match
// letter for letter, so a record that says "origin" leaves orgin.x at its fallback.
TEST(RecordKeys, FallBackWhenTheTextDoesNotConvert)
{
    const FallbackCase cases[] = {
        // enabled.stencil is a number: 0 turns clipping off, a JSON false is not a number and leaves it on.
        {R"({"enabled": {"stencil": 0}})", "enabled.stencil", FallbackCase::Float, 1.0f, 0.0f},
        {R"({"enabled": {"stencil": false}})", "enabled.stencil", FallbackCase::Float, 1.0f, 1.0f},
        {R"({"enabled": {"stencil": "true"}})", "enabled.stencil", FallbackCase::Float, 1.0f, 1.0f},
        {R"({"enabled": {"stencil": 0.5}})", "enabled.stencil", FallbackCase::Float, 1.0f, 0.5f},
        // config.with.idle: false, "false" and 0 turn the float off; other words leave the default on.
        {R"({"config": {"with": {"idle": false}}})", "config.with.idle", FallbackCase::Bool, 1.0f, 0.0f},
        {R"({"config": {"with": {"idle": "false"}}})", "config.with.idle", FallbackCase::Bool, 1.0f, 0.0f},
        {R"({"config": {"with": {"idle": 0}}})", "config.with.idle", FallbackCase::Bool, 1.0f, 0.0f},
        {R"({"config": {"with": {"idle": "yes"}}})", "config.with.idle", FallbackCase::Bool, 1.0f, 1.0f},
        {R"({"config": {"with": {"idle": "no"}}})", "config.with.idle", FallbackCase::Bool, 1.0f, 1.0f},
        {R"({"config": {"with": {}}})", "config.with.idle", FallbackCase::Bool, 1.0f, 1.0f},
        // Text attachments: ints with defaults, so decimals fall back.
        {R"({"font": {"size": 18.5}})", "font.size", FallbackCase::Int, 18.0f, 18.0f},
        {R"({"font": {"size": 24}})", "font.size", FallbackCase::Int, 18.0f, 24.0f},
        {R"({"orgin": {"x": 12.7}})", "orgin.x", FallbackCase::Int, 0.0f, 0.0f},
        {R"({"origin": {"x": 12}})", "orgin.x", FallbackCase::Int, 0.0f, 0.0f},
        {R"({"background": {"color": {"r": "255.0"}}})", "background.color.r", FallbackCase::Int, 255.0f, 255.0f},
        {R"({"background": {"color": {"r": 40}}})", "background.color.r", FallbackCase::Int, 255.0f, 40.0f},
        {R"({"tag": "-5"})", "tag", FallbackCase::Int, -1.0f, -5.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " in " + c.record);
        const ptree record = doc::parse(c.record);
        switch (c.kind) {
        case FallbackCase::Float:
            EXPECT_EQ(doc::get_float(record, c.path, c.fallback), c.expected);
            break;
        case FallbackCase::Int:
            EXPECT_EQ(doc::get_int(record, c.path, static_cast<int>(c.fallback)), static_cast<int>(c.expected));
            break;
        case FallbackCase::Bool:
            // Both sides are turned into bools by comparing with zero, the reverse of how the
            // table stores them.
            EXPECT_EQ(doc::get_bool(record, c.path, c.fallback != 0.0f), c.expected != 0.0f);
            break;
        }
    }
}

// The values of key "id" of each record, in the order records() returns them.
std::vector<std::string> ids(const ptree& holder, const std::string& name)
{
    std::vector<std::string> found;
    for (const ptree& record : doc::records(holder, name)) {
        // A record without an id still adds an entry, "?", so the length of the list always equals
        // the number of records.
        found.push_back(doc::get_string(record, "id", "?"));
    }
    return found;
}

// The ids that the members called name should give, in order; an empty list means that no member
// has that name.
struct RecordsCase {
    const char* holder;
    const char* name;
    std::vector<std::string> ids;
};

// Names are matched exactly, case included. An array under "circle" is one member and so one
// record: its elements are not unpacked, and as the array itself has no id it shows up as "?".
TEST(Records, AreTheMembersWithThatNameInDocumentOrder)
{
    const RecordsCase cases[] = {
        {R"({"circle": {"id": "b"}, "note": {"id": "x"}, "circle": {"id": "a"}})", "circle", {"b", "a"}},
        {R"([{"id": "a"}, {"id": "b"}])", "circle", {}},
        {R"({"circle": [{"id": "a"}, {"id": "b"}]})", "circle", {"?"}},
        {R"({"image": {"id": 1}, "text": {"id": 2}, "image": {"id": 3}, "text": {"id": 4}})", "image", {"1", "3"}},
        {R"({"image": {"id": 1}, "text": {"id": 2}, "image": {"id": 3}, "text": {"id": 4}})", "text", {"2", "4"}},
        {R"({"Circle": {"id": "a"}, "circles": {"id": "b"}})", "circle", {}},
        {R"({})", "circle", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.holder);
        EXPECT_EQ(ids(doc::parse(c.holder), c.name), c.ids);
    }
}

TEST(Records, ACirclesArrayYieldsNoCircle)
{
    const ptree root = doc::parse(R"({"canvas": {"size": {"width": 750, "height": 1334}},
                                      "circles": [{"config": {"with": {"id": "a"}}}, {"config": {"with": {"id": "b"}}}]})");
    // Array elements have no names, so none of them is called "circle" and the list is empty,
    // without an exception.
    EXPECT_TRUE(doc::records(root.get_child("circles"), "circle").empty());
    // The rest of the document stays readable: the canvas size comes from the same root.
    EXPECT_EQ(doc::get_float_pair(root, "canvas.size.width", "canvas.size.height"), std::make_pair(750.0f, 1334.0f));
}

}  // namespace
