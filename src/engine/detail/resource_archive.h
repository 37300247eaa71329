// A zip file (an app's APK) read as a tree of resources: whether a regular entry exists, and its contents, for
// stored and deflated entries. Entry names are the archive's own ("assets/res/family/logo.png"); callers build
// them from checked names, and nothing here follows a symlink entry. Thread-safe: one archive serves lookups
// from every thread. The backend is the build's own (backends/archive_*.cpp, one per build).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace stage::detail {

class ResourceArchive {
public:
    virtual ~ResourceArchive() = default;

    // Opens the archive at `path`; nullptr and `error` set when it cannot be opened or is not a zip file.
    static std::unique_ptr<ResourceArchive> open(const std::string& path, std::string* error);

    // Whether a regular file (not a directory, not a symlink) of that exact name is in the archive.
    virtual bool hasFile(const std::string& entry) const = 0;

    // The entry's contents; nullopt and `error` set when it is missing, larger than `maxBytes`, damaged (a
    // checksum or size that does not match) or of a compression this build cannot read.
    virtual std::optional<std::vector<uint8_t>> read(const std::string& entry, size_t maxBytes,
                                                     std::string* error) const = 0;
};

}  // namespace stage::detail
