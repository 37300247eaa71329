#include "stage/files.h"

#include <cstdio>
#include <filesystem>
#include <memory>

#include "stage/log.h"

namespace stage {
namespace fs = std::filesystem;

namespace {

struct Settings {
    std::string root;
    std::vector<std::string> searchPaths;
    std::vector<std::string> resolutions;
};

// A name for a log line: control bytes, quotes and backslashes escaped, so a hostile name stays one line.
std::string printable(const std::string& text) {
    std::string out;
    for (char c : text) {
        auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f || c == '"' || c == '\\') {
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
            out += escaped;
        } else {
            out += c;
        }
    }
    return out;
}

void logRefused(const std::string& name, const char* why) {
    log("FileUtils: refused \"%s\": %s", printable(name).c_str(), why);
}

// The name as a relative path with "." and empty segments dropped and ".." applied lexically; nullopt (and
// one log line) when the name is refused.
std::optional<std::string> normalisedName(const std::string& name) {
    if (name.empty()) {
        logRefused(name, "empty name");
        return std::nullopt;
    }
    if (name.find('\0') != std::string::npos) {
        logRefused(name, "the name contains a NUL byte");
        return std::nullopt;
    }
    if (name.find('\\') != std::string::npos) {
        logRefused(name, "the name contains a backslash");
        return std::nullopt;
    }
    if (name.front() == '/') {
        logRefused(name, "absolute names are not looked up");
        return std::nullopt;
    }
    std::vector<std::string> segments;
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = name.find('/', start);
        if (end == std::string::npos)
            end = name.size();
        std::string segment = name.substr(start, end - start);
        if (segment == "..") {
            if (segments.empty()) {
                logRefused(name, "\"..\" leaves the search path");
                return std::nullopt;
            }
            segments.pop_back();
        } else if (!segment.empty() && segment != ".") {
            segments.push_back(std::move(segment));
        }
        start = end + 1;
    }
    if (segments.empty()) {
        logRefused(name, "the name names no file");
        return std::nullopt;
    }
    std::string joined;
    for (const std::string& segment : segments) {
        if (!joined.empty())
            joined += '/';
        joined += segment;
    }
    return joined;
}

bool isInside(const fs::path& real, const fs::path& realBase) {
    std::string base = realBase.string();
    if (base.empty() || base.back() != '/')
        base += '/';
    return real.string().compare(0, base.size(), base) == 0;
}

std::string lookUp(const std::string& name, const Settings& settings) {
    std::optional<std::string> relative = normalisedName(name);
    if (!relative)
        return "";
    std::error_code ec;
    fs::path root = fs::absolute(settings.root.empty() ? fs::path(".") : fs::path(settings.root), ec);
    if (ec)
        return "";
    std::vector<std::string> searchPaths = settings.searchPaths;
    if (searchPaths.empty())
        searchPaths.emplace_back();
    std::vector<std::string> subdirectories = settings.resolutions;
    subdirectories.emplace_back();  // the search path itself comes after its resolution directories

    for (const std::string& searchPath : searchPaths) {
        fs::path base = (root / searchPath).lexically_normal();  // an absolute search path replaces the root
        fs::path realBase;
        for (const std::string& subdirectory : subdirectories) {
            fs::path candidate = (base / subdirectory / *relative).lexically_normal();
            if (!fs::is_regular_file(candidate, ec))
                continue;
            if (realBase.empty()) {
                realBase = fs::canonical(base, ec);
                if (ec)
                    break;
            }
            fs::path real = fs::canonical(candidate, ec);
            if (ec)
                continue;
            if (!isInside(real, realBase)) {
                log("FileUtils: refused \"%s\": \"%s\" leads outside the search path \"%s\"",
                    printable(name).c_str(), printable(candidate.string()).c_str(),
                    printable(base.string()).c_str());
                continue;
            }
            return candidate.string();
        }
    }
    return "";
}

}  // namespace

FileUtils* FileUtils::getInstance() {
    static FileUtils instance;
    return &instance;
}

void FileUtils::reset() {
    std::lock_guard<std::mutex> lock(mutex_);
    root_.clear();
    searchPaths_.clear();
    resolutions_.clear();
    settingsChanged();
}

void FileUtils::settingsChanged() {
    hits_.clear();
    ++generation_;
}

void FileUtils::setResourceRoot(const std::string& dir) {
    std::lock_guard<std::mutex> lock(mutex_);
    root_ = dir;
    settingsChanged();
}

std::string FileUtils::getResourceRoot() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return root_;
}

void FileUtils::setSearchPaths(const std::vector<std::string>& paths) {
    std::lock_guard<std::mutex> lock(mutex_);
    searchPaths_ = paths;
    settingsChanged();
}

std::vector<std::string> FileUtils::getSearchPaths() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return searchPaths_;
}

void FileUtils::setSearchResolutionsOrder(const std::vector<std::string>& order) {
    std::lock_guard<std::mutex> lock(mutex_);
    resolutions_ = order;
    settingsChanged();
}

std::vector<std::string> FileUtils::getSearchResolutionsOrder() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return resolutions_;
}

std::string FileUtils::fullPathForFilename(const std::string& filename) const {
    Settings settings;
    unsigned generation;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto hit = hits_.find(filename);
        if (hit != hits_.end())
            return hit->second;
        settings = Settings{root_, searchPaths_, resolutions_};
        generation = generation_;
    }
    // The file system is searched without the lock, so lookups on several threads do not wait on each other.
    std::string found = lookUp(filename, settings);
    if (!found.empty()) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (generation == generation_)
            hits_.emplace(filename, found);
    }
    return found;
}

bool FileUtils::isFileExist(const std::string& filename) const {
    return !fullPathForFilename(filename).empty();
}

std::optional<std::vector<uint8_t>> FileUtils::getDataFromFile(const std::string& filename) const {
    std::string path = fullPathForFilename(filename);
    if (path.empty())
        return std::nullopt;
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
    std::vector<uint8_t> data;
    if (file) {
        uint8_t chunk[64 * 1024];
        size_t n;
        while ((n = std::fread(chunk, 1, sizeof chunk, file.get())) > 0)
            data.insert(data.end(), chunk, chunk + n);
    }
    if (!file || std::ferror(file.get())) {
        log("FileUtils: cannot read \"%s\" (found as \"%s\")", printable(filename).c_str(),
            printable(path).c_str());
        return std::nullopt;
    }
    return data;
}

}  // namespace stage
