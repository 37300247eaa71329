/*
 * Turns script text into a list of events ordered by time. Each line is eaten from the left:
 * nextWord cuts off the time, the verb and then the arguments, and anything left at the end is an
 * error, so a branch that uses the remainder whole must clear it. The kVerbs table serves both
 * directions, word to kind in parseScript and kind to word in eventKindName. The tap forms stand
 * outside it because one such line yields two events.
 */
#include "script.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <locale>
#include <sstream>
#include <stdexcept>

namespace render_tool {
namespace {

[[noreturn]] void fail(int line, const std::string& what) {
    throw std::runtime_error("line " + std::to_string(line) + ": " + what);
}

// Negative numbers pass, so a caller that needs a lower bound tests it itself. On failure `out` is
// left as it was.
bool parseNumber(const std::string& word, double& out) {
    std::istringstream in(word);
    in.imbue(std::locale::classic());
    double v = 0.0;
    if (!(in >> v) || !in.eof() || !std::isfinite(v))
        return false;
    out = v;
    return true;
}

struct Verb {
    const char* word;
    EventKind kind;
};
// A new EventKind needs a row here and a case in parseScript's switch; without a row it cannot be
// written in a script and its name comes out as "?".
constexpr Verb kVerbs[] = {
    {"down", EventKind::Down},
    {"move", EventKind::Move},
    {"up", EventKind::Up},
    {"cancel", EventKind::Cancel},
    {"document", EventKind::Document},
    {"text", EventKind::Text},
    {"back", EventKind::Back},
    {"background", EventKind::Background},
    {"foreground", EventKind::Foreground},
    {"snapshot", EventKind::Snapshot},
    {"dump-tree", EventKind::DumpTree},
};

// Splits off the next whitespace-separated word; the rest stays in `rest`.
std::string nextWord(std::string& rest) {
    // " 10 20" returns "10" and leaves " 20". With nothing but blanks left the word is empty,
    // which is how callers notice a missing argument.
    size_t begin = rest.find_first_not_of(" \t");
    if (begin == std::string::npos) {
        rest.clear();
        return {};
    }
    size_t end = rest.find_first_of(" \t", begin);
    std::string word = rest.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
    rest = end == std::string::npos ? std::string() : rest.substr(end);
    return word;
}

std::string trimmed(const std::string& s) {
    size_t b = s.find_first_not_of(" \t");
    if (b == std::string::npos)
        return {};
    // '\r' is stripped at this end too, since loadScript reads in binary mode: "1 back\r" becomes
    // "1 back".
    size_t e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}

void parsePoint(std::string& rest, int line, ScriptEvent& e) {
    double x = 0, y = 0;
    std::string wx = nextWord(rest), wy = nextWord(rest);
    if (!parseNumber(wx, x) || !parseNumber(wy, y))
        fail(line, "expected two numbers X Y");
    e.x = static_cast<float>(x);
    e.y = static_cast<float>(y);
}

}  // namespace

const char* eventKindName(EventKind kind) {
    for (const Verb& v : kVerbs)
        if (v.kind == kind)
            return v.word;
    return "?";
}

std::vector<ScriptEvent> parseScript(const std::string& text) {
    std::vector<ScriptEvent> events;
    std::istringstream in(text);
    std::string raw;
    int line = 0;
    while (std::getline(in, raw)) {
        // Counted before blank and comment lines are skipped, so messages match the file's own
        // numbering; storyScript also relies on it to find its table rows.
        ++line;
        std::string rest = trimmed(raw);
        if (rest.empty() || rest[0] == '#')
            continue;

        ScriptEvent e;
        e.line = line;
        std::string timeWord = nextWord(rest);
        if (!parseNumber(timeWord, e.time) || e.time < 0)
            fail(line, "expected a time in seconds, got \"" + timeWord + "\"");
        std::string verb = nextWord(rest);
        if (verb == "tap" || verb == "tap-circle") {
            if (verb == "tap") {
                parsePoint(rest, line, e);
            } else {
                double n = 0;
                std::string word = nextWord(rest);
                // The upper limit keeps the cast to int in range. Whether the scene has that many
                // circles is not known here.
                if (!parseNumber(word, n) || n < 1 || n > 1e6 || n != std::floor(n))
                    fail(line, "expected a circle number from 1, got \"" + word + "\"");
                e.circle = static_cast<int>(n);
            }
            // The Down is stored here and the same event, changed to an Up, by the push that ends
            // the loop: "5.0 tap 10 20" gives a Down at 5.0 and an Up at 5.1, with the same point
            // and line number.
            e.kind = EventKind::Down;
            events.push_back(e);
            e.kind = EventKind::Up;
            e.time += 0.1;
        } else {
            auto it = std::find_if(std::begin(kVerbs), std::end(kVerbs),
                                   [&](const Verb& v) { return verb == v.word; });
            if (it == std::end(kVerbs))
                fail(line, "unknown event \"" + verb + "\"");
            e.kind = it->kind;
            switch (e.kind) {
                case EventKind::Down:
                case EventKind::Move:
                case EventKind::Up:
                case EventKind::Cancel:
                    parsePoint(rest, line, e);
                    break;
                case EventKind::Document:
                    e.scene = nextWord(rest);
                    // The file name is all that remains of the line, so it may contain blanks.
                    e.text = trimmed(rest);
                    if (e.scene.empty() || e.text.empty())
                        fail(line, "expected: document SCENE FILE");
                    rest.clear();
                    break;
                case EventKind::Text:
                    e.scene = nextWord(rest);
                    e.name = nextWord(rest);
                    if (e.scene.empty() || e.name.empty())
                        fail(line, "expected: text SCENE NAME TEXT");
                    // Unlike a document's file name, this may be empty: a line that ends after
                    // NAME gives an empty text.
                    e.text = trimmed(rest);
                    rest.clear();
                    break;
                case EventKind::Snapshot:
                case EventKind::DumpTree:
                    e.name = nextWord(rest);
                    // Any two dots in a row are refused, so "a..b" fails while "v1.2" passes.
                    if (e.name.empty() || e.name.find('/') != std::string::npos ||
                        e.name.find("..") != std::string::npos)
                        fail(line, "expected a plain NAME (no '/' or '..')");
                    break;
                case EventKind::Back:
                case EventKind::Background:
                case EventKind::Foreground:
                    break;
            }
        }
        if (!trimmed(rest).empty())
            fail(line, "unexpected \"" + trimmed(rest) + "\" at the end");
        events.push_back(e);
    }
    // The sort is needed even for a script written in order, because a tap's Up can fall behind a
    // later line: "5.0 tap 1 1" followed by "5.05 back" comes out as Down, back, Up.
    std::stable_sort(events.begin(), events.end(),
                     [](const ScriptEvent& a, const ScriptEvent& b) { return a.time < b.time; });
    return events;
}

std::vector<ScriptEvent> loadScript(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read script " + path);
    std::ostringstream all;
    all << in.rdbuf();
    return parseScript(all.str());
}

}  // namespace render_tool
