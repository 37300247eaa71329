#include "stage/log.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <vector>

#include "detail/log_hold.h"
#include "detail/platform_log.h"

namespace stage {
namespace {

thread_local detail::LogHold* tHold = nullptr;

std::mutex& sinkMutex() {
    static std::mutex m;
    return m;
}

LogSink& sink() {
    static LogSink s;
    return s;
}

// Lines are formatted into a buffer of the calling thread that grows to the longest line so far (kept up to
// 4 MB), so that a long line (a whole home document) takes one pass: printing into a buffer that is too small
// goes through printf's slow overflow path over the whole text before the second pass can begin.
__attribute__((format(printf, 1, 0))) std::string formatLine(const char* format, va_list args) {
    constexpr size_t kKeptBytes = 4u << 20;
    thread_local std::vector<char> buffer(512);
    va_list copy;
    va_copy(copy, args);
    int n = std::vsnprintf(buffer.data(), buffer.size(), format, args);
    std::string line;
    if (n < 0) {
        line = "(log: bad format)";
    } else if (static_cast<size_t>(n) < buffer.size()) {
        line.assign(buffer.data(), static_cast<size_t>(n));
    } else {
        std::vector<char> big(static_cast<size_t>(n) + 1);
        std::vsnprintf(big.data(), big.size(), format, copy);
        line.assign(big.data(), static_cast<size_t>(n));
        if (big.size() <= kKeptBytes)
            buffer.swap(big);
    }
    va_end(copy);
    return line;
}

// One line to the sink, or to the platform log while there is none; `tag` is null for the engine's own lines.
// One lock around delivery keeps lines whole when several threads log at once.
void deliver(LogPriority priority, const char* tag, const std::string& text) {
    std::lock_guard<std::mutex> lock(sinkMutex());
    if (sink())
        sink()(tag ? detail::taggedLine(priority, tag, text) : text);
    else
        detail::writePlatformLog(priority, tag, text);
}

}  // namespace

detail::LogHold::LogHold() : outer_(tHold) {
    tHold = this;
}

detail::LogHold::~LogHold() {
    tHold = outer_;
}

detail::LogHold* detail::LogHold::current() {
    return tHold;
}

std::string detail::taggedLine(LogPriority priority, const char* tag, const std::string& text) {
    static const char kLetters[] = {'V', 'D', 'I', 'W', 'E'};
    std::string line;
    line += kLetters[static_cast<int>(priority)];
    line += '/';
    line += tag;
    line += ": ";
    line += text;
    return line;
}

void log(const char* format, ...) {
    if (detail::LogHold* hold = detail::LogHold::current()) {
        hold->holdLine();
        return;
    }
    va_list args;
    va_start(args, format);
    std::string line = formatLine(format, args);
    va_end(args);
    deliver(LogPriority::Debug, nullptr, line);
}

void logTagged(LogPriority priority, const char* tag, const char* format, ...) {
    if (detail::LogHold* hold = detail::LogHold::current()) {
        hold->holdLine();
        return;
    }
    va_list args;
    va_start(args, format);
    std::string text = formatLine(format, args);
    va_end(args);
    deliver(priority, tag ? tag : "", text);
}

LogSink setLogSink(LogSink newSink) {
    std::lock_guard<std::mutex> lock(sinkMutex());
    LogSink old = std::move(sink());
    sink() = std::move(newSink);
    return old;
}

}  // namespace stage
