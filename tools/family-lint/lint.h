// Findings about a home document, read the way the loader reads it: the text goes through the document reader
// (document::parse, with its byte, value and nesting limits), every key through the document lookup's
// conversions, the circles through the same record lists, the pictures through stage::FileUtils. The keys
// and what the program does without them come from one table (keys.h); line and column come from a position
// index of the same text (positions.h), walked beside the reader's tree. Needs no GL and no view.
//
// A finding's path names the value as the reader's tree holds it: member names joined by '.', a member that
// is a record of a holder (every "circle", "image", "text") or whose name repeats in its object followed by
// [n], its place among the members of that name (from 0), an array element by [n] after its array, and a
// name that is not a plain word written as ["name"]. Example: circles.circle[2].attachments.image[0].orgin.x
#pragma once

#include <string>
#include <vector>

#include "positions.h"
#include "texts.h"

namespace family::lint {

enum class Severity {
    Warning,  // the document loads, but something in it is not used as written
    Error,    // the document is refused, or circles it holds are not shown
};

struct Finding {
    std::string file;  // the document, or the texts file for findings about its lines
    std::string path;  // see above; for a texts-file line, its key
    TextPosition at;
    std::string code;  // e.g. "bad-value"; stable, for scripts
    Severity severity = Severity::Warning;
    std::string message;  // what is wrong
    std::string instead;  // what the program does with it
};

// One line of a texts file: a text change the host would send (key=value).
using TextChange = host_side::TextChange;

// The text changes of a texts file.
struct Texts {
    std::string file;
    std::vector<TextChange> changes;
};

// Reads key=value lines with the tools' one reader (host_side::readTexts); a line without '=' and an empty
// key are reported in findings.
Texts read_texts(const std::string& content, const std::string& file, std::vector<Finding>& findings);

struct LintOptions {
    // Look picture names up through stage::FileUtils as it is set up now (see use_app_search_paths).
    bool check_pictures = true;
    // When set: text changes that reach no text attachment, and text attachments that none reaches.
    const Texts* texts = nullptr;
};

// Every finding of one document text; file is the name findings carry. Sorted by place in the text.
std::vector<Finding> lint_document(const std::string& text, const std::string& file,
                                   const LintOptions& options = {});

// What is said of a document without findings: "my-home.json: clean, 6 circles".
std::string clean_line(const std::string& text, const std::string& file);

// Sets stage::FileUtils up as the app does at launch (search paths "res", "res/common", "assets",
// resolution directories "3x", "2x"), under the resource root root.
void use_app_search_paths(const std::string& root);

const char* severity_name(Severity severity);

}  // namespace family::lint
