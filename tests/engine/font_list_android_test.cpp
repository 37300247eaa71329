// The phone's font list: a hand-written fonts.xml (tests/engine/fonts) over Debian's font files, read into
// the fallback order and the names a document may give, and drawn through the FreeType backend. Files that
// cannot be used (missing, malformed, hostile) are refused with their reason, and the backend keeps its
// fixed fonts with one log line.
#include "backends/font_list_android.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "detail/text_backends.h"
#include "engine_fixture.h"
#include "phone_fonts.h"

namespace {

using stage::FontDefinition;
using stage::TextBitmap;
using stage::detail::FontFace;
using stage::detail::FontList;
using stage::detail::parseFontList;
using stage::detail::readFontList;

const std::string& kFixture = stage::testing::kPhoneFontList;
const std::vector<std::string>& kFolders = stage::testing::kPhoneFontFolders;
const std::string kDejaVu = "/usr/share/fonts/truetype/dejavu";
const std::string kNotoEmoji = "/usr/share/fonts/truetype/noto";

std::string fileOf(const FontFace& face) {
    return face.path.substr(face.path.rfind('/') + 1) + "#" + std::to_string(face.index) +
           (face.lang.empty() ? "" : " " + face.lang);
}

std::string temporaryFile(const std::string& name, const std::string& content) {
    const std::string path = ::testing::TempDir() + "font_list_" + std::to_string(getpid()) + "_" + name;
    std::ofstream(path, std::ios::binary) << content;
    return path;
}

// ---- reading ----

TEST(FontList, TheFixtureGivesTheFallbackOrderAndTheNames) {
    std::string error;
    const std::optional<FontList> list = readFontList(kFixture, kFolders, &error);
    ASSERT_TRUE(list) << error;
    std::vector<std::string> fallback;
    for (const FontFace& face : list->fallback) fallback.push_back(fileOf(face));
    // The default family's regular face, the fallbacks in order (the missing Thai font left out), the
    // "elegant" family last.
    // Each with its family's languages.
    EXPECT_EQ(fallback,
              (std::vector<std::string>{"DejaVuSans.ttf#0", "Lohit-Devanagari.ttf#0 und-Deva",
                                        "NotoSansCJK-Regular.ttc#2 zh-Hans", "NotoSansCJK-Regular.ttc#0 ja",
                                        "NotoSansCJK-Regular.ttc#1 ko", "NotoColorEmoji.ttf#0 und-Zsye",
                                        "NotoSerifCJK-Regular.ttc#0 ja"}));
    EXPECT_EQ(list->fallback.front().path, kDejaVu + "/DejaVuSans.ttf");
    EXPECT_EQ(list->missingFonts, 1);

    const struct {
        const char* name;
        const char* file;
    } kNames[] = {
        {"sans-serif", "DejaVuSans.ttf#0"},
        {"arial", "DejaVuSans.ttf#0"},
        {"sans-serif-bold", "DejaVuSans-Bold.ttf#0"},
        {"serif", "DejaVuSerif.ttf#0"},
        {"times", "DejaVuSerif.ttf#0"},
        {"dejavuserif", "DejaVuSerif.ttf#0"},
        {"dejavusans", "DejaVuSans.ttf#0"},
        {"monospace", "DejaVuSansMono.ttf#0"},
        {"courier", "DejaVuSansMono.ttf#0"},
        {"inter", "Inter-roman.var.ttf#0"},
        {"inter-light", "Inter-roman.var.ttf#0"},
        {"inter-bold", "Inter-roman.var.ttf#0"},
        {"inter-heaviest", "Inter-roman.var.ttf#0"},
        {"inter-axes", "Inter-roman.var.ttf#0"},
        {"inter-axes-bold", "Inter-roman.var.ttf#0"},
        {"inter-axes-black", "Inter-roman.var.ttf#0"},
    };
    for (const auto& expected : kNames) {
        const auto found = list->names.find(expected.name);
        ASSERT_NE(found, list->names.end()) << expected.name;
        EXPECT_EQ(fileOf(found->second), expected.file) << expected.name;
    }
    EXPECT_EQ(list->names.count("nowhere"), 0u);  // an alias of a family the file does not have
    EXPECT_EQ(list->names.size(), std::size(kNames));

    // Each name's face with the weight it is drawn at and its font's axis settings: an alias's weight, or
    // the family's regular one; a PostScript name's font at its own weight.
    const struct {
        const char* name;
        long weight;
        std::vector<stage::detail::FontAxis> axes;
    } kInstances[] = {
        {"sans-serif", 400, {{"wght", 400.f}}},
        {"sans-serif-bold", 700, {}},
        {"dejavusans", 400, {{"wght", 400.f}}},
        {"inter", 400, {}},
        {"inter-light", 300, {}},
        {"inter-bold", 700, {}},
        {"inter-heaviest", 1000, {}},
        {"inter-axes", 400, {{"wght", 400.f}}},
        {"inter-axes-bold", 700, {{"wght", 700.f}}},
        {"inter-axes-black", 900, {{"wght", 900.f}, {"wdth", 75.5f}}},
    };
    for (const auto& expected : kInstances) {
        const FontFace& face = list->names.at(expected.name);
        EXPECT_EQ(face.weight, expected.weight) << expected.name;
        EXPECT_EQ(face.axes, expected.axes) << expected.name;
    }
}

TEST(FontList, AxisSettingsAreReadAsWritten) {
    const struct {
        const char* value;
        float read;
    } kCases[] = {{"400", 400.f}, {"-10", -10.f},    {"+100", 100.f},
                  {"0.5", 0.5f},  {"87.25", 87.25f}, {".5", 0.5f}};
    for (const auto& c : kCases) {
        const std::string xml =
            std::string("<familyset><family><font>DejaVuSans.ttf<axis tag='wdth' stylevalue='") + c.value +
            "'/></font></family></familyset>";
        std::string error;
        const auto list = parseFontList(xml, kFolders, &error);
        ASSERT_TRUE(list) << error;
        EXPECT_EQ(list->fallback.front().axes, (std::vector<stage::detail::FontAxis>{{"wdth", c.read}}))
            << c.value;
    }
}

TEST(FontList, FontNamesAreFileNamesInTheFoldersOnly) {
    // The font exists, but a name with a folder in it must not reach it.
    for (const std::string& file : {kDejaVu + "/DejaVuSans.ttf", std::string("../dejavu/DejaVuSans.ttf"),
                                    std::string(".."), std::string("")}) {
        std::string error;
        const std::string xml = "<familyset><family><font>" + file + "</font></family></familyset>";
        EXPECT_FALSE(parseFontList(xml, {kNotoEmoji}, &error)) << file;
        EXPECT_EQ(error, "no family has a font that is there") << file;
    }
    // The first folder that has the file gives it.
    std::string error;
    const auto list = parseFontList("<familyset><family><font>DejaVuSans.ttf</font></family></familyset>",
                                    {"/no/such/folder", kNotoEmoji, kDejaVu}, &error);
    ASSERT_TRUE(list) << error;
    EXPECT_EQ(list->fallback, (std::vector<FontFace>{{kDejaVu + "/DejaVuSans.ttf", 0, "", {}, 400}}));
}

TEST(FontList, BadFilesAreRefusedWithTheirReason) {
    const struct {
        const char* xml;
        const char* error;
    } kCases[] = {
        {"", "line 1: no element"},
        {"   <!-- only a comment -->  ", "line 1: no element"},
        {"<familyset>\n<family>\n<font>DejaVuSans.ttf</font>\n</family>\n", "line 5: unclosed <familyset>"},
        {"<familyset><family><font>DejaVuSans.ttf</family></familyset>", "line 1: </family> closes <font>"},
        {"<familyset></familyset></familyset>", "line 1: </familyset> closes nothing"},
        {"<familyset/><familyset/>", "line 1: a second root element <familyset>"},
        {"<familyset/>text", "line 1: text outside the root element"},
        {"<fonts><family/></fonts>", "line 1: the root element is <fonts>, not <familyset>"},
        {"<familyset><family name=sans/></familyset>", "attribute name of <family> is not quoted"},
        {"<familyset><family name=\"a\" name=\"b\"/></familyset>", "attribute name twice in <family>"},
        {"<familyset><family name=\"a\"lang=\"b\"/></familyset>", "attributes of <family> run together"},
        {"<familyset><family name=\"a<b\"/></familyset>", "'<' in attribute name of <family>"},
        {"<familyset><family name=\"a", "unclosed attribute name of <family>"},
        {"<familyset><family", "unclosed <family>"},
        {"<familyset><alias name=\"a\" to=\"b\" weight=\"heavy\"/></familyset>", "alias a has a bad weight"},
        {"<familyset><family><font index=\"-1\">x.ttf</font></family></familyset>",
         "a font with a bad weight"},
        {"<familyset><family><font weight=\"400x\">x.ttf</font></family></familyset>",
         "a font with a bad weight"},
        {"<familyset>&bogus;</familyset>", "an unknown entity &bogus;"},
        {"<familyset>&#0;</familyset>", "a bad character reference &#0;"},
        {"<familyset>&#xD800;</familyset>", "a bad character reference &#xD800;"},
        {"<familyset>&amp</familyset>", "a character reference without its ';'"},
        {"<!DOCTYPE f [<!ENTITY a \"aaaa\">]><familyset>&a;</familyset>",
         "a document type with declarations"},
        {"<familyset><!-- left open </familyset>", "unclosed comment"},
        {"<?xml version=\"1.0\"", "unclosed processing instruction"},
        {"<familyset><![CDATA[ x </familyset>", "unclosed CDATA section"},
        {"<familyset><family><font>NoSuchFont.ttf</font></family></familyset>", "no family has a font"},
        {"<familyset><alias name=\"a\" to=\"b\"/></familyset>", "no family has a font"},
        {"<familyset><family><font>x.ttf<axis tag='wg' stylevalue='400'/></font></family></familyset>",
         "a font axis with a bad tag or value"},
        {"<familyset><family><font>x.ttf<axis tag='wg\th' stylevalue='400'/></font></family></familyset>",
         "a font axis with a bad tag or value"},
        {"<familyset><family><font>x.ttf<axis tag='wght'/></font></family></familyset>",
         "a font axis with a bad tag or value"},
        {"<familyset><family><font>x.ttf<axis tag='wght' stylevalue='bold'/></font></family></familyset>",
         "a font axis with a bad tag or value"},
        {"<familyset><family><font>x.ttf<axis tag='wght' stylevalue='4e2'/></font></family></familyset>",
         "a font axis with a bad tag or value"},
        {"<familyset><family><font>x.ttf<axis tag='wght' stylevalue='1.2.3'/></font></family></familyset>",
         "a font axis with a bad tag or value"},
        {"<familyset><family><font>x.ttf<axis tag='wght' stylevalue='-'/></font></family></familyset>",
         "a font axis with a bad tag or value"},
        {"<familyset><family><font>x.ttf<axis tag='wght' stylevalue='1000000000000000'/></font></family>"
         "</familyset>",
         "a font axis with a bad tag or value"},
    };
    for (const auto& c : kCases) {
        std::string error;
        EXPECT_FALSE(parseFontList(c.xml, kFolders, &error)) << c.xml;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.xml << "\n  gave: " << error;
    }
}

TEST(FontList, WhatXmlAllowsIsRead) {
    // A declaration, a document type without declarations, comments, references, CDATA and single quotes.
    const char* xml =
        "<?xml version='1.0' encoding='utf-8'?>\n<!DOCTYPE familyset>\n<!-- c -->"
        "<familyset version='23'><family name='sans&#45;serif'><font><![CDATA[DejaVu]]>Sans&#x2E;ttf<!-- c "
        "-->"
        "</font></family><alias name=\"a&amp;b\" to=\"sans-serif\"/><unknown><family/></unknown></familyset>";
    std::string error;
    const auto list = parseFontList(xml, kFolders, &error);
    ASSERT_TRUE(list) << error;
    EXPECT_EQ(list->fallback, (std::vector<FontFace>{{kDejaVu + "/DejaVuSans.ttf", 0, "", {}, 400}}));
    EXPECT_EQ(list->names.count("sans-serif"), 1u);
    EXPECT_EQ(list->names.count("a&b"), 1u);
}

// Files made to hurt a reader: each is refused quickly, without a crash.
TEST(FontList, HostileFilesAreRefused) {
    std::string deep = "<familyset>";
    for (int i = 0; i < 200000; ++i) deep += "<family>";
    std::string many = "<familyset>";
    while (many.size() < stage::detail::kMaxFontListBytes - 64) many += "<x/>";
    many += "</familyset>";
    std::string families = "<familyset>";
    for (int i = 0; i < 5000; ++i) families += "<family><font>DejaVuSans.ttf</font></family>";
    families += "</familyset>";
    std::string unclosed = "<familyset><family><font>";
    for (int i = 0; i < 100000; ++i) unclosed += "<!-- -->&amp;<![CDATA[x]]>";
    std::string attributes = "<familyset><family";
    for (int i = 0; i < 50000; ++i)
        attributes += " a" + std::to_string(i) + "='&#x41;'";  // each checked against the others
    attributes += "/></familyset>";
    const struct {
        const char* name;
        std::string xml;
        const char* error;
    } kCases[] = {
        {"deep", deep, "elements nested deeper than 16"},
        {"many elements", many, "more than 100000 elements"},
        {"many families", families, "more than 2048 families and aliases"},
        {"unclosed", unclosed, "unclosed <font> at the end of the file"},
        {"many attributes", attributes, "more than 32 attributes in <family>"},
    };
    for (const auto& c : kCases) {
        std::string error;
        EXPECT_FALSE(parseFontList(c.xml, kFolders, &error)) << c.name;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.name << " gave: " << error;
    }

    // Larger than a font list may be; what is not a regular file (a device, a folder, a pipe nobody writes).
    const std::string huge =
        temporaryFile("huge.xml", std::string(stage::detail::kMaxFontListBytes + 1, ' '));
    const std::string pipe = ::testing::TempDir() + "font_list_pipe_" + std::to_string(getpid());
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    const struct {
        std::string path;
        const char* error;
    } kFiles[] = {
        {huge, "larger than 1048576 bytes"}, {"/dev/zero", "not a regular file"},
        {kDejaVu, "not a regular file"},     {pipe, "not a regular file"},
        {"/no/such/fonts.xml", "not found"},
    };
    for (const auto& f : kFiles) {
        std::string error;
        EXPECT_FALSE(readFontList(f.path, kFolders, &error)) << f.path;
        EXPECT_EQ(error, f.error) << f.path;
    }
    std::remove(huge.c_str());
    std::remove(pipe.c_str());
}

// ---- drawing with it ----

using stage::detail::renderTextFreeType;
using stage::detail::useFontList;

// The labels' size in documents at the large content-scale tier.
constexpr float kScale = 2048.f / 1334.f;

FontDefinition font(const std::string& name = "") {
    FontDefinition f;
    f.fontName = name;
    f.fontSize = 24.f;
    return f;
}

// The ink of a bitmap cut to its bounding box (alpha only): the same glyphs drawn give the same picture,
// wherever the line put them.
struct Ink {
    int width = 0, height = 0;
    std::vector<uint8_t> alpha;
    bool operator==(const Ink& o) const { return width == o.width && height == o.height && alpha == o.alpha; }
};

std::ostream& operator<<(std::ostream& out, const Ink& ink) {
    long sum = 0;
    for (uint8_t a : ink.alpha) sum += a;
    return out << ink.width << " x " << ink.height << " px of ink, alpha sum " << sum;
}

Ink inkOf(const TextBitmap& b) {
    int left = b.width, right = -1, top = b.height, bottom = -1;
    for (int y = 0; y < b.height; ++y) {
        for (int x = 0; x < b.width; ++x) {
            if (b.pixels[(size_t(y) * size_t(b.width) + size_t(x)) * 4 + 3] > 0) {
                left = std::min(left, x), right = std::max(right, x);
                top = std::min(top, y), bottom = std::max(bottom, y);
            }
        }
    }
    Ink ink;
    if (right < 0)
        return ink;
    ink.width = right - left + 1;
    ink.height = bottom - top + 1;
    for (int y = top; y <= bottom; ++y) {
        for (int x = left; x <= right; ++x)
            ink.alpha.push_back(b.pixels[(size_t(y) * size_t(b.width) + size_t(x)) * 4 + 3]);
    }
    return ink;
}

class FontListText : public ::testing::Test {
  protected:
    void SetUp() override { useFontList(kFixture, kFolders); }
    void TearDown() override { useFontList("", {}); }
};

TEST_F(FontListText, ADevanagariLabelIsDrawnWithTheDevanagariFont) {
    const std::string hindi = "नमस्ते दुनिया";  // "hello, world", with conjuncts and vowel signs
    const Ink fallback = inkOf(renderTextFreeType(hindi, font(), kScale));
    const Ink lohit = inkOf(renderTextFreeType(hindi, font("Lohit Devanagari"), kScale));
    ASSERT_GT(fallback.width, 0);
    EXPECT_EQ(fallback,
              lohit);  // the same glyphs: the default family has none, the Devanagari family them all

    // Without the font list the label has no font to come from: the default face's boxes for missing glyphs.
    useFontList("", {});
    const Ink fixed = inkOf(renderTextFreeType(hindi, font(), kScale));
    EXPECT_GT(fixed.width, 0);
    EXPECT_FALSE(fixed == fallback);
}

TEST_F(FontListText, KanaOrHangulTakeTheIdeographsFromTheJapaneseOrKoreanFamily) {
    // 直 and 骨 have Chinese forms of their own; the Chinese family comes first in the list.
    const auto ink = [](const std::string& text, const char* name) {
        return inkOf(renderTextFreeType(text, font(name), kScale));
    };
    EXPECT_FALSE(ink("直骨", "Noto Sans CJK SC") == ink("直骨", "Noto Sans CJK JP"));
    const struct {
        const char* text;
        const char* face;  // whose glyphs the whole label has
    } kCases[] = {
        {"直骨", "Noto Sans CJK SC"},        {"骨头很直", "Noto Sans CJK SC"},
        {"直骨の", "Noto Sans CJK JP"},      {"カタカナの直骨", "Noto Sans CJK JP"},
        {"直骨 한국어", "Noto Sans CJK KR"},
    };
    for (const auto& c : kCases) {
        EXPECT_EQ(ink(c.text, ""), ink(c.text, c.face)) << c.text;
    }
}

TEST_F(FontListText, FamilyNamesAndAliasesChooseTheirFonts) {
    const std::string text = "Hamburgefonstiv 123";
    const auto ink = [&](const char* name) { return inkOf(renderTextFreeType(text, font(name), kScale)); };
    const Ink sans = ink("sans-serif"), serif = ink("serif"), mono = ink("monospace"),
              bold = ink("sans-serif-bold");
    EXPECT_EQ(ink(""), sans);  // no name: the default family
    EXPECT_FALSE(serif == sans);
    EXPECT_FALSE(mono == sans);
    EXPECT_FALSE(bold == sans);
    const struct {
        const char* name;
        const Ink& same;
    } kCases[] = {
        {"arial", sans},           {"Times", serif},  {"DejaVuSerif", serif}, {"courier", mono},
        {"SANS-SERIF-BOLD", bold}, {"nowhere", sans}, {"No Such Font", sans},
    };
    for (const auto& c : kCases) EXPECT_EQ(ink(c.name), c.same) << c.name;
}

long inkSum(const Ink& ink) {
    long sum = 0;
    for (uint8_t a : ink.alpha) sum += a;
    return sum;
}

// One variable file for every weight: drawn at the weight a name asks for (through an <axis>, or the weight
// itself where the entry has none), measured at it too (bolder is wider), each value within the font's range.
TEST_F(FontListText, AVariableFontIsDrawnAtTheWeightAsked) {
    const std::string text = "Hamburgefonstiv 123";
    const auto draw = [&](const char* name) { return renderTextFreeType(text, font(name), kScale); };
    const Ink light = inkOf(draw("inter-light")), regular = inkOf(draw("inter")),
              bold = inkOf(draw("inter-bold")), heaviest = inkOf(draw("inter-heaviest"));
    ASSERT_GT(inkSum(regular), 0);
    // Stroke coverage grows with the weight: a bold stroke is some 1.5 times a regular one in Inter.
    EXPECT_LT(inkSum(light) * 10, inkSum(regular) * 9);
    EXPECT_GT(inkSum(bold) * 10, inkSum(regular) * 13);
    EXPECT_GT(inkSum(heaviest), inkSum(bold));
    EXPECT_GT(draw("inter-bold").width, draw("inter").width);
    // The same instances through the entries' own axes (an axis the font lacks, wdth, is passed over; a
    // weight above the font's range draws its heaviest).
    EXPECT_EQ(inkOf(draw("inter-axes")), regular);
    EXPECT_EQ(inkOf(draw("inter-axes-bold")), bold);
    EXPECT_EQ(inkOf(draw("inter-axes-black")), heaviest);
}

TEST_F(FontListText, AFileThatCannotBeUsedLeavesTheFixedFontsWithOneLogLine) {
    useFontList("", {});
    const TextBitmap fixed = renderTextFreeType("Hello 你好 🙂", font(), kScale);
    const std::string malformed =
        temporaryFile("malformed.xml", "<familyset>\n<family>\n<font>DejaVuSerif.ttf\n");
    const struct {
        std::string path;
        std::string line;
    } kCases[] = {
        {"/no/such/fonts.xml",
         "renderText: the font list /no/such/fonts.xml is not used (not found); the fixed "
         "fallback fonts are"},
        {malformed,
         "renderText: the font list " + malformed +
             " is not used (line 4: unclosed <font> at the end of the file); the fixed fallback fonts are"},
    };
    for (const auto& c : kCases) {
        stage::testing::LogCapture logs;
        useFontList(c.path, kFolders);
        const TextBitmap drawn = renderTextFreeType("Hello 你好 🙂", font(), kScale);
        EXPECT_EQ(logs.lines(), std::vector<std::string>{c.line});
        EXPECT_EQ(drawn.width, fixed.width);
        EXPECT_EQ(drawn.pixels, fixed.pixels);
    }
    std::remove(malformed.c_str());
}

TEST_F(FontListText, FontsTheListNamesButTheFoldersLackAreSaidOnce) {
    stage::testing::LogCapture logs;
    useFontList(kFixture, kFolders);
    EXPECT_FALSE(inkOf(renderTextFreeType("Hello", font(), kScale)).alpha.empty());
    EXPECT_EQ(logs.lines(), std::vector<std::string>{"renderText: 1 of the fonts in the font list " +
                                                     kFixture + " are in none of its folders"});
}

}  // namespace
