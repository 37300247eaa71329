/*
 * Finds a name by substring search, accepting a hit only where a space or an end of the list
 * bounds both sides.
 */
#include "gl/extension_list.h"

#include <cstring>

namespace stage {

bool hasExtension(const char* list, const char* name) {
    if (!list || !*name)
        return false;
    const size_t n = std::strlen(name);
    for (const char* p = list; (p = std::strstr(p, name)) != nullptr; p += n) {
        if ((p == list || p[-1] == ' ') && (p[n] == '\0' || p[n] == ' '))
            return true;
    }
    return false;
}

}  // namespace stage
