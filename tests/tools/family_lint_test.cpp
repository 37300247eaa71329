// family-lint: a table of small documents with the findings each must give (file, line:col, severity, code,
// path); the sample document lints clean; the linter's verdict agrees with what the real loader builds; exit
// statuses, the human lines and --json through the real binary.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <sys/wait.h>

#include <boost/property_tree/json_parser.hpp>

#include "bridge/notifications.h"
#include "circle/circle.h"
#include "document/lookup.h"
#include "document/reader.h"
#include "engine_fixture.h"
#include "family_fixture.h"
#include "lint.h"
#include "scene/sample_document.h"
#include "signals/global.h"

namespace {

namespace fs = std::filesystem;
using family::lint::Finding;
using family::lint::lint_document;
using family::lint::LintOptions;

// A resource root laid out as the app's: pictures in a resolution folder of res/, in res/common and in
// assets/, and a link in res/ that leads out of it.
fs::path picture_root() {
    // Built by the first test that asks and then shared by all tests of the process, so none of
    // them may change the tree. The process id in the folder's name keeps test processes that run
    // side by side out of each other's files.
    static const fs::path root = [] {
        const fs::path dir =
            fs::path(::testing::TempDir()) / ("family_lint_pictures-" + std::to_string(::getpid()));
        // An earlier process may have had the same id. Without this its leftovers would stay, and
        // create_symlink below would throw because the link already exists.
        fs::remove_all(dir);
        for (const char* folder :
             {"res/3x/family", "res/2x/family", "res/common/family", "assets/family", "outside"}) {
            // An ofstream does not create missing folders, so these have to exist before the files
            // are written.
            fs::create_directories(dir / folder);
        }
        for (const char* file :
             {"res/3x/family/face.png", "res/common/family/shadow.png", "assets/family/icon.png",
              "res/2x/family/plan-icon.png", "outside/secret.png"}) {
            // The same line of text goes into every file, so lookups can be tested by name and
            // place but nothing here can be decoded as a picture. The temporary stream closes its
            // file at the end of the statement.
            std::ofstream(dir / file) << "not decoded by the linter";
        }
        // The link is found under res/common like any other picture, but its target lies beside
        // res/. The picture-refused findings for family/link.png rest on it, and so does the
        // missing suggestion for family/Link.png.
        fs::create_symlink(dir / "outside/secret.png", dir / "res/common/family/link.png");
        return dir;
    }();
    return root;
}

// "file:line:col severity code (path)" of each finding, in the order given.
std::vector<std::string> summary(const std::vector<Finding>& findings) {
    // Message and advice are left out, so a change of wording breaks only the tests that check the
    // words. A syntax error has an empty path and ends in "()", as in "doc.json:1:12 error syntax
    // ()".
    std::vector<std::string> out;
    for (const Finding& f : findings) {
        out.push_back(f.file + ":" + std::to_string(f.at.line) + ":" + std::to_string(f.at.column) + " " +
                      family::lint::severity_name(f.severity) + " " + f.code + " (" + f.path + ")");
    }
    return out;
}

std::string everything(const std::vector<Finding>& findings) {
    // Holds the message and the advice that summary() omits, one finding to a line. The tests
    // stream it into failed expectations, so a mismatch shows the linter's full answer.
    std::string out;
    for (const Finding& f : findings) {
        out += "  " + f.file + ":" + std::to_string(f.at.line) + ":" + std::to_string(f.at.column) + " [" +
               f.code + "] " + f.message + " (" + f.path + ") -> " + f.instead + "\n";
    }
    return out;
}

// A bare member without braces or a trailing comma, so that callers can add to its line. It is 50
// characters long: in a row that appends ", \"version\"" the comma is column 51 and the key starts
// at 53, the column expected there.
const char kCanvas[] = R"("canvas": {"size": {"width": 750, "height": 1334}})";

// A document with the canvas on line 2 and the circles member opening line 3; circles go on the lines after.
std::string home(const std::string& circles) {
    return std::string("{\n") + kCanvas + ",\n\"circles\": {\n" + circles + "\n}}";
}

// One row of the table. When texts is empty the linter gets no texts at all, which differs from a
// texts file without changes: labels are then not checked for being reached.
struct Case {
    const char* what;
    std::string json;
    std::vector<std::string> expected;  // summary() lines, in order
    std::string texts = "";             // a texts file, when the case has one (its findings come first)
};

// The rows are complete documents, and their positions are typed by hand, so a change of spacing
// in a row moves its expected columns. An empty expected list is a claim too: the linter must stay
// silent on that row.
std::vector<Case> cases() {
    // A circle record that gives no finding. Its 39 characters are part of expected columns: in
    // the row with "circel", 12 characters open the circles member, 10 are the first key with its
    // colon and space, and 39 are this text; a comma and a space follow, which puts the misspelled
    // key at column 64.
    const std::string ok = R"({"size": {"width": 100, "height": 100}})";
    // Columns count characters, not bytes: in {"name": "你好", x} the x is at column 16, though it
    // is the 20th byte. A disc colour is read strictly only when all four components are present,
    // so "255.0" is an error in a colour with alpha, while the colour without alpha gives just the
    // incomplete warning.
    return {
        {"clean", home("\"circle\": " + ok + ",\n\"circle\": " + ok), {}},
        {"numbers as strings and JSON words read as text",
         home(R"("circle": {"size": {"width": "100", "height": "1e2"}, "enabled": {"stencil": 0},)"
              R"( "config": {"with": {"idle": false, "id": null}}})"),
         {}},
        // Syntax errors: the reader's line, the column where the same grammar stops.
        {"cut short", "{\"canvas\": ", {"doc.json:1:12 error syntax ()"}},
        {"garbage after the value", "{\"circles\": {}}\n}", {"doc.json:2:1 error syntax ()"}},
        {"bad escape", R"({"a": "\q"})", {"doc.json:1:9 error syntax ()"}},
        {"columns count characters", "{\"name\": \"你好\", x}", {"doc.json:1:16 error syntax ()"}},
        {"control byte in a string", "{\n  \"a\": \"x\ty\"}", {"doc.json:2:10 error syntax ()"}},
        // A member or element that starts a line where a separator was expected: also at the line before.
        {"a missing comma",
         "{\"a\": 1\n\n  \"b\": 2}",
         {"doc.json:1:8 error syntax ()", "doc.json:3:3 error syntax ()"}},
        {"a missing comma in an array",
         "{\"a\": [\"你\"  \n 2]}",
         {"doc.json:1:11 error syntax ()", "doc.json:2:2 error syntax ()"}},
        {"a missing brace",
         "{\"a\": {\"x\": 1\n  \"b\": 2}",
         {"doc.json:1:14 error syntax ()", "doc.json:2:3 error syntax ()"}},
        {"a missing comma inside a line", "{\"a\": 1 \"b\": 2}", {"doc.json:1:9 error syntax ()"}},
        {"a missing colon at a line's start", "{\"a\"\n 1}", {"doc.json:2:2 error syntax ()"}},
        {"a broken byte-order mark", "\xEF\xBB{\"canvas\": {}}", {"doc.json:1:1 error syntax ()"}},
        // The root.
        {"empty object",
         "{}",
         {"doc.json:1:1 error missing-key (canvas.size.width)",
          "doc.json:1:1 error missing-key (canvas.size.height)", "doc.json:1:1 error missing-key (circles)"}},
        {"not an object", "[1, 2]", {"doc.json:1:1 error expected-object ()"}},
        {"canvas height missing",
         "{\"canvas\": {\"size\": {\"width\": 750}},\n \"circles\": {\"circle\": " + ok + "}}",
         {"doc.json:1:13 error missing-key (canvas.size.height)"}},
        {"canvas zero",
         "{\"canvas\": {\"size\": {\"width\": 750, \"height\": 0}}, \"circles\": {\"circle\": " + ok + "}}",
         {"doc.json:1:13 error canvas-invalid (canvas.size)"}},
        {"canvas not a number",
         "{\"canvas\": {\"size\": {\"width\": \"wide\", \"height\": 1334}}, \"circles\": {}}",
         {"doc.json:1:31 error bad-value (canvas.size.width)", "doc.json:1:57 warning no-circles (circles)"}},
        {"misspelled canvas",
         "{\"canvass\": {\"size\": {\"width\": 750, \"height\": 1334}}, \"circles\": {\"circle\": " + ok +
             "}}",
         {"doc.json:1:2 error misspelled-key (canvass)"}},
        {"byte-order mark and CRLF",
         "\xEF\xBB\xBF{\r\n\"canvas\": {\"size\": {\"width\": 750, \"height\": 1334}},\r\n\"circles\": [" +
             ok + "]}",
         {"doc.json:3:1 error array (circles)"}},
        {"circles holds no circle",
         home(R"("note": {"size": 3})"),
         {"doc.json:3:1 warning no-circles (circles)", "doc.json:4:1 warning unknown-key (circles.note)"}},
        {"a misspelled circle and an unknown root key",
         std::string("{\n") + kCanvas + ", \"version\": 2,\n\"circles\": {\"circle\": " + ok +
             ", \"circel\": " + ok + "}}",
         {"doc.json:2:53 warning unknown-key (version)",
          "doc.json:3:64 warning misspelled-key (circles.circel)"}},
        {"a circle that is not an object",
         home("\"circle\": 5,\n\"circle\": [" + ok + "]"),
         {"doc.json:4:1 warning expected-object (circles.circle[0])",
          "doc.json:5:1 warning array (circles.circle[1])"}},
        // The disc's colour.
        {"strict colour stops the load at its circle",
         home("\"circle\": " + ok + ",\n\"circle\": {\"size\": {\"width\": 1, \"height\": 1}, " +
              R"("background": {"color": {"r": "255.0", "g": 0, "b": 0, "a": 255}}},)" +
              "\n\"circle\": " + ok),
         {"doc.json:5:77 error strict-colour (circles.circle[1].background.color.r)"}},
        {"colour without alpha, and out of range",
         home("\"circle\": {\"size\": {\"width\": 1, \"height\": 1}, " +
              std::string(R"("background": {"color": {"r": "255.0", "g": 0, "b": 0}}},)") +
              "\n\"circle\": {\"size\": {\"width\": 1, \"height\": 1}, " +
              R"("background": {"color": {"r": 300, "g": 0, "b": 0, "a": -1}}})"),
         {"doc.json:4:62 warning incomplete (circles.circle[0].background.color)",
          "doc.json:5:77 warning out-of-range (circles.circle[1].background.color.r)",
          "doc.json:5:103 warning out-of-range (circles.circle[1].background.color.a)"}},
        // Near misses, dotted names, repeated names, values where members are looked up.
        {"near misses",
         home(
             R"("circle": {"size": {"w": 100, "height": 100}, "background": {"colour": {"r": 1}},)"
             "\n"
             R"("Position": {"seat": {"x": 1, "y": 2}}, "width": 3}, "circle": {"orgin": {"x": 1, "y": 2}})"),
         {"doc.json:4:21 warning misspelled-key (circles.circle[0].size.w)",
          "doc.json:4:62 warning misspelled-key (circles.circle[0].background.colour)",
          "doc.json:5:1 warning misspelled-key (circles.circle[0].Position)",
          "doc.json:5:41 warning misspelled-key (circles.circle[0].width)",
          "doc.json:5:54 warning empty-circle (circles.circle[1].size)",
          "doc.json:5:65 warning unknown-key (circles.circle[1].orgin)"}},
        {"a dotted name",
         home(R"("circle": {"size.width": 100, "size": {"height": 100}})"),
         {"doc.json:4:12 warning dotted-key (circles.circle[0][\"size.width\"])"}},
        {"a repeated key",
         home(R"("circle": {"size": {"width": 100, "height": 100}, "size": {"width": 5, "height": 5}})"),
         {"doc.json:4:51 warning duplicate-key (circles.circle[0].size[1])"}},
        {"a value where members are looked up",
         home(R"("circle": {"size": 100, "config": {"with": {"id": {"a": 1}}}})"),
         {"doc.json:4:12 warning expected-object (circles.circle[0].size)",
          "doc.json:4:51 warning expected-value (circles.circle[0].config.with.id)"}},
        {"values that fall back",
         home(
             R"("circle": {"size": {"width": 100, "height": 100}, "enabled": {"stencil": false},)"
             "\n"
             R"("config": {"with": {"idle": "no"}}, "position": {"seat": {"x": 1}, "born": {"x": 1, "y": "?"}}})"),
         {"doc.json:4:74 warning bad-value (circles.circle[0].enabled.stencil)",
          "doc.json:5:29 warning bad-value (circles.circle[0].config.with.idle)",
          "doc.json:5:50 warning incomplete (circles.circle[0].position.seat)",
          "doc.json:5:90 warning bad-value (circles.circle[0].position.born.y)"}},
        {"a circle without a size skips its images",
         home(R"("circle": {"attachments": {"image": {"file": "family/face.png", "orgin": {"x": 0, "y": 0},)"
              R"( "size": {"width": 1, "height": 1}}}})"),
         {"doc.json:4:1 warning empty-circle (circles.circle[0].size)"}},
        // Attachments.
        {"image attachments",
         home(
             R"("circle": {"size": {"width": 100, "height": 100}, "attachments": {)"
             "\n"
             R"("image": {"file": "family/face.png", "origin": {"x": 0, "y": 0}, "size": {"width": 1, "height": 1}},)"
             "\n"
             R"("image": {"orgin": {"x": "-5.5", "y": "1e1"}, "size": {"width": 1}},)"
             "\n"
             R"("image": [], "images": {}, "note": 1}})"),
         {"doc.json:5:38 warning misspelled-key (circles.circle[0].attachments.image[0].origin)",
          "doc.json:6:1 warning missing-key (circles.circle[0].attachments.image[1].file)",
          "doc.json:6:47 warning missing-key (circles.circle[0].attachments.image[1].size.height)",
          "doc.json:7:1 warning array (circles.circle[0].attachments.image[2])",
          "doc.json:7:14 warning misspelled-key (circles.circle[0].attachments.images)",
          "doc.json:7:28 warning unknown-key (circles.circle[0].attachments.note)"}},
        {"text attachments",
         home(R"("circle": {"size": {"width": 100, "height": 100}, "attachments": {)"
              "\n"
              R"("text": {"name": "", "font": {"size": 18.5}, "orgin": {"x": 1.5}},)"
              "\n"
              R"("text": {"tag": 1}, "text": {"name": "k", "color": {"r": 256, "a": "x"}},)"
              "\n"
              R"("text": {"name": "k", "background": {"color": {"r": "255.0", "g": 300}}}}})"),
         {"doc.json:5:18 warning empty-name (circles.circle[0].attachments.text[0].name)",
          "doc.json:5:39 warning bad-value (circles.circle[0].attachments.text[0].font.size)",
          "doc.json:5:61 warning bad-value (circles.circle[0].attachments.text[0].orgin.x)",
          "doc.json:6:1 warning empty-name (circles.circle[0].attachments.text[1].name)",
          "doc.json:6:58 warning out-of-range (circles.circle[0].attachments.text[2].color.r)",
          "doc.json:6:68 warning bad-value (circles.circle[0].attachments.text[2].color.a)",
          "doc.json:7:18 warning duplicate-text-name (circles.circle[0].attachments.text[3].name)",
          "doc.json:7:53 warning bad-value (circles.circle[0].attachments.text[3].background.color.r)",
          "doc.json:7:67 warning out-of-range (circles.circle[0].attachments.text[3].background.color.g)"}},
        // Pictures under the search paths, missing, or refused.
        {"pictures",
         home(
             R"("circle": {"size": {"width": 1, "height": 1}, "button": {"file": "family/face.png"},)"
             R"( "shadow": {"file": "family/shadow.png"}},)"
             "\n"
             R"("circle": {"size": {"width": 1, "height": 1}, "button": {"file": "family/gone.png"},)"
             R"( "shadow": {"file": ""}},)"
             "\n"
             R"("circle": {"size": {"width": 1, "height": 1}, "button": {"file": "../outside/secret.png"},)"
             R"( "shadow": {"file": "/etc/hostname"}, "attachments": {"image": {"file": "family/link.png",)"
             R"( "orgin": {"x": 0, "y": 0}, "size": {"width": 1, "height": 1}}, "image": {"file": "family/icon.png",)"
             R"( "orgin": {"x": 0, "y": 0}, "size": {"width": 1, "height": 1}}}})"),
         {"doc.json:5:66 warning picture-not-found (circles.circle[1].button.file)",
          "doc.json:6:66 warning picture-refused (circles.circle[2].button.file)",
          "doc.json:6:111 warning picture-refused (circles.circle[2].shadow.file)",
          "doc.json:6:163 warning picture-refused (circles.circle[2].attachments.image[0].file)"}},
        // A texts file.
        {"texts",
         home(R"("circle": {"size": {"width": 100, "height": 100}, "attachments": {)"
              R"("text": {"name": "${a}"}, "text": {"name": "${b}"}}})"),
         {"doc.json:4:84 warning text-unreached (circles.circle[0].attachments.text[0].name)",
          "texts.txt:2:1 warning text-key-unmatched (${A})"},
         "# texts\n${A}=hello\n\n${b}=x\r\n"},
        {"lines of a texts file that are not changes",
         home("\"circle\": {\"size\": {\"width\": 1, \"height\": 1}, \"attachments\": {\"text\": {\"name\": "
              "\"k\"}}}"),
         {"texts.txt:1:1 error texts-line ()", "texts.txt:3:1 warning texts-line ()"},
         "k\n  # a comment\n=no key\nk=a=b\n"},
    };
}

TEST(Lint, FindingsOfSmallDocuments) {
    // lint_document is given no resource root, so the search paths are set beforehand. The row
    // named "pictures" needs this root; with another one its found, missing and refused names
    // would change.
    family::lint::use_app_search_paths(picture_root().string());
    for (const Case& c : cases()) {
        // Names the row in any failure below. The check is an EXPECT, so one wrong row does not
        // keep the later ones from running.
        SCOPED_TRACE(c.what);
        std::vector<Finding> findings;
        // Declared outside the if because options keeps only a pointer to it, which lint_document
        // follows further down.
        family::lint::Texts texts;
        LintOptions options;
        if (!c.texts.empty()) {
            // Findings about the lines of the texts file are appended here, ahead of the
            // document's. A change splits at its first equals sign, so k=a=b changes the label k;
            // a line without one is an error, and one with nothing before it a warning.
            texts = family::lint::read_texts(c.texts, "texts.txt", findings);
            options.texts = &texts;
        }
        // Keys that no label carries are reported by this call, since only it sees both sides.
        // That is why text-key-unmatched comes after the document's own finding in the "texts"
        // row, where ${A} does not match the label ${a}: case counts.
        for (Finding& finding : lint_document(c.json, "doc.json", options)) {
            findings.push_back(std::move(finding));
        }
        // The whole list is compared, so an extra finding, a missing one or another order fails
        // the row.
        EXPECT_EQ(summary(findings), c.expected) << everything(findings);
    }
}

// What the program does is named, and the picture lookup's reason and the default are in the words.
TEST(Lint, FindingsSayWhatTheProgramDoesInstead) {
    family::lint::use_app_search_paths(picture_root().string());
    // Four circles of which only the second has faults: a colour component that is not a number, a
    // picture behind the escaping link, and a font size in words. One circle stands before it and
    // two after, which gives the counts in the expected advice.
    const std::string json = home(
        "\"circle\": {\"size\": {\"width\": 1, \"height\": 1}},\n\"circle\": {\"size\": {\"width\": 1, "
        "\"height\": 1}, \"background\": {\"color\": {\"r\": 1, \"g\": 2, \"b\": \"x\", \"a\": 4}},"
        " \"button\": {\"file\": \"family/link.png\"}, \"attachments\": {\"text\": {\"name\": \"k\", "
        "\"font\":"
        " {\"size\": \"big\"}}}},\n\"circle\": {\"size\": {\"width\": 1, \"height\": 1}},\n\"circle\": "
        "{\"size\":"
        " {\"width\": 1, \"height\": 1}}");
    const std::vector<Finding> findings = lint_document(json, "doc.json");
    // An ASSERT, because the lines below index the first three findings and would read past the
    // end of a shorter list.
    ASSERT_EQ(findings.size(), 3u) << everything(findings);
    EXPECT_EQ(findings[0].code, "strict-colour");
    // The message quotes the path within the circle and the value as written, so the author can
    // find it without counting columns.
    EXPECT_EQ(findings[0].message, "\"background.color.b\": \"x\" is not a plain integer");
    EXPECT_EQ(findings[0].instead,
              "the load stops at this circle: it and the 2 circles after it are not shown; the circle before "
              "it stays");
    EXPECT_EQ(findings[1].code, "picture-refused");
    // Only the reason is looked for, so the rest of the message may change without breaking this
    // test.
    EXPECT_NE(findings[1].message.find("leads outside the search path"), std::string::npos)
        << findings[1].message;
    // A refused shape picture is not replaced by the disc, even though this circle has a
    // background colour.
    EXPECT_EQ(findings[1].instead, "neither the picture nor the disc is drawn");
    // "big" is not a number, so the label keeps the default font size. This is a warning about one
    // value and has no part in stopping the load, unlike the colour.
    EXPECT_EQ(findings[2].instead, "falls back to 18");
}

TEST(Lint, DocumentsPastTheReadersLimits) {
    namespace doc = family::document;
    // One zero is written here and max_values more follow, so the elements alone exceed the limit
    // by one. The text is valid JSON otherwise, which leaves the count as the sole reason to
    // refuse it.
    std::string many = "[0";
    for (std::size_t i = 0; i < doc::max_values; ++i) many += ",0";
    many += "]";
    // One bracket more than the limit, on the second line behind two spaces. The expected column
    // 515 is typed out: with a limit of 512 the first bracket too many is the 513th, and 2 + 513 =
    // 515. A changed limit needs a new number there.
    const std::string deep =
        "\n  " + std::string(doc::max_nesting + 1, '[') + std::string(doc::max_nesting + 1, ']');
    // Exactly the limit, which must still be read. The finding expected for it is therefore about
    // content, an array where the root object belongs, and not about depth.
    const std::string just_deep_enough =
        std::string(doc::max_nesting, '[') + std::string(doc::max_nesting, ']');
    // The first row appends max_bytes spaces to a small document, so the text is too long by the
    // length of that document. Trailing spaces are valid JSON and cannot cause a syntax error
    // instead.
    const struct {
        std::string json;
        std::vector<std::string> expected;
    } limits[] = {
        {home("") + std::string(doc::max_bytes, ' '), {"doc.json:1:1 error too-large ()"}},
        {many, {"doc.json:1:1 error too-many-values ()"}},
        {deep, {"doc.json:2:515 error too-deep ()"}},
        {just_deep_enough, {"doc.json:1:1 error expected-object ()"}},
    };
    for (const auto& limit : limits) {
        // No search paths are set in this test, as none of these documents names a picture.
        const std::vector<Finding> findings = lint_document(limit.json, "doc.json");
        EXPECT_EQ(summary(findings), limit.expected) << everything(findings);
    }
}

TEST(Lint, TheSampleDocumentLintsClean) {
    // The sample's pictures are looked up in the repository's own resources, so one that is
    // renamed or removed there makes this test fail with a picture finding.
    family::lint::use_app_search_paths(FAMILY_SOURCE_DIR);
    std::ostringstream written;
    // Property trees hold every value as text, and write_json writes them out as strings. This
    // version of the sample therefore has "750" where a person would write 750, and both spellings
    // have to lint clean.
    boost::property_tree::write_json(written, family::compose_sample_document(nullptr));
    std::ifstream fixture(std::string(FAMILY_SOURCE_DIR) + "/tests/scene/fixtures/sample_document.json");
    std::stringstream hand_written;
    hand_written << fixture.rdbuf();
    // A fixture that could not be opened leaves the text empty. Stopping here names that cause,
    // where linting nothing would give a puzzling list of findings.
    ASSERT_FALSE(hand_written.str().empty());

    // The key has to match the sample's label exactly. With texts given, a label without a change
    // is reported as text-unreached and a change without a label as text-key-unmatched, so an
    // empty list proves the match in both directions.
    family::lint::Texts texts{"texts.txt", {{"${Orvane}", "你好", 1}}};
    LintOptions options;
    options.texts = &texts;
    for (const std::string& json : {written.str(), hand_written.str()}) {
        const std::vector<Finding> findings = lint_document(json, "sample.json", options);
        EXPECT_TRUE(findings.empty()) << everything(findings);
    }
}

// The linter's verdict (refused, stopped at a circle, or every circle built) is what the real loader does.
TEST(Lint, AgreesWithTheLoader) {
    const std::string ok = R"({"size": {"width": 100, "height": 100}})";
    // All four components are present and g is "0.0", not a plain integer, so the strict reading
    // of the colour stops the load at this circle.
    const std::string red =
        R"({"size": {"width": 1, "height": 1}, "background": {"color": {"r": 255, "g": "0.0",)"
        R"( "b": 0, "a": 255}}})";
    // In order, these should leave 2, 2, 1, 0, 0, 0 and 0 circles. The first has a note that is
    // not counted, the second stops at its middle circle and the third at its only one; the others
    // are refused for a negative height, an array, a missing circles member and a trailing comma.
    const std::string docs[] = {
        home("\"circle\": " + ok + ", \"circle\": " + ok + ", \"note\": {}"),
        home("\"circle\": " + ok + ", \"circle\": " + red + ", \"circle\": " + ok),
        home("\"circle\": " + red),
        "{\"canvas\": {\"size\": {\"width\": 750, \"height\": -1}}, \"circles\": {\"circle\": " + ok + "}}",
        "{\"canvas\": {\"size\": {\"width\": 750, \"height\": 1334}}, \"circles\": [" + ok + "]}",
        "{\"canvas\": {\"size\": {\"width\": 750, \"height\": 1334}}, \"circle\": {\"circle\": " + ok + "}}",
        home("\"circle\": " + ok) + ",",
    };
    // Captures from before the launch, because the loader's log line is part of what is compared
    // further down.
    stage::testing::LogCapture logs;
    // The host's last records are handed to a new home scene. These have to be replaced before the
    // launch, or the scene would start with the document of a test that ran earlier in the
    // process.
    g_global.subject_scene_json_changed.get_subscriber().on_next({"", ""});
    g_global.subject_scene_text_changed.get_subscriber().on_next({"", "", ""});
    std::ostringstream printed;  // the sample document the home scene prints at launch
    // Keeps the real buffer, to be put back right after the launch. The stream it is swapped for
    // must outlive the swap, since std::cout does not own its buffer.
    std::streambuf* standard_output = std::cout.rdbuf(printed.rdbuf());
    // One app serves all documents, so each is loaded over the circles of the one before. A
    // refused document is expected to leave none of them: the fourth must bring the count from 1
    // to 0.
    family::testing::LaunchedApp app(stage::Size(750, 1334));
    std::cout.rdbuf(standard_output);
    ASSERT_TRUE(app.launched);
    app.engine.step(2);
    for (const std::string& json : docs) {
        SCOPED_TRACE(json);
        const std::vector<Finding> findings = lint_document(json, "doc.json");
        bool refused = false;
        std::optional<std::size_t> stops_at;
        for (const Finding& f : findings) {
            // Warnings do not count towards the verdict, because the loader still builds every
            // circle despite them.
            if (f.severity != family::lint::Severity::Error)
                continue;
            if (f.code == "strict-colour") {
                // The index is read from the path. For circles.circle[1].background.color.g the
                // text after the bracket starts with 1, and std::stoul stops at the closing
                // bracket, which gives 1.
                const std::size_t open = f.path.find('[');
                const std::size_t index = std::stoul(f.path.substr(open + 1));
                // The load ends at the first bad circle, so the smallest index wins if several
                // have a strict colour.
                stops_at = stops_at ? std::min(*stops_at, index) : index;
            } else {
                // Any other error refuses the whole document, whichever code it has. A new error
                // code that stops only part of a load would need a branch of its own above.
                refused = true;
            }
        }
        const boost::property_tree::ptree* circles = nullptr;
        // Declared outside the if, as circles points into it.
        boost::property_tree::ptree tree;
        std::size_t records = 0;
        if (!refused) {
            tree = family::document::parse(json);
            // get_child throws when the member is missing. A document that the linter wrongly lets
            // through thus fails the test here, before anything is counted.
            circles = &tree.get_child("circles");
            // Counts just the members named "circle", so the note in the first document adds
            // nothing to the 2 circles.
            records = family::document::records(*circles, "circle").size();
        }

        // The document takes the way of a host notification, addressed to the scene by name, so
        // the loader under test is the app's own.
        notify_stage_sceneJSONChanged("FamilyScene", json);
        // The engine runs on the virtual clock, so nothing happens between the notification and
        // the count unless it is stepped.
        app.engine.step(2);
        const std::vector<family::Circle*> built = app.circles();
        // The circle that stops the load is itself created, hence the plus one: a stop at index 1
        // of 3 leaves 2 circles, the good one and the unfinished one.
        const std::size_t expected = refused ? 0 : stops_at ? *stops_at + 1 : records;
        EXPECT_EQ(built.size(), expected) << everything(findings);
        // The size is checked again because EXPECT_EQ goes on after a failure. For a document that
        // stops without being refused the expected count is at least 1, so back() has a circle to
        // return.
        if (stops_at && built.size() == expected) {
            EXPECT_EQ(built.back()->getChildrenCount(), 0u)
                << "the circle whose colour stops the load is not born";
            EXPECT_TRUE(logs.contains("1360, "));
        }
        // Emptied after each document, so a log line found for one cannot come from an earlier
        // one.
        logs.clear();
    }
}

// The real binary: exit statuses, the compiler-like lines, --json.
class FamilyLintTool : public ::testing::Test {
  protected:
    static fs::path write(const std::string& name, const std::string& content) {
        // Apart from the picture root's folder, so that these files cannot turn up among the
        // pictures.
        const fs::path dir =
            fs::path(::testing::TempDir()) / ("family_lint_tool-" + std::to_string(::getpid()));
        fs::create_directories(dir);
        // The stream is a temporary that closes at the end of the statement, so the content is on
        // disk before the path is returned and handed to the tool.
        std::ofstream(dir / name, std::ios::binary) << content;
        return dir / name;
    }

