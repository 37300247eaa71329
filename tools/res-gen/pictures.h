// Every picture of the home screen: its name under "family/", its size in design points (as the home
// document places it), its file kind, where it goes, and how it is drawn.
#pragma once

#include <vector>

#include "canvas.h"

namespace resgen {

enum class Format { Png, Jpeg };

// Resolution directories ("3x", "2x" under res/) or one copy at 3x directly under res/common/.
enum class Placement { Resolutions, Common };

struct Picture {
    const char* name;  // file name under family/
    double width;      // design points
    double height;
    Format format;
    Placement placement;
    void (*draw)(Canvas& canvas);
};

// All pictures, in a fixed order.
const std::vector<Picture>& pictures();

}  // namespace resgen
