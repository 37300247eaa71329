// Command-line options of family-preview.
#pragma once

#include <string>

namespace preview_tool {

struct Options {
    std::string document;            // the watched home document (required)
    std::string texts;               // the watched texts file (key=value lines), or none
    int frameWidth = 750;            // the phone's frame in pixels; a window too large for the screen is
    int frameHeight = 1334;          // shown smaller, at the same aspect
    std::string resourceRoot = ".";  // folder that holds res/ (the search paths are relative to it)
    std::string control;             // command file for scripts and tests (see usage)
    std::string logFile;  // the engine's whole log (default: only the app's diagnostics, on the console)
    bool help = false;
};

// Parses argv; throws std::runtime_error with a message naming the bad option.
Options parseOptions(int argc, char** argv);

const char* usage();

}  // namespace preview_tool
