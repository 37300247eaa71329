/*
 * Builds the default session as a list of events. A fixed table of script lines is joined and run
 * through parseScript, so it follows the same grammar as a user's file. Each event then gets the
 * moment of its table row, the document goes in front, and a text change may be slipped in for the
 * key that firstTextKey finds. Both insertions keep the list ordered by time, so it is not sorted
 * again.
 */
#include "story.h"

#include <algorithm>
#include <iterator>
#include <stdexcept>

#include "document/lookup.h"
#include "document/reader.h"

namespace render_tool {
namespace {

// Times follow the home screen's own: flights of at most 3 s, a tap answered 200 ms after the release, 0.1 s
// to scale back, 1 s to the centre, then the 2 s fade whose first half darkens the screen.
struct Shot {
    const char* line;
    Moment moment;
};
// Row i becomes line i + 1 of the joined text, and storyScript uses that number to find the moment
// again, so a row must hold exactly one line.
constexpr Shot kStory[] = {
    {"2.4 snapshot fly-in", Moment::CirclesShown},
    {"4.5 snapshot floating", Moment::CirclesShown},
    {"4.5 dump-tree floating", Moment::CirclesShown},
    {"5.0 tap-circle 1", Moment::Any},
    {"6.0 snapshot focus-jump", Moment::Opening},
    {"6.9 snapshot fading", Moment::Opening},
    {"7.45 snapshot black", Moment::Opening},
    {"8.5 snapshot host-view", Moment::HostView},
    {"10.0 back", Moment::Any},
    {"10.5 snapshot return", Moment::Returned},
    {"12.5 snapshot back-on-seat", Moment::Returned},
    {"12.5 dump-tree back-on-seat", Moment::Returned},
};

constexpr char kStoryText[] = "新 3";

}  // namespace

std::optional<std::string> firstTextKey(const std::string& documentJson) {
    namespace doc = family::document;
    boost::property_tree::ptree root;
    try {
        root = doc::parse(documentJson);
    } catch (const std::exception&) {
        // An unreadable document is no error here: the story merely goes without its text change,
        // and the document is still sent.
        return std::nullopt;
    }
    const auto circles = root.get_child_optional("circles");
    if (!circles)
        return std::nullopt;
    for (const boost::property_tree::ptree& circle : doc::records(*circles, "circle")) {
        const auto attachments = circle.get_child_optional("attachments");
        // Circles without attachments and texts with an empty name are passed over, so the key may
        // come from a later circle.
        if (!attachments)
            continue;
        for (const boost::property_tree::ptree& text : doc::records(*attachments, "text")) {
            const std::string name = doc::get_string(text, "name", "");
            if (!name.empty())
                return name;
        }
    }
    return std::nullopt;
}

std::vector<ScriptEvent> storyScript(const std::string& documentJson, bool ownTexts) {
    std::string text;
    for (const Shot& shot : kStory) text += std::string(shot.line) + "\n";
    std::vector<ScriptEvent> events = parseScript(text);
    for (ScriptEvent& e : events) {
        // Looked up by line, not by position, since the tap's two events shift those behind them.
        // This has to come before the line is cleared.
        e.moment = kStory[e.line - 1].moment;  // lines count from 1
        e.line = 0;                            // not a line of the user's
    }
    ScriptEvent document;
    document.kind = EventKind::Document;
    document.scene = "FamilyScene";
    document.body = documentJson;
    // Its time is the default 0, ahead of the table's earliest event at 2.4 s.
    events.insert(events.begin(), document);
    if (const auto key = firstTextKey(documentJson); key && !ownTexts) {
        ScriptEvent change;
        change.time = 3.5;
        change.kind = EventKind::Text;
        change.scene = "FamilyScene";
        change.name = *key;
        change.text = kStoryText;
        // With this table the first later event is at 4.5 s, so the change lands between the
        // fly-in and floating snapshots.
        auto at =
            std::find_if(events.begin(), events.end(), [](const ScriptEvent& e) { return e.time > 3.5; });
        events.insert(at, change);
    }
    return events;
}

}  // namespace render_tool
