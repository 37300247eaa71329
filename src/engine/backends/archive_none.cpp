// Builds without a zip reader (the web build): a resource root is a folder only.
#include "detail/resource_archive.h"

namespace stage::detail {

std::unique_ptr<ResourceArchive> ResourceArchive::open(const std::string& /*path*/, std::string* error) {
    *error = "this build reads resources from folders only";
    return nullptr;
}

}  // namespace stage::detail
