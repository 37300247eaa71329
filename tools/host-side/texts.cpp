/*
 * Turns the content of a texts file into changes and problems, then reduces the changes to one per
 * key. readTexts goes line by line and does not stop at a bad line: it records the problem and
 * carries on. latestTexts relies on the order of the changes to tell which one is last.
 */
#include "texts.h"

#include <map>
#include <sstream>

namespace host_side {

Texts readTexts(const std::string& content) {
    Texts texts;
    std::istringstream in(content);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        // Dropped before the blank test, which knows only spaces and tabs and would take a lone
        // '\r' for text.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // Serves only the tests below; the key keeps its leading blanks.
        const std::size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos || line[first] == '#')
            continue;
        const std::size_t equals = line.find('=');
        if (equals == std::string::npos) {
            texts.problems.push_back({number, true, "the line has no '=': a texts file holds key=value lines",
                                      "the line is skipped"});
            continue;
        }
        TextChange change{line.substr(0, equals), line.substr(equals + 1), number};
        if (change.key.empty())
            texts.problems.push_back(
                {number, false, "the key is empty", "the change matches no text attachment"});
        texts.changes.push_back(std::move(change));
    }
    return texts;
}

std::vector<TextChange> latestTexts(const std::vector<TextChange>& changes) {
    std::map<std::string, std::size_t> last;  // key -> index of its last line
    for (std::size_t i = 0; i < changes.size(); ++i) last[changes[i].key] = i;
    std::vector<TextChange> latest;
    for (std::size_t i = 0; i < changes.size(); ++i) {
        // For a=1, b=2, a=3 the map holds index 2 for a and 1 for b, so b=2 comes out first, then
        // a=3.
        if (!changes[i].key.empty() && last[changes[i].key] == i)
            latest.push_back(changes[i]);
    }
    return latest;
}

}  // namespace host_side
