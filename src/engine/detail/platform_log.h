// The platform's own log, where lines go while no sink is installed. One backend per build
// (backends/log_*.cpp): stderr on the desktop and in the browser, liblog (logcat) on Android.
#pragma once

#include <string>

#include "stage/log.h"

namespace stage::detail {

// Writes one line. `tag` is null for the engine's own debug lines (stage::log), which the Android log files
// under the engine's tag; logTagged lines bring their own.
void writePlatformLog(LogPriority priority, const char* tag, const std::string& text);

// A tagged line as one text: "D/tag: text" (the letter names the priority), as sinks and stderr show it.
std::string taggedLine(LogPriority priority, const char* tag, const std::string& text);

}  // namespace stage::detail
