// The texts file that the tools take with --texts: the text changes a host sends, one `key=value` line each.
// One reader for the linter, the preview, the render tool and the web playground, so it is plain text work
// with nothing of the desktop in it.
#pragma once

#include <string>
#include <vector>

namespace host_side {

// One line of a texts file: a text change the host would send.
struct TextChange {
    std::string key;
    std::string value;
    int line = 0;  // from 1
};

// A line that is not a usable change: no '=' at all (an error: the line is skipped), or an empty key (a
// warning: the change is kept, it matches no text attachment).
struct TextsProblem {
    int line = 0;
    bool error = false;
    std::string message;  // what is wrong
    std::string instead;  // what becomes of the line
};

struct Texts {
    std::vector<TextChange> changes;  // in the order of the lines
    std::vector<TextsProblem> problems;
};

// Reads key=value lines: split at the first '=' (the value keeps further '=' and its spaces), a trailing
// '\r' dropped, blank lines and lines whose first non-blank character is '#' skipped.
Texts readTexts(const std::string& content);

// The changes to send for the labels: the last line of each key, in the order of those lines, empty keys
// left out.
std::vector<TextChange> latestTexts(const std::vector<TextChange>& changes);

}  // namespace host_side
