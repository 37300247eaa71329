/*
 * Turns the command line into an Options value in a single left-to-right pass. An option that
 * needs a value takes the next argument, and the one bare argument becomes the document. Bad input
 * ends the parse with an exception whose text names the problem, so a caller gets either a
 * complete Options or none. Fields that no argument sets keep the defaults declared in the struct.
 */
#include "options.h"

#include <stdexcept>

namespace preview_tool {
namespace {

// A whole number from 1 to 8192, or -1.
int side(const std::string& text) {
    // The limit of four characters also keeps std::stoi within int range. Leading zeros count
    // towards it: "0800" gives 800, but "00800" gives -1.
    if (text.empty() || text.size() > 4 || text.find_first_not_of("0123456789") != std::string::npos)
        return -1;
    const int v = std::stoi(text);
    return v >= 1 && v <= 8192 ? v : -1;
}

}  // namespace

const char* usage() {
    return "usage: family-preview DOCUMENT [options]\n"
           "Shows the home screen of DOCUMENT in a window, live: every time DOCUMENT or the texts file is\n"
           "saved, the change is sent to the app as the host would send it.\n"
           "  --texts FILE        key=value lines, each a text change for the labels (each changed line is "
           "sent)\n"
           "  --frame WxH         the phone's frame in pixels (default 750x1334; shown smaller when the\n"
           "                      screen is smaller)\n"
           "  --res DIR           folder holding the resources (res/, res/common, assets; default .)\n"
           "  --log FILE          the engine's whole log (default: only the app's diagnostics, on the "
           "console)\n"
           "  --control FILE      read commands appended to FILE, one per line, for scripts and tests:\n"
           "                      snapshot PNG | key B|P|R|O | click X Y (frame pixels) | quit\n"
           "keys: B back (from the focus scene), P background then foreground, R resend the document,\n"
           "      O overlays (hit rectangles, seats, frame times); the mouse is the finger.\n";
}

Options parseOptions(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Advances the loop's own index, so the value is not parsed again as an argument. It is
        // taken as it stands, even with a leading dash: "--texts --log" names a file called
        // "--log".
        auto value = [&]() -> std::string {
            if (i + 1 >= argc)
                throw std::runtime_error(a + ": missing value");
            return argv[++i];
        };
        if (a == "--texts") {
            o.texts = value();
        } else if (a == "--frame") {
            const std::string v = value();
            // Splits at the first lower-case x: "750x1334" gives 750 and 1334. In "750x13x4" the
            // second part still holds an x, so side() refuses it.
            const size_t x = v.find('x');
            const int w = x == std::string::npos ? -1 : side(v.substr(0, x));
            const int h = x == std::string::npos ? -1 : side(v.substr(x + 1));
            if (w < 0 || h < 0)
                throw std::runtime_error("--frame: expected WxH, whole numbers from 1 to 8192, got \"" + v +
                                         "\"");
            o.frameWidth = w;
            o.frameHeight = h;
        } else if (a == "--res") {
            o.resourceRoot = value();
        } else if (a == "--log") {
            o.logFile = value();
        } else if (a == "--control") {
            o.control = value();
        } else if (a == "--help" || a == "-h") {
            o.help = true;
        } else if (!a.empty() && a[0] == '-') {
            throw std::runtime_error("unknown option " + a);
        } else if (o.document.empty()) {
            o.document = a;
        } else {
            throw std::runtime_error("one document only (got \"" + o.document + "\" and \"" + a + "\")");
        }
    }
    // Help only waives the need for a document; a bad option beside it still throws.
    if (!o.help && o.document.empty())
        throw std::runtime_error("no DOCUMENT given (see --help)");
    return o;
}

}  // namespace preview_tool
