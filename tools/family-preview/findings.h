// The linter's findings about the watched files, as console lines, and the text changes of a texts file:
// both come from family-lint's library, so that the preview reads a document and a texts file exactly as
// the linter does.
#pragma once

#include <string>
#include <vector>

#include "watch.h"

namespace preview_tool {

// The text changes of a texts file (key=value lines); findings about its lines go to `problems`.
std::vector<TextLine> readTexts(const std::string& content, const std::string& file,
                                std::vector<std::string>& problems);

// What is said of a document without findings, as family-lint says it ("home.json: clean, 6 circles").
std::string cleanLine(const std::string& text, const std::string& file);

// One line per finding about the document (and, when textsFile is not empty, about the texts file against
// the document's text attachments), as family-lint prints them. Pictures are looked up through the engine's
// search paths as the running app has set them.
std::vector<std::string> lintDocument(const std::string& text, const std::string& file,
                                      const std::string& textsContent, const std::string& textsFile);

}  // namespace preview_tool
