// The command file of family-preview (--control FILE), for scripts and tests that drive a running preview
// without a person at the keyboard: the preview reads the lines appended to the file since its last look,
// once per frame, and answers each on the console.
//   snapshot FILE.png   writes what the window shows after the next frame
//   key K               presses key K (B, P, R, O) through the window's event queue
//   click X Y           a click at frame pixel (X, Y) from the top-left, through the window's event queue
//   quit                ends the preview
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace preview_tool {

struct Command {
    enum class Kind { Snapshot, Key, Click, Quit };
    Kind kind = Kind::Quit;
    std::string path;  // snapshot
    char key = 0;      // key, upper case
    float x = 0.f, y = 0.f;
};

// Parses one command line; nothing, with a reason, for a bad one.
std::optional<Command> parseCommand(const std::string& line, std::string* error);

class ControlFile {
  public:
    explicit ControlFile(std::string path) : path_(std::move(path)) {}
    // The complete lines appended since the last call (a line still being written waits for its newline).
    // A file that does not exist yet gives none; one that was emptied or replaced is read from its start.
    std::vector<std::string> newLines();

  private:
    std::string path_;
    long long offset_ = 0;
    std::string partial_;
};

}  // namespace preview_tool
