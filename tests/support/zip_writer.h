// Test support: writes a zip file (an APK's shape) with libzip, entry by entry, stored or deflated, so that
// resource lookups can be checked on archives the tests make themselves.
#pragma once

#include <sys/stat.h>
#include <zip.h>

#include <cstdint>
#include <string>
#include <vector>

namespace stage::testing {

struct ZipEntry {
    enum class Kind { Stored, Deflated, Directory, Symlink };
    std::string name;      // "assets/res/a.png"; a directory's without the trailing slash
    std::string contents;  // a symlink's target
    Kind kind = Kind::Deflated;
};

// Writes the entries to `path` (replacing it); false with `error` set when libzip refuses.
inline bool writeZip(const std::string& path, const std::vector<ZipEntry>& entries, std::string* error) {
    int code = 0;
    zip_t* zip = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!zip) {
        *error = "zip_open failed with code " + std::to_string(code);
        return false;
    }
    for (const ZipEntry& entry : entries) {
        zip_int64_t index = -1;
        if (entry.kind == ZipEntry::Kind::Directory) {
            index = zip_dir_add(zip, entry.name.c_str(), ZIP_FL_ENC_UTF_8);
        } else {
            // libzip reads the buffer when the archive is closed, below, while `entries` still holds it.
            zip_source_t* source = zip_source_buffer(zip, entry.contents.data(), entry.contents.size(), 0);
            index = source ? zip_file_add(zip, entry.name.c_str(), source, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE)
                           : -1;
            if (index < 0 && source)
                zip_source_free(source);
        }
        bool ok = index >= 0;
        if (ok && entry.kind != ZipEntry::Kind::Directory)
            ok = zip_set_file_compression(zip, static_cast<zip_uint64_t>(index),
                                          entry.kind == ZipEntry::Kind::Stored ? ZIP_CM_STORE : ZIP_CM_DEFLATE,
                                          0) == 0;
        if (ok && entry.kind == ZipEntry::Kind::Symlink)
            ok = zip_file_set_external_attributes(zip, static_cast<zip_uint64_t>(index), 0, ZIP_OPSYS_UNIX,
                                                  static_cast<zip_uint32_t>(S_IFLNK | 0777) << 16) == 0;
        if (!ok) {
            *error = std::string("cannot add \"") + entry.name + "\": " + zip_strerror(zip);
            zip_discard(zip);
            return false;
        }
    }
    if (zip_close(zip) != 0) {
        *error = std::string("zip_close: ") + zip_strerror(zip);
        zip_discard(zip);
        return false;
    }
    return true;
}

}  // namespace stage::testing
