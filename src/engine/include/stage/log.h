// The engine's printf-style debug log. The format is always a literal of ours (never text from outside);
// outside text goes in as a "%s" argument. The sink is replaceable: by default the platform's log (stderr on
// the desktop; on Android liblog, at debug priority under the tag "stage"), a capturing sink in tools and
// tests. Each call delivers one whole line, also when several threads log at once.
#pragma once

#include <functional>
#include <string>

namespace stage {

// Receives one formatted line, without a trailing newline.
using LogSink = std::function<void(const std::string& line)>;

// Formats and delivers one line.
void log(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Platform log priorities (the Android log's).
enum class LogPriority { Verbose, Debug, Info, Warn, Error };

// One line under a tag and priority: to the Android log as they are while no sink is installed; a sink, and
// stderr, receive it as "D/tag: text" (the letter names the priority).
void logTagged(LogPriority priority, const char* tag, const char* format, ...) __attribute__((format(printf, 3, 4)));

// Replaces the sink; an empty function restores the default (stderr). Returns the previous sink.
LogSink setLogSink(LogSink sink);

}  // namespace stage