    // What one run of the tool left behind. The status stays -1 unless the tool exited by itself,
    // and no test expects -1, so a run that never started cannot pass.
    struct Run {
        int status = -1;
        std::string out;
    };

    static Run run(const std::string& arguments) {
        // A shell runs this line and splits it at spaces, so paths put into the arguments must not
        // contain any. Error output is dropped; what the tests compare is standard output alone.
        const std::string command = std::string(FAMILY_LINT) + " " + arguments + " 2>/dev/null";
        Run result;
        FILE* pipe = popen(command.c_str(), "r");
        if (!pipe)
            return result;
        // Reads until the tool closes its output. Closing the pipe earlier could end the tool with
        // a broken pipe and spoil its exit status. Appending n bytes keeps any zero byte in the
        // output.
        char buffer[4096];
        std::size_t n = 0;
        while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) result.out.append(buffer, n);
        // pclose waits for the command and returns a wait status, not an exit code. An exit with 2
        // has to be unpacked by WEXITSTATUS, and that is valid only after WIFEXITED.
        const int status = pclose(pipe);
        result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return result;
    }
};

TEST_F(FamilyLintTool, ExitStatusesLinesAndJson) {
    // Carries a space at both ends, so it can stand directly between an option and a path.
    const std::string res = " --res " + picture_root().string() + " ";
    const fs::path clean = write("clean.json", home(R"("circle": {"size": {"width": 1, "height": 1}})"));
    const fs::path warned =
        write("warned.json", home(R"("circle": {"size": {"width": 1, "height": 1}, "orign": {}})"));
    const fs::path broken = write("broken.json", "{\"canvas\": }");
    // No label in the documents is called ${k}, so this file adds one text-key-unmatched warning
    // to the run that uses it.
    const fs::path texts = write("texts.txt", "${k}=v\n");

    EXPECT_EQ(run(res + clean.string()).status, 0);
    // A clean file still gets a line of output, with the number of circles, so silence is never
    // the sign of success. One circle is written in the singular.
    EXPECT_EQ(run("--strict" + res + clean.string()).out, clean.string() + ": clean, 1 circle\n");
    EXPECT_EQ(run("--strict" + res + clean.string()).status, 0);
    const Run warnings = run(res + warned.string());
    // Warnings alone leave the status at 0. The same file gives 1 under --strict, as checked
    // below.
    EXPECT_EQ(warnings.status, 0);
    EXPECT_EQ(warnings.out, warned.string() +
                                ":4:47: warning: [unknown-key] \"orign\" is not a key of a circle record "
                                "(circles.circle[0].orign) -> ignored\n");
    EXPECT_EQ(run("--strict" + res + warned.string()).status, 1);
    // The worst file decides: a clean one before the broken one does not hide the error.
    EXPECT_EQ(run(res + clean.string() + " " + broken.string()).status, 2);
    // Status 2 also covers runs that could not lint: a file that does not exist, an unknown
    // option, and no file at all.
    EXPECT_EQ(run(res + (fs::path(::testing::TempDir()) / "no-such.json").string()).status, 2);
    EXPECT_EQ(run("--bogus " + clean.string()).status, 2);
    EXPECT_EQ(run("").status, 2);
    // The pieces are joined when the test is compiled, as FAMILY_SOURCE_DIR is a string literal.
    // It appears twice, as the resource root and as the start of the fixture's path.
    EXPECT_EQ(run("--strict --res " FAMILY_SOURCE_DIR " " FAMILY_SOURCE_DIR
                  "/tests/scene/fixtures/sample_document.json")
                  .status,
              0)
        << "the sample document lints clean";

    // Two documents and a texts file in one run, so the report has to merge findings from three
    // files and name the right one in each.
    const Run json = run("--json --texts " + texts.string() + res + warned.string() + " " + broken.string());
    EXPECT_EQ(json.status, 2);
    boost::property_tree::ptree report;
    std::istringstream in(json.out);
    // read_json throws on malformed output, so this also proves that the report is valid JSON. The
    // raw output is printed if it is not.
    ASSERT_NO_THROW(boost::property_tree::read_json(in, report)) << json.out;
    // The tree keeps numbers as text, which is why the counts are compared as strings. The two
    // warnings are the unknown key and the unmatched text key.
    EXPECT_EQ(report.get<std::string>("errors"), "1");
    EXPECT_EQ(report.get<std::string>("warnings"), "2");
    std::vector<std::string> lines;
    // The elements of a JSON array have empty keys in a property tree, so only the value is used.
    for (const auto& [key, finding] : report.get_child("findings")) {
        lines.push_back(finding.get<std::string>("file") + ":" + finding.get<std::string>("line") + ":" +
                        finding.get<std::string>("column") + " " + finding.get<std::string>("severity") +
                        " " + finding.get<std::string>("code") + " (" + finding.get<std::string>("path") +
                        ")");
        // The wording is tested elsewhere; here it matters that both fields are present and
        // filled. get throws if one is missing.
        EXPECT_FALSE(finding.get<std::string>("message").empty());
        EXPECT_FALSE(finding.get<std::string>("instead").empty());
    }
    // The order is part of the expectation: the texts file's finding follows the first document's
    // and comes before the broken document's.
    EXPECT_EQ(lines, (std::vector<std::string>{
                         warned.string() + ":4:47 warning unknown-key (circles.circle[0].orign)",
                         texts.string() + ":1:1 warning text-key-unmatched (${k})",
                         broken.string() + ":1:12 error syntax ()"}));
}

