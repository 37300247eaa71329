/*
 * Lists the picture files below the resource root and picks from such a list the name a misspelt
 * one was probably meant to be. The folders come from stage::FileUtils, so its root, search paths
 * and resolution order must be set before the list is built. The caller keeps the list and passes
 * it in for each name, which saves walking the disk again. Names are compared in folded form but
 * returned as they are on disk.
 */
#include "pictures.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <set>
#include <system_error>

#include "keys.h"
#include "stage/files.h"

namespace family::lint {
namespace {

// Letter case, '_' for '-' and spaces around the name made alike.
std::string folded(const std::string& text) {
    // " Big_Icon.PNG " becomes "big-icon.png"; a text of spaces alone becomes empty.
    const std::size_t begin = text.find_first_not_of(' ');
    const std::size_t end = text.find_last_not_of(' ');
    std::string out = begin == std::string::npos ? "" : text.substr(begin, end - begin + 1);
    for (char& c : out) {
        c = c == '_' ? '-' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return out;
}

}  // namespace

std::vector<std::string> pictures_under_search_paths() {
    namespace fs = std::filesystem;
    constexpr std::size_t kMostNames = 20000;
    const stage::FileUtils* files = stage::FileUtils::getInstance();
    const fs::path root = files->getResourceRoot().empty() ? "." : files->getResourceRoot();
    std::vector<std::string> folders = files->getSearchResolutionsOrder();
    // The empty name adds each search path itself beside its resolution folders.
    folders.emplace_back();
    // A set of normalized paths, so a folder reached by two spellings is walked once.
    std::set<fs::path> own_folders;
    for (const std::string& path : files->getSearchPaths()) {
        for (const std::string& folder : folders) {
            own_folders.insert((root / path / folder).lexically_normal());
        }
    }
    std::vector<std::string> names;
    std::error_code error;
    for (const fs::path& dir : own_folders) {
        for (fs::recursive_directory_iterator it(dir, error), end; !error && it != end; it.increment(error)) {
            if (it->is_directory(error) && own_folders.count(it->path().lexically_normal())) {
                it.disable_recursion_pending();
            } else if (it->is_regular_file(error) && names.size() < kMostNames) {
                names.push_back(it->path().lexically_relative(dir).generic_string());
            }
        }
        // A folder that is missing or cannot be read ends its own walk only; the next one starts
        // without an error.
        error.clear();
    }
    std::sort(names.begin(), names.end());
    // The same name may exist in several resolution folders; unique needs the sort before it to
    // bring them together.
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

std::optional<std::string> meant_picture(const std::string& name, const std::vector<std::string>& names) {
    const auto nearest = nearest_name(folded(name), names, 2, folded);
    if (!nearest || nearest->name == name) {
        return std::nullopt;
    }
    return nearest->name;
}

}  // namespace family::lint
