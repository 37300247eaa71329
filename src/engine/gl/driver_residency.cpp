#include "gl/driver_residency.h"

#include <dlfcn.h>
#include <link.h>

#include <string>
#include <vector>

namespace stage {

void keepLoadedLibrariesUntilExit() {
    std::vector<std::string> loaded;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* out) {
            if (info->dlpi_name && info->dlpi_name[0] != '\0')
                static_cast<std::vector<std::string>*>(out)->emplace_back(info->dlpi_name);
            return 0;
        },
        &loaded);
    // RTLD_NOLOAD only finds an object already loaded; the handle is never closed, and RTLD_NODELETE keeps
    // the object even once every other handle is gone.
    for (const std::string& path : loaded) dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
}

}  // namespace stage
