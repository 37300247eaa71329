// The render tool's default session, the whole story of the home screen as a phone shows it: the host sends a
// home document, the circles fly in and float, a text change reaches a label, the first circle is tapped and
// jumps to the centre, the screen fades to black and the host shows its own view for the circle, the host
// reports "back", and the circle jumps back to its seat. Snapshots are taken at each of these moments.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "script.h"

namespace render_tool {

// Length of the story, in seconds.
inline constexpr double kStorySeconds = 13.0;

// The story's events for this home document text (sent at 0 s). With texts of its own (a texts file, which
// the tool sends after every document) the story sends no text change; else it sends one, at 3.5 s, for the
// first text key the document uses, and none when it uses none.
std::vector<ScriptEvent> storyScript(const std::string& documentJson, bool ownTexts);

// The name of the first text attachment (in document order) that has one, or nothing: none, or a document
// that does not read.
std::optional<std::string> firstTextKey(const std::string& documentJson);

}  // namespace render_tool
