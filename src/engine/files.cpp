/*
 * Finds resource files by relative name and reads them, from a folder or from inside a zip
 * archive. A lookup cleans the name, then tries each search path with its resolution directories,
 * and yields either a file system path or "archive!/entry", which the reading methods tell apart.
 * Names that climb out of the search path, and symlinks that lead out of it, are refused.
 * Settings, found paths and a generation counter share one mutex; searching and reading happen
 * outside it on copies, so slow file access does not block other threads.
 */
#include "stage/files.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

#include "detail/resource_archive.h"
#include "stage/log.h"

namespace stage {
namespace fs = std::filesystem;

namespace {

// A copy of the FileUtils settings taken under its lock, so a lookup sees one consistent state. It
// is filled by position in fullPathForFilename: keep the field order the same there.
struct Settings {
    std::string root;
    std::vector<std::string> searchPaths;
    std::vector<std::string> resolutions;
    // Can be true while archive is null, when the archive failed to open; relative search paths
    // then find nothing instead of being tried as folders.
    bool rootIsArchive = false;
    std::shared_ptr<const detail::ResourceArchive> archive;
    std::string archivePath;
    std::string archiveFolder;
};

// Separates an archive's path from the folder inside it: "x.zip!/a/b" names the folder "a/b"; "x.apk" alone
// the folder "assets", where an APK holds its assets.
constexpr const char* kArchiveSeparator = "!/";
constexpr const char* kApkAssetFolder = "assets";

// A name for a log line: control bytes, quotes and backslashes escaped, so a hostile name stays one line.
std::string printable(const std::string& text) {
    std::string out;
    for (char c : text) {
        auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f || c == '"' || c == '\\') {
            // Room for the backslash, the x, two hex digits and the closing NUL; a tab becomes
            // \x09. Bytes from 0x80 up are copied as they are, so UTF-8 names stay readable.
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

// Appends the segments of `path` to `segments`: "." and empty segments dropped, ".." applied lexically. False
// when a ".." would climb above the first segment.
bool appendSegments(const std::string& path, std::vector<std::string>& segments) {
    size_t start = 0;
    // "<=" also takes the piece after the last slash, which may be empty. "a/./b/../c" gives a, c
    // and "a//b/" gives a, b. On failure the list is left partly changed, so a caller that sees
    // false must not use it.
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        std::string segment = path.substr(start, end - start);
        if (segment == "..") {
            if (segments.empty())
                return false;
            segments.pop_back();
        } else if (!segment.empty() && segment != ".") {
            segments.push_back(std::move(segment));
        }
        start = end + 1;
    }
    return true;
}

std::string joinSegments(const std::vector<std::string>& segments) {
    std::string joined;
    for (const std::string& segment : segments) {
        if (!joined.empty())
            joined += '/';
        joined += segment;
    }
    return joined;
}

// The name as a relative path with "." and empty segments dropped and ".." applied lexically; nullopt (and
// one log line) when the name is refused.
std::optional<std::string> normalisedName(const std::string& name) {
    if (name.empty()) {
        logRefused(name, "empty name");
        return std::nullopt;
    }
    // C file functions stop at a NUL, so the file opened would differ from the name checked here.
    if (name.find('\0') != std::string::npos) {
        logRefused(name, "the name contains a NUL byte");
        return std::nullopt;
    }
    // Only "/" splits segments here; where the system also takes a backslash as a separator, a
    // ".." behind one would go unnoticed.
    if (name.find('\\') != std::string::npos) {
        logRefused(name, "the name contains a backslash");
        return std::nullopt;
    }
    if (name.front() == '/') {
        logRefused(name, "absolute names are not looked up");
        return std::nullopt;
    }
    std::vector<std::string> segments;
    if (!appendSegments(name, segments)) {
        logRefused(name, "\"..\" leaves the search path");
        return std::nullopt;
    }
    // Names such as "." or "a/.." reduce to nothing and would stand for the search path itself.
    if (segments.empty()) {
        logRefused(name, "the name names no file");
        return std::nullopt;
    }
    return joinSegments(segments);
}

// Both paths must be canonical, as this compares plain text. The added slash keeps "/data/res"
// from matching "/data/resource/x"; a base of "/" already ends in one.
bool isInside(const fs::path& real, const fs::path& realBase) {
    std::string base = realBase.string();
    if (base.empty() || base.back() != '/')
        base += '/';
    return real.string().compare(0, base.size(), base) == 0;
}

// The first of `subdirectories` under a folder search path that holds `relative` as a regular file inside
// the path (symlinks are followed, but not out of it); "" when none does.
std::string lookUpInFolder(const std::string& name, const fs::path& base, const std::string& relative,
                           const std::vector<std::string>& subdirectories) {
    std::error_code ec;
    fs::path realBase;
    for (const std::string& subdirectory : subdirectories) {
        fs::path candidate = (base / subdirectory / relative).lexically_normal();
        if (!fs::is_regular_file(candidate, ec))
            continue;
        // The base is resolved only once a candidate exists, and then kept for the other
        // subdirectories, so a plain miss costs no canonical call.
        if (realBase.empty()) {
            realBase = fs::canonical(base, ec);
            if (ec)
                return "";
        }
        fs::path real = fs::canonical(candidate, ec);
        if (ec)
            continue;
        if (!isInside(real, realBase)) {
            log("FileUtils: refused \"%s\": \"%s\" leads outside the search path \"%s\"",
                printable(name).c_str(), printable(candidate.string()).c_str(), printable(base.string()).c_str());
            continue;
        }
        // Returns the path as it was put together, not the symlink's target.
        return candidate.string();
    }
    return "";
}

// The same inside the root's archive: the entry "<folder>/<search path>/<subdirectory>/<relative>". A search
// path that climbs out of the archive's folder is passed over.
std::string lookUpInArchive(const Settings& settings, const std::string& searchPath, const std::string& relative,
                            const std::vector<std::string>& subdirectories) {
    if (!settings.archive)
        return "";
    std::vector<std::string> base;
    appendSegments(settings.archiveFolder, base);
    // An entry must lie deeper than the archive's folder. With folder "assets", a resolution
    // directory ".." and the name "x", the segments shrink to just "x"; that is 1, not more than
    // 1, so it is passed over.
    const size_t folderDepth = base.size();
    // Resolved in a list of its own that starts empty, so a leading ".." fails here instead of
    // eating into the archive's folder.
    std::vector<std::string> inFolder;
    if (!appendSegments(searchPath, inFolder))
        return "";
    base.insert(base.end(), inFolder.begin(), inFolder.end());
    for (const std::string& subdirectory : subdirectories) {
        std::vector<std::string> segments = base;
        if (!appendSegments(subdirectory, segments) || !appendSegments(relative, segments) ||
            segments.size() <= folderDepth)
            continue;
        std::string entry = joinSegments(segments);
        // getDataFromFullPath recognises this form by its prefix, so both must build it the same
        // way.
        if (settings.archive->hasFile(entry))
            return settings.archivePath + kArchiveSeparator + entry;
    }
    return "";
}

// Search paths are the outer loop: with paths a, b and resolution hd the order is a/hd, a, b/hd,
// b. The first match wins, so a plain file in a hides a higher resolution one in b.
std::string lookUp(const std::string& name, const Settings& settings) {
    std::optional<std::string> relative = normalisedName(name);
    if (!relative)
        return "";
    std::vector<std::string> searchPaths = settings.searchPaths;
    // Without search paths, a single empty one makes the root itself the place to look.
    if (searchPaths.empty())
        searchPaths.emplace_back();
    std::vector<std::string> subdirectories = settings.resolutions;
    subdirectories.emplace_back();  // the search path itself comes after its resolution directories

    std::error_code ec;
    for (const std::string& searchPath : searchPaths) {
        std::string found;
        bool absolute = !searchPath.empty() && searchPath.front() == '/';
        if (settings.rootIsArchive && !absolute) {
            found = lookUpInArchive(settings, searchPath, *relative, subdirectories);
        } else {
            // An absolute search path replaces the root, folder or archive.
            fs::path root = fs::absolute(settings.root.empty() ? fs::path(".") : fs::path(settings.root), ec);
            if (ec)
                return "";
            found = lookUpInFolder(name, (root / searchPath).lexically_normal(), *relative, subdirectories);
        }
        if (!found.empty())
            return found;
    }
    return "";
}

// Requires a non-null error, which is set whenever nullopt is returned. An empty file is a success
// with no bytes.
std::optional<std::vector<uint8_t>> readFile(const std::string& path, size_t maxBytes, std::string* error) {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!file) {
        *error = std::string("cannot open the file: ") + std::strerror(errno);
        return std::nullopt;
    }
    std::vector<uint8_t> data;
    uint8_t chunk[64 * 1024];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, file.get())) > 0) {
        // Written as a subtraction so it cannot overflow; data.size() never exceeds maxBytes. With
        // a limit of 100 and 90 bytes read, a chunk of 11 is refused and one of 10 is accepted.
        if (n > maxBytes - data.size()) {
            *error = "the file holds more than " + std::to_string(maxBytes) + " bytes";
            return std::nullopt;
        }
        data.insert(data.end(), chunk, chunk + n);
    }
    // fread returns 0 both at the end of the file and on an error; only this check keeps a partly
    // read file from passing as whole.
    if (std::ferror(file.get())) {
        *error = "cannot read the file";
        return std::nullopt;
    }
    return data;
}

}  // namespace

