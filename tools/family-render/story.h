// The render tool's default session, the whole story of the home screen as a phone shows it: the host sends a
// home document, the circles fly in and float, a text change reaches a label, the first circle is tapped and jumps to the centre, the screen
// fades to black and the host shows its own view for the circle, the host reports "back", and the circle
// jumps back to its seat. Snapshots are taken at each of these moments.
#pragma once

#include <string>
#include <vector>

#include "script.h"

namespace render_tool {

// Length of the story, in seconds.
inline constexpr double kStorySeconds = 13.0;

// The story's events for this home document text (sent at 0 s).
std::vector<ScriptEvent> storyScript(const std::string& documentJson);

}  // namespace render_tool