// A misspelled parent key names every key under it that then falls back, the one a user sees first first.
TEST(Lint, AMisspelledParentNamesWhatFallsBackSeenFirst) {
    // Each row misspells one member of a circle record. The expected advice is the full sentence,
    // so the order of the fallbacks is checked as well: for the position, the seat is named before
    // the fly-in start.
    const struct {
        const char* key;   // written for the record's member
        const char* body;  // its value
        const char* instead;
    } cases[] = {
        {"positon", R"({"seat": {"x": 1, "y": 2}, "born": {"x": 1, "y": 2}})",
         "ignored; \"position\" counts as missing: the seat stays at scene point (0, 0), the bottom-left "
         "corner; the fly-in start stays (0, 0); no visible effect, the fly-in picks its own start"},
        {"Position", R"({"seat": {"x": 1, "y": 2}})",
         "ignored; \"position\" counts as missing: the seat stays at scene point (0, 0), the bottom-left "
         "corner; the fly-in start stays (0, 0); no visible effect, the fly-in picks its own start"},
        {"confg", R"({"with": {"id": "a"}})",
         "ignored; \"config\" counts as missing: the id is \"UnknownID\"; the url is empty; the circle keeps "
         "floating idly"},
        {"szie", R"({"width": 1, "height": 1})",
         "ignored; \"size\" counts as missing: the circle stays 0 x 0 and shows nothing"},
    };
    for (const auto& c : cases) {
        // A valid size is added to each record so that its absence causes no finding of its own.
        // The row that misspells the size goes without, since a correct one beside it would undo
        // the fallback being tested. The misspelled key is written first in the record.
        const std::string json =
            home(std::string("\"circle\": {\"") + c.key + "\": " + c.body +
                 (std::string(c.key) == "szie" ? "" : R"(, "size": {"width": 1, "height": 1})") + "}");
        const std::vector<Finding> findings = lint_document(json, "doc.json");
        // Stops before findings[0] is read from an empty list. Further findings are allowed, as a
        // lost size may be reported in its own right.
        ASSERT_FALSE(findings.empty()) << c.key;
        EXPECT_EQ(findings[0].code, "misspelled-key") << everything(findings);
        EXPECT_EQ(findings[0].instead, c.instead) << c.key;
    }
    // Text attachment keys whose fallbacks do not name them are named.
    const std::vector<Finding> text =
        lint_document(home(R"("circle": {"size": {"width": 1, "height": 1}, "attachments": {"text": )"
                           R"({"name": "k", "colr": {"r": 1}}}})"),
                      "doc.json");
    // Exactly one finding: the members inside the misspelled "colr" are not examined, and the
    // defaults that take its place are told in the advice without warnings of their own.
    ASSERT_EQ(text.size(), 1u) << everything(text);
    EXPECT_EQ(
        text[0].instead,
        "ignored; \"color\" counts as missing: color.r, color.g, color.b fall back to 255; color.a falls "
        "back to 255 (opaque)");
}

