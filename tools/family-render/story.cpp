#include "story.h"

namespace render_tool {
namespace {

// Times follow the home screen's own: flights of at most 3 s, a tap answered 200 ms after the release, 0.1 s
// to scale back, 1 s to the centre, then the 2 s fade whose first half darkens the screen. The text change is
// the one the sample document's first circle is keyed for.
constexpr char kStory[] =
    "2.4 snapshot fly-in\n"
    "3.5 text FamilyScene ${Orvane} 新 3\n"
    "4.5 snapshot floating\n"
    "4.5 dump-tree floating\n"
    "5.0 tap-circle 1\n"
    "6.0 snapshot focus-jump\n"
    "6.9 snapshot fading\n"
    "7.45 snapshot black\n"
    "8.5 snapshot host-view\n"
    "10.0 back\n"
    "10.5 snapshot return\n"
    "12.5 snapshot back-on-seat\n"
    "12.5 dump-tree back-on-seat\n";

}  // namespace

std::vector<ScriptEvent> storyScript(const std::string& documentJson) {
    std::vector<ScriptEvent> events = parseScript(kStory);
    ScriptEvent document;
    document.kind = EventKind::Document;
    document.scene = "FamilyScene";
    document.body = documentJson;
    events.insert(events.begin(), document);
    return events;
}

}  // namespace render_tool
