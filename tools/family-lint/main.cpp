// family-lint FILE...: reports what the home screen will make of each home document, the way the loader reads
// it. Exit status 0 when clean (or only warnings), 1 with warnings under --strict, 2 with errors, a file that
// cannot be read or a bad option.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "lint.h"
#include "report.h"

namespace {

using family::lint::Finding;

// Goes to standard output for --help, and to standard error after an unknown option or when no
// document is given; a missing option value gets its one-line message without it.
const char kUsage[] =
    "usage: family-lint [options] FILE...\n"
    "Reports every finding in home documents: file:line:col: severity: [code] message (path) -> what the\n"
    "program does instead.\n"
    "  --json          print the findings as one JSON object\n"
    "  --texts FILE    key=value lines (the text changes the host sends): report keys that reach no text\n"
    "                  attachment and text attachments that no key reaches\n"
    "  --res DIR       folder holding res/, res/common and assets/, where pictures are looked up (default "
    ".)\n"
    "  --strict        exit 1 when there are warnings\n"
    "  --help          this text\n"
    "Exit status: 0 clean, 1 warnings with --strict, 2 errors (also a file that cannot be read, a bad "
    "option).\n";

// An empty texts means that no texts file was asked for, which main tests with empty(); res starts
// at the current folder.
struct Options {
    bool json = false;
    bool strict = false;
    std::string texts;
    std::string res = ".";
    std::vector<std::string> files;
};

// Nothing means the file could not be opened or read; an empty file gives an empty string, so
// callers can tell the two apart. Binary mode keeps the bytes as they are, carriage returns
// included, so positions counted later fit the file.
std::optional<std::string> read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    std::ostringstream content;
    content << in.rdbuf();
    // Tests the file stream and not content: inserting an empty file sets the fail bit on content,
    // which is no read error.
    if (in.bad()) {
        return std::nullopt;
    }
    return content.str();
}

Finding unreadable(const std::string& file) {
    return {file,
            "",
            {0, 0},
            "unreadable",
            family::lint::Severity::Error,
            std::string("cannot read the file: ") + std::strerror(errno),
            "not linted"};
}

// Parses argv into options; false (after a message) when they are not usable.
bool parse(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Moves the loop's own i on, so the value is not read again as an argument. It takes the
        // next argument whatever it looks like: "--texts --json" names a texts file "--json".
        auto value = [&](std::string& into) {
            if (i + 1 >= argc) {
                std::cerr << "family-lint: " << arg << " needs a value\n";
                return false;
            }
            into = argv[++i];
            return true;
        };
        if (arg == "--json") {
            options.json = true;
        } else if (arg == "--strict") {
            options.strict = true;
        } else if (arg == "--texts") {
            if (!value(options.texts)) {
                return false;
            }
        } else if (arg == "--res") {
            if (!value(options.res)) {
                return false;
            }
        } else if (arg == "--help" || arg == "-h") {
            std::cout << kUsage;
            // Ends the program while parsing, so arguments after --help are not looked at.
            std::exit(0);
        } else if (arg.size() > 1 && arg[0] == '-') {
            std::cerr << "family-lint: unknown option " << arg << "\n" << kUsage;
            return false;
        } else {
            // A lone "-" is too short for the option branch above and lands here as a file name.
            options.files.push_back(arg);
        }
    }
    if (options.files.empty()) {
        std::cerr << "family-lint: no document given\n" << kUsage;
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!parse(argc, argv, options)) {
        return 2;
    }
    // Must come before the first lint_document, since pictures are looked up through these paths.
    family::lint::use_app_search_paths(options.res);

    std::vector<Finding> findings;
    std::optional<family::lint::Texts> texts;
    if (!options.texts.empty()) {
        if (const auto content = read_file(options.texts)) {
            texts = family::lint::read_texts(*content, options.texts, findings);
        } else {
            // An unreadable texts file does not end the run: the documents are still linted,
            // without texts, and this error makes the exit status 2.
            findings.push_back(unreadable(options.texts));
        }
    }
    family::lint::LintOptions lint;
    // Points into the optional above, which must stay alive and unchanged until the last document
    // is linted.
    lint.texts = texts ? &*texts : nullptr;
    std::vector<std::string> lines;  // the findings, and a line for each clean document, in file order
    // At this point findings holds just those of the texts file, so they are printed ahead of the
    // documents.
    for (const Finding& finding : findings) {
        lines.push_back(family::lint::human_line(finding));
    }
    for (const std::string& file : options.files) {
        const auto content = read_file(file);
        if (!content) {
            findings.push_back(unreadable(file));
            lines.push_back(family::lint::human_line(findings.back()));
            continue;
        }
        const std::vector<Finding> found = family::lint::lint_document(*content, file, lint);
        // Findings can also name the texts file. Those do not count here, so a document whose run
        // gave nothing but texts findings still gets its clean line.
        const bool clean =
            std::none_of(found.begin(), found.end(), [&file](const Finding& f) { return f.file == file; });
        if (clean) {
            lines.push_back(family::lint::clean_line(*content, file));
        }
        for (const Finding& finding : found) {
            lines.push_back(family::lint::human_line(finding));
            findings.push_back(finding);
        }
    }

    // The JSON report is built from findings alone, so clean documents leave no entry in it.
    if (options.json) {
        std::cout << family::lint::json_report(findings);
    } else {
        for (const std::string& line : lines) {
            std::cout << line << "\n";
        }
    }
    return family::lint::exit_status(findings, options.strict);
}
