/*
 * Reads commands that another process appends to a file, and parses them. newLines() remembers
 * between calls how far it has read and keeps an unfinished last line, so each finished line comes
 * out whole. parseCommand() holds no state and takes one such line at a time.
 */
#include "control.h"

#include <cmath>
#include <fstream>
#include <locale>
#include <sstream>
#include <utility>

namespace preview_tool {

// error must point to a string; it is written only when nothing is returned.
std::optional<Command> parseCommand(const std::string& line, std::string* error) {
    std::istringstream in(line);
    // The classic locale keeps "." as the decimal point wherever the program runs.
    in.imbue(std::locale::classic());
    std::string verb;
    in >> verb;
    Command c;
    std::string extra;
    if (verb == "snapshot") {
        c.kind = Command::Kind::Snapshot;
        // Takes the rest of the line, so a file name may contain spaces; trailing ones stay part
        // of it.
        std::getline(in >> std::ws, c.path);
        if (c.path.empty()) {
            *error = "snapshot: expected a file name";
            return std::nullopt;
        }
        return c;
    }
    if (verb == "key") {
        c.kind = Command::Kind::Key;
        std::string k;
        in >> k;
        // Reading one more word must fail, so "key B P" is refused as a whole.
        if (k.size() != 1 || std::string("BPROborp").find(k[0]) == std::string::npos || (in >> extra)) {
            *error = "key: expected one of B, P, R, O";
            return std::nullopt;
        }
        // Clearing bit 0x20 makes an ASCII letter upper case: 'b' 0x62 becomes 'B' 0x42. Letters
        // already upper case stay as they are.
        c.key = static_cast<char>(k[0] & ~0x20);
        return c;
    }
    if (verb == "click") {
        c.kind = Command::Kind::Click;
        if (!(in >> c.x >> c.y) || !std::isfinite(c.x) || !std::isfinite(c.y) || (in >> extra)) {
            *error = "click: expected two numbers X Y";
            return std::nullopt;
        }
        return c;
    }
    if (verb == "quit") {
        if (in >> extra) {
            *error = "quit: unexpected \"" + extra + "\"";
            return std::nullopt;
        }
        c.kind = Command::Kind::Quit;
        return c;
    }
    *error = "unknown command \"" + verb + "\" (snapshot FILE, key K, click X Y, quit)";
    return std::nullopt;
}

// Opens the file anew on each call, so one that appears later is picked up.
std::vector<std::string> ControlFile::newLines() {
    std::vector<std::string> lines;
    std::ifstream in(path_, std::ios::binary);
    if (!in)
        return lines;
    in.seekg(0, std::ios::end);
    const long long size = static_cast<long long>(in.tellg());
    if (size < offset_) {  // emptied or replaced: start again
        offset_ = 0;
        partial_.clear();
    }
    if (size == offset_)
        return lines;
    in.seekg(offset_);
    std::string chunk(static_cast<size_t>(size - offset_), '\0');
    in.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
    // A read may give less than asked for; offset_ then moves by what arrived, and the rest comes
    // with the next call.
    chunk.resize(static_cast<size_t>(in.gcount()));
    offset_ += static_cast<long long>(chunk.size());
    partial_ += chunk;
    size_t start = 0;
    // With "qu" kept from before and "it\nkey" just read, this yields "quit" and leaves "key"
    // waiting in partial_.
    for (size_t nl; (nl = partial_.find('\n', start)) != std::string::npos; start = nl + 1) {
        std::string line = partial_.substr(start, nl - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // Blank lines are dropped here, so they never reach the parser as unknown commands.
        if (line.find_first_not_of(" \t") != std::string::npos)
            lines.push_back(std::move(line));
    }
    partial_.erase(0, start);
    return lines;
}

}  // namespace preview_tool