FileUtils::FileUtils() = default;
FileUtils::~FileUtils() = default;

// One instance for the whole process, made on first use. It outlives any Engine, which is why the
// engine's destructor calls reset.
FileUtils* FileUtils::getInstance() {
    static FileUtils instance;
    return &instance;
}

void FileUtils::reset() {
    std::lock_guard<std::mutex> lock(mutex_);
    root_.clear();
    rootIsArchive_ = false;
    archive_.reset();
    archivePath_.clear();
    archiveFolder_.clear();
    searchPaths_.clear();
    resolutions_.clear();
    settingsChanged();
}

// Call with mutex_ held, after every change that can alter where a name leads. The cleared map
// drops old answers, and the new generation stops lookups already under way from storing theirs.
void FileUtils::settingsChanged() {
    hits_.clear();
    ++generation_;
}

void FileUtils::setResourceRoot(const std::string& dir) {
    // A root that names a zip file (with or without a folder after "!/") is opened here, once.
    std::string archivePath;
    std::string folder;
    size_t separator = dir.find(kArchiveSeparator);
    std::error_code ec;
    if (separator != std::string::npos) {
        archivePath = dir.substr(0, separator);
        // With "x.zip!/" the folder is empty, and names are looked up from the archive's top.
        folder = dir.substr(separator + std::strlen(kArchiveSeparator));
    } else if (!dir.empty() && fs::is_regular_file(dir, ec)) {
        // Any regular file named as the root is taken for an archive laid out like an APK, so a
        // zip with its files at the top needs "!/" after its name.
        archivePath = dir;
        folder = kApkAssetFolder;
    }
    std::shared_ptr<const detail::ResourceArchive> archive;
    if (!archivePath.empty()) {
        std::string error;
        // Opened before the lock is taken, so lookups on other threads go on with the old settings
        // meanwhile.
        archive = detail::ResourceArchive::open(archivePath, &error);
        if (!archive)
            log("FileUtils: cannot open the resource archive \"%s\": %s; no resource is found under it",
                printable(archivePath).c_str(), error.c_str());
    }
    std::lock_guard<std::mutex> lock(mutex_);
    root_ = dir;
    // Depends on the path, not on whether the archive opened, so a failed open does not turn into
    // a folder search.
    rootIsArchive_ = !archivePath.empty();
    archive_ = std::move(archive);
    archivePath_ = std::move(archivePath);
    archiveFolder_ = std::move(folder);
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

// Returns "" when the name is refused or not found. Only successes are remembered: a file that
// appears later is found on the next call, while each miss searches again.
std::string FileUtils::fullPathForFilename(const std::string& filename) const {
    Settings settings;
    unsigned generation;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto hit = hits_.find(filename);
        // A remembered path is returned without looking at the disk again, so a file deleted since
        // still counts as found until the settings change.
        if (hit != hits_.end())
            return hit->second;
        settings = Settings{root_,          searchPaths_, resolutions_, rootIsArchive_,
                            archive_,       archivePath_, archiveFolder_};
        generation = generation_;
    }
    // The file system is searched without the lock, so lookups on several threads do not wait on each other.
    std::string found = lookUp(filename, settings);
    if (!found.empty()) {
        std::lock_guard<std::mutex> lock(mutex_);
        // If the generation was 4 at the copy and setSearchPaths has made it 5, the result rests
        // on old settings: this caller still gets it, but it is not stored.
        if (generation == generation_)
            hits_.emplace(filename, found);
    }
    return found;
}

