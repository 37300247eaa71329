// The linter's findings about the watched files, as console lines, and the text changes of a texts file:
// both come from family-lint's library (one reader of key=value lines for both tools). Where that library
// is not built, the texts file is read by the same rules and no findings are shown.
#pragma once

#include <string>
#include <vector>

#include "watch.h"

namespace preview_tool {

// The text changes of a texts file (key=value lines); problems with its lines go to `problems`.
std::vector<TextLine> readTexts(const std::string& content, const std::string& file,
                                std::vector<std::string>& problems);

// One line per finding about the document (and, when textsFile is not empty, the texts file against its
// text attachments), e.g. "home.json:12:9: warning unknown-key: ... (the program ...)". Pictures are looked
// up through the engine's search paths as the running app has set them.
std::vector<std::string> lintDocument(const std::string& text, const std::string& file,
                                      const std::string& textsContent, const std::string& textsFile);

// False where the linter's library was not built into the preview.
bool lintAvailable();

}  // namespace preview_tool
