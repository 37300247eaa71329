// The engine's printf-style debug log. The format is always a literal of ours (never text from outside);
// outside text goes in as a "%s" argument. The sink is replaceable: stderr by default, the Android log on
// Android, a capturing sink in tests. Each call delivers one whole line to the sink, also when several threads
// log at once.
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

// One line to the platform log under a tag: the Android log on Android; elsewhere the sink above receives it
// as "D/tag: text" (the letter names the priority).
void logTagged(LogPriority priority, const char* tag, const char* format, ...) __attribute__((format(printf, 3, 4)));

// Replaces the sink; an empty function restores the default (stderr). Returns the previous sink.
LogSink setLogSink(LogSink sink);

}  // namespace stage