// A picture name not found gets the name it probably stands for, when one is found under the search paths.
TEST(Lint, APictureNotFoundSaysWhichNameItProbablyMeans) {
    family::lint::use_app_search_paths(picture_root().string());
    // The rows cover a hyphen, letter case, a trailing space, one wrong letter and another
    // extension. The rows without a suggestion matter as much: a name the app would refuse or not
    // find must not be offered.
    const struct {
        const char* name;
        const char* meant;  // null: no suggestion
    } cases[] = {
        {"family/plan_icon.png", "family/plan-icon.png"},  // in a resolution folder
        {"family/Shadow.png", "family/shadow.png"},        // in res/common
        {"family/face.png ", "family/face.png"},
        {"family/fase.png", "family/face.png"},
        {"family/icon.jpg", "family/icon.png"},
        {"family/Link.png", nullptr},  // the near name leads outside the search path
        {"family/nothing-like-it.png", nullptr},
        {"3x/family/face-x.png", nullptr},  // names start below the resolution folders
    };
    for (const auto& c : cases) {
        // The name is pasted into the JSON unescaped, so a row must not hold quotes or
        // backslashes.
        const std::vector<Finding> findings = lint_document(
            home(std::string(R"("circle": {"size": {"width": 1, "height": 1}, "shadow": {"file": ")") +
                 c.name + "\"}}"),
            "doc.json");
        // The size is valid and the shadow is the only picture, so the lookup is the one possible
        // source of a finding.
        ASSERT_EQ(findings.size(), 1u) << c.name << everything(findings);
        EXPECT_EQ(findings[0].code, "picture-not-found") << c.name;
        const std::size_t at = findings[0].message.find("; did you mean ");
        if (c.meant) {
            // The closing quote and the question mark are part of the search, so a suggestion that
            // merely begins with the expected name does not pass.
            EXPECT_NE(findings[0].message.find(std::string("; did you mean \"") + c.meant + "\"?"),
                      std::string::npos)
                << c.name << ": " << findings[0].message;
        } else {
            // The opening words of a suggestion are searched for, so any suggested name fails the
            // row, not just a particular one.
            EXPECT_EQ(at, std::string::npos) << findings[0].message;
        }
    }
}

