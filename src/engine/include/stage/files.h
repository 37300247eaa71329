// Resource lookup: ordered search paths (relative ones under a resource root) and, inside each path, ordered
// resolution directories ("3x", "2x", ...). Names arrive in documents sent by the host, so a name that is
// absolute, would leave its search path (by ".." or through a symlink) or holds a NUL byte or a backslash is
// refused: it is not found, and one log line says why. All members may be called from any thread.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace stage {

class FileUtils {
public:
    // The process-wide instance.
    static FileUtils* getInstance();

    // Back to the defaults (current directory as root, no search paths, no resolution directories, empty
    // cache).
    void reset();

    // Directory that relative search paths are relative to; empty means the current directory.
    void setResourceRoot(const std::string& dir);
    std::string getResourceRoot() const;

    // Replaces the search paths, tried in order. An empty list means the resource root alone.
    void setSearchPaths(const std::vector<std::string>& paths);
    std::vector<std::string> getSearchPaths() const;

    // Replaces the resolution directories, tried in order under each search path before the path itself.
    void setSearchResolutionsOrder(const std::vector<std::string>& order);
    std::vector<std::string> getSearchResolutionsOrder() const;

    // Absolute path of the first regular file that matches `filename`, or "" when none does or the name is
    // refused. Hits are cached by name until the root, the paths or the resolution order change.
    std::string fullPathForFilename(const std::string& filename) const;

    // Whether `filename` is found by the lookup above.
    bool isFileExist(const std::string& filename) const;

    // Contents of the file that `filename` is found as; nullopt when it is not found or cannot be read (the
    // latter with one log line).
    std::optional<std::vector<uint8_t>> getDataFromFile(const std::string& filename) const;

private:
    FileUtils() = default;
    void settingsChanged();  // called with the mutex held

    mutable std::mutex mutex_;
    std::string root_;
    std::vector<std::string> searchPaths_;
    std::vector<std::string> resolutions_;
    mutable std::unordered_map<std::string, std::string> hits_;
    unsigned generation_ = 0;  // bumped by every change, so a lookup that raced a change is not cached
};

}  // namespace stage
