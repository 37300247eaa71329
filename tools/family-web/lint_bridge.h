// The findings the page shows beside its editor: the linter's (tools/family-lint), compiled into the bundle,
// so the page names what the tool names; and whether the document reader reads a text at all.
#pragma once

#include <string>

namespace family_web {

// The linter's JSON report of one document text: {"findings": [{"file", "line", "column", "severity",
// "code", "path", "message", "instead"}, ...], "errors", "warnings"}. Pictures are looked up through the
// resource search paths the running home screen has set.
std::string lintJson(const std::string& document);

// Whether the document reader reads the text (JSON within the reader's limits): the page sends only such
// texts, as a host would not send half-typed ones.
bool readable(const std::string& document);

}  // namespace family_web
