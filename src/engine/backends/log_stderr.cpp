// The platform log of the desktop and the browser: standard error, a line each.
#include <cstdio>

#include "detail/platform_log.h"

namespace stage::detail {

void writePlatformLog(LogPriority priority, const char* tag, const std::string& text) {
    std::string line = tag ? taggedLine(priority, tag, text) : text;
    line.push_back('\n');
    std::fwrite(line.data(), 1, line.size(), stderr);
}

}  // namespace stage::detail
