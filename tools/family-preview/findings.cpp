/*
 * Wraps the linter's library for the preview, handing its results on as plain strings and TextLine
 * values so that callers need none of the linter's types.
 */
#include "findings.h"

#include "lint.h"
#include "report.h"

namespace preview_tool {

std::vector<TextLine> readTexts(const std::string& content, const std::string& file,
                                std::vector<std::string>& problems) {
    std::vector<family::lint::Finding> findings;
    const family::lint::Texts texts = family::lint::read_texts(content, file, findings);
    for (const family::lint::Finding& f : findings) problems.push_back(family::lint::human_line(f));
    std::vector<TextLine> lines;
    // Keeps the order of the changes, and a key that comes twice in them stays twice.
    for (const family::lint::TextChange& change : texts.changes) lines.push_back({change.key, change.value});
    return lines;
}

std::string cleanLine(const std::string& text, const std::string& file) {
    return family::lint::clean_line(text, file);
}

std::vector<std::string> lintDocument(const std::string& text, const std::string& file,
                                      const std::string& textsContent, const std::string& textsFile) {
    // Declared outside the if because options.texts points to it while lint_document runs.
    family::lint::Texts texts;
    family::lint::LintOptions options;
    // With no texts file options.texts is left as constructed; an empty texts file that has a name
    // is still passed on.
    if (!textsFile.empty()) {
        std::vector<family::lint::Finding> lineFindings;  // said when the texts file is read
        texts = family::lint::read_texts(textsContent, textsFile, lineFindings);
        options.texts = &texts;
    }
    std::vector<std::string> lines;
    for (const family::lint::Finding& f : family::lint::lint_document(text, file, options))
        lines.push_back(family::lint::human_line(f));
    return lines;
}

}  // namespace preview_tool
