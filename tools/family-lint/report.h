// Printing findings: one line each in the manner of a compiler, or one JSON object for all of them; and the
// exit status they give.
#pragma once

#include <string>
#include <vector>

#include "lint.h"

namespace family::lint {

// "file:line:col: severity: [code] message (path) -> what the program does"; without line and column for a
// finding about a whole file (line 0), without "(path)" when it has none.
std::string human_line(const Finding& finding);

// {"findings": [{"file", "line", "column", "severity", "code", "path", "message", "instead"}, ...],
//  "errors": n, "warnings": n}, with a final newline. Bytes that are not UTF-8 are written as U+FFFD.
std::string json_report(const std::vector<Finding>& findings);

// 2 with an error, 1 with a warning when strict, else 0.
int exit_status(const std::vector<Finding>& findings, bool strict);

}  // namespace family::lint
