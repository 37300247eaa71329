/*
 * Turns the command line into an Options value and supplies the help text. parseOptions walks argv
 * once from left to right; an option with a value pulls in the next word, and numeric values go
 * through number or times, which refuse malformed text. The first bad option ends the parse with
 * an exception, so a caller gets a complete Options or none. File and folder names are stored as
 * typed, without a look at the disk.
 */
#include "options.h"

#include <cmath>
#include <locale>
#include <sstream>
#include <stdexcept>

namespace render_tool {
namespace {

// Accepts the text only when the whole of it is one number: the read has to stop at the end of the
// stream, so "12px" and "3 " are refused, as is an empty text. Leading blanks pass, because >>
// skips them.
double number(const std::string& option, const std::string& text) {
    std::istringstream in(text);
    // A new stream takes the global locale; the classic one keeps '.' as the decimal point
    // whatever that is.
    in.imbue(std::locale::classic());
    double v = 0;
    if (!(in >> v) || !in.eof() || !std::isfinite(v) || v < 0)
        throw std::runtime_error(option + ": expected a non-negative number, got \"" + text + "\"");
    return v;
}

// Each piece between commas must pass number: "1,2.5" gives {1, 2.5}, while "1,,2" fails on its
// empty piece. Order and duplicates stay as typed.
std::vector<double> times(const std::string& option, const std::string& text) {
    std::vector<double> out;
    std::istringstream in(text);
    std::string item;
    while (std::getline(in, item, ',')) out.push_back(number(option, item));
    if (out.empty())
        throw std::runtime_error(option + ": expected T1,T2,...");
    return out;
}

}  // namespace

// The defaults quoted here are plain text, so a change to the initial values in Options or to
// kStorySeconds has to be repeated by hand.
const char* usage() {
    return "usage: family-render [options]\n"
           "  --frame WxH         frame size in pixels (default 750x1334)\n"
           "  --res DIR           folder holding the resources (res/, res/common, assets; default .)\n"
           "  --seconds S         length of the session (default: 13 for the story, 10 with a script)\n"
           "  --document FILE     send FILE as the home document right after launch (default: the story "
           "sends\n"
           "                      the sample document the app printed at launch)\n"
           "  --seed N            reseed rand() after launch (repeatable fly-in and idle moves)\n"
           "  --script FILE       timed host events and touches, one per line, instead of the story (the\n"
           "                      sample document sent, a circle tapped and opened, back, the return)\n"
           "  --texts FILE        key=value lines, the text changes for the labels, sent once the circles "
           "of\n"
           "                      every document are built (the story then sends no text change of its own)\n"
           "  --snapshot T1,...   write frame-<T>.png at these times (seconds)\n"
           "  --dump-tree T1,...  write tree-<T>.json (the whole node tree) at these times\n"
           "  --out DIR           output folder (snapshots, tree dumps, contact-sheet.png)\n"
           "  --video FILE        also encode the whole session into FILE with ffmpeg (e.g. session.mp4),\n"
           "                      one frame per session frame, the host's view while the engine's is hidden\n"
           "  --log FILE          engine log file (default: standard error)\n"
           "  --stats             statistics overlay on\n"
           "  --direct            every circle drawn directly, none from the raster cache's pictures\n"
           "  --window            show the session in a desktop window (needs a display)\n"
           "Exit status: 0 the session ran as scripted; 1 an output could not be written; 2 a bad option, "
           "an\n"
           "unreadable file or no launch; 3 the session did not run as scripted: a document refused, an "
           "event\n"
           "that did nothing or the engine ended early (each printed after the summary).\n";
}

Options parseOptions(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Moves i onto the value, so the loop does not read that word as an option next. The word
        // is taken whatever it looks like: "--out --stats" makes "--stats" the folder.
        auto value = [&]() -> std::string {
            if (i + 1 >= argc)
                throw std::runtime_error(a + ": missing value");
            return argv[++i];
        };
        if (a == "--frame") {
            std::string v = value();
            size_t x = v.find('x');
            if (x == std::string::npos)
                throw std::runtime_error("--frame: expected WxH, got \"" + v + "\"");
            double w = number(a, v.substr(0, x)), h = number(a, v.substr(x + 1));
            // Checked as doubles before the casts below, which therefore stay in range and drop no
            // fraction: 750.5x1334 gets past number but stops here.
            if (w < 1 || h < 1 || w > 8192 || h > 8192 || w != std::floor(w) || h != std::floor(h))
                throw std::runtime_error("--frame: width and height must be whole numbers from 1 to 8192");
            o.frameWidth = static_cast<int>(w);
            o.frameHeight = static_cast<int>(h);
        } else if (a == "--res") {
            o.resourceRoot = value();
        } else if (a == "--seconds") {
            o.seconds = number(a, value());
            if (*o.seconds > 24 * 3600)
                throw std::runtime_error("--seconds: at most one day");
        } else if (a == "--seed") {
            double s = number(a, value());
            // 4294967295 is the largest 32-bit unsigned value, and number has already refused
            // negatives, so the cast loses nothing.
            if (s != std::floor(s) || s > 4294967295.0)
                throw std::runtime_error("--seed: expected a whole number");
            o.seed = static_cast<unsigned>(s);
        } else if (a == "--document") {
            o.document = value();
        } else if (a == "--script") {
            o.script = value();
        } else if (a == "--texts") {
            o.texts = value();
        } else if (a == "--snapshot") {
            o.snapshots = times(a, value());
        } else if (a == "--dump-tree") {
            o.dumpTrees = times(a, value());
        } else if (a == "--video") {
            o.video = value();
            // An empty name could not be told from the field's default, which it keeps when the
            // option is absent.
            if (o.video.empty())
                throw std::runtime_error("--video: expected a file name");
        } else if (a == "--out") {
            o.outDir = value();
        } else if (a == "--log") {
            o.logFile = value();
        } else if (a == "--stats") {
            o.stats = true;
        } else if (a == "--direct") {
            o.direct = true;
        } else if (a == "--window") {
            o.window = true;
        } else if (a == "--help" || a == "-h") {
            // Parsing goes on after this, so a bad option later on the line still throws.
            o.help = true;
        } else {
            throw std::runtime_error("unknown option " + a);
        }
    }
    return o;
}

}  // namespace render_tool