// A full lookup, so a hit is remembered and a following read does not search again.
bool FileUtils::isFileExist(const std::string& filename) const {
    return !fullPathForFilename(filename).empty();
}

// A name that is not found gives nullopt without a log line from here; a file that was found but
// could not be read is logged with its reason.
std::optional<std::vector<uint8_t>> FileUtils::getDataFromFile(const std::string& filename) const {
    std::string path = fullPathForFilename(filename);
    if (path.empty())
        return std::nullopt;
    std::string error;
    std::optional<std::vector<uint8_t>> data = getDataFromFullPath(path, &error);
    if (!data)
        log("FileUtils: cannot read \"%s\" (found as \"%s\"): %s", printable(filename).c_str(),
            printable(path).c_str(), error.c_str());
    return data;
}

// Does not search or check the path against the search paths. A path starting with the current
// archive's prefix is read from that archive, and any other from the file system.
std::optional<std::vector<uint8_t>> FileUtils::getDataFromFullPath(const std::string& fullPath, std::string* error,
                                                                   size_t maxBytes) const {
    std::shared_ptr<const detail::ResourceArchive> archive;
    std::string entry;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        std::string prefix = archivePath_ + kArchiveSeparator;
        if (archive_ && fullPath.compare(0, prefix.size(), prefix) == 0) {
            // This shared copy keeps the archive alive for the read below, even if another thread
            // sets a new root once the lock is released.
            archive = archive_;
            entry = fullPath.substr(prefix.size());
        }
    }
    std::string why;
    std::optional<std::vector<uint8_t>> data =
        archive ? archive->read(entry, maxBytes, &why) : readFile(fullPath, maxBytes, &why);
    // error may be null, and is left untouched on success.
    if (!data && error)
        *error = why;
    return data;
}

}  // namespace stage
