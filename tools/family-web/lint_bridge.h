// The findings the page shows beside its editor: the linter's (tools/family-lint), compiled into the bundle,
// so the page names what the tool names, the texts box among them; whether the document reader reads a text
// at all; and a document rewritten as the program's own writer writes documents.
#pragma once

#include <string>

namespace family_web {

// The name the texts box goes by in findings ("file" of the findings about its lines).
inline constexpr const char* kTextsName = "the texts box";

// The linter's JSON report of one document text, with the texts box's key=value lines checked against the
// document's text attachments and findings about those lines: {"findings": [{"file", "line", "column",
// "severity", "code", "path", "message", "instead"}, ...], "errors", "warnings"}. Pictures are looked up
// through the resource search paths the running home screen has set.
std::string lintJson(const std::string& document, const std::string& texts);

// Whether the document reader reads the text (JSON within the reader's limits): the page sends only such
// texts, as a host would not send half-typed ones.
bool readable(const std::string& document);

// {"text": the document as Boost's write_json writes its tree (pretty, every value a string)} or, when the
// reader refuses the text, {"error": "line N: message"}.
std::string formattedJson(const std::string& document);

}  // namespace family_web
