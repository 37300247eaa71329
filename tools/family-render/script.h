// The render tool's session script: one timed host event or touch per line, times in seconds, touch positions
// in frame pixels from the top-left. Lines starting with '#' and blank lines are skipped.
//   T down X Y | T move X Y | T up X Y | T cancel X Y | T tap X Y (down, then up 0.1 s later)
//   T tap-circle N (a tap at the seat of the home scene's Nth circle, counted from 1)
//   T document SCENE FILE | T text SCENE NAME TEXT... | T back | T background | T foreground
//   T snapshot NAME | T dump-tree NAME
#pragma once

#include <string>
#include <vector>

namespace render_tool {

enum class EventKind {
    Down,
    Move,
    Up,
    Cancel,
    Document,
    Text,
    Back,
    Background,
    Foreground,
    Snapshot,
    DumpTree
};

// The moment of the home screen's story that a snapshot or tree dump is named for; it keeps that name only
// when the moment happened (a script's are taken as they are).
enum class Moment {
    Any,
    CirclesShown,  // the home scene has circles
    Opening,       // a tapped circle is opening: the app has disabled the host's input
    HostView,      // the host's own view is shown for the opened circle
    Returned,      // "back" closed the host's view and the engine's view is shown again
};

struct ScriptEvent {
    double time = 0.0;
    EventKind kind = EventKind::Down;
    float x = 0.f, y = 0.f;       // touches
    int circle = 0;               // tap-circle: the touch goes to this circle's seat instead (from 1)
    std::string scene;            // document, text
    std::string name;             // text key, snapshot or dump name
    std::string text;             // text value; document file path
    std::string body;             // document without a file path: its text, as the tool has it
    int line = 0;                 // where it came from
    Moment moment = Moment::Any;  // snapshot or tree dump of the story
};

// Parses a script text; events come out ordered by time (ties keep the order of the lines), a tap already
// split into its down and up. Throws std::runtime_error("line N: ...") for the first bad line.
std::vector<ScriptEvent> parseScript(const std::string& text);

// Reads and parses a script file; throws std::runtime_error naming the file when it cannot be read.
std::vector<ScriptEvent> loadScript(const std::string& path);

const char* eventKindName(EventKind kind);

}  // namespace render_tool
