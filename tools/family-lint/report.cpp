/*
 * Turns findings into console lines or one JSON object, and into the exit status of the run. The
 * functions keep no state and leave the order of the findings as given.
 */
#include "report.h"

#include "document/json_string.h"

#include <algorithm>

namespace family::lint {

using document::json_string;

std::string human_line(const Finding& finding) {
    std::string line = finding.file + ":";
    if (finding.at.line > 0) {
        line += std::to_string(finding.at.line) + ":" + std::to_string(finding.at.column) + ":";
    }
    line +=
        std::string(" ") + severity_name(finding.severity) + ": [" + finding.code + "] " + finding.message;
    if (!finding.path.empty()) {
        line += " (" + finding.path + ")";
    }
    return line + " -> " + finding.instead;
}

std::string json_report(const std::vector<Finding>& findings) {
    std::string out = "{\n  \"findings\": [";
    std::size_t errors = 0;
    for (std::size_t i = 0; i < findings.size(); ++i) {
        const Finding& f = findings[i];
        errors += f.severity == Severity::Error ? 1 : 0;
        // The comma goes before each entry but the first, so none trails the last.
        out += i ? ",\n    {" : "\n    {";
        out += "\"file\": " + json_string(f.file);
        out += ", \"line\": " + std::to_string(f.at.line);
        out += ", \"column\": " + std::to_string(f.at.column);
        out += ", \"severity\": " + json_string(severity_name(f.severity));
        out += ", \"code\": " + json_string(f.code);
        out += ", \"path\": " + json_string(f.path);
        out += ", \"message\": " + json_string(f.message);
        out += ", \"instead\": " + json_string(f.instead) + "}";
    }
    // With no findings the bracket closes on the same line, giving "[]".
    out += findings.empty() ? "],\n" : "\n  ],\n";
    out += "  \"errors\": " + std::to_string(errors) + ",\n";
    // Whatever is not an error is counted as a warning, so the two numbers always add up to the
    // number of findings.
    out += "  \"warnings\": " + std::to_string(findings.size() - errors) + "\n}\n";
    return out;
}

int exit_status(const std::vector<Finding>& findings, bool strict) {
    auto any = [&findings](Severity severity) {
        return std::any_of(findings.begin(), findings.end(),
                           [severity](const Finding& f) { return f.severity == severity; });
    };
    // Errors are tested first, so strict changes nothing once there is one.
    if (any(Severity::Error)) {
        return 2;
    }
    return strict && any(Severity::Warning) ? 1 : 0;
}

}  // namespace family::lint
