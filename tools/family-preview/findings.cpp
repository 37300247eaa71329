#include "findings.h"

#include <sstream>

#if FAMILY_PREVIEW_LINT
#include "lint.h"
#endif

namespace preview_tool {

#if FAMILY_PREVIEW_LINT

namespace {

std::string line(const family::lint::Finding& f) {
    std::string out = f.file + ":" + std::to_string(f.at.line) + ":" + std::to_string(f.at.column) + ": " +
                      family::lint::severity_name(f.severity) + " " + f.code + ": ";
    if (!f.path.empty())
        out += f.path + ": ";
    out += f.message;
    if (!f.instead.empty())
        out += " (" + f.instead + ")";
    return out;
}

}  // namespace

bool lintAvailable() {
    return true;
}

std::vector<TextLine> readTexts(const std::string& content, const std::string& file,
                                std::vector<std::string>& problems) {
    std::vector<family::lint::Finding> findings;
    const family::lint::Texts texts = family::lint::read_texts(content, file, findings);
    for (const auto& f : findings) problems.push_back(line(f));
    std::vector<TextLine> lines;
    for (const auto& change : texts.changes) lines.push_back({change.key, change.value});
    return lines;
}

std::vector<std::string> lintDocument(const std::string& text, const std::string& file,
                                      const std::string& textsContent, const std::string& textsFile) {
    std::vector<family::lint::Finding> findings;
    family::lint::Texts texts;
    family::lint::LintOptions options;
    if (!textsFile.empty()) {
        texts = family::lint::read_texts(textsContent, textsFile, findings);
        findings.clear();  // the texts file's own lines are reported when it is read
        options.texts = &texts;
    }
    std::vector<std::string> lines;
    for (const auto& f : family::lint::lint_document(text, file, options)) lines.push_back(line(f));
    return lines;
}

#else

bool lintAvailable() {
    return false;
}

// The same rules as family-lint's reader: split at the first '=', blank lines and lines starting with '#'
// skipped, a trailing '\r' dropped.
std::vector<TextLine> readTexts(const std::string& content, const std::string& file,
                                std::vector<std::string>& problems) {
    std::vector<TextLine> lines;
    std::istringstream in(content);
    std::string text;
    for (int number = 1; std::getline(in, text); ++number) {
        if (!text.empty() && text.back() == '\r')
            text.pop_back();
        const size_t first = text.find_first_not_of(" \t");
        if (first == std::string::npos || text[first] == '#')
            continue;
        const size_t equals = text.find('=');
        if (equals == std::string::npos) {
            problems.push_back(file + ":" + std::to_string(number) + ": the line has no '=' (skipped)");
            continue;
        }
        lines.push_back({text.substr(0, equals), text.substr(equals + 1)});
    }
    return lines;
}

std::vector<std::string> lintDocument(const std::string&, const std::string&, const std::string&,
                                      const std::string&) {
    return {};
}

#endif

}  // namespace preview_tool
