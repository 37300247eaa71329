// The built-in sample document: its exact printed text against a fixture written by hand from the document's
// tables, what the document reader makes of that text, when the after-canvas call-back runs, and a stream
// that cannot be written.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>

#include "document/lookup.h"
#include "document/reader.h"
#include "engine_fixture.h"
#include "scene/sample_document.h"

namespace {

using boost::property_tree::ptree;
namespace doc = family::document;

// The fixture holds the default web address; a build configured with another one writes that instead.
std::string expected_text() {
    // Read in binary so that no line ending is translated before the exact comparison. A file that
    // cannot be opened gives an empty string, which the caller has to check for.
    std::ifstream file(FAMILY_SOURCE_DIR "/tests/scene/fixtures/sample_document.json", std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    std::string expected = text.str();

    auto escaped = [](const std::string& url) {
        std::string out;
        for (char c : url) {
            if (c == '/')
                out += '\\';
            out += c;
        }
        return out;
    };
    const std::string fixture_url = escaped("https://home.velmorafund.example/");
    const std::string built_url = escaped(family::sample_url());
    // The search goes on after the text just put in, not inside it. Otherwise the loop would never
    // end when the two addresses are equal, or when the built one contains the fixture's.
    for (auto at = expected.find(fixture_url); at != std::string::npos;
         at = expected.find(fixture_url, at + built_url.size()))
        expected.replace(at, fixture_url.size(), built_url);
    return expected;
}

// The call-back checks the pointer when it runs, so callers that don't count the calls can leave
// it out.
std::string written(int* calls = nullptr) {
    std::ostringstream out;
    EXPECT_TRUE(family::write_sample_document(out, [calls] {
        if (calls)
            ++*calls;
    }));
    return out.str();
}

// The line where two texts first differ, with its number, or "" when they are equal.
std::string first_difference(const std::string& got, const std::string& expected) {
    if (got == expected)
        return "";
    // With both ends given, the scan stops at the end of the shorter text. If one text is the
    // beginning of the other, the offset is the shorter one's length, which is still a valid start
    // for substr in both.
    const auto at = std::mismatch(got.begin(), got.end(), expected.begin(), expected.end());
    const auto line_of = [](const std::string& text, std::size_t offset) {
        // The search for the line's start begins one before the offset, so an offset that is
        // itself on a newline belongs to the line it ends. In "ab\ncd", offset 4 finds the newline
        // at 2 and gives "cd". Offset 0 has nothing before it and is handled apart, as offset - 1
        // would wrap around.
        const std::size_t begin = text.rfind('\n', offset == 0 ? 0 : offset - 1);
        const std::size_t start = begin == std::string::npos || offset == 0 ? 0 : begin + 1;
        return text.substr(start, text.find('\n', start) - start);
    };
    const std::size_t offset = static_cast<std::size_t>(at.first - got.begin());
    // Lines count from 1: the newlines before the difference, plus one.
    return "line " + std::to_string(std::count(got.begin(), at.first, '\n') + 1) + ": written \"" +
           line_of(got, offset) + "\", expected \"" + line_of(expected, offset) + "\"";
}

TEST(SampleDocument, WritesExactlyTheFixtureText) {
    const std::string expected = expected_text();
    ASSERT_FALSE(expected.empty()) << "fixture not found";
    int calls = 0;
    EXPECT_EQ(first_difference(written(&calls), expected), "");
    EXPECT_EQ(calls, 1);
}

TEST(SampleDocument, ReadBackGivesSixCirclesAndOneLabel) {
    const std::string json = written();
    const ptree tree = doc::parse(json);
    // Every value survives the writer's escapes unchanged.
    EXPECT_EQ(tree, family::compose_sample_document(nullptr));

    const auto canvas = doc::get_float_pair(tree, "canvas.size.width", "canvas.size.height");
    // Fatal, because the next line dereferences the pair.
    ASSERT_TRUE(canvas);
    EXPECT_EQ(*canvas, std::make_pair(750.f, 1334.f));

    const auto circles = doc::records(tree.get_child("circles"), "circle");
    ASSERT_EQ(circles.size(), 6u);
    const char* ids[] = {"Orvane", "Telmisk", "Brevinor", "Castrelle", "Pellimar", "Vorenthe"};
    for (std::size_t i = 0; i < circles.size(); ++i) {
        const ptree& circle = circles[i];
        SCOPED_TRACE(ids[i]);
        // The fallback is none of the expected ids, so a circle without an id fails here.
        EXPECT_EQ(doc::get_string(circle, "config.with.id", "UnknownID"), ids[i]);
        EXPECT_EQ(doc::get_string(circle, "config.with.url", ""), family::sample_url());
        EXPECT_EQ(doc::get_string(circle, "shadow.file", ""), "family/shadow.png");
        // Circles 1 to 3 draw a disc, 4 to 6 their button picture.
        const bool disc = i < 3;
        EXPECT_EQ(doc::get_strict_rgba(circle, "background.color").has_value(), disc);
        EXPECT_EQ(doc::get_string(circle, "button.file", "").empty(), disc);
        // Defaults apply: clipping and idle floating on.
        EXPECT_FALSE(circle.get_child_optional("enabled"));
        EXPECT_FALSE(doc::get_string(circle, "config.with.idle"));

        const auto born = doc::get_float_pair(circle, "position.born.x", "position.born.y");
        const auto seat = doc::get_float_pair(circle, "position.seat.x", "position.seat.y");
        ASSERT_TRUE(born && seat);
        EXPECT_EQ(*born, *seat);

        const ptree& attachments = circle.get_child("attachments");
        EXPECT_EQ(doc::records(attachments, "image").size(), 2u);
        EXPECT_EQ(doc::records(attachments, "text").size(), i == 0 ? 1u : 0u);
    }

    // The records refer to nodes inside the tree, so the label stays valid after the temporary
    // list is gone, for as long as the tree lives.
    const ptree& label = doc::records(circles[0].get().get_child("attachments"), "text").front();
    const std::string name = doc::get_string(label, "name", "");
    EXPECT_EQ(name, "${Orvane}");
    EXPECT_NE(name, "Orvane");  // a text change keyed by the bare id does not reach it
    // The fallbacks here and below differ from the expected values, so a missing key cannot pass
    // for a right one.
    EXPECT_EQ(doc::get_int(label, "font.size", 18), 32);
    EXPECT_EQ(doc::get_int(label, "orgin.x", 0), 25);
    EXPECT_EQ(doc::get_int(label, "orgin.y", 0), -45);
}

TEST(SampleDocument, AfterCanvasRunsOnceBetweenCanvasAndCircles) {
    ptree tree;
    // An entry from before the call, to show that composing empties the tree first; the call-back
    // checks that it is already gone.
    tree.put("stale", "left over");
    int calls = 0;
    family::compose_sample_document(tree, [&] {
        ++calls;
        EXPECT_EQ(tree.get<std::string>("canvas.size.width", ""), "750");
        EXPECT_EQ(tree.get<std::string>("canvas.size.height", ""), "1334");
        EXPECT_FALSE(tree.get_child_optional("circles"));
        EXPECT_FALSE(tree.get_child_optional("stale"));
    });
    // The checks inside the call-back count only if it ran, which this makes sure of.
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(doc::records(tree.get_child("circles"), "circle").size(), 6u);
    // A property tree keeps its children in insertion order, so first, last and a size of two
    // together fix the whole top level.
    EXPECT_EQ(tree.front().first, "canvas");
    EXPECT_EQ(tree.back().first, "circles");
    EXPECT_EQ(tree.size(), 2u);
}

TEST(SampleDocument, UnwritableStreamIsLoggedNotThrown) {
    stage::testing::LogCapture logs;
    std::ostream nowhere(nullptr);  // no buffer: every write fails
    int calls = 0;
    // Starts as true, so that the false expected below can only come from the call's result.
    bool ok = true;
    EXPECT_NO_THROW(ok = family::write_sample_document(nowhere, [&] { ++calls; }));
    EXPECT_FALSE(ok);
    // The call-back runs even when nothing can be written, so its count does not tell whether the
    // write succeeded.
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(logs.count("write_sample_document: the sample document could not be written"), 1u);
}

}  // namespace
