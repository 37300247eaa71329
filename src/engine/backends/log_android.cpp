// The platform log on Android: liblog, which logcat reads. __android_log_write takes the whole line, where
// __android_log_print would cut it at 1,023 bytes (a home document's log line is longer).
#include <android/log.h>

#include "detail/platform_log.h"

namespace stage::detail {
namespace {

// The tag of the engine's own debug lines.
constexpr const char kEngineTag[] = "stage";

int androidPriority(LogPriority priority) {
    switch (priority) {
        case LogPriority::Verbose: return ANDROID_LOG_VERBOSE;
        case LogPriority::Debug: return ANDROID_LOG_DEBUG;
        case LogPriority::Info: return ANDROID_LOG_INFO;
        case LogPriority::Warn: return ANDROID_LOG_WARN;
        case LogPriority::Error: return ANDROID_LOG_ERROR;
    }
    return ANDROID_LOG_DEBUG;
}

}  // namespace

void writePlatformLog(LogPriority priority, const char* tag, const std::string& text) {
    __android_log_write(androidPriority(priority), tag ? tag : kEngineTag, text.c_str());
}

}  // namespace stage::detail
