// Resource archives through libzip: a well-kept, widely packaged zip reader (Debian's libzip, zlib underneath)
// that also builds for Android with the NDK's CMake and zlib. libzip's archive handle is not safe for
// concurrent use, so each archive serialises its calls.
#include <sys/stat.h>
#include <zip.h>

#include <mutex>

#include "detail/resource_archive.h"

namespace stage::detail {
namespace {

std::string zipErrorText(int code) {
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    std::string text = zip_error_strerror(&error);
    zip_error_fini(&error);
    return text;
}

class ZipArchive final : public ResourceArchive {
public:
    explicit ZipArchive(zip_t* zip) : zip_(zip) {}
    ~ZipArchive() override { zip_discard(zip_); }
    ZipArchive(const ZipArchive&) = delete;
    ZipArchive& operator=(const ZipArchive&) = delete;

    bool hasFile(const std::string& entry) const override {
        std::lock_guard<std::mutex> lock(mutex_);
        return regularEntry(entry).has_value();
    }

    std::optional<std::vector<uint8_t>> read(const std::string& entry, size_t maxBytes,
                                             std::string* error) const override {
        std::lock_guard<std::mutex> lock(mutex_);
        std::optional<zip_uint64_t> index = regularEntry(entry);
        if (!index) {
            *error = "no such entry in the archive";
            return std::nullopt;
        }
        zip_stat_t stat;
        if (zip_stat_index(zip_, *index, 0, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE)) {
            *error = "the archive does not give the entry's size";
            return std::nullopt;
        }
        if (stat.size > maxBytes) {
            *error = "entry of " + std::to_string(stat.size) + " bytes is larger than " + std::to_string(maxBytes);
            return std::nullopt;
        }
        zip_file_t* file = zip_fopen_index(zip_, *index, 0);
        if (!file) {
            *error = zip_error_strerror(zip_get_error(zip_));
            return std::nullopt;
        }
        // One byte more than the entry claims: a stream that goes on past its stated size is damaged.
        std::vector<uint8_t> data(static_cast<size_t>(stat.size) + 1);
        size_t filled = 0;
        zip_int64_t n = 0;
        while (filled < data.size() && (n = zip_fread(file, data.data() + filled, data.size() - filled)) > 0)
            filled += static_cast<size_t>(n);
        std::string failure;
        if (n < 0)
            failure = zip_error_strerror(zip_file_get_error(file));  // a checksum or inflate error included
        else if (filled != stat.size)
            failure = "the entry's data does not match its stated size";
        zip_fclose(file);
        if (!failure.empty()) {
            *error = failure;
            return std::nullopt;
        }
        data.resize(filled);
        return data;
    }

private:
    std::optional<zip_uint64_t> regularEntry(const std::string& entry) const {
        if (entry.empty() || entry.back() == '/')
            return std::nullopt;
        zip_int64_t index = zip_name_locate(zip_, entry.c_str(), 0);
        if (index < 0)
            return std::nullopt;
        zip_uint8_t system = 0;
        zip_uint32_t attributes = 0;
        if (zip_file_get_external_attributes(zip_, static_cast<zip_uint64_t>(index), 0, &system, &attributes) == 0 &&
            system == ZIP_OPSYS_UNIX) {
            mode_t mode = attributes >> 16;
            if (mode != 0 && !S_ISREG(mode))
                return std::nullopt;  // a symlink or device entry is not a resource
        }
        return static_cast<zip_uint64_t>(index);
    }

    zip_t* zip_;
    mutable std::mutex mutex_;
};

}  // namespace

std::unique_ptr<ResourceArchive> ResourceArchive::open(const std::string& path, std::string* error) {
    int code = 0;
    zip_t* zip = zip_open(path.c_str(), ZIP_RDONLY, &code);
    if (!zip) {
        *error = zipErrorText(code);
        return nullptr;
    }
    return std::make_unique<ZipArchive>(zip);
}

}  // namespace stage::detail
