// Resource lookup: ordered search paths (relative ones under a resource root) and, inside each path, ordered
// resolution directories ("3x", "2x", ...). The root is a folder, or a zip file (an app's APK) with a folder
// inside it. Names arrive in documents sent by the host, so a name that is absolute, would leave its search
// path (by ".." or through a symlink) or holds a NUL byte or a backslash is refused: it is not found, and one
// log line says why. All members may be called from any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace stage {
namespace detail {
class ResourceArchive;
}

class FileUtils {
public:
    // The process-wide instance.
    static FileUtils* getInstance();

    // Back to the defaults (current directory as root, no search paths, no resolution directories, empty
    // cache).
    void reset();

    // What relative search paths are relative to; empty means the current directory. Either a folder, or a zip
    // file: "app.apk" means the folder "assets" inside it (as an APK holds its assets), "app.zip!/some/folder"
    // names the folder inside (empty after "!/": the archive's top). An archive that cannot be opened is
    // logged once, and then no name is found under it.
    void setResourceRoot(const std::string& dir);
    std::string getResourceRoot() const;

    // Replaces the search paths, tried in order. An empty list means the resource root alone.
    void setSearchPaths(const std::vector<std::string>& paths);
    std::vector<std::string> getSearchPaths() const;

    // Replaces the resolution directories, tried in order under each search path before the path itself.
    void setSearchResolutionsOrder(const std::vector<std::string>& order);
    std::vector<std::string> getSearchResolutionsOrder() const;

    // Full path of the first regular file that matches `filename`, or "" when none does or the name is
    // refused. Inside an archive: the archive's path, "!/" and the entry's name. Hits are cached by name until
    // the root, the paths or the resolution order change.
    std::string fullPathForFilename(const std::string& filename) const;

    // Whether `filename` is found by the lookup above.
    bool isFileExist(const std::string& filename) const;

    // Contents of the file that `filename` is found as; nullopt when it is not found or cannot be read (the
    // latter with one log line).
    std::optional<std::vector<uint8_t>> getDataFromFile(const std::string& filename) const;

    // Contents of a full path as fullPathForFilename gives it (an entry of the root's archive, or a file);
    // nullopt and `error` set when it cannot be read or holds more than `maxBytes`.
    std::optional<std::vector<uint8_t>> getDataFromFullPath(
        const std::string& fullPath, std::string* error,
        size_t maxBytes = std::numeric_limits<size_t>::max()) const;

private:
    FileUtils();
    ~FileUtils();
    void settingsChanged();  // called with the mutex held

    mutable std::mutex mutex_;
    std::string root_;
    // Set while the root is a zip file: the archive (null when it could not be opened), its path and the
    // folder inside it that stands for the root.
    bool rootIsArchive_ = false;
    std::shared_ptr<const detail::ResourceArchive> archive_;
    std::string archivePath_;
    std::string archiveFolder_;
    std::vector<std::string> searchPaths_;
    std::vector<std::string> resolutions_;
    mutable std::unordered_map<std::string, std::string> hits_;
    unsigned generation_ = 0;  // bumped by every change, so a lookup that raced a change is not cached
};

}  // namespace stage
