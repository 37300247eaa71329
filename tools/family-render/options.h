// Command-line options of family-render.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace render_tool {

struct Options {
    int frameWidth = 750;
    int frameHeight = 1334;
    std::string resourceRoot = ".";  // folder that holds res/ (the search paths are relative to it)
    std::optional<double> seconds;   // length of the session (default: the story's, or 10 s with a script)
    std::string document;            // sent for "FamilyScene" right after launch
    std::optional<unsigned> seed;    // reseeds rand() after launch
    std::string script;              // script file
    std::string texts;               // texts file: key=value lines, sent after every document
    std::vector<double> snapshots;   // seconds
    std::vector<double> dumpTrees;   // seconds
    std::string outDir;              // where PNGs, tree dumps and the contact sheet go
    std::string video;               // film strip of the whole session (ffmpeg), e.g. out/session.mp4
    std::string logFile;             // engine log (default: stderr)
    bool stats = false;              // statistics overlay on
    bool direct = false;             // no raster cache: every subtree drawn directly
    bool window = false;             // draw into a desktop window instead of headless
    bool help = false;
};

// Parses argv; throws std::runtime_error with a message naming the bad option.
Options parseOptions(int argc, char** argv);

const char* usage();

}  // namespace render_tool