// A colour component outside 0..255 says the value the program uses.
TEST(Lint, ARangeFindingSaysTheValueUsed) {
    // Two rules apply. The disc and the label's edge are clamped, so 300 becomes 255, where its
    // low 8 bits would give 44. The label's own colour keeps the low 8 bits, so -5 becomes 256 - 5
    // = 251, where clamping would give 0. The value 511 ends at 255 under either rule, so -5 is
    // what tells them apart.
    const std::vector<Finding> findings = lint_document(
        home(R"("circle": {"size": {"width": 1, "height": 1}, "background": {"color": {"r": 300, "g": -2, )"
             R"("b": 0, "a": 255}}, "attachments": {"text": {"name": "k", "color": {"r": -5, "g": 511}, )"
             R"("edge": {"color": {"b": -1}}}}})"),
        "doc.json");
    std::vector<std::string> said;
    // Joins what was found and what the program does, so that one comparison checks the value, the
    // rule and the result.
    for (const Finding& f : findings) said.push_back(f.message + " -> " + f.instead);
    // The list follows the order in the document. It is complete, so the components left out of
    // the label's colour and its edge must cause no finding; the disc's colour has all four, as it
    // would otherwise be reported as incomplete.
    EXPECT_EQ(said, (std::vector<std::string>{
                        "300 is outside 0..255 -> clamped to 0..255: 300 becomes 255",
                        "-2 is outside 0..255 -> clamped to 0..255: -2 becomes 0",
                        "-5 is outside 0..255 -> only its low 8 bits are used: -5 becomes 251",
                        "511 is outside 0..255 -> only its low 8 bits are used: 511 becomes 255",
                        "-1 is outside 0..255 -> clamped to 0..255: -1 becomes 0",
                    }));
}

}  // namespace
